// Base64: standard alphabet, '=' padding, no line breaks.
#pragma once

#include <string>
#include <vector>

namespace engine {

std::string base64Encode(const unsigned char* data, size_t len);
std::string base64Encode(const std::vector<unsigned char>& data);
// Garbage (a character outside the alphabet, bad padding or length) gives zero bytes.
// Set bits beyond the last byte before the padding ("Zh==") are not garbage: they are ignored.
std::vector<unsigned char> base64Decode(const std::string& text);

}  // namespace engine
