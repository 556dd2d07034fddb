// The arithmetic of the time away: charges, morale, gold and the boss's HP, on hand numbers
// and against a second-by-second walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "scene/TitleSceneCatchUp.h"

namespace {

// The morale-50 stretch walked one second at a time, as the rule reads.
int64_t walkFloorMorale(int64_t hp, int64_t power, int64_t regen, int64_t maxHp, int64_t seconds) {
    const int64_t damage = static_cast<int64_t>(static_cast<float>(power * 50) / 100.f / 10.f);
    for (int64_t j = 0; j < seconds && hp > 0; ++j) {
        hp -= damage;
        if (j % 5 == 0) hp += regen / 30;
        hp = std::clamp<int64_t>(hp, 0, maxHp);
    }
    return hp;
}

}  // namespace

TEST(CatchUpRules, ChargesGrowOncePerHourAndTheTimerCountsDownToTheNext) {
    struct Case {
        int charges, timeLeft;
        int64_t away;
        int wantCharges, wantTime;
    };
    const Case cases[] = {
        {10, 100, 0, 10, 100},
        {10, 100, 60, 10, 40},
        {10, 100, 100, 10, 0},          // due at once: the loop gives it on its next second
        {10, 100, 101, 11, 3599},
        {10, 100, 3640, 11, 60},        // the first charge at 100 s, the next at 3700 s
        {10, 100, 3700, 12, 3600},      // the second charge lands exactly at the return
        {15, 100, 100 + 2 * 3600 + 1, 18, 3599},
        {18, 100, 10 * 3600, 20, 3600 - (10 * 3600 - 100) % 3600},
        {20, 0, 5000, 20, 3600 - 5000 % 3600},
        {0, 3600, catchup::kMaxAway, 20, 3600 - static_cast<int>((catchup::kMaxAway - 3600) % 3600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.charges << " charges, " << c.timeLeft << " s left, " << c.away
                                        << " s away");
        const catchup::Recharge r = catchup::rechargeAfter(c.charges, c.timeLeft, c.away);
        EXPECT_EQ(r.charges, c.wantCharges);
        EXPECT_EQ(r.timeLeft, c.wantTime);
        EXPECT_GE(r.timeLeft, 0);
        EXPECT_LE(r.timeLeft, 3600);
    }
}

TEST(CatchUpRules, TimerTextIsMinutesAndSecondsInTwoDigits) {
    struct Case {
        int seconds;
        const char* text;
    };
    const Case cases[] = {{0, "00:00"}, {9, "00:09"}, {61, "01:01"}, {3540, "59:00"}, {3599, "59:59"}, {3600, "60:00"}};
    for (const Case& c : cases) EXPECT_EQ(catchup::timerText(c.seconds), c.text) << c.seconds;
}

TEST(CatchUpRules, MoraleOnReturnFallsFasterAboveOneHundred) {
    struct Case {
        int morale;
        int64_t away;
        int want;
    };
    const Case cases[] = {
        {100, 0, 100},
        {150, 10800, 95},   // 50 points at 180 s each, then 5 at 360 s each
        {150, 9000, 100},
        {120, 1800, 110},
        {100, 3600, 90},
        {60, 7200, 50},     // would be 40: never below 50
        {150, 18000, 75},
        {150, 27000, 50},
        {150, 27001, 50},
        {80, 27001, 50},
        {150, catchup::kMaxAway, 50},
    };
    for (const Case& c : cases)
        EXPECT_EQ(catchup::moraleAfter(c.morale, c.away), c.want) << c.morale << " after " << c.away << " s";
}

TEST(CatchUpRules, SimulatedMoraleStaysWithinFiftyAndItsStart) {
    for (int morale : {50, 51, 60, 99, 100, 101, 150}) {
        const int64_t window = catchup::moraleWindow(morale);
        EXPECT_EQ(window, morale <= 100 ? (morale - 50) * 360 : (morale - 100) * 180 + 18000) << morale;
        for (int64_t k = 0; k < window; ++k) {
            const float m = catchup::windowMorale(morale, k);
            ASSERT_GE(m, 50.f) << "morale " << morale << " at " << k << " s";
            ASSERT_LE(m, static_cast<float>(morale)) << "morale " << morale << " at " << k << " s";
        }
    }
}

TEST(CatchUpRules, WindowPaysGoldAndHitsTheBossToTheTenth) {
    // Power 1000 at morale 150 for 60 s: the first second pays 300 and hits 150, every later
    // second 299 and 149 (the morale has begun to fall); 12 regenerations of 300 / 30.
    struct Case {
        int64_t hp, maxHp, wantHp;
    };
    const int64_t huge = 1000000000000003LL;  // far past where a float holds whole tenths
    const Case cases[] = {
        {huge, 2 * huge, huge - 8941 + 120},
        {500, 1000, 0},                 // 360, 211, 62, then 0, and no regeneration at 0
        {0, 1000, 0},
        {5000000, 1000000, 1000000 - 8941 + 120},  // starts clamped to the maximum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hp);
        const catchup::Window w = catchup::simulateWindow(150, 1000, c.hp, 300, c.maxHp, 60);
        EXPECT_EQ(w.gold, 300 + 59 * 299);
        EXPECT_EQ(w.hp, c.wantHp);
    }
    // The window never runs past the fall to 50 %.
    EXPECT_EQ(catchup::simulateWindow(50, 1000, 100, 0, 100, 1000).gold, 0);
    EXPECT_EQ(catchup::simulateWindow(150, 1000, huge, 0, 2 * huge, catchup::kMaxAway).gold,
              catchup::simulateWindow(150, 1000, huge, 0, 2 * huge, 27000).gold);
}

TEST(CatchUpRules, MoraleFiftyStretchMatchesTheSecondBySecondWalk) {
    struct Case {
        const char* name;
        int64_t hp, power, regen, maxHp;
    };
    const Case cases[] = {
        {"falls to zero", 1000000, 1000, 3000, 2000000},        // 50 a second, 100 per regeneration
        {"falls slowly", 5000, 1000, 7470, 2000000},            // net -1 per cycle
        {"holds", 1000000, 1000, 7500, 2000000},                // net 0
        {"climbs to the top", 1000, 1000, 12000, 1000000},      // net +150
        {"no damage", 10, 0, 3000, 100000},
        {"no regeneration", 100000, 1000, 0, 200000},
        {"top below four hits", 100, 1000, 30000, 100},
        {"already zero", 0, 1000, 30000, 1000},
        {"at the top", 50000, 10, 300000, 50000},
    };
    for (const Case& c : cases) {
        for (int64_t seconds : {0, 1, 4, 5, 6, 9, 10, 11, 12347, 40000, 40003}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << seconds << " s");
            ASSERT_EQ(catchup::simulateFloorMorale(c.hp, c.power, c.regen, c.maxHp, seconds),
                      walkFloorMorale(c.hp, c.power, c.regen, c.maxHp, seconds));
        }
        // Every case has settled by 40000 s; a far longer stretch ends in the same place of
        // its five-second cycle.
        const int64_t far = catchup::kMaxAway;
        const int64_t settled = 40000 + far % 5;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(catchup::simulateFloorMorale(c.hp, c.power, c.regen, c.maxHp, far),
                  walkFloorMorale(c.hp, c.power, c.regen, c.maxHp, settled));
    }
}

TEST(CatchUpRules, ExtremeNumbersStayInRange) {
    const int64_t top = std::numeric_limits<int64_t>::max();
    const int64_t power = std::numeric_limits<int64_t>::max();
    const catchup::Window w = catchup::simulateWindow(150, power, top, top, top, 27000);
    EXPECT_GE(w.gold, 0);
    EXPECT_GE(w.hp, 0);
    EXPECT_LE(w.hp, top);
    const int64_t hp = catchup::simulateFloorMorale(top, 0, top, top, catchup::kMaxAway);
    EXPECT_EQ(hp, top);
    EXPECT_EQ(catchup::simulateFloorMorale(top, power, 0, top, catchup::kMaxAway), 0);
    // A negative stored regeneration or power never heals or pays backwards.
    EXPECT_EQ(catchup::simulateFloorMorale(1000, -5, -3000, 1000, 100), 1000);
    EXPECT_EQ(catchup::simulateWindow(150, -1000, 1000, -3000, 1000, 100).gold, 0);
}
