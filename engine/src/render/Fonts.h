// Cached TTF fonts: a font file through the search paths, else an installed font
// that covers Japanese.
#pragma once

#include <string>

typedef struct _TTF_Font TTF_Font;

namespace engine {
namespace fonts {

// Null only when no font at all can be opened (logged once); callers then estimate sizes.
// `system` names (e.g. "Arial") go straight to the installed fallback.
TTF_Font* get(const std::string& name, bool system, int pixelSize);
// The installed fallback for labels and placeholder names.
TTF_Font* fallback(int pixelSize, bool bold = false);
// The file the fallback comes from ("" when none is installed).
std::string fallbackPath(bool bold = false);

}  // namespace fonts
}  // namespace engine
