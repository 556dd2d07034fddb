// Cached TTF fonts: a font file through the search paths, else an installed font
// that covers Japanese.
#pragma once

#include <cstddef>
#include <string>

typedef struct _TTF_Font TTF_Font;

namespace engine {
namespace fonts {

// Null only when no font at all can be opened (logged once); callers then estimate sizes.
// One face is kept per font file and set to the size asked for: use the result before
// asking for another size.
// `system` names (e.g. "Arial") go straight to the installed fallback.
TTF_Font* get(const std::string& name, bool system, int pixelSize);
// The installed fallback for labels and placeholder names.
TTF_Font* fallback(int pixelSize, bool bold = false);
// The file the fallback comes from ("" when none is installed).
std::string fallbackPath(bool bold = false);
// The face a label's font resolves to, without setting its size (null: no font at all).
// Stable for the whole run, so it can key caches.
using FaceRef = void*;
FaceRef find(const std::string& name, bool system);
// The face set to a size (null for a null face).
TTF_Font* at(FaceRef face, int pixelSize);
// The coverage (0..255) from which a pixel of drawn text counts as ink a player sees.
constexpr unsigned kInkAlpha = 64;
// How far a glyph's drawn ink reaches above and below the baseline, in pixels (negative when
// it lies wholly on one side), remembered so layouts need not draw or set the size again.
// A null face, or a glyph without ink (a space), reaches nowhere.
struct Reach {
    int above = 0, below = 0;
};
Reach glyphReach(FaceRef face, int pixelSize, char32_t codePoint);
// Where a rendered line's baseline lies below the top of its surface (0 for a null face).
int baselineRow(FaceRef face, int pixelSize);
// Faces open now (one per font file).
size_t openFaces();
// Forgets which file each font name resolved to (or that it was missing), so changed search
// paths are seen again; open faces, and the FaceRefs handed out, stay.
void forgetNames();

}  // namespace fonts
}  // namespace engine
