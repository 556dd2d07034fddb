/*
 * Enciphers byte buffers by turning them into 32-bit words, mixing the words in place and turning
 * them back into bytes. Encryption appends the byte length as a last word before mixing.
 * Decryption undoes the rounds in reverse order, then uses that word both to check the result and
 * to cut off the zero fill. Both directions share mx, packKey and the round count, so a change to
 * one of these must suit both.
 */
#include "GameEngine/xxtea.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;

// y is the word after the one being changed and z the word before it, wrapping at the ends; the
// position and e together pick one of the four key words.
inline uint32_t mx(uint32_t sum, uint32_t y, uint32_t z, size_t p, uint32_t e, const uint32_t k[4]) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

// Little-endian words of the bytes, the last one zero-filled.
std::vector<uint32_t> toWords(const unsigned char* data, size_t len, bool appendLength) {
    // Rounds up to whole words: 5 bytes take 2 words, with three zero bytes of fill.
    size_t n = (len + 3) / 4;
    std::vector<uint32_t> words(n + (appendLength ? 1 : 0), 0u);
    for (size_t i = 0; i < len; ++i) words[i / 4] |= static_cast<uint32_t>(data[i]) << (8 * (i % 4));
    if (appendLength) words[n] = static_cast<uint32_t>(len);
    return words;
}

// Bytes of the words plus one zero byte; `count` bytes are kept.
unsigned char* toBytes(const std::vector<uint32_t>& words, size_t count) {
    // The extra byte also keeps the request above zero when count is 0.
    auto* out = static_cast<unsigned char*>(std::malloc(count + 1));
    if (!out) return nullptr;
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<unsigned char>(words[i / 4] >> (8 * (i % 4)));
    out[count] = 0;
    return out;
}

}  // namespace

namespace xxtea_detail {

void packKey(const unsigned char* key, size_t keyLength, uint32_t k[4]) {
    unsigned char padded[16] = {};
    std::memcpy(padded, key, keyLength < 16 ? keyLength : 16);
    for (int i = 0; i < 4; ++i) {
        k[i] = static_cast<uint32_t>(padded[4 * i]) | static_cast<uint32_t>(padded[4 * i + 1]) << 8 |
               static_cast<uint32_t>(padded[4 * i + 2]) << 16 |
               static_cast<uint32_t>(padded[4 * i + 3]) << 24;
    }
}

void encryptBlock(uint32_t* v, size_t n, const uint32_t k[4]) {
    if (n < 2) return;
    // Short data gets more rounds: 2 words take 32, while 53 or more take 6.
    uint32_t rounds = 6 + 52 / static_cast<uint32_t>(n);
    uint32_t sum = 0, z = v[n - 1], y;
    while (rounds-- > 0) {
        sum += kDelta;
        uint32_t e = (sum >> 2) & 3;
        size_t p;
        // z carries the word just changed into the next step. After the loop p is n - 1, which the
        // last step needs for its key choice, and its right neighbour is the already changed v[0].
        for (p = 0; p < n - 1; ++p) {
            y = v[p + 1];
            z = v[p] += mx(sum, y, z, p, e, k);
        }
        y = v[0];
        z = v[n - 1] += mx(sum, y, z, p, e, k);
    }
}

void decryptBlock(uint32_t* v, size_t n, const uint32_t k[4]) {
    if (n < 2) return;
    uint32_t rounds = 6 + 52 / static_cast<uint32_t>(n);
    // Starts at the sum on which encryption ended; the product wraps just as the repeated
    // additions did.
    uint32_t sum = rounds * kDelta, y = v[0], z;
    while (rounds-- > 0) {
        uint32_t e = (sum >> 2) & 3;
        size_t p;
        // Goes from the last word down, so each step sees the same neighbours as its encryption
        // step did. The loop leaves p at 0 for the final step on v[0].
        for (p = n - 1; p > 0; --p) {
            z = v[p - 1];
            y = v[p] -= mx(sum, y, z, p, e, k);
        }
        z = v[n - 1];
        y = v[0] -= mx(sum, y, z, p, e, k);
        sum -= kDelta;
    }
}

}  // namespace xxtea_detail

unsigned char* xxtea_encrypt(const unsigned char* data, size_t dataLength,
                             const unsigned char* key, size_t keyLength, size_t* outLength) {
    *outLength = 0;
    uint32_t k[4];
    xxtea_detail::packKey(key, keyLength, k);
    std::vector<uint32_t> v = toWords(data, dataLength, true);
    xxtea_detail::encryptBlock(v.data(), v.size(), k);
    unsigned char* out = toBytes(v, v.size() * 4);
    if (out) *outLength = v.size() * 4;
    return out;
}

unsigned char* xxtea_decrypt(const unsigned char* data, size_t dataLength,
                             const unsigned char* key, size_t keyLength, size_t* outLength) {
    *outLength = 0;
    // No bytes means no length word to read: nothing deciphers.
    if (dataLength == 0) return nullptr;
    uint32_t k[4];
    xxtea_detail::packKey(key, keyLength, k);
    std::vector<uint32_t> v = toWords(data, dataLength, false);
    xxtea_detail::decryptBlock(v.data(), v.size(), k);
    // The length word must fit the last word's four bytes, compared as unsigned 32-bit.
    const uint32_t m = static_cast<uint32_t>(v.size());
    const uint32_t len = v.back();
    // Three words hold two of data, so lengths 5 to 8 pass. With one word, lower wraps to a huge
    // number and upper is 0, so no length passes.
    const uint32_t lower = 4u * m - 7u, upper = 4u * m - 4u;
    if (len < lower || len > upper) return nullptr;
    unsigned char* out = toBytes(v, len);
    if (out) *outLength = len;
    return out;
}
