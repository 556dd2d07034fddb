// Price tables and growth rules of the purchase popup.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "battle/PopUpDialogForLayer.h"

using Popup = PopUpDialogForLayer;

// Checks the static price, payment and number-format functions of PopUpDialogForLayer without
// opening a popup, so no fixture or saved game is needed. Tables pair each input with its exact
// expected result, and damaged inputs must give a bounded price or -1. Prices are whole gold while
// the player's gold is held in tenths; canPay is where the two units meet.
struct HireCase {
    int job;
    int heroes;
    int64_t price;
};

// The first hire has its own price and growth starts from the second. For job 1, 40 x 1.15 = 46,
// then 52.9 is cut to 52 and 59.8 to 59; truncating only at the end would give 60 for four heroes.
TEST(PopupPrices, HirePricesGrowInSinglePrecisionTruncatedEachStep) {
    const HireCase cases[] = {
        {1, 0, 200}, {1, 1, 40}, {1, 2, 46}, {1, 3, 52}, {1, 4, 59}, {1, 5, 67},
        {2, 0, 3400}, {2, 1, 340}, {2, 2, 391},
        {8, 0, 2638189407}, {8, 1, 244155231},
        // 244155231 x 1.13 in single precision, not the 275895411 of exact arithmetic.
        {8, 2, 275895424},
        {9, 0, 44219755031}, {9, 1, 4210987751},
    };
    for (const HireCase& c : cases) EXPECT_EQ(Popup::hirePrice(c.job, c.heroes), c.price) << c.job << "/" << c.heroes;
}

// A huge hero count (damaged storage) neither hangs nor wraps: the price stops at the maximum.
TEST(PopupPrices, HirePriceSaturatesInsteadOfOverflowing) {
    for (int job = 1; job <= 9; ++job) {
        int64_t last = 0;
        // Starts at 1 because the first hire costs more than the second, 200 against 40 for job 1.
        // From there the price may only rise or stay at its cap.
        for (int n : {1, 10, 100, 300, 1000}) {
            const int64_t p = Popup::hirePrice(job, n);
            EXPECT_GE(p, last) << job << "/" << n;
            last = p;
        }
        EXPECT_EQ(Popup::hirePrice(job, INT_MAX), INT64_MAX) << job;
        EXPECT_EQ(Popup::hirePrice(job, -5), Popup::hirePrice(job, 0));
    }
}

TEST(PopupPrices, KnightsCostPowersOfTenUpToTheTenth) {
    int64_t p = 10;
    for (int n = 0; n < 10; ++n, p *= 10) EXPECT_EQ(Popup::knightPriceOf(n), p) << n;
    EXPECT_EQ(Popup::knightPriceOf(9), 10000000000);
    // -1 is a marker that no knight can be added, not a price.
    EXPECT_EQ(Popup::knightPriceOf(10), -1) << "full";
    EXPECT_EQ(Popup::knightPriceOf(INT_MAX), -1);
    EXPECT_EQ(Popup::knightPriceOf(-3), 10);
}

TEST(PopupPrices, SummonLevelsAndWeapons) {
    const int64_t levels[] = {200000, 50000000, 20000000000, 5000000000000};
    for (int l = 0; l < 4; ++l) EXPECT_EQ(Popup::summonLevelPriceOf(l), levels[l]);
    // A level outside 0 to 3 takes the price at the nearer end of the table.
    EXPECT_EQ(Popup::summonLevelPriceOf(-1), levels[0]);
    EXPECT_EQ(Popup::summonLevelPriceOf(9), levels[3]);

    struct Weapon {
        int job, weapon;
        int64_t price;
    };
    const Weapon weapons[] = {{1, 1, 990},         {1, 3, 71035974},        {5, 2, 349867847},
                              {8, 3, 77680557868554}, {9, 3, 232844452282041}, {7, 1, 549279405}};
    for (const Weapon& w : weapons) EXPECT_EQ(Popup::weaponPriceOf(w.job, w.weapon), w.price) << w.job << "/" << w.weapon;
}

TEST(PopupPrices, AffordabilityIsGoldTenthsOverTenAgainstThePrice) {
    struct Pay {
        int64_t gold;
        int64_t price;
        bool ok;
    };
    // 1999 tenths are 199 whole gold, one short of 200. Comparing gold / 10 with the price keeps
    // huge prices in range, where price x 10 would overflow. A negative price is refused however
    // much gold there is.
    const Pay cases[] = {{1999, 200, false},        {2000, 200, true},          {2009, 200, true},
                         {0, 0, true},              {-10, 0, false},            {INT64_MAX, INT64_MAX / 10, true},
                         {INT64_MAX, INT64_MAX, false}, {INT64_MAX, -1, false}};
    for (const Pay& c : cases) EXPECT_EQ(Popup::canPay(c.gold, c.price), c.ok) << c.gold << " " << c.price;
}

TEST(PopupPrices, NumbersAreGroupedByThree) {
    struct Text {
        int64_t v;
        const char* s;
    };
    const Text cases[] = {{0, "0"},
                          {1000, "1,000"},
                          {100, "100"},
                          {1234567, "1,234,567"},
                          {232844452282041, "232,844,452,282,041"},
                          {INT64_MAX, "9,223,372,036,854,775,807"}};
    for (const Text& c : cases) EXPECT_EQ(Popup::GetStringByScore(c.v), c.s);
}
