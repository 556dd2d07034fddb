#include "render/Png.h"

#include <SDL.h>
#include <SDL_image.h>

#include "engine/Log.h"

namespace engine {

bool writePng(const std::string& path, int w, int h, const std::vector<uint32_t>& rgba) {
    if (w <= 0 || h <= 0 || rgba.size() < static_cast<size_t>(w) * static_cast<size_t>(h)) {
        log("png: cannot write %s: bad size %dx%d", path.c_str(), w, h);
        return false;
    }
    // The packed 0xRRGGBBAA value as a native 32-bit word is SDL's RGBA8888 format.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(rgba.data()), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA8888);
    if (!s) {
        log("png: cannot write %s: %s", path.c_str(), SDL_GetError());
        return false;
    }
    int rc = IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) {
        log("png: cannot write %s: %s", path.c_str(), IMG_GetError());
        return false;
    }
    return true;
}

bool readPng(const std::string& path, int& w, int& h, std::vector<uint32_t>& rgba) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return false;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA8888, 0);
    SDL_FreeSurface(loaded);
    if (!s) return false;
    w = s->w;
    h = s->h;
    rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    SDL_LockSurface(s);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                            static_cast<size_t>(y) * s->pitch);
        std::copy(row, row + w, rgba.begin() + static_cast<size_t>(y) * w);
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return true;
}

}  // namespace engine
