// XXTEA (Corrected Block TEA) over byte buffers. The caller frees every returned buffer
// with free(); each buffer carries one extra zero byte after `*outLength` bytes.
#pragma once

#include <cstddef>

// Packs the data with a trailing length word, enciphers it; never null for valid input.
unsigned char* xxtea_encrypt(const unsigned char* data, size_t dataLength,
                             const unsigned char* key, size_t keyLength, size_t* outLength);
// Deciphers and checks the trailing length word; null when the check fails.
unsigned char* xxtea_decrypt(const unsigned char* data, size_t dataLength,
                             const unsigned char* key, size_t keyLength, size_t* outLength);

#include <cstdint>

namespace xxtea_detail {
// The in-place block routines over n words with a 128-bit key; one word stays unchanged.
void encryptBlock(uint32_t* v, size_t n, const uint32_t k[4]);
void decryptBlock(uint32_t* v, size_t n, const uint32_t k[4]);
// The key bytes, zero-padded (or cut) to 16, as four little-endian words.
void packKey(const unsigned char* key, size_t keyLength, uint32_t k[4]);
}  // namespace xxtea_detail
