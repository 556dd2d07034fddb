#include <algorithm>

#include <SDL.h>
#include <SDL_image.h>

#include "engine/FileUtils.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "render/Draw.h"
#include "render/Png.h"

namespace engine {
namespace {

Texture* adopt(Texture* t) {
    t->autorelease();
    return t;
}

// The game's own pictures are found through a search path; any other file came from outside.
bool isGameFile(const std::string& path) {
    if (path.rfind("../", 0) == 0 || path.find("/../") != std::string::npos) return false;
    for (const std::string& dir : FileUtils::instance().getSearchPaths())
        if (!dir.empty() && path.compare(0, dir.size(), dir) == 0) return true;
    return false;
}

}  // namespace

std::string Texture::outsidePictureRefusal(const unsigned char* data, size_t size) {
    return outsideRefusal(pngSizeOf(data, size));
}

Texture::~Texture() {
    if (releaseHandle && rendererHandle) releaseHandle(rendererHandle);
}

void Texture::setPixels(int w, int h, std::vector<uint32_t> rgba) {
    if (w < 0 || h < 0 || rgba.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) {
        logOnce("bad pixel buffer for " + name_, "texture");
        return;
    }
    width_ = w;
    height_ = h;
    pixels_ = std::move(rgba);
    touchRevision();
}

Texture* Texture::createBlank(int w, int h) {
    auto* t = new Texture();
    t->width_ = w > 0 ? w : 0;
    t->height_ = h > 0 ? h : 0;
    t->pixels_.assign(static_cast<size_t>(t->width_) * static_cast<size_t>(t->height_), 0u);
    return adopt(t);
}

Texture* Texture::createPlaceholder(const std::string& name, int w, int h) {
    auto* t = new Texture();
    t->name_ = name;
    t->placeholder_ = true;
    t->width_ = w > 0 ? w : kPlaceholderSize;
    t->height_ = h > 0 ? h : kPlaceholderSize;
    // A filled box with a darker frame; renderers that can write text add the name on top.
    Color4B fill = placeholderColor(name);
    uint32_t inner = packRGBA(fill.r, fill.g, fill.b, 255);
    uint32_t edge = packRGBA(fill.r / 3, fill.g / 3, fill.b / 3, 255);
    // Filled row by row: a screen of missing pictures makes hundreds of these.
    const size_t wide = static_cast<size_t>(t->width_);
    t->pixels_.assign(wide * static_cast<size_t>(t->height_), edge);
    if (t->width_ > 4)
        for (int y = 2; y < t->height_ - 2; ++y) {
            auto row = t->pixels_.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * wide);
            std::fill(row + 2, row + static_cast<std::ptrdiff_t>(wide) - 2, inner);
        }
    return adopt(t);
}

Texture* Texture::createFromFile(const std::string& fullPath, const std::string& name) {
    SDL_Surface* loaded = nullptr;
    if (!fullPath.empty() && !isGameFile(fullPath)) {
        // Sized from its header before any decoding: a small file may declare a huge picture.
        const PictureSize declared = pngSizeOfFile(fullPath);
        const std::string why = outsideRefusal(declared);
        if (!why.empty()) {
            logOnce(fullPath + " (" + why + ")", "picture refused");
            return createPlaceholder(fullPath);
        }
        SDL_RWops* file = SDL_RWFromFile(fullPath.c_str(), "rb");
        loaded = file ? IMG_LoadTyped_RW(file, 1, "PNG") : nullptr;
        if (loaded && (loaded->w != declared.width || loaded->h != declared.height)) {
            SDL_FreeSurface(loaded);
            loaded = nullptr;
        }
    } else if (!fullPath.empty()) {
        loaded = IMG_Load(fullPath.c_str());
    }
    if (!loaded) {
        logOnce(fullPath.empty() ? std::string("(empty path)") : fullPath, "cannot load picture");
        return createPlaceholder(fullPath);
    }
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA8888, 0);
    SDL_FreeSurface(loaded);
    if (!s) {
        logOnce(fullPath, "cannot convert picture");
        return createPlaceholder(fullPath);
    }
    auto* t = new Texture();
    t->name_ = name.empty() ? fullPath : name;
    t->width_ = s->w;
    t->height_ = s->h;
    t->pixels_.resize(static_cast<size_t>(s->w) * static_cast<size_t>(s->h));
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                            static_cast<size_t>(y) * s->pitch);
        std::copy(row, row + s->w, t->pixels_.begin() + static_cast<size_t>(y) * s->w);
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return adopt(t);
}

}  // namespace engine
