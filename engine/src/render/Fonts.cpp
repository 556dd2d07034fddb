#include "render/Fonts.h"

#include <SDL_ttf.h>
#include <sys/stat.h>

#include <map>
#include <utility>

#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "render/Draw.h"

namespace engine {
namespace fonts {
namespace {

struct Face {
    std::string path;
    long index = 0;
};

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
const char* const kBold[] = {
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

class Cache {
public:
    ~Cache() {
        for (auto& f : open_)
            if (f.second) TTF_CloseFont(f.second);
        if (inited_) TTF_Quit();
    }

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

    TTF_Font* open(const Face& face, int px) {
        if (face.path.empty() || !ensureInit()) return nullptr;
        std::string key = face.path + "#" + std::to_string(face.index) + "@" + std::to_string(px);
        auto it = open_.find(key);
        if (it != open_.end()) return it->second;
        TTF_Font* f = TTF_OpenFontIndex(face.path.c_str(), px, face.index);
        if (!f) logOnce(face.path, "cannot open font");
        open_.emplace(key, f);
        return f;
    }

    Face resolve(const std::string& name, bool system) {
        std::string key = (system ? "sys:" : "ttf:") + name;
        auto it = names_.find(key);
        if (it != names_.end()) return it->second;
        Face face;
        if (!system && !name.empty()) {
            face.path = FileUtils::instance().fullPathForFilename(name);
            if (!face.path.empty() && !ensureInit()) face.path.clear();
            if (!face.path.empty()) {
                // A file that is there but unreadable falls back as well.
                TTF_Font* probe = TTF_OpenFontIndex(face.path.c_str(), 12, 0);
                if (probe)
                    TTF_CloseFont(probe);
                else
                    face.path.clear();
            }
        }
        if (face.path.empty()) {
            bool bold = looksBold(name);
            face.path = fallbackPath(bold);
            if (!system) logOnce(name.empty() ? std::string("(no name)") : name, "font missing, using the fallback");
        }
        names_.emplace(key, face);
        return face;
    }

    static bool looksBold(const std::string& name) {
        return name.find("W6") != std::string::npos || name.find("W7") != std::string::npos ||
               name.find("W8") != std::string::npos || name.find("Bold") != std::string::npos ||
               name.find("bold") != std::string::npos;
    }

private:
    bool inited_ = false, failed_ = false;
    std::map<std::string, TTF_Font*> open_;
    std::map<std::string, Face> names_;
};

Cache& cache() {
    static Cache c;
    return c;
}

int clampSize(int px) { return px < 1 ? 1 : (px > 512 ? 512 : px); }

}  // namespace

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

}  // namespace fonts
}  // namespace engine
