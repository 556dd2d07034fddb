/*
 * Checks the Base64 codec against fixed vectors, damaged text and Python's decoder, and the JSON
 * reader's typed getters, defaults and errors. Decoding reports bad input as an empty result, so
 * the tests compare bytes, not a status. The random test alters encoded strings, passes them as
 * hex lines through one python3 process and compares both answers in hex. JSON values are read
 * through getItem chains in which a missing or mistyped item yields the caller's default.
 */
#include "engine/Base64.h"
#include "engine/Json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/TempDir.h"

using engine::JsonValue;

TEST(Base64, Rfc4648VectorsBothWays) {
    // Lengths 0 to 6 cover each remainder by three: one byte left over ends in two padding signs,
    // two bytes in one, and none left over in no padding.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& v : vectors) {
        std::string plain = v.first;
        std::vector<unsigned char> bytes(plain.begin(), plain.end());
        EXPECT_EQ(engine::base64Encode(bytes), v.second) << plain;
        EXPECT_EQ(engine::base64Decode(v.second), bytes) << v.second;
    }
}

TEST(Base64, AllByteValuesRoundTripWithoutLineBreaks) {
    std::vector<unsigned char> all;
    // 7 has no factor in common with 256, so each run of 256 steps visits every byte value once,
    // and there are three runs. 768 bytes are 256 whole groups, so the text needs no padding.
    for (int i = 0; i < 256 * 3; ++i) all.push_back(static_cast<unsigned char>(i * 7));
    std::string text = engine::base64Encode(all);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // No "-" here, and "+" and "/" below, show the standard alphabet and not the url-safe one.
    EXPECT_EQ(text.find('-'), std::string::npos);
    EXPECT_NE(text.find('+'), std::string::npos);
    EXPECT_NE(text.find('/'), std::string::npos);
    EXPECT_EQ(engine::base64Decode(text), all);
}

TEST(Base64, GarbageDecodesToZeroBytes) {
    const char* garbage[] = {
        "Zg=",        // length not a multiple of 4
        "Zm9v\n",     // line break
        "Zm 9",       // space
        "Zm9-",       // url-safe alphabet
        "Z===",       // too much padding
        "Zg==Zm9v",   // padding in the middle
        "=Zm9",       // padding first
        "Zm9\xc3\xa9",  // non-ASCII
    };
    for (const char* g : garbage) EXPECT_TRUE(engine::base64Decode(g).empty()) << g;
    // The length is given so that the zero byte belongs to the input; a plain literal would end
    // before it and decode normally.
    EXPECT_TRUE(engine::base64Decode(std::string("Zm8=\0", 5)).empty());
}

TEST(Base64, LeftoverBitsBeforeThePaddingAreIgnored) {
    // In "A2==" the characters stand for 0 and 54, that is 000000 110110. The first eight bits
    // give 0x03, and the last four, 0110, are dropped though they are not zero.
    const std::pair<const char*, std::vector<unsigned char>> cases[] = {
        {"A2==", {0x03}}, {"Zh==", {'f'}}, {"Zm9=", {'f', 'o'}}, {"Zm9vYmF=", {'f', 'o', 'o', 'b', 'a'}},
        {"////", {0xff, 0xff, 0xff}}, {"//==", {0xff}}, {"//8=", {0xff, 0xff}},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::base64Decode(c.first), c.second) << c.first;
}

namespace {

std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Read as unsigned, because a negative char would shift to a negative index. The byte 0xC3
    // becomes "c3".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Python's strict decoder's answer for each input: "+hex" for bytes, "-" for an error.
std::vector<std::string> pythonDecodes(const std::vector<std::string>& inputs) {
    TempDir dir;
    std::string in;
    // Hex keeps line breaks and zero bytes inside an input from upsetting the scheme of one line
    // for each input. An empty input becomes an empty line and still gets its answer, a lone "+".
    for (const std::string& s : inputs) in += hexOf(s) + "\n";
    if (!dir.write("in.txt", in)) return {};
    const std::string cmd =
        "/usr/bin/python3 -c '"
        "import sys, base64, binascii\n"
        "for line in sys.stdin:\n"
        "    try: print(\"+\" + base64.b64decode(bytes.fromhex(line.strip()), validate=True).hex())\n"
        "    except (binascii.Error, ValueError): print(\"-\")\n"
        "' < " + dir.file("in.txt") + " > " + dir.file("out.txt");
    // No answers at all, here or when the write fails, makes the caller's size check fail instead
    // of comparing nothing.
    if (std::system(cmd.c_str()) != 0) return {};
    std::ifstream out(dir.file("out.txt"));
    std::vector<std::string> answers;
    for (std::string line; std::getline(out, line);) answers.push_back(line);
    return answers;
}

}  // namespace

// Random encodings of random bytes, some left whole and some with one to three characters
// changed, cut or added, decoded by us and by Python's validating decoder.
TEST(Base64, DecodesRandomInputsAsPythonDoes) {
    // The standard fixes this generator's output, and no distribution object is used, so the seed
    // gives the same inputs on each run.
    std::mt19937 rng(20261227);
    // "=" appears four times to make damaged padding more likely. The zero byte is appended
    // separately because the literal would end at it.
    const std::string pick = std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/====-_ \n.\xc3") + '\0';
    std::vector<std::string> inputs;
    for (int i = 0; i < 3000; ++i) {
        std::vector<unsigned char> bytes(rng() % 13);
        for (auto& b : bytes) b = static_cast<unsigned char>(rng());
        std::string s = engine::base64Encode(bytes);
        // Every fourth input, 750 of the 3000, stays whole; the others get one to three changes.
        const int changes = i % 4 == 0 ? 0 : static_cast<int>(rng() % 3) + 1;
        for (int k = 0; k < changes; ++k) {
            const char c = pick[rng() % pick.size()];
            const unsigned what = rng() % 4;
            // An empty string has nothing to erase or replace, so it always gets an insertion;
            // this also keeps the size out of the modulo below when it is zero.
            if (what == 0 || s.empty()) {
                s.insert(s.begin() + static_cast<std::ptrdiff_t>(s.empty() ? 0 : rng() % (s.size() + 1)), c);
            } else if (what == 1) {
                s.erase(s.begin() + static_cast<std::ptrdiff_t>(rng() % s.size()));
            } else {
                s[rng() % s.size()] = c;
            }
        }
        inputs.push_back(s);
    }
    const std::vector<std::string> answers = pythonDecodes(inputs);
    ASSERT_EQ(answers.size(), inputs.size()) << "python3 did not answer";
    int accepted = 0, rejected = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string& s = inputs[i];
        std::vector<unsigned char> got = engine::base64Decode(s);
        std::string want;
        // Python also takes padding past the last group ("Zm9v=="); we keep that garbage.
        const bool extraPadding = s.size() % 4 != 0 || std::count(s.begin(), s.end(), '=') > 2;
        // In the other branch want stays empty, which is how base64Decode reports garbage.
        // Python's "+" is cut off before the comparison.
        if (answers[i][0] == '+' && !extraPadding) {
            want = answers[i].substr(1);
            ++accepted;
        } else {
            ++rejected;
        }
        EXPECT_EQ(hexOf(std::string(got.begin(), got.end())), want) << "input hex " << hexOf(s);
    }
    // Both kinds are well represented.
    EXPECT_GT(accepted, 800);
    EXPECT_GT(rejected, 800);
}

TEST(Json, ReadsItemsStringsAndInts) {
    // Filled beforehand, so that the empty text below proves that a good parse clears it.
    std::string err = "stale";
    JsonValue v = JsonValue::parse(
        R"({"name":"\u65e5\u672c \ud83d\ude00","id":42,"big":9007199254740993,"neg":-5,)"
        R"("f":2.75,"flag":true,"list":[1,"two",null],"obj":{"z":1,"a":2}})",
        &err);
    ASSERT_TRUE(v.isObject());
    EXPECT_EQ(err, "");
    // The two surrogate escapes must join into one character of four UTF-8 bytes.
    EXPECT_EQ(v.getString("name", ""), "\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80");
    EXPECT_EQ(v.getInt("id", 0), 42);
    // This is 2^53 + 1, which a double cannot hold, so the number must not pass through one on its
    // way to getInt.
    EXPECT_EQ(v.getInt("big", 0), 9007199254740993LL);
    EXPECT_EQ(v.getInt("neg", 0), -5);
    EXPECT_EQ(v.getInt("f", 0), 2);
    EXPECT_EQ(v.getItem("f").getDouble(), 2.75);
    EXPECT_TRUE(v.getItem("flag").getBool());
    JsonValue list = v.getItem("list");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.at(0).getInt(), 1);
    EXPECT_EQ(list.at(1).getString(), "two");
    EXPECT_TRUE(list.at(2).isNull());
    // Index 3 is one past the end and gives null, like the real null before it.
    EXPECT_TRUE(list.at(3).isNull());
    // The keys come in the order of the text, not sorted.
    EXPECT_EQ(v.getItem("obj").keys(), (std::vector<std::string>{"z", "a"}));
    EXPECT_TRUE(v.hasItem("obj"));
    EXPECT_FALSE(v.hasItem("nope"));
}

TEST(Json, ItemsOutliveTheirDocument) {
    JsonValue item;
    {
        // doc is destroyed at the end of this block, so item must keep its data alive by itself.
        JsonValue doc = JsonValue::parse(R"({"a":{"b":"kept"}})");
        item = doc.getItem("a").getItem("b");
    }
    EXPECT_EQ(item.getString(), "kept");
}

TEST(Json, WrongTypesAndMissingItemsGiveTheDefault) {
    JsonValue v = JsonValue::parse(R"({"s":"12","n":12,"b":false,"a":[],"o":{},"z":null,)"
                                   R"("huge":1e300,"u":18446744073709551615})");
    ASSERT_TRUE(v.isObject());
    // The text "12" is not turned into a number, nor the number 12 into text.
    EXPECT_EQ(v.getInt("s", -1), -1);
    EXPECT_EQ(v.getString("n", "d"), "d");
    EXPECT_EQ(v.getInt("b", -1), -1);
    EXPECT_EQ(v.getString("a", "d"), "d");
    EXPECT_EQ(v.getInt("o", -1), -1);
    EXPECT_EQ(v.getString("z", "d"), "d");
    EXPECT_EQ(v.getInt("missing", -1), -1);
    // This and the next number lie beyond the signed 64-bit range, so the default comes back
    // instead of a cut-off value.
    EXPECT_EQ(v.getInt("huge", -1), -1);
    EXPECT_EQ(v.getInt("u", -1), -1);
    EXPECT_TRUE(v.getItem("s").getBool(true));
    // A missing item is a null value that can be asked again, so callers may chain getItem without
    // checking each step.
    EXPECT_EQ(v.getItem("missing").getItem("deeper").getString("d"), "d");
    EXPECT_EQ(v.getItem("a").getItem("x").getInt(-1), -1);
    EXPECT_EQ(v.getItem("s").size(), 0u);
    EXPECT_TRUE(v.getItem("s").keys().empty());
    JsonValue null;
    EXPECT_TRUE(null.isNull());
    EXPECT_EQ(null.getString("d"), "d");
    EXPECT_EQ(null.getInt("x", 3), 3);
}

TEST(Json, BadTextGivesNullAndAnErrorText) {
    const std::string bad[] = {
        "",
        "   ",
        "{\"a\":",           // cut short
        "{\"a\":1,}",        // trailing comma
        "<html>502 Bad Gateway</html>",
        "{\"a\":\"\xff\xfe\"}",  // not UTF-8
        "{\"a\":1} trailing",
        std::string("{\"a\":\0}", 7),
    };
    for (const std::string& text : bad) {
        // A fresh string for each text, so an error left by the previous one cannot satisfy the
        // check.
        std::string err;
        JsonValue v = JsonValue::parse(text, &err);
        EXPECT_TRUE(v.isNull()) << text;
        EXPECT_FALSE(err.empty()) << text;
        EXPECT_EQ(v.getString("a", "d"), "d");
    }
    EXPECT_TRUE(JsonValue::parse("not json").isNull());  // no error slot is fine
}
