// printf-style formatting into a std::string: picture paths, indexed settings keys.
#pragma once

#include <cstdio>
#include <string>

// Formats into a 256-byte buffer; a result of 256 bytes or more is formatted again into a string
// of its exact length, and a formatting error gives "".
template <class... Args>
std::string strFormat(const char* pattern, Args... args) {
    char buf[256];
    const int n = std::snprintf(buf, sizeof buf, pattern, args...);
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n), '\0');
    std::snprintf(out.data(), out.size() + 1, pattern, args...);
    return out;
}
