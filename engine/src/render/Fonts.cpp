#include "render/Fonts.h"

#include <SDL_ttf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <unordered_map>
#include <utility>

#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "render/Draw.h"

namespace engine {
namespace fonts {
namespace {

// A font file and the position of one face in it. The index matters for .ttc collections, which
// hold several faces in one file; 0 is the first.
struct Face {
    std::string path;
    long index = 0;
};

// True only for a regular file, so a directory of that name is passed over. stat follows links, so
// a link to a font file counts.
bool exists(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Collections list the Japanese face first.
const char* const kRegular[] = {
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};
// Tried in order. Files of regular weight stand behind the bold ones, so bold text still appears
// on a machine without a bold font.
const char* const kBold[] = {
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

// A font file read in place: the font library asks for small pieces all over the file, and
// positioned reads spare it a stdio buffer refilled after every seek.
struct FileReader {
    int fd = -1;
    Sint64 size = 0, pos = 0;
};

FileReader* readerOf(SDL_RWops* rw) { return static_cast<FileReader*>(rw->hidden.unknown.data1); }

// Gives SDL a read-only stream over a file descriptor. The stream owns both the descriptor and the
// FileReader, and its close callback releases them; when no stream can be made, the descriptor is
// closed here and null is returned.
SDL_RWops* openForReading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    SDL_RWops* rw = ::fstat(fd, &st) == 0 ? SDL_AllocRW() : nullptr;
    if (!rw) {
        ::close(fd);
        return nullptr;
    }
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = new FileReader{fd, static_cast<Sint64>(st.st_size), 0};
    rw->size = [](SDL_RWops* c) -> Sint64 { return readerOf(c)->size; };
    // Any whence other than RW_SEEK_CUR and RW_SEEK_END counts from the start. Moving past the end
    // is allowed, and reads from there return 0 items. A negative result leaves the position alone
    // and reports an error.
    rw->seek = [](SDL_RWops* c, Sint64 offset, int whence) -> Sint64 {
        FileReader* f = readerOf(c);
        const Sint64 base = whence == RW_SEEK_CUR ? f->pos : whence == RW_SEEK_END ? f->size : 0;
        if (base + offset < 0) return SDL_SetError("seek before the start of a font file");
        f->pos = base + offset;
        return f->pos;
    };
    // Returns whole items, as SDL expects. pread may give less than asked, so it is repeated until
    // the request is filled, the file ends or an error comes. With 10 bytes left, asking for 3
    // items of 4 reads all 10, moves the position by 10 and returns 2.
    rw->read = [](SDL_RWops* c, void* to, size_t size, size_t count) -> size_t {
        FileReader* f = readerOf(c);
        if (size == 0) return 0;
        const size_t want = size * count;
        size_t got = 0;
        while (got < want) {
            const ssize_t n = ::pread(f->fd, static_cast<char*>(to) + got, want - got, f->pos + static_cast<Sint64>(got));
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        f->pos += static_cast<Sint64>(got);
        return got / size;
    };
    rw->write = [](SDL_RWops*, const void*, size_t, size_t) -> size_t { return 0; };
    rw->close = [](SDL_RWops* c) -> int {
        FileReader* f = readerOf(c);
        ::close(f->fd);
        delete f;
        SDL_FreeRW(c);
        return 0;
    };
    return rw;
}

// One open face per font file: sizes are set in place, so a label at a new size costs no
// second copy of the file's tables (a CJK face is several MiB).
class Cache {
public:
    // Faces are closed before TTF_Quit, since they need the library still running.
    ~Cache() {
        for (auto& f : open_)
            if (f.second.font) TTF_CloseFont(f.second.font);
        if (inited_) TTF_Quit();
    }

    // Starts the font library on first need. A failed start is remembered, so it is logged once
    // and not tried for every label.
    bool ensureInit() {
        if (inited_) return true;
        if (failed_) return false;
        if (TTF_Init() != 0) {
            failed_ = true;
            log("fonts: cannot start the font library: %s", TTF_GetError());
            return false;
        }
        inited_ = true;
        return true;
    }

    struct Open {
        TTF_Font* font = nullptr;
        int px = 0;  // the size the face is set to now
        // Remembered per size: the baseline row, and each glyph's reach (size << 21 | code point).
        std::unordered_map<int, int> baselines;
        std::unordered_map<uint64_t, Reach> reaches;
    };

    // The face of a font file, opened on first use; null when it cannot be opened.
    Open* face(const Face& face) {
        if (face.path.empty() || !ensureInit()) return nullptr;
        std::string key = face.path + "#" + std::to_string(face.index);
        auto it = open_.find(key);
        if (it == open_.end()) {
            constexpr int kFirstSize = 12;
            SDL_RWops* file = openForReading(face.path);
            TTF_Font* f = file ? TTF_OpenFontIndexRW(file, 1, kFirstSize, face.index) : nullptr;
            it = open_.emplace(key, Open{f, kFirstSize, {}, {}}).first;
        }
        return it->second.font ? &it->second : nullptr;
    }

    // Sets the size only when it differs from the current one. On failure px keeps its old value,
    // so the next request tries again.
    TTF_Font* sized(Open* o, int px) {
        if (!o) return nullptr;
        if (o->px != px) {
            if (TTF_SetFontSize(o->font, px) != 0) {
                logOnce("size " + std::to_string(px), "cannot set a font size");
                return nullptr;
            }
            o->px = px;
        }
        return o->font;
    }

    TTF_Font* open(const Face& f, int px) {
        Open* o = face(f);
        if (!o && !f.path.empty()) logOnce(f.path, "cannot open font");
        return sized(o, px);
    }

    Reach glyphReach(Open* o, int px, char32_t cp) {
        if (!o) return {};
        const uint64_t key = (static_cast<uint64_t>(px) << 21) | static_cast<uint64_t>(cp & 0x1FFFFF);
        auto it = o->reaches.find(key);
        if (it != o->reaches.end()) return it->second;
        // The glyph's drawn ink, not its outline's box: the smoothing's faint edge rows are
        // left out, and a glyph the face lacks is drawn as its empty box, which has ink too.
        Reach r;
        TTF_Font* f = sized(o, px);
        SDL_Surface* drawn = f ? TTF_RenderGlyph32_Blended(f, static_cast<Uint32>(cp), SDL_Color{255, 255, 255, 255}) : nullptr;
        SDL_Surface* s = drawn ? SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_RGBA8888, 0) : nullptr;
        if (drawn) SDL_FreeSurface(drawn);
        if (s) {
            int top = -1, bottom = -1;
            SDL_LockSurface(s);
            for (int y = 0; y < s->h; ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                                    static_cast<size_t>(y) * s->pitch);
                for (int x = 0; x < s->w; ++x) {
                    if ((row[x] & 0xFFu) < kInkAlpha) continue;
                    if (top < 0) top = y;
                    bottom = y;
                    break;
                }
            }
            SDL_UnlockSurface(s);
            SDL_FreeSurface(s);
            if (top >= 0) {
                const int baseline = TTF_FontAscent(f);
                r.above = baseline - top;
                r.below = bottom + 1 - baseline;
            }
        }
        o->reaches.emplace(key, r);
        return r;
    }

    int baselineRow(Open* o, int px) {
        if (!o) return 0;
        auto it = o->baselines.find(px);
        if (it != o->baselines.end()) return it->second;
        TTF_Font* f = sized(o, px);
        const int row = f ? TTF_FontAscent(f) : 0;
        o->baselines.emplace(px, row);
        return row;
    }

    size_t openFaces() const {
        size_t n = 0;
        for (const auto& f : open_) n += f.second.font != nullptr;
        return n;
    }

    // The prefix keeps a system name and a file of the same name apart in the cache. Opening the
    // face here is the test for a usable file, and the face stays open for later use. The answer,
    // fallback included, holds until forgetNames.
    Face resolve(const std::string& name, bool system) {
        std::string key = (system ? "sys:" : "ttf:") + name;
        auto it = names_.find(key);
        if (it != names_.end()) return it->second;
        Face f;
        if (!system && !name.empty()) {
            f.path = FileUtils::instance().fullPathForFilename(name);
            // A file that is there but unreadable falls back as well.
            if (!f.path.empty() && !face(f)) f.path.clear();
        }
        if (f.path.empty()) {
            bool bold = looksBold(name);
            f.path = fallbackPath(bold);
            if (!system) logOnce(name.empty() ? std::string("(no name)") : name, "font missing, using the fallback");
        }
        names_.emplace(key, f);
        return f;
    }

    void forgetNames() { names_.clear(); }

    static bool looksBold(const std::string& name) {
        return name.find("W6") != std::string::npos || name.find("W7") != std::string::npos ||
               name.find("W8") != std::string::npos || name.find("Bold") != std::string::npos ||
               name.find("bold") != std::string::npos;
    }

private:
    bool inited_ = false, failed_ = false;
    std::map<std::string, Open> open_;  // nodes stay put: handed out as FaceRef
    std::map<std::string, Face> names_;
};

Cache& cache() {
    static Cache c;
    return c;
}

// Keeps sizes within 1 to 512 pixels, so 0 or a negative size becomes 1.
int clampSize(int px) { return px < 1 ? 1 : (px > 512 ? 512 : px); }

}  // namespace

// Searches the installed fonts once per weight and remembers the result, even an empty one.
std::string fallbackPath(bool bold) {
    static std::string found[2];
    static bool searched[2] = {false, false};
    int i = bold ? 1 : 0;
    if (!searched[i]) {
        searched[i] = true;
        if (bold) {
            for (const char* p : kBold)
                if (exists(p)) { found[i] = p; break; }
        } else {
            for (const char* p : kRegular)
                if (exists(p)) { found[i] = p; break; }
        }
        if (found[i].empty()) logOnce(bold ? "bold" : "regular", "no installed fallback font");
    }
    return found[i];
}

TTF_Font* get(const std::string& name, bool system, int pixelSize) {
    Face face = cache().resolve(name, system);
    return cache().open(face, clampSize(pixelSize));
}

TTF_Font* fallback(int pixelSize, bool bold) {
    return cache().open(Face{fallbackPath(bold), 0}, clampSize(pixelSize));
}

// Resolves and opens the face but leaves its size alone, so a result from get stays usable.
FaceRef find(const std::string& name, bool system) {
    Face face = cache().resolve(name, system);
    Cache::Open* o = cache().face(face);
    if (!o && !face.path.empty()) logOnce(face.path, "cannot open font");
    return o;
}

TTF_Font* at(FaceRef face, int pixelSize) {
    return cache().sized(static_cast<Cache::Open*>(face), clampSize(pixelSize));
}

Reach glyphReach(FaceRef face, int pixelSize, char32_t codePoint) {
    return cache().glyphReach(static_cast<Cache::Open*>(face), clampSize(pixelSize), codePoint);
}

int baselineRow(FaceRef face, int pixelSize) {
    return cache().baselineRow(static_cast<Cache::Open*>(face), clampSize(pixelSize));
}

size_t openFaces() { return cache().openFaces(); }

void forgetNames() { cache().forgetNames(); }

}  // namespace fonts
}  // namespace engine
