/*
 * Checks the codes that turn numbers and digit texts into short strings and back. The Hashids
 * tests build their own objects from a salt, a minimum length and an alphabet, while the HashText
 * and HashDigit tests go through the DataEncryptor singleton and pass the salt or the secrets with
 * each call. The usual path is to encode, decode with the same settings and compare with the
 * input; fixed texts cover what such a round trip cannot see. The digit tests also capture the
 * engine's log, because refusals and warnings are reported there.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "GameEngine/DataEncryptor.h"
#include "GameEngine/Hashids.h"
#include "engine/Log.h"

namespace {

using hashidsxx::Hashids;
using Numbers = std::vector<uint64_t>;

// The order of the characters matters as well as the set: the known encodings below hold for this
// order only.
const std::string kDefaultAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";

TEST(HashidsTest, EncodedListsDecodeBackAndMeetTheMinimumLength) {
    // The zeros show that neither the value 0 nor the number of entries gets lost. The values from
    // 2^63 up show that all 64 bits survive without turning negative.
    const std::vector<Numbers> lists = {
        {0},
        {1, 2, 3},
        {12345},
        {0, 0, 0, 0},
        {std::numeric_limits<uint64_t>::max()},
        {683, 94108, 123, 5},
        {uint64_t(1) << 63, 99, std::numeric_limits<uint64_t>::max(), 7},
    };
    struct Setup {
        std::string salt;
        unsigned minLength;
        std::string alphabet;
    };
    const std::vector<Setup> setups = {
        {"", 0, kDefaultAlphabet},
        {"this is my salt", 0, kDefaultAlphabet},
        {"this is my salt", 8, kDefaultAlphabet},
        {"pepper", 40, kDefaultAlphabet},
        {"x", 12, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"salt", 5, "0123456789abcdef"},  // the smallest alphabet, mostly plain digits
        {"salt", 3, "cfhistuCFHISTUab"},  // almost all separators
    };
    for (const Setup& s : setups) {
        const Hashids h(s.salt, s.minLength, s.alphabet);
        for (const Numbers& list : lists) {
            const std::string text = h.encode(list);
            // The minimum is a lower bound only: a long list may give a longer text, but none is
            // cut down to fit.
            EXPECT_GE(text.size(), s.minLength) << s.salt << " " << text;
            // Separators, guards and padding have to come from the given alphabet too, so no other
            // character may appear.
            EXPECT_EQ(text.find_first_not_of(s.alphabet), std::string::npos) << text;
            EXPECT_EQ(h.decode(text), list) << s.salt << "/" << s.alphabet << " " << text;
            // The iterator overload must give the same text as the one that takes the vector.
            EXPECT_EQ(h.encode(list.begin(), list.end()), text);
        }
    }
}

// If encode and decode changed in the same way, a round trip would still pass while texts stored
// earlier became unreadable. These fixed texts catch that. The last row also shows padding: the
// single number 1 fills exactly the 8 characters asked for.
TEST(HashidsTest, KnownEncodingsOfThePublishedAlgorithm) {
    struct Case {
        std::string salt;
        unsigned minLength;
        Numbers numbers;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"this is my salt", 0, {12345}, "NkK9"},
        {"this is my salt", 0, {683, 94108, 123, 5}, "aBMswoO2UB3Sj"},
        {"this is my salt", 8, {1}, "gB0NV05e"},
    };
    for (const Case& c : cases) {
        const Hashids h(c.salt, c.minLength, kDefaultAlphabet);
        EXPECT_EQ(h.encode(c.numbers), c.text);
        EXPECT_EQ(h.decode(c.text), c.numbers) << c.text;
    }
}

TEST(HashidsTest, EmptyInputsAndTextsWithNothingToRead) {
    // The minimum length of 10 is deliberate: an empty input still gives an empty text, not ten
    // characters of padding.
    const Hashids h("salt", 10, kDefaultAlphabet);
    EXPECT_EQ(h.encode(Numbers{}), "");
    // None of these characters is a hex digit, so nothing is left to encode.
    EXPECT_EQ(h.encodeHex("xyz-!"), "");
    EXPECT_EQ(h.encodeHex(""), "");
    EXPECT_TRUE(h.decode("").empty());
    EXPECT_EQ(h.decodeHex(""), "");
    const std::string& guards = h.getGuards();
    // The lines below take the first guard, which needs a non-empty string.
    ASSERT_FALSE(guards.empty());
    EXPECT_TRUE(h.decode(guards.substr(0, 1)).empty());
    // Guards split a text into pieces, so three of them leave only empty pieces, and the decoder
    // must return an empty list rather than read a character that is not there.
    EXPECT_TRUE(h.decode(std::string(3, guards[0])).empty());
}

TEST(HashidsTest, SmallAlphabetsFailAndRepeatedCharactersCountOnce) {
    // What counts is the number of different characters: the string of doubled letters is 20 long
    // but holds only 10, and the last one has 15, one short.
    const std::vector<std::string> tooSmall = {"", "abc", "0123456789abcde", "aabbccddeeffgghhiijj",
                                               "cfhistuCFHISTU0"};
    for (const std::string& alphabet : tooSmall) {
        try {
            Hashids h("salt", 0, alphabet);
            // Reached only if the constructor did not throw.
            ADD_FAILURE() << "accepted " << alphabet;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Alphabet must contain at least 16 unique characters");
        }
    }
    // Each of 16 characters twice: usable, and every text still decodes to its numbers.
    const Hashids h("salt", 0, "0123456789abcdef0123456789abcdef");
    for (const Numbers& list : {Numbers{0}, Numbers{77, 123456789}, Numbers{9, 9, 9}}) {
        EXPECT_EQ(h.decode(h.encode(list)), list);
    }
}

TEST(HashidsTest, CopiesEncodeAlike) {
    const Hashids original("copy salt", 9, kDefaultAlphabet);
    const Hashids copy(original);
    // A separate copy to move from, so that the original stays whole for the comparison.
    Hashids source(original);
    const Hashids moved(std::move(source));
    const Numbers list = {4, 8, 15, 16, 23, 42};
    EXPECT_EQ(copy.encode(list), original.encode(list));
    EXPECT_EQ(moved.encode(list), original.encode(list));
}

TEST(HashidsTest, SplitEndsAPieceAtEverySetCharacter) {
    struct Case {
        std::string text;
        std::vector<std::string> pieces;
    };
    // A piece ends at each separator, even an empty piece, but text after the last separator
    // counts only if there is some: "|ab|" gives an empty piece and "ab", with no empty piece at
    // the end. Both characters of the set separate, as "ab||cd#" shows.
    const std::vector<Case> cases = {
        {"", {}},
        {"abc", {"abc"}},
        {"ab|cd", {"ab", "cd"}},
        {"|ab|", {"", "ab"}},
        {"ab||cd#", {"ab", "", "cd"}},
        {"||", {"", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(Hashids::_split(c.text, "|#"), c.pieces) << c.text;
}

TEST(HashidsTest, HexRoundTripsKeepLeadingZerosAndDropOtherCharacters) {
    const Hashids h("hex salt", 0, kDefaultAlphabet);
    struct Case {
        std::string input;
        std::string digits;
    };
    // Read as a plain number, the row of zeros ending in 1 would come back as "1". The 32-digit
    // row is 128 bits, more than one 64-bit number holds, so it has to be coded in several parts
    // and joined again in order. Capitals come back in lower case.
    const std::vector<Case> cases = {
        {"deadbeef", "deadbeef"},
        {"DEAD-BEEF", "deadbeef"},
        {"000000000000000001", "000000000000000001"},
        {"0", "0"},
        {"0123456789abcdef0123456789ABCDEF", "0123456789abcdef0123456789abcdef"},
        {"zz5g", "5"},
    };
    for (const Case& c : cases) EXPECT_EQ(h.decodeHex(h.encodeHex(c.input)), c.digits) << c.input;
}

TEST(HashTextTest, ToHashRoundTripsUnderItsSalt) {
    DataEncryptor* e = DataEncryptor::getInstance();
    // "0000" has to keep all four digits, and the long run of f does not fit in 64 bits.
    for (const std::string data : {"5f3a", "0000", "ffffffffffffffffffffffffff", "12"}) {
        const std::string hash = e->toHash(data, "salt one");
        EXPECT_GE(hash.size(), 8u);
        EXPECT_EQ(hash.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << hash;
        EXPECT_EQ(e->fromHash(hash, "salt one"), data);
    }
    EXPECT_NE(e->toHash("5f3a", "salt one"), e->toHash("5f3a", "salt two"));
    // With no hex digit in the input the result is empty, in spite of the 8 characters that other
    // results reach.
    EXPECT_EQ(e->toHash("xyz-!", "salt"), "");
}

class HashDigitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink holds a pointer to this fixture, so TearDown has to remove it before the
        // fixture goes.
        engine::setLogSink([this](const std::string& line) { logged.push_back(line); });
    }
    void TearDown() override { engine::setLogSink(nullptr); }
    bool wasLogged(const std::string& text) const {
        for (const std::string& l : logged) {
            if (l.find(text) != std::string::npos) return true;
        }
        return false;
    }
    std::vector<std::string> logged;
};

TEST_F(HashDigitTest, DigitTextsRoundTripUnderTheirSecrets) {
    DataEncryptor* e = DataEncryptor::getInstance();
    // The first two digits form an index that becomes one letter. It stays below 26 in these rows,
    // because 26 shares its letter with 00 and would not come back as itself.
    const std::vector<std::string> inputs = {"000", "123", "0512", "2599999", "1000000000000000000009",
                                             "0701234567890123", "2500"};
    for (const std::string& digits : inputs) {
        // The secrets cover both ends of their ranges, 0-25 and 0-9, and one value between.
        for (int letter : {0, 7, 25}) {
            for (int number : {0, 3, 9}) {
                const std::string text = e->toHashDigit(digits, letter, number);
                // Two digits become one letter, so the text is one shorter: "0512" gives three
                // characters. A failure stops the test before text[0] is read.
                ASSERT_EQ(text.size(), digits.size() - 1) << digits;
                EXPECT_GE(text[0], 'A');
                EXPECT_LE(text[0], 'Z');
                EXPECT_EQ(text.find_first_not_of("0123456789", 1), std::string::npos) << text;
                EXPECT_EQ(e->fromHashDigit(text, letter, number), digits)
                    << digits << " " << letter << " " << number << " " << text;
            }
        }
    }
    // Secrets within their ranges must not cause a warning.
    EXPECT_TRUE(logged.empty());
    // Worked by hand: index 5, body 1 2 -> offsets 1 3 -> swapped 3 1 -> plus last 4 1.
    EXPECT_EQ(e->toHashDigit("0512", 0, 0), "U41");
    // 26 and 0 share a letter: index 26 comes back as 00.
    EXPECT_EQ(e->fromHashDigit(e->toHashDigit("2648", 4, 2), 4, 2), "0048");
}

TEST_F(HashDigitTest, ShortInputsAndLargeIndexesAreRefused) {
    DataEncryptor* e = DataEncryptor::getInstance();
    struct Case {
        bool encode;
        std::string input;
        std::string message;
    };
    // Encoding needs the two index digits and at least one more, decoding the letter and at least
    // one digit. Index 27 is the first one refused.
    const std::vector<Case> cases = {
        {true, "12", "DataEncryptor: Error! HashDigit input char < 3"},
        {true, "", "DataEncryptor: Error! HashDigit input char < 3"},
        {true, "271", "DataEncryptor: Error! HashDigit index char > 26"},
        {true, "99123", "DataEncryptor: Error! HashDigit index char > 26"},
        {false, "A", "DataEncryptor: Error! HashDigit input char < 2"},
        {false, "", "DataEncryptor: Error! HashDigit input char < 2"},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so the message found belongs to this call.
        logged.clear();
        const std::string out = c.encode ? e->toHashDigit(c.input, 1, 1) : e->fromHashDigit(c.input, 1, 1);
        EXPECT_EQ(out, "") << c.input;
        EXPECT_TRUE(wasLogged(c.message)) << c.input;
    }
}

TEST_F(HashDigitTest, OutOfRangeSecretsWarnAndCountAsZero) {
    DataEncryptor* e = DataEncryptor::getInstance();
    // The text under secrets 0 and 0, which each row below must reproduce.
    const std::string plain = e->toHashDigit("1234567", 0, 0);
    struct Case {
        int letter, number;
        bool letterWarning, numberWarning;
    };
    // 26 and 10 are the first values above the ranges. A bad secret is replaced on its own, and
    // the last row expects both warnings.
    const std::vector<Case> cases = {{26, 0, true, false}, {-1, 0, true, false}, {0, 10, false, true},
                                     {0, -3, false, true}, {99, 99, true, true}};
    for (const Case& c : cases) {
        logged.clear();
        EXPECT_EQ(e->toHashDigit("1234567", c.letter, c.number), plain);
        // Compared with a bool, so a warning for the secret that was in range fails as well.
        EXPECT_EQ(wasLogged("DataEncryptor: Warning! HashDigit should use 0-25 secretLetter, set to 0"),
                  c.letterWarning);
        EXPECT_EQ(wasLogged("DataEncryptor: Warning! HashDigit should use 0-9 secretNumber, set to 0"),
                  c.numberWarning);
        // Without this, the encoder's warnings would satisfy the check on the decoder's.
        logged.clear();
        EXPECT_EQ(e->fromHashDigit(plain, c.letter, c.number), "1234567");
        EXPECT_FALSE(logged.empty());
    }
}

}  // namespace
