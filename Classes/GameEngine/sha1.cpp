/*
 * Hashes a message that arrives in pieces into a 20-byte digest. Incoming bytes collect in a
 * 64-byte block, and as soon as it is full, process folds it into the five words H0 to H4 and
 * empties it. Message bytes and the closing padding share one path, addRaw, which also counts the
 * total length. Taking the digest pushes padding through that path and so changes the state, which
 * is why getDigest comes once, after the last addBytes.
 */
#include "GameEngine/sha1.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Always on, release builds included: a broken precondition would corrupt the digest.
#define SHA1_CHECK(expr)                                                                  \
    do {                                                                                  \
        if (!(expr)) {                                                                    \
            std::fprintf(stderr, "Assertion failed: (%s), function %s\n", #expr, __func__); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

SHA1::SHA1()
    : H0(0x67452301u), H1(0xefcdab89u), H2(0x98badcfeu), H3(0x10325476u), H4(0xc3d2e1f0u),
      bytes{}, unprocessedBytes(0), size(0) {
    SHA1_CHECK(sizeof( Uint32 ) * 5 == 20);
}

SHA1::~SHA1() {
    // The wipe writes through volatile pointers, since a compiler may drop plain stores to an
    // object whose life is ending.
    volatile Uint32* words[] = {&H0, &H1, &H2, &H3, &H4};
    for (volatile Uint32* w : words) *w = 0;
    volatile unsigned char* b = bytes;
    for (int i = 0; i < 64; ++i) b[i] = 0;
    unprocessedBytes = 0;
    size = 0;
}

void SHA1::hexPrinter(unsigned char* c, int l) {
    SHA1_CHECK(c);
    SHA1_CHECK(l > 0);
    for (int i = 0; i < l; ++i) std::printf(" %02x", c[i]);
}

Uint32 SHA1::lrot(Uint32 x, int bits) {
    // Keeps the count in 0 to 31; the early return on 0 avoids a right shift by 32, which is
    // undefined for a 32-bit value.
    bits &= 31;
    if (bits == 0) return x;
    return (x << bits) | (x >> (32 - bits));
}

void SHA1::storeBigEndianUint32(unsigned char* byte, Uint32 num) {
    SHA1_CHECK(byte);
    byte[0] = static_cast<unsigned char>(num >> 24);
    byte[1] = static_cast<unsigned char>(num >> 16);
    byte[2] = static_cast<unsigned char>(num >> 8);
    byte[3] = static_cast<unsigned char>(num);
}

void SHA1::process() {
    SHA1_CHECK(unprocessedBytes == 64);
    Uint32 w[80];
    for (int t = 0; t < 16; ++t) {
        w[t] = (Uint32(bytes[t * 4]) << 24) | (Uint32(bytes[t * 4 + 1]) << 16) |
               (Uint32(bytes[t * 4 + 2]) << 8) | Uint32(bytes[t * 4 + 3]);
    }
    // Each word needs the one 16 places back, so the first 16 must be filled before this loop.
    for (int t = 16; t < 80; ++t) w[t] = lrot(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    Uint32 a = H0, b = H1, c = H2, d = H3, e = H4;
    for (int t = 0; t < 80; ++t) {
        Uint32 f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5a827999u;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ed9eba1u;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8f1bbcdcu;
        } else {
            f = b ^ c ^ d;
            k = 0xca62c1d6u;
        }
        const Uint32 temp = lrot(a, 5) + f + e + w[t] + k;
        e = d;
        d = c;
        c = lrot(b, 30);
        b = a;
        a = temp;
    }
    // The result is added to the old state, not stored over it, which chains each block to those
    // before it. The sums wrap modulo 2^32 by design.
    H0 += a;
    H1 += b;
    H2 += c;
    H3 += d;
    H4 += e;
    unprocessedBytes = 0;
}

void SHA1::addBytes(const char* data, int num) {
    SHA1_CHECK(data);
    SHA1_CHECK(num > 0);
    addRaw(reinterpret_cast<const unsigned char*>(data), num);
}

void SHA1::addRaw(const unsigned char* data, int num) {
    size += static_cast<uint64_t>(num);
    while (num > 0) {
        // A full block is emptied at once, so this is 1 to 64. With 60 bytes waiting and 10
        // arriving, 4 are copied, process runs, and the other 6 open the next block.
        const int needed = 64 - unprocessedBytes;
        SHA1_CHECK(needed > 0);
        const int toCopy = num < needed ? num : needed;
        std::memcpy(bytes + unprocessedBytes, data, static_cast<size_t>(toCopy));
        num -= toCopy;
        data += toCopy;
        unprocessedBytes += toCopy;
        if (unprocessedBytes == 64) process();
    }
}

unsigned char* SHA1::getDigest() {
    // Read before the padding, because addRaw counts padding bytes in size as well.
    const uint64_t totalBits = size * 8;
    const unsigned char pad = 0x80;
    addRaw(&pad, 1);
    const unsigned char zeros[64] = {};
    // The length must fill the last 8 bytes of a block. A count of 61 after the marker leaves no
    // room, so 3 zeros close this block and 56 more start the next.
    if (unprocessedBytes > 56) addRaw(zeros, 64 - unprocessedBytes);
    SHA1_CHECK(unprocessedBytes <= 56);
    if (unprocessedBytes < 56) addRaw(zeros, 56 - unprocessedBytes);
    unsigned char length[8];
    storeBigEndianUint32(length, static_cast<Uint32>(totalBits >> 32));
    storeBigEndianUint32(length + 4, static_cast<Uint32>(totalBits));
    // These 8 bytes fill the block, so process has run before H0 to H4 are read below.
    addRaw(length, 8);

    unsigned char* digest = new unsigned char[20];
    storeBigEndianUint32(digest, H0);
    storeBigEndianUint32(digest + 4, H1);
    storeBigEndianUint32(digest + 8, H2);
    storeBigEndianUint32(digest + 12, H3);
    storeBigEndianUint32(digest + 16, H4);
    return digest;
}
