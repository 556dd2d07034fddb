// Minimal UTF-8 stepping for text layout.
#pragma once

#include <cstddef>
#include <string>

namespace engine {
namespace utf8 {

// Decodes the code point at `i` and advances `i`; malformed bytes decode as U+FFFD, one byte each.
inline char32_t next(const std::string& s, size_t& i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    i += len;
    return cp;
}

inline size_t length(const std::string& s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++n) next(s, i);
    return n;
}

// Byte offset after `count` code points from `from`.
inline size_t advance(const std::string& s, size_t from, size_t count) {
    size_t i = from;
    while (count-- > 0 && i < s.size()) next(s, i);
    return i;
}

inline bool isWide(char32_t cp) { return cp >= 0x1100; }

}  // namespace utf8
}  // namespace engine
