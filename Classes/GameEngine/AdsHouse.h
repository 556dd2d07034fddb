// Helpers for the house ad's downloaded picture.
#pragma once

#include <string>

namespace houseads {

// Address (without scheme) of the picture to fetch: "http://" in front, "-hd.png" after an
// address that names no ".png".
std::string pictureUrl(const std::string& address);

// The saved picture's full path in the writable folder.
std::string picturePath();

}  // namespace houseads
