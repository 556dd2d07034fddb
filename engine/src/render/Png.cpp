#include "render/Png.h"

#include <SDL.h>
#include <SDL_image.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/FileUtils.h"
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

std::string allocationRefusal(const PictureSize& declared) {
    if (int64_t(declared.width) * declared.height > Texture::kMaxOutsidePixels)
        return "a picture of " + std::to_string(declared.width) + " x " + std::to_string(declared.height) +
               " pixels is beyond what a screen of this game shows";
    return std::string();
}

namespace {

uint32_t bigEndian(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Bits per pixel of a colour type and bit depth the format allows, else 0.
int bitsPerPixel(int colourType, int depth) {
    const bool anyDepth = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    switch (colourType) {
        case 0: return anyDepth ? depth : 0;                          // grey
        case 2: return depth == 8 || depth == 16 ? 3 * depth : 0;     // RGB
        case 3: return anyDepth && depth <= 8 ? depth : 0;            // palette
        case 4: return depth == 8 || depth == 16 ? 2 * depth : 0;     // grey and alpha
        case 6: return depth == 8 || depth == 16 ? 4 * depth : 0;     // RGBA
        default: return 0;
    }
}

// Deflate cannot compress more than this: one 258-byte match per two bits at best.
constexpr double kMaxDeflateRatio = 1032.0;

}  // namespace

PngCheck checkPng(const unsigned char* data, size_t size) {
    PngCheck out;
    const PictureSize declared = pngSizeOf(data, size);
    if (declared.width <= 0) {
        out.damage = "not a PNG picture";
        return out;
    }
    out.size = declared;
    if (bigEndian(data + 8) != 13 || size < 33) {
        out.damage = "a damaged picture header";
        return out;
    }
    const int bits = bitsPerPixel(data[25], data[24]);
    if (bits == 0 || data[26] != 0 || data[27] != 0 || data[28] > 1) {
        out.damage = "a picture header the format does not allow";
        return out;
    }
    uint64_t pictureData = 0;
    size_t at = 8;
    while (true) {
        if (size - at < 12) {
            out.damage = "a picture cut short";
            return out;
        }
        const uint32_t length = bigEndian(data + at);
        if (length > size - at - 12) {
            out.damage = "a picture cut short";
            return out;
        }
        const unsigned char* type = data + at + 4;
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), type, static_cast<uInt>(length + 4));
        if (crc != bigEndian(type + 4 + length)) {
            out.damage = "a picture with a bad checksum";
            return out;
        }
        if (std::memcmp(type, "IDAT", 4) == 0) pictureData += length;
        at += 12 + static_cast<size_t>(length);
        if (std::memcmp(type, "IEND", 4) == 0) break;
    }
    // Each row is at least its packed pixels; that much cannot come from less data.
    const double rowBytes = std::ceil(double(declared.width) * bits / 8.0);
    if (pictureData == 0 || double(pictureData) * kMaxDeflateRatio + 1024.0 < rowBytes * declared.height)
        out.damage = "too little picture data for its size";
    return out;
}

bool readPictureBytes(const std::string& path, std::vector<unsigned char>& bytes, std::string& why) {
    // A PNG within the bounds holds no more than its pixels, stored, and some chunks besides.
    constexpr long kMaxFileBytes = static_cast<long>(Texture::kMaxOutsidePixels) * 8 + (1L << 20);
    bytes.clear();
    FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!f) {
        why = "cannot open it";
        return false;
    }
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    bool ok = length >= 0 && length <= kMaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(length));
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    if (!ok) {
        why = length > kMaxFileBytes ? "a file larger than any picture of the game" : "cannot read it";
        bytes.clear();
    }
    return ok;
}

bool decodePng(const std::vector<unsigned char>& bytes, const PictureSize& declared, std::vector<uint32_t>& rgba) {
    SDL_RWops* mem = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* loaded = mem ? IMG_LoadPNG_RW(mem) : nullptr;
    if (mem) SDL_RWclose(mem);
    int w = 0, h = 0;
    if (!takeSurfacePixels(loaded, w, h, rgba)) return false;
    if (w == declared.width && h == declared.height) return true;
    rgba.clear();
    return false;
}

namespace {

// An SDL stream that only appends to a byte buffer: the picture is encoded whole in memory,
// so a write that fails on the disk is seen (SDL's own file writer does not report one).
size_t appendTo(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    auto* out = static_cast<std::vector<unsigned char>*>(rw->hidden.unknown.data1);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size * count);
    return count;
}
Sint64 sizeOf(SDL_RWops* rw) { return static_cast<Sint64>(static_cast<std::vector<unsigned char>*>(rw->hidden.unknown.data1)->size()); }
Sint64 noSeek(SDL_RWops* rw, Sint64, int) { return sizeOf(rw); }
int closeStream(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

// A device or other non-file (the tests' /dev/full): written in place, every byte and the
// close checked, never replaced by a file of ours.
bool writeInPlace(const std::string& path, const std::vector<unsigned char>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        log("png: cannot write %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const int err = errno;
    const bool closed = ::close(fd) == 0;
    if (done < bytes.size() || !closed) {
        log("png: cannot write %s: %s", path.c_str(), std::strerror(done < bytes.size() ? err : errno));
        return false;
    }
    return true;
}

}  // namespace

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
    std::vector<unsigned char> bytes;
    SDL_RWops* out = SDL_AllocRW();
    int rc = -1;
    if (out) {
        out->type = SDL_RWOPS_UNKNOWN;
        out->hidden.unknown.data1 = &bytes;
        out->size = sizeOf;
        out->seek = noSeek;
        out->write = appendTo;
        out->close = closeStream;
        rc = IMG_SavePNG_RW(s, out, 1);
    }
    SDL_FreeSurface(s);
    if (rc != 0 || bytes.empty()) {
        log("png: cannot write %s: %s", path.c_str(), out ? IMG_GetError() : SDL_GetError());
        return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return writeInPlace(path, bytes);
    // A temporary name, then the rename: the file is the whole picture or not there at all.
    return FileUtils::instance().writeDataToFile(bytes, path);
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

bool readPng(const std::string& path, int& w, int& h, std::vector<uint32_t>& rgba) {
    w = h = 0;
    std::vector<unsigned char> bytes;
    std::string why;
    if (!readPictureBytes(path, bytes, why)) return false;
    const PngCheck check = checkPng(bytes.data(), bytes.size());
    if (!check.damage.empty() || !outsideRefusal(check.size).empty()) return false;
    if (!decodePng(bytes, check.size, rgba)) return false;
    w = check.size.width;
    h = check.size.height;
    return true;
}

}  // namespace engine
