// Writing RGBA8 pixel buffers as PNG files (captures, screenshots), reading them back, and the
// size check that every picture from outside the game's own files passes before decoding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Surface;

namespace engine {

// `rgba` holds w*h pixels, top row first, each packed as 0xRRGGBBAA.
// False (and one log line) when the size is bad or the file cannot be written.
bool writePng(const std::string& path, int w, int h, const std::vector<uint32_t>& rgba);

// Reads a PNG back into the same layout (tests, tools). False when unreadable or when it is
// not a PNG within the outside-picture bound below.
bool readPng(const std::string& path, int& w, int& h, std::vector<uint32_t>& rgba);
// A decoded picture's pixels in the same layout; frees `loaded`. False when it is null or
// cannot be converted.
bool takeSurfacePixels(SDL_Surface* loaded, int& w, int& h, std::vector<uint32_t>& rgba);

// The size a PNG declares in its header, read without decoding. 0 x 0 when the bytes do not
// start like a PNG.
struct PictureSize {
    int width = 0;
    int height = 0;
};
PictureSize pngSizeOf(const unsigned char* data, size_t size);
PictureSize pngSizeOfFile(const std::string& path);

// Empty when a picture from outside may be decoded; else why not, for the log.
std::string outsideRefusal(const PictureSize& declared);
// Empty when a game picture of this declared size may be decoded: no header is trusted for
// more pixels than a picture from outside may have.
std::string allocationRefusal(const PictureSize& declared);

// What the bytes of a whole PNG file say of themselves, read without decoding: the declared
// size, and why they cannot be the picture they declare (a chunk cut short, a bad checksum,
// no picture data or too little of it for the size, no end), empty when nothing is wrong.
struct PngCheck {
    PictureSize size;
    std::string damage;
};
PngCheck checkPng(const unsigned char* data, size_t size);

// The whole file when it is no larger than a picture within the bounds can be; false (and
// why) otherwise.
bool readPictureBytes(const std::string& path, std::vector<unsigned char>& bytes, std::string& why);
// Decodes PNG bytes, and only as PNG, into the layout above. False when they do not decode
// to exactly the declared size.
bool decodePng(const std::vector<unsigned char>& bytes, const PictureSize& declared, std::vector<uint32_t>& rgba);

}  // namespace engine
