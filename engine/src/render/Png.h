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

}  // namespace engine
