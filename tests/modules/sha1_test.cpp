/*
 * Compares SHA1 output with known digests, then checks the static helpers and the preconditions.
 * digestOf feeds a message to a fresh SHA1 through addBytes, takes the result from getDigest and
 * turns it into text with hex. The same message is cut in several ways because the block buffering
 * must not show in the digest.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GameEngine/sha1.h"

namespace {

// The high half of a byte comes first, so 0x0a gives "0a". The bytes must be unsigned: a negative
// char shifted right would index before kDigits.
std::string hex(const unsigned char* bytes, int n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < n; ++i) {
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 15]);
    }
    return out;
}

// The digest of the message fed in pieces of `step` bytes (0: all at once).
std::string digestOf(const std::string& message, size_t step = 0) {
    SHA1 sha;
    // For an empty message step stays 0, but then the loop has no pass and cannot spin.
    if (step == 0) step = message.size();
    for (size_t at = 0; at < message.size(); at += step) {
        // The last piece is shortened to what is left: 65 bytes in steps of 7 are nine full pieces
        // and one of 2. n is at least 1, as addBytes demands.
        const size_t n = std::min(step, message.size() - at);
        sha.addBytes(message.data() + at, static_cast<int>(n));
    }
    // The caller owns the digest, and the array form of unique_ptr frees it with delete[].
    std::unique_ptr<unsigned char[]> digest(sha.getDigest());
    return hex(digest.get(), 20);
}

// SHA-1 padding adds a marker byte and an 8-byte length, so 55 + 1 + 8 = 64 fills one block while
// 56 spills into a second. 119 and 120 repeat that edge after a full block.
TEST(Sha1Test, StandardAndPaddingBoundaryMessages) {
    struct Case {
        std::string what;
        std::string message;
        std::string digest;
    };
    const std::vector<Case> cases = {
        {"empty", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"896 bits",
         "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopq"
         "rstnopqrstu",
         "a49b2446a02c645bf419f995b67091253a04a259"},
        {"55 bytes: one final block", std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
        {"56 bytes: two final blocks", std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
        {"63 bytes", std::string(63, 'a'), "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
        {"64 bytes", std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
        {"65 bytes", std::string(65, 'a'), "11655326c708d70319be2610e8a57d9a5b959d3b"},
        {"119 bytes", std::string(119, 'a'), "ee971065aaa017e0632a8ca6c77bb3bf8b1dfc56"},
        {"120 bytes", std::string(120, 'a'), "f34c1488385346a55709ba056ddd08280dd4c6d6"},
    };
    for (const Case& c : cases) {
        // addBytes requires num > 0, so the empty message is digested without calling it.
        if (c.message.empty()) {
            SHA1 sha;
            std::unique_ptr<unsigned char[]> digest(sha.getDigest());
            EXPECT_EQ(hex(digest.get(), 20), c.digest) << c.what;
            continue;
        }
        // Any cut into pieces gives the same digest.
        for (size_t step : {size_t(0), size_t(1), size_t(7), size_t(63), size_t(64), size_t(65)}) {
            EXPECT_EQ(digestOf(c.message, step), c.digest) << c.what << ", pieces of " << step;
        }
    }
}

TEST(Sha1Test, OneMillionLetters) {
    const std::string million(1000000, 'a');
    EXPECT_EQ(digestOf(million), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    EXPECT_EQ(digestOf(million, 1000), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Sha1Test, HelpersRotateStoreAndPrint) {
    struct Rotation {
        Uint32 value;
        int bits;
        Uint32 expected;
    };
    // 0x80000001 turned by 1 gives 3, as the top bit comes back in at bit 0. 0 and 32 are edge
    // cases because shifting a 32-bit value by 32 is undefined in C++.
    for (const Rotation& r : {Rotation{0x80000001u, 1, 0x00000003u}, Rotation{0x12345678u, 8, 0x34567812u},
                              Rotation{0x12345678u, 0, 0x12345678u}, Rotation{0x12345678u, 32, 0x12345678u},
                              Rotation{0xf0000000u, 30, 0x3c000000u}}) {
        EXPECT_EQ(SHA1::lrot(r.value, r.bits), r.expected) << r.bits;
    }
    unsigned char bytes[4];
    SHA1::storeBigEndianUint32(bytes, 0x0a0bfe01u);
    EXPECT_EQ(hex(bytes, 4), "0a0bfe01");

    unsigned char two[] = {10, 255};
    testing::internal::CaptureStdout();
    SHA1::hexPrinter(two, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " 0a ff");
}

TEST(Sha1DeathTest, BrokenPreconditionsStopTheProgram) {
    // The threadsafe style starts the test binary anew for each death check, so the failing calls
    // do not touch this process. The texts below are patterns sought in the child's error output.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SHA1 sha;
    unsigned char byte = 1;
    EXPECT_DEATH(sha.addBytes(nullptr, 3), "data");
    EXPECT_DEATH(sha.addBytes("abc", 0), "num > 0");
    EXPECT_DEATH(SHA1::hexPrinter(nullptr, 1), "c");
    EXPECT_DEATH(SHA1::hexPrinter(&byte, 0), "l > 0");
    EXPECT_DEATH(SHA1::storeBigEndianUint32(nullptr, 1), "byte");
}

}  // namespace
