/*
 * Converts bytes to padded Base64 text and back, packing three bytes into a 24-bit value that is
 * split into four 6-bit digits. Decoding is strict about length and alphabet and returns an empty
 * vector for malformed text, the same result as for empty text.
 */
#include "engine/Base64.h"

namespace engine {

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// '=' also gives -1, so padding anywhere but at the end of the last group makes base64Decode()
// refuse the text.
int decodeChar(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::string base64Encode(const unsigned char* data, size_t len) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((len + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= len; i += 3) {
        unsigned v = (unsigned(data[i]) << 16) | (unsigned(data[i + 1]) << 8) | data[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    size_t rest = len - i;
    // One or two bytes remain and the missing ones count as zero bits. The single byte 0x41 gives
    // the digits 16 and 16, so the result is "QQ==".
    if (rest > 0) {
        unsigned v = unsigned(data[i]) << 16;
        if (rest == 2) v |= unsigned(data[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string base64Encode(const std::vector<unsigned char>& data) {
    return base64Encode(data.data(), data.size());
}

std::vector<unsigned char> base64Decode(const std::string& text) {
    std::vector<unsigned char> out;
    if (text.size() % 4 != 0) return out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int pad = 0;
        // Only the last group may be padded: "QQ==" has pad 2 and yields one byte, "QUI=" has pad
        // 1 and yields two.
        if (last && text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
        int q[4];
        for (int k = 0; k < 4 - pad; ++k) {
            q[k] = decodeChar(static_cast<unsigned char>(text[i + k]));
            if (q[k] < 0) return {};
        }
        // Padding positions become zero digits so that v can be built the same way for all groups.
        for (int k = 4 - pad; k < 4; ++k) q[k] = 0;
        unsigned v = (unsigned(q[0]) << 18) | (unsigned(q[1]) << 12) | (unsigned(q[2]) << 6) |
                     unsigned(q[3]);
        // Bits beyond the last byte are ignored, as common decoders do: encoders that leave
        // them set exist, and the bytes are unambiguous.
        out.push_back(static_cast<unsigned char>(v >> 16));
        if (pad < 2) out.push_back(static_cast<unsigned char>(v >> 8));
        if (pad < 1) out.push_back(static_cast<unsigned char>(v));
    }
    return out;
}

}  // namespace engine
