// SHA-1 digests (FIPS 180). Feed bytes with addBytes, then take the digest once.
#pragma once

#include <cstdint>

typedef uint32_t Uint32;

class SHA1 {
public:
    SHA1();
    // Wipes the state.
    ~SHA1();

    // data non-null, num above 0.
    void addBytes(const char* data, int num);
    // Finishes the message: a new 20-byte buffer the caller releases with delete[].
    // The object is spent afterwards.
    unsigned char* getDigest();

    // Prints each byte as " %02x" to standard output.
    static void hexPrinter(unsigned char* c, int l);
    static Uint32 lrot(Uint32 x, int bits);
    static void storeBigEndianUint32(unsigned char* byte, Uint32 num);

private:
    void addRaw(const unsigned char* data, int num);
    // Compresses the full block buffer into the state and empties it.
    void process();

    Uint32 H0, H1, H2, H3, H4;
    unsigned char bytes[64];
    int32_t unprocessedBytes;
    // 64-bit so messages past 2 GiB keep their true length.
    uint64_t size;
};
