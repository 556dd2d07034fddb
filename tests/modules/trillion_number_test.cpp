/*
 * Checks TrillionNumber, which holds a number as TRILLION_LIMB_COUNT decimal limbs, lowest first:
 * four digits per limb when myType is 0, three when it is 1. The tests build values with of, from
 * digit text or an int, and look at them through limbs, the two text forms or the comparison
 * operators. myType is static and decides how digits are split, so it has to be set before a
 * number is built. At the ends of the range, sums lose the top carry and differences stop at zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "GameEngine/TrillionNumber.h"
#include "engine/Application.h"

namespace {

class TrillionNumberTest : public ::testing::Test {
protected:
    void SetUp() override { TrillionNumber::myType = 0; }
    // The number type and the application language both outlive a test, so they are put back for
    // the next one.
    void TearDown() override {
        TrillionNumber::myType = 0;
        engine::Application::instance().setCurrentLanguage(engine::LanguageType::ENGLISH);
    }

    // Goes through operator= rather than a constructor, and splits the digits by the myType in
    // force at the call.
    static TrillionNumber of(const std::string& digits) {
        TrillionNumber n;
        n = digits;
        return n;
    }
    static TrillionNumber of(int value) {
        TrillionNumber n;
        n = value;
        return n;
    }
    // Zero limbs at the top are dropped, so 100000005 reads as {5, 0, 1} and zero as an empty
    // list.
    static std::vector<int> limbs(const TrillionNumber& n) {
        std::vector<int> out;
        for (int i = 0; i < TRILLION_LIMB_COUNT; ++i) out.push_back(n.limb(i));
        while (!out.empty() && out.back() == 0) out.pop_back();
        return out;
    }
};

TEST_F(TrillionNumberTest, IntegersAndDigitTextsGiveLimbsAndBothTextForms) {
    struct Case {
        int type;
        int value;
        std::vector<int> limbs;
        // How many parts toUnitString may print, from the top. A zero limb is skipped and uses up
        // none: 100000005 with 2 gives 1億5 although an empty limb lies between.
        int units;
        std::string unitText;
        // The limbs are padded to full width, the top one included: 123456789 gives 0001, 2345 and
        // 6789 in a row. Zero is a single 0.
        std::string numText;
    };
    const std::vector<Case> cases = {
        {0, 123456789, {6789, 2345, 1}, 2, "1億2345万", "000123456789"},
        {0, 123456789, {6789, 2345, 1}, 3, "1億2345万6789", "000123456789"},
        {0, 100000005, {5, 0, 1}, 2, "1億5", "000100000005"},
        {1, 1234567, {567, 234, 1}, 2, "1M234K", "001234567"},
        {1, 2147483647, {647, 483, 147, 2}, 4, "2B147M483K647", "002147483647"},
        {0, 2147483647, {3647, 4748, 21}, 1, "21億", "002147483647"},
        {0, 9999, {9999}, 5, "9999", "9999"},
        {0, 0, {}, 2, "0", "0"},
        {0, -5, {}, 2, "0", "0"},
        {1, -2147483647 - 1, {}, 2, "0", "0"},
    };
    for (const Case& c : cases) {
        TrillionNumber::myType = c.type;
        const TrillionNumber n = of(c.value);
        EXPECT_EQ(limbs(n), c.limbs) << c.value;
        EXPECT_EQ(n.toUnitString(c.units), c.unitText) << c.value;
        EXPECT_EQ(n.toNumString(), c.numText) << c.value;
        // Negative values are left out: they count as 0, and their text would start with a minus
        // sign.
        if (c.value >= 0) {
            // The digit text of the value reads back to the same number.
            EXPECT_TRUE(of(std::to_string(c.value)) == n) << c.value;
        }
    }
}

TEST_F(TrillionNumberTest, DigitTextsFillFromTheEndAndReplaceTheWholeValue) {
    struct Case {
        int type;
        std::string digits;
        std::vector<int> limbs;
    };
    const std::vector<Case> cases = {
        {0, "", {}},
        {0, "7", {7}},
        {0, "00000012", {12}},
        {0, "12345", {2345, 1}},
        {1, "12345", {345, 12}},
        {0, std::string(80, '9'), std::vector<int>(20, 9999)},
        {1, std::string(60, '9'), std::vector<int>(20, 999)},
        // Beyond twenty limbs only the lowest twenty are kept.
        {0, "1" + std::string(80, '0'), {}},
        {0, "12" + std::string("3456") + std::string(76, '0'), [] {
             // The text has 82 digits. The last 76 fill limbs 0 to 18 with zeros, 3456 lands in
             // limb 19, and the leading 12 would need a twenty-first limb.
             std::vector<int> v(20, 0);
             v[19] = 3456;
             return v;
         }()},
    };
    for (const Case& c : cases) {
        TrillionNumber::myType = c.type;
        // Starts with all twenty limbs in use, so a limb that the assignment failed to clear would
        // show up.
        TrillionNumber n = of(std::string(80, '9'));
        n = c.digits;
        EXPECT_EQ(limbs(n), c.limbs) << c.digits;
    }
    // The 1 sits in limb 5, and assigning a small int has to clear it.
    TrillionNumber big = of("1" + std::string(20, '0'));
    big = 3;
    EXPECT_EQ(limbs(big), (std::vector<int>{3}));
}

TEST_F(TrillionNumberTest, UnitNamesOfTheHighLimbs) {
    struct Case {
        int type;
        int limb;
        std::string unitText;
    };
    const std::vector<Case> cases = {
        {0, 1, "1万"}, {0, 3, "1兆"}, {0, 12, "1極"}, {0, 13, "1"}, {0, 19, "1"},
        {1, 1, "1K"},  {1, 4, "1T"},  {1, 5, "1a"},   {1, 13, "1i"}, {1, 14, "1"},
    };
    for (const Case& c : cases) {
        TrillionNumber::myType = c.type;
        const int width = c.type == 0 ? 4 : 3;
        // limb * width zeros put the 1 in the wanted limb: limb 3 of type 0 takes 12 zeros and
        // reads as 1兆. Past the last name the number stands alone, as at limb 13 of type 0 and
        // limb 14 of type 1.
        const TrillionNumber n = of("1" + std::string(static_cast<size_t>(c.limb * width), '0'));
        EXPECT_EQ(n.toUnitString(1), c.unitText) << c.type << " limb " << c.limb;
    }
    TrillionNumber::myType = 0;
    EXPECT_EQ(TrillionNumber().getUnitName(2), "億");
    // An index outside the names, on either side, gives an empty text.
    EXPECT_EQ(TrillionNumber().getUnitName(27), "");
    EXPECT_EQ(TrillionNumber().getUnitName(-1), "");
}

TEST_F(TrillionNumberTest, AdditionCarriesAcrossLimbsAndDropsTheTopCarry) {
    const std::string max(80, '9');
    struct Case {
        std::string a, b;
        std::string sum;
    };
    // Adding 1 to eighty nines carries through all twenty limbs, and the carry out of the last is
    // lost, leaving 0. Doubling them loses the same carry and leaves 79 nines and an 8.
    const std::vector<Case> cases = {
        {"99999999", "1", "100000000"},
        {"9999", "9999", "19998"},
        {"123456789", "987654321", "1111111110"},
        {max, "1", "0"},
        {max, max, std::string(79, '9') + "8"},
        {"0", "0", "0"},
    };
    for (const Case& c : cases) {
        // The expected sum goes through of as well, because toNumString pads to whole limbs.
        EXPECT_EQ((of(c.a) + of(c.b)).toNumString(), of(c.sum).toNumString()) << c.a << " + " << c.b;
        TrillionNumber x = of(c.a);
        const TrillionNumber returned = (x += of(c.b));
        EXPECT_TRUE(x == of(c.sum)) << c.a;
        EXPECT_TRUE(returned == x) << c.a;
    }
    // Each int becomes limbs before the sum, so twice 2147483647 does not overflow an int.
    EXPECT_TRUE(of(2147483647) + 2147483647 == of("4294967294"));
    EXPECT_TRUE(of(5) + (-3) == of(5));  // a negative operand counts as 0
}

TEST_F(TrillionNumberTest, SubtractionBorrowsAndStopsAtZero) {
    const std::string max(80, '9');
    struct Case {
        std::string a, b;
        std::string difference;
    };
    // 1 followed by 76 zeros is limb 19 alone, so taking 1 away borrows through nineteen empty
    // limbs. The last two rows have the larger number on the right and stop at 0.
    const std::vector<Case> cases = {
        {"100000000", "1", "99999999"},
        {"1" + std::string(76, '0'), "1", std::string(76, '9')},
        {max, max, "0"},
        {max, "1", std::string(79, '9') + "8"},
        {"5", "7", "0"},
        {"100000000", "100000001", "0"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(of(c.a) - of(c.b) == of(c.difference)) << c.a << " - " << c.b;
        TrillionNumber x = of(c.a);
        x -= of(c.b);
        EXPECT_TRUE(x == of(c.difference)) << c.a << " -= " << c.b;
    }
    TrillionNumber x = of(5);
    x -= 7;
    EXPECT_TRUE(x == 0);
}

TEST_F(TrillionNumberTest, MultiplicationByAFloatFactor) {
    struct Case {
        int type;
        std::string value;
        // A large product is rounded to a float before it is split into limbs: 999 x 1.0e20f gives
        // 99899999855836949118976, not the exact 99900002002083646537728.
        float factor;
        std::string product;
    };
    // A fraction left in a limb has to come out in the limb below: 10000 is {0, 1}, and half of
    // the upper 1 becomes 5000. Carries go the other way: in 99999999 x 256 each limb makes 9999 x
    // 256 = 2559744, so the low one keeps 9744 and passes 255 up.
    const std::vector<Case> cases = {
        {0, "10000", 0.5f, "5000"},
        {0, "15000", 1.5f, "22500"},
        {0, "123456789", 0.25f, "30864197"},
        // Each limb's product is taken in single precision and truncated, so the float just
        // below 0.9, 0.7, 1.05 or 0.1 still gives the round result (the exact product of the
        // float factor would be 899, 69, 129,629,622 and 100000001490116119384765625000).
        {0, "1000", 0.9f, "900"},
        {1, "1000", 0.9f, "900"},
        {0, "100", 0.7f, "70"},
        {1, "100", 0.7f, "70"},
        {0, "123456789", 1.05f, "129629626"},
        {0, "1" + std::string(30, '0'), 0.1f, "1" + std::string(29, '0')},
        {0, "123456789", 2.f, "246913578"},
        {0, "123456789", 0.f, "0"},
        // Products far beyond 32 bits in one limb carry into the limbs above.
        {0, "99999999", 256.f, "25599999744"},
        {0, "3", 1099511627776.f, "3298534883328"},
        {1, "999", 1.0e20f, "99899999855836949118976"},
        {0, std::string(80, '9'), 2.f, std::string(79, '9') + "8"},
        // Past every float: the largest number rather than wrapped digits.
        {0, std::string(80, '9'), 3.0e38f, std::string(80, '9')},
        {1, "5", 3.0e38f, std::string(60, '9')},
        // Outside what the factor may be: nothing, rather than garbage.
        {0, "123456789", -2.f, "0"},
        {0, "123456789", std::numeric_limits<float>::quiet_NaN(), "0"},
        {0, "123456789", std::numeric_limits<float>::infinity(), "0"},
    };
    for (const Case& c : cases) {
        TrillionNumber::myType = c.type;
        EXPECT_EQ((of(c.value) * c.factor).toNumString(), of(c.product).toNumString())
            << c.type << ": " << c.value << " x " << c.factor;
        TrillionNumber x = of(c.value);
        x *= c.factor;
        EXPECT_TRUE(x == of(c.product)) << c.type << ": " << c.value << " *= " << c.factor;
    }
}

TEST_F(TrillionNumberTest, ComparisonsDecideAtTheHighestDifferingLimb) {
    struct Case {
        std::string a, b;
        int order;  // -1, 0, 1
    };
    // For 100000000 against 99999999 the limbs are {0, 0, 1} and {9999, 9999}: both lower limbs
    // are smaller on the left, yet limb 2 decides.
    const std::vector<Case> cases = {
        {"0", "0", 0},
        {"100000000", "99999999", 1},
        {"10000", "9999", 1},
        {"123456789", "123456789", 0},
        {"1" + std::string(76, '0'), std::string(76, '9'), 1},
        {"5", "7", -1},
    };
    for (const Case& c : cases) {
        const TrillionNumber a = of(c.a), b = of(c.b);
        EXPECT_EQ(a > b, c.order > 0) << c.a << " " << c.b;
        EXPECT_EQ(a >= b, c.order >= 0) << c.a << " " << c.b;
        EXPECT_EQ(a < b, c.order < 0) << c.a << " " << c.b;
        EXPECT_EQ(a <= b, c.order <= 0) << c.a << " " << c.b;
        EXPECT_EQ(a == b, c.order == 0) << c.a << " " << c.b;
        EXPECT_EQ(a != b, c.order != 0) << c.a << " " << c.b;
        // Swapping the sides must turn the order round.
        EXPECT_EQ(b > a, c.order < 0) << c.a << " " << c.b;
    }
    EXPECT_TRUE(of(10000) > 9999);
    EXPECT_TRUE(of(10000) >= 10000);
    EXPECT_TRUE(of(10000) <= 10000);
    EXPECT_TRUE(of(9999) < 10000);
    // A negative int compares as 0, just as it is assigned and added as 0.
    EXPECT_TRUE(of(0) == -4);
    EXPECT_TRUE(of(1) != 0);
}

TEST_F(TrillionNumberTest, InitPicksTheNumberTypeFromTheDeviceLanguage) {
    auto& app = engine::Application::instance();
    app.setCurrentLanguage(engine::LanguageType::JAPANESE);
    // Set to the other type first, so that the 0 below can only come from init.
    TrillionNumber::myType = 1;
    TrillionNumber::init();
    EXPECT_EQ(TrillionNumber::myType, 0);
    app.setCurrentLanguage(engine::LanguageType::ENGLISH);
    TrillionNumber::init();
    EXPECT_EQ(TrillionNumber::myType, 1);
    EXPECT_EQ(of(1234567).toUnitString(2), "1M234K");
}

}  // namespace
