// Real pictures of known sizes for the widget tests, in a test's own asset folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/Png.h"
#include "support/TempDir.h"

inline void addPicture(const TempDir& temp, const std::string& relative, int w, int h,
                       uint32_t rgba = 0x336699ff) {
    temp.addAsset(relative, "");
    engine::writePng(temp.file("assets/" + relative), w, h,
                     std::vector<uint32_t>(static_cast<size_t>(w) * static_cast<size_t>(h), rgba));
}
