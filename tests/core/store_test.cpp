// The enciphered settings store: cipher, stored form and reading rules.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "GameEngine/DataEncryptor.h"
#include "GameEngine/DataManager.h"
#include "GameEngine/xxtea.h"
#include "engine/Base64.h"

using coretest::CoreTest;
using coretest::kTestKey;

namespace {

// Checks the enciphered settings from the cipher's words up to the typed saves and loads of
// DataManager. An enciphered save turns the value into text, enciphers it and stores it as Base64;
// a load goes the opposite way. A missing key gives the caller's default, but an entry that cannot
// be read gives a fixed value for its type. enc and dec run the cipher step alone, so a test can
// look inside a stored entry or prepare one. The key string sits in the shared GameConfig, so a
// test that changes it sets the test key again.
std::string enc(const std::string& text, const std::string& key = kTestKey) {
    return DataEncryptor::getInstance()->encrypt(text, key);
}
std::string dec(const std::string& text, const std::string& key = kTestKey) {
    return DataEncryptor::getInstance()->decrypt(text, key);
}

// Base64 of m words whose deciphered last word is `lastWord`: lets a test pick the length
// word that the reader checks.
std::string storedWithLengthWord(size_t m, uint32_t lastWord) {
    // The filler words do not matter; the reader's check looks at the last word, which holds the
    // text's length in bytes.
    std::vector<uint32_t> v(m, 0x41414141u);
    v[m - 1] = lastWord;
    uint32_t k[4];
    xxtea_detail::packKey(reinterpret_cast<const unsigned char*>(kTestKey), std::strlen(kTestKey), k);
    xxtea_detail::encryptBlock(v.data(), v.size(), k);
    std::vector<unsigned char> bytes;
    // Each word goes out lowest byte first, so 0x11223344 becomes 44 33 22 11 whatever the
    // machine's own byte order.
    for (uint32_t w : v)
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<unsigned char>(w >> (8 * b)));
    return engine::base64Encode(bytes);
}

}  // namespace

// Expected values computed once with an independent implementation of the cipher.
TEST(CoreCipher, KnownAnswers) {
    uint32_t k[4];
    xxtea_detail::packKey(reinterpret_cast<const unsigned char*>(kTestKey), 12, k);
    uint32_t v[2] = {0x11223344u, 0x55667788u};
    // The cipher works in place, so decryptBlock below starts from these results and must restore
    // the two input words. Two words are the smallest block XXTEA can handle.
    xxtea_detail::encryptBlock(v, 2, k);
    EXPECT_EQ(v[0], 0xb35ed2d5u);
    EXPECT_EQ(v[1], 0x19dee07bu);
    xxtea_detail::decryptBlock(v, 2, k);
    EXPECT_EQ(v[0], 0x11223344u);
    EXPECT_EQ(v[1], 0x55667788u);

    struct Case {
        std::string text;
        const char* stored;
    } cases[] = {
        {"", "AAAAAA=="},
        {"0", "NdLlwW6J3Uc="},
        {"1", "jGzxcOty4WI="},
        {"-1", "x0FC6yj+1qw="},
        {"0.1", "oKFo2AKg2XA="},
        {"5400", "0I9o+ikRj9w="},
        {"abcde", "gOHtkMSFkX/ioKND"},
        {"\xe3\x81\x82" "a", "7GOJWGt6O60="},
        {"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKL",
         "E67fBNNKmbqcM0YXCFAjL5MgZiYHVfg05a5bnGZzuSRwG5++61FZp1WjCOq5fPOdjWHwXA=="},
    };
    for (const Case& c : cases) {
        // Both directions are compared with the fixed text. A round trip alone would also pass if
        // both sides changed together, and entries already stored would become unreadable.
        EXPECT_EQ(enc(c.text), c.stored) << c.text;
        EXPECT_EQ(dec(c.stored), c.text) << c.text;
    }
}

TEST(CoreCipher, BuffersCarryLengthAndTrailingZero) {
    const unsigned char key[] = "k";
    // Starts at a wrong value, so a length that is never written shows up.
    size_t outLen = 99;
    unsigned char* out = xxtea_encrypt(reinterpret_cast<const unsigned char*>("abcde"), 5, key, 1, &outLen);
    ASSERT_NE(out, nullptr);
    // 5 bytes fill two words after padding, 8 bytes, and the length word adds 4.
    EXPECT_EQ(outLen, 12u);
    // This byte lies just past the reported length: the buffer is one byte larger than outLen
    // says. The same trailing zero lets the deciphered text be read as a C string below.
    EXPECT_EQ(out[12], 0);
    size_t backLen = 99;
    unsigned char* back = xxtea_decrypt(out, outLen, key, 1, &backLen);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(backLen, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back)), "abcde");
    // The caller owns both buffers and must release them with free, not delete.
    std::free(out);
    std::free(back);

    // A key of 16 bytes or more uses its first 16.
    EXPECT_EQ(enc("abc", "0123456789abcdefXYZ"), enc("abc", "0123456789abcdef"));

    // No bytes at all: nothing to read, the out length stays 0.
    size_t noneLen = 7;
    EXPECT_EQ(xxtea_decrypt(nullptr, 0, key, 1, &noneLen), nullptr);
    EXPECT_EQ(noneLen, 0u);
}

TEST(CoreCipher, StoredLengthsByTextLength) {
    // The text is padded to whole 4-byte words, one length word is added, and Base64 turns each
    // started group of 3 bytes into 4 characters. For 9 bytes: 12 + 4 = 16 bytes, 6 groups, 24
    // characters.
    struct Case {
        size_t bytes;
        size_t chars;
    } cases[] = {{0, 8}, {1, 12}, {4, 12}, {5, 16}, {8, 16}, {9, 24}, {48, 72}};
    for (const Case& c : cases) EXPECT_EQ(enc(std::string(c.bytes, 'x')).size(), c.chars) << c.bytes;
}

// Of m words the length word must lie within 4m-7 .. 4m-4.
TEST(CoreCipher, LengthWordEdges) {
    for (size_t m : {2u, 3u, 13u}) {
        // m words leave m-1 for the text, at most 4m-4 bytes, and padding takes up at most 3 of
        // them. With m = 3, lengths 5 to 8 are accepted, while 4 and 9 give an empty text.
        const uint32_t fourM = static_cast<uint32_t>(4 * m);
        EXPECT_EQ(dec(storedWithLengthWord(m, fourM - 8)), "") << m;
        EXPECT_EQ(dec(storedWithLengthWord(m, fourM - 7)).size(), fourM - 7) << m;
        EXPECT_EQ(dec(storedWithLengthWord(m, fourM - 4)).size(), fourM - 4) << m;
        EXPECT_EQ(dec(storedWithLengthWord(m, fourM - 3)), "") << m;
        // The largest possible word would catch a range check whose arithmetic wraps around.
        EXPECT_EQ(dec(storedWithLengthWord(m, 0xFFFFFFFFu)), "") << m;
    }
}

TEST(CoreCipher, UndecipherableInputGivesEmptyText) {
    const char* bad[] = {"", "=", "!!!!", "AAAA", "AAAAAA==", "not base64 at all", "QQ=="};
    for (const char* b : bad) EXPECT_EQ(dec(b), "") << b;
    // Another key string.
    EXPECT_EQ(dec(enc("12345", "OtherKey0000")), "");
}

class CoreStoreTest : public CoreTest {
protected:
    // Fetched again on each call, because a test may destroy the instance.
    DataManager* dm() { return DataManager::getInstance(); }
};

TEST_F(CoreStoreTest, RoundTripOfEveryForm) {
    for (int v : {0, -1, 1, 5400, INT_MIN, INT_MAX}) {
        dm()->saveData("K_INT", v, true);
        // The default 77 is none of the saved values, so a load that falls back to it fails.
        EXPECT_EQ(dm()->loadData("K_INT", 77, true), v);
        EXPECT_EQ(dec(store().getString("K_INT")), std::to_string(v));
    }
    // Floats are stored in the short form a stream prints by default: 0.1f as 0.1, not 0.100000,
    // and 1e10f as 1e+10.
    struct FloatCase {
        float value;
        const char* text;
    } floats[] = {{5400.f, "5400"}, {0.1f, "0.1"}, {1e10f, "1e+10"}, {0.5f, "0.5"}, {-2.25f, "-2.25"}};
    for (const FloatCase& f : floats) {
        dm()->saveData("K_FLOAT", f.value, true);
        EXPECT_EQ(dec(store().getString("K_FLOAT")), f.text);
        EXPECT_FLOAT_EQ(dm()->loadData("K_FLOAT", 3.f, true), f.value);
    }
    dm()->saveData("K_DOUBLE", 0.1, true);
    EXPECT_EQ(dec(store().getString("K_DOUBLE")), "0.1");
    EXPECT_DOUBLE_EQ(dm()->loadData("K_DOUBLE", 2.0, true), 0.1);

    for (bool b : {true, false}) {
        dm()->saveData("K_BOOL", b, true);
        EXPECT_EQ(dec(store().getString("K_BOOL")), b ? "1" : "0");
        // The default is the opposite of the saved value, so it cannot pass for it.
        EXPECT_EQ(dm()->loadData("K_BOOL", !b, true), b);
    }
    // The byte lengths fall on and just past word boundaries, such as 4 and 5. The last literal is
    // split because the hex escape would otherwise swallow the digits of 2016.
    const std::string texts[] = {"", "a", "abcd", "abcde", std::string(48, 'z'),
                                 "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e" "2016/05/07   09:03"};
    for (const std::string& t : texts) {
        dm()->saveData("K_TEXT", t, true);
        EXPECT_EQ(dm()->loadData("K_TEXT", "default", true), t);
    }
    dm()->saveData("K_EMPTY", "", true);
    EXPECT_EQ(store().getString("K_EMPTY"), "AAAAAA==");
    // A saved empty text counts as present, so it comes back instead of the default.
    EXPECT_EQ(dm()->loadData("K_EMPTY", "x", true), "");
    // Text in a character buffer goes through the text form.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%lld", 12345678901LL);
    // A char pointer converts to bool more readily than to std::string, so without a form of its
    // own for C text this would be saved as a bool.
    dm()->saveData("K_BUF", buf, true);
    EXPECT_EQ(dm()->loadData("K_BUF", "0", true), "12345678901");
    // A float load reads a text written by the int form.
    dm()->saveData("K_MIX", 5400, true);
    EXPECT_FLOAT_EQ(dm()->loadData("K_MIX", 0.f, true), 5400.f);
}

TEST_F(CoreStoreTest, MissingKeyGivesDefaultWithoutDeciphering) {
    EXPECT_EQ(dm()->loadData("NONE", 1, true), 1);
    EXPECT_EQ(dm()->loadData("NONE", false, true), false);
    EXPECT_FLOAT_EQ(dm()->loadData("NONE", 2.5f, true), 2.5f);
    EXPECT_EQ(dm()->loadData("NONE", "dflt", true), "dflt");
    // A stored text equal to the default's own text counts as missing.
    store().setString("PLAIN_ONE", "1");
    // The stored 1 equals the text of the default, so the load stops there. Deciphering it would
    // have given -1, the int result for unreadable text.
    EXPECT_EQ(dm()->loadData("PLAIN_ONE", 1, true), 1);
    store().setString("PLAIN_TXT", "dflt");
    EXPECT_EQ(dm()->loadData("PLAIN_TXT", "dflt", true), "dflt");
}

TEST_F(CoreStoreTest, UndecipherableValuesFallBackByType) {
    const std::string foreign = enc("42", "OtherKey0000");
    const std::string values[] = {foreign, "garbage!", "QUJDRA==", "AAAAAA==", std::string(5000, 'A')};
    for (const std::string& v : values) {
        store().setString("BAD", v);
        // The entry exists, so the caller's default 5 is not used; an unreadable int gives -1.
        EXPECT_EQ(dm()->loadData("BAD", 5, true), -1) << v.substr(0, 20);
        // Agrees with the int result: -1 is not zero, so the bool reads as true even though the
        // default is false.
        EXPECT_EQ(dm()->loadData("BAD", false, true), true) << v.substr(0, 20);
        EXPECT_FLOAT_EQ(dm()->loadData("BAD", 5.f, true), 0.f) << v.substr(0, 20);
        EXPECT_EQ(dm()->loadData("BAD", "d", true), "") << v.substr(0, 20);
        // Nothing is rewritten by a load.
        EXPECT_EQ(store().getString("BAD"), v);
    }
}

TEST_F(CoreStoreTest, NumberTextsReadWithStreamRules) {
    struct Case {
        const char* text;
        int asInt;
        bool asBool;
        float asFloat;
    } cases[] = {
        {"12ab", 12, true, 12.f},   {"  7", 7, true, 7.f},     {"-3", -3, true, -3.f},
        {"0", 0, false, 0.f},       {"abc", -1, true, 0.f},    {"", -1, true, 0.f},
        {"2.5", 2, true, 2.5f},     {"99999999999", -1, true, 99999999999.f},
    };
    for (const Case& c : cases) {
        dm()->saveData("NUM", std::string(c.text), true);
        // Reading skips leading blanks and stops at the first character that does not fit: 12ab
        // gives 12, and 2.5 gives 2 as an int. No digits, or a number too large for an int, gives
        // -1; the float form still reads 99999999999.
        EXPECT_EQ(dm()->loadData("NUM", 100, true), c.asInt) << c.text;
        EXPECT_EQ(dm()->loadData("NUM", false, true), c.asBool) << c.text;
        EXPECT_FLOAT_EQ(dm()->loadData("NUM", 100.f, true), c.asFloat) << c.text;
    }
}

TEST_F(CoreStoreTest, PlainEntriesBypassTheCipher) {
    // With false as the last argument the number goes to the store as it is, so the store's own
    // getInt can read it.
    dm()->saveData("P_INT", 12, false);
    EXPECT_EQ(store().getInt("P_INT", 0), 12);
    EXPECT_EQ(dm()->loadData("P_INT", 0, false), 12);
    dm()->saveData("P_TEXT", std::string("hello"), false);
    EXPECT_EQ(store().getString("P_TEXT"), "hello");
    // The bool form always enciphers.
    dm()->saveData("P_BOOL", true, false);
    EXPECT_EQ(dec(store().getString("P_BOOL")), "1");
}

TEST_F(CoreStoreTest, SavesReachTheFileAtOnce) {
    dm()->saveData("DURABLE", 31, true);
    // Nothing is flushed between the save and this reopening, so the load below finds only what
    // the save itself had written to the file.
    dir.reopenSettings();
    EXPECT_EQ(dm()->loadData("DURABLE", 0, true), 31);
}

TEST_F(CoreStoreTest, SettingsKeyStringComesFromTheConfiguration) {
    GameConfig& config = GameConfig::instance();
    // Blanks around the name and the value are trimmed, while the comment line and the line
    // without an equals sign are skipped.
    config.loadFromText("# comment\n settings_key =  AbcDefGhiJkl \nno equals sign\nuser=admin\n");
    EXPECT_EQ(config.get(config::kSettingsKey), "AbcDefGhiJkl");
    EXPECT_EQ(config.get("user"), "admin");
    EXPECT_EQ(config.get("absent", "fallback"), "fallback");
    dm()->saveData("CONF", 7, true);
    EXPECT_EQ(dec(store().getString("CONF"), "AbcDefGhiJkl"), "7");
    // The value is unreadable under the test key, which shows that the configured key string was
    // used.
    EXPECT_EQ(dec(store().getString("CONF"), kTestKey), "");

    // The shipped file gives a 12-character printable key and the ad server's account.
    ASSERT_TRUE(config.load());
    const std::string key = config.get(config::kSettingsKey);
    ASSERT_EQ(key.size(), 12u);
    // Space and control characters are refused. Where char is signed, bytes above 127 are negative
    // and fail the first comparison.
    for (char ch : key) EXPECT_TRUE(ch > ' ' && ch < 127);
    EXPECT_TRUE(config.has(config::kAdServerUser));
    EXPECT_TRUE(config.has(config::kAdServerPassword));
    // load() put the shipped key string into the shared configuration; the default key of enc and
    // dec needs the test key there again.
    config.set(config::kSettingsKey, kTestKey);
}

// A build without its key string keeps what is stored instead of overwriting it with values
// that the real key string cannot read.
TEST_F(CoreStoreTest, WithoutAKeyStringNothingIsOverwritten) {
    dm()->saveData("KEPT", 41, true);
    const std::string stored = store().getString("KEPT");
    // The DataManager in use follows this change without being rebuilt, so setting the key string
    // again further down is enough to read the old entry.
    GameConfig::instance().set(config::kSettingsKey, "");
    {
        coretest::LogLines log;
        dm()->saveData("KEPT", 7, true);
        dm()->saveData("NEW", std::string("x"), true);
        EXPECT_TRUE(log.contains("DataManager: the game cannot save (no settings key string)"));
        // The message about the missing key string must not bring the key itself into the log.
        for (const std::string& line : log.lines) EXPECT_EQ(line.find(kTestKey), std::string::npos);
    }
    EXPECT_EQ(store().getString("KEPT"), stored);
    EXPECT_FALSE(store().hasKey("NEW"));
    GameConfig::instance().set(config::kSettingsKey, kTestKey);
    EXPECT_EQ(dm()->loadData("KEPT", 0, true), 41);
}

// Batches inside a batch commit nothing of their own: while every write fails, ending one
// never tells that saving works again, and the outermost still reports the failure.
TEST_F(CoreStoreTest, ANestedBatchDoesNotReportSavingAgainWhileWritesFail) {
    // A directory in the place of the database file keeps it from being opened, so every write
    // below fails.
    std::filesystem::create_directory(dir.file("settings.sqlite"));
    dir.reopenSettings();
    // A new manager starts without any saving state left from the working store.
    DataManager::destroyInstance();
    coretest::LogLines log;
    {
        DataManager::Batch outer;
        dm()->saveData("PAID", 5, true);
        {
            DataManager::Batch inner;
            dm()->saveData("BOUGHT", 1, true);
        }
        // The inner batch ended with its scope while the outer one is still open. Nothing has been
        // committed yet, so its end must not count as a success.
        EXPECT_FALSE(log.contains("DataManager: saving works again"));
        dm()->saveData("AFTER", 2, true);
    }
    EXPECT_FALSE(log.contains("DataManager: saving works again"));
    // By now the outer batch has ended and tried to commit, so the failure has to show in the
    // manager's state as well as in the log.
    EXPECT_FALSE(dm()->isSaving());
}
