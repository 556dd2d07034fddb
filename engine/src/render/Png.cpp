/*
 * Writes packed pixel buffers as PNG files and reads them back, checking the declared size before
 * any decoding. readPng takes the size from the header, asks outsideRefusal about it, and only
 * then lets SDL_image decode. takeSurfacePixels turns the decoded surface into 0xRRGGBBAA words,
 * top row first, which is also the layout writePng takes.
 */
#include "render/Png.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstring>

#include "engine/Log.h"
#include "engine/Sprite.h"

namespace engine {

// The 24 bytes are the signature (8), the chunk length (4), its type (4), the width (4) and the
// height (4). The size test comes first, so the compares stay inside the buffer.
PictureSize pngSizeOf(const unsigned char* data, size_t size) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    PictureSize out;
    // Signature, then the header chunk first of all: length 13, "IHDR", width, height.
    if (!data || size < 24 || std::memcmp(data, kSignature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return out;
    // PNG numbers are stored high byte first: 00 00 02 80 gives 640.
    auto word = [data](size_t at) {
        return (uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) | (uint32_t(data[at + 2]) << 8) |
               uint32_t(data[at + 3]);
    };
    const uint32_t w = word(16), h = word(20);
    // The format allows at most 2^31 - 1 each way; anything else is no PNG.
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return out;
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    return out;
}

// Reads only the first 24 bytes. A shorter file passes its real length on and comes back as 0 x 0,
// like a file that cannot be opened.
PictureSize pngSizeOfFile(const std::string& path) {
    unsigned char head[24];
    FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!f) return PictureSize();
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return pngSizeOf(head, n);
}

// Limits each side as well as the area. The product is taken in 64 bits, since 50000 x 50000 is
// 2500000000 and would overflow an int.
std::string outsideRefusal(const PictureSize& declared) {
    if (declared.width <= 0 || declared.height <= 0) return "not a PNG picture";
    if (declared.width > Texture::kMaxOutsideSide || declared.height > Texture::kMaxOutsideSide ||
        int64_t(declared.width) * declared.height > Texture::kMaxOutsidePixels)
        return "a picture of " + std::to_string(declared.width) + " x " + std::to_string(declared.height) +
               " pixels is beyond what a screen of this game shows";
    return std::string();
}

// The buffer may be larger than w*h; the extra pixels are ignored. The surface borrows the
// caller's memory, so freeing it leaves the vector untouched, and the const_cast is needed only
// for SDL's signature.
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

// Takes ownership of `loaded` on every path. The outputs are written only on success.
bool takeSurfacePixels(SDL_Surface* loaded, int& w, int& h, std::vector<uint32_t>& px) {
    if (!loaded) return false;
    if (loaded->format->format == SDL_PIXELFORMAT_ABGR8888) {
        // What PNG decoding gives: the bytes R, G, B, A. Swapped straight into place, so a
        // big picture is not held a third time while it is converted.
        w = loaded->w;
        h = loaded->h;
        px.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        SDL_LockSurface(loaded);
        for (int y = 0; y < h; ++y) {
            // Rows are found through the pitch, which can be larger than w * 4.
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(loaded->pixels) +
                                                                static_cast<size_t>(y) * loaded->pitch);
            uint32_t* out = px.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
            // On a little-endian machine the bytes 11 22 33 FF read as 0xFF332211; swapping gives
            // 0x112233FF.
            for (int x = 0; x < w; ++x) out[x] = SDL_Swap32(row[x]);
        }
        SDL_UnlockSurface(loaded);
        SDL_FreeSurface(loaded);
        return true;
    }
    // Any other format, such as a palette or RGB without alpha, is converted by SDL first.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA8888, 0);
    SDL_FreeSurface(loaded);
    if (!s) return false;
    w = s->w;
    h = s->h;
    px.resize(static_cast<size_t>(s->w) * static_cast<size_t>(s->h));
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                            static_cast<size_t>(y) * s->pitch);
        std::copy(row, row + s->w, px.begin() + static_cast<size_t>(y) * s->w);
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return true;
}

// The size is judged from the header, so an oversized picture is refused before memory is taken
// for its pixels. A file that cannot be opened or decoded reaches takeSurfacePixels as null and
// gives false.
bool readPng(const std::string& path, int& w, int& h, std::vector<uint32_t>& rgba) {
    if (!outsideRefusal(pngSizeOfFile(path)).empty()) return false;
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    SDL_Surface* loaded = file ? IMG_LoadTyped_RW(file, 1, "PNG") : nullptr;
    return takeSurfacePixels(loaded, w, h, rgba);
}

}  // namespace engine
