// Writing RGBA8 pixel buffers as PNG files (captures, screenshots).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// `rgba` holds w*h pixels, top row first, each packed as 0xRRGGBBAA.
// False (and one log line) when the size is bad or the file cannot be written.
bool writePng(const std::string& path, int w, int h, const std::vector<uint32_t>& rgba);

// Reads a PNG back into the same layout (tests, tools). False when unreadable.
bool readPng(const std::string& path, int& w, int& h, std::vector<uint32_t>& rgba);

}  // namespace engine
