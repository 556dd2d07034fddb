// The boss's numbers: growth in single precision, saturation, the type choice and the HP text.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <vector>

#include "battle/BossAI.h"
#include "battle/Saturating.h"

namespace {
constexpr int64_t kMax = INT64_MAX;
}

TEST(BossNumbers, GrowthAboveLevelTenIsSinglePrecisionTruncatedEachStep) {
    // These figures differ from the double-precision ones in their last digits.
    EXPECT_EQ(BossAI::levelMaxHp(10), 2280000000000LL);
    // Each level adds 5 percent in float. Near 2.28e12 neighbouring floats lie 262144 apart, so
    // 2394000000000 cannot be held and the product lands on 2393999933440.
    EXPECT_EQ(BossAI::levelMaxHp(11), 2393999933440LL);
    EXPECT_EQ(BossAI::levelMaxHp(12), 2513699864576LL);
    EXPECT_EQ(BossAI::levelRecover(10), 75000000LL);
    EXPECT_EQ(BossAI::levelRecover(11), 90000000LL);
    // 1.2f is slightly above 1.2, so 90000000 * 1.2f is about 108000004.3. Floats of this size are
    // 8 apart, which rounds it up to 108000008; the step from 75000000 rounds back down to
    // 90000000.
    EXPECT_EQ(BossAI::levelRecover(12), 108000008LL);
    EXPECT_EQ(BossAI::levelKillReward(10), 311075250000LL);
    EXPECT_EQ(BossAI::levelKillReward(11), 373290303488LL);
}

TEST(BossNumbers, LevelsOneToNineReadTheTables) {
    struct Row { int level; int64_t maxHp; int64_t recover; int64_t reward; };
    const std::vector<Row> rows = {
        {1, 30, 0, 100},
        {2, 105600, 25, 1260},
        {5, 148100000, 7500, 2047000},
        {9, 189000000000LL, 5000000, 27764500000LL},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.level);
        EXPECT_EQ(BossAI::levelMaxHp(r.level), r.maxHp);
        EXPECT_EQ(BossAI::levelRecover(r.level), r.recover);
        EXPECT_EQ(BossAI::levelKillReward(r.level), r.reward);
    }
}

// A wrapped product would show as a drop, so comparing each level with the one before catches it
// where it happens. Equal neighbours are allowed, since saturated levels repeat the maximum.
TEST(BossNumbers, GrowthSaturatesAtTheInt64MaximumAndNeverWraps) {
    int64_t previousHp = 0, previousReward = 0;
    // From 2.28e12 at 5 percent a level, HP needs roughly 312 levels to reach INT64_MAX, so the
    // range covers the growth and a long saturated stretch.
    for (int level = 10; level <= 700; ++level) {
        const int64_t hp = BossAI::levelMaxHp(level);
        const int64_t reward = BossAI::levelKillReward(level);
        ASSERT_GE(hp, previousHp) << level;
        ASSERT_GE(reward, previousReward) << level;
        previousHp = hp;
        previousReward = reward;
    }
    EXPECT_EQ(previousHp, kMax);
    EXPECT_EQ(previousReward, kMax);
    EXPECT_EQ(BossAI::levelRecover(700), kMax);
    // A damaged level far out still answers, saturated, without a long loop.
    EXPECT_EQ(BossAI::levelMaxHp(INT_MAX), kMax);
    EXPECT_EQ(BossAI::levelKillReward(INT_MAX), kMax);
}

TEST(BossNumbers, LevelsBelowOneCountAsLevelOne) {
    for (int level : {0, -1, INT_MIN}) {
        EXPECT_EQ(BossAI::levelMaxHp(level), BossAI::levelMaxHp(1));
        // The literal 0 is the level 1 recovery from the table.
        EXPECT_EQ(BossAI::levelRecover(level), 0);
        EXPECT_EQ(BossAI::levelKillReward(level), BossAI::levelKillReward(1));
    }
}

TEST(BossNumbers, SaturatingArithmetic) {
    EXPECT_EQ(sat::growByFloat(kMax, 1.05f), kMax);
    // kMax has no exact float and rounds to 2^63, so half of it is exactly 2^62, one more than the
    // integer kMax / 2.
    EXPECT_EQ(sat::growByFloat(kMax, 0.5f), 4611686018427387904LL);
    EXPECT_EQ(sat::growByFloat(-kMax, 2.f), INT64_MIN);
    EXPECT_EQ(sat::growByFloat(10, 0.3f), 3);
    EXPECT_EQ(sat::mul(10, kMax / 5), kMax);
    EXPECT_EQ(sat::mul(-10, kMax / 5), INT64_MIN);
    EXPECT_EQ(sat::add(kMax, 1), kMax);
    EXPECT_EQ(sat::add(INT64_MIN, -1), INT64_MIN);
    EXPECT_EQ(sat::add(5, -7), -2);
    // Float results that no integer holds come out at the ends, never as undefined casts.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN compares false with both bounds, so a range check alone would let it reach the cast. It
    // needs its own case and gives 0.
    EXPECT_EQ(sat::toInt64(nan), 0);
    EXPECT_EQ(sat::toInt64(inf), kMax);
    EXPECT_EQ(sat::toInt64(-inf), INT64_MIN);
    EXPECT_EQ(sat::toInt64(-2.9f), -2);
    EXPECT_EQ(sat::toInt(nan), 0);
    EXPECT_EQ(sat::toInt(3e9f), INT_MAX);
    EXPECT_EQ(sat::toInt(-3e9f), INT_MIN);
    EXPECT_EQ(sat::toInt(-2147483648.f), INT_MIN);
    EXPECT_EQ(sat::toInt(7.9f), 7);
}

TEST(BossNumbers, TypeChoiceTable) {
    struct Row {
        int level;
        bool rareCleared;
        bool trueEnding;
        std::vector<int> draws;  // the scripted rand() values
        int type;
        size_t drawsUsed;
    };
    // Without the true ending the draw is taken modulo 14, with it modulo 15: 27 % 14 + 1 = 14,
    // but 29 % 15 + 1 = 15. Levels up to 11 and the forced last boss consume no draw, even when
    // one is scripted.
    const std::vector<Row> rows = {
        {1, false, false, {}, 1, 0},
        {7, false, false, {}, 7, 0},
        {10, false, false, {}, 10, 0},
        {11, false, false, {5}, 1, 0},
        {11, false, true, {5}, 1, 0},
        {12, false, false, {0}, 1, 1},
        {12, false, false, {8}, 9, 1},    // 8 % 14 + 1
        {12, false, false, {9}, 1, 1},    // 10 is never drawn without the true ending: type 1
        {12, false, false, {10}, 11, 1},  // the rare types 11..14
        {30, false, false, {13}, 14, 1},
        {30, false, false, {27}, 14, 1},
        {12, false, true, {9}, 10, 1},    // with the true ending any type 1..15
        {12, false, true, {14}, 15, 1},
        {12, false, true, {29}, 15, 1},
        {3, true, false, {}, 15, 0},      // all rare bosses beaten: the last boss at every level
        {12, true, false, {4}, 15, 0},
        {3, true, true, {}, 3, 0},        // ... unless the true ending was reached
        {0, false, false, {}, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "level " << r.level << " rare " << r.rareCleared << " true "
                                        << r.trueEnding);
        size_t used = 0;
        const int type = BossAI::chooseBossType(r.level, r.rareCleared, r.trueEnding, [&] {
            // A draw past the script returns 0 but is still counted, so a surplus call shows as a
            // wrong drawsUsed rather than a read beyond the vector.
            return used < r.draws.size() ? r.draws[used++] : (++used, 0);
        });
        EXPECT_EQ(type, r.type);
        EXPECT_EQ(used, r.drawsUsed);
    }
}

TEST(BossNumbers, TypeChoiceWithoutTrueEndingNeverGivesTenOrFifteen) {
    // 140 draws pass through all 14 remainders ten times; remainder 9 is the one that would give
    // type 10 and becomes 1.
    for (int draw = 0; draw < 140; ++draw) {
        const int type = BossAI::chooseBossType(15, false, false, [draw] { return draw; });
        ASSERT_GE(type, 1);
        ASSERT_LE(type, 14);
        ASSERT_NE(type, 10);
    }
}

// 999 and 1000 sit on either side of the first comma, 123456789 must not start with one, and the
// maximum has a leading group of a single digit.
TEST(BossNumbers, HpTextGroupsDigitsInThrees) {
    struct Row { int64_t value; const char* text; };
    const std::vector<Row> rows = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {123456789, "123,456,789"},
        {INT64_MAX, "9,223,372,036,854,775,807"},
    };
    for (const Row& r : rows) EXPECT_EQ(BossAI::StrByHP(r.value), r.text);
}
