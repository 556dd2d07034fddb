#include <algorithm>

#include <SDL.h>
#include <SDL_image.h>

#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "render/Draw.h"

namespace engine {
namespace {

Texture* adopt(Texture* t) {
    t->autorelease();
    return t;
}

}  // namespace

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

Texture* Texture::createFromFile(const std::string& fullPath) {
    SDL_Surface* loaded = fullPath.empty() ? nullptr : IMG_Load(fullPath.c_str());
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
    t->name_ = fullPath;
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
