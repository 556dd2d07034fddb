// The ten-day login bonus: the new-day rule, the popup, claims, closing and what is stored.
#include <array>
#include <string>

#include "core/AppDelegate.h"
#include "engine/Sprite.h"
#include "scene/bonus_fixture.h"

namespace {

// One row for the day rule: the ten states and the granted date as stored, the date of the check,
// and the expected return value and states. A state of 0 is locked, 1 can be claimed and 2 is
// claimed.
struct DayCase {
    const char* name;
    std::array<int32_t, 10> before;
    int savedYear, savedDay;  // years since 1900, day of the year from 0
    int year, day;
    bool newDay;
    std::array<int32_t, 10> after;
};

// Day numbers start at 0, so day 68 of year 126 is 10 March 2026. A common year ends on day 364
// and a leap year on day 365, which is why 364 of year 124 (2024) to day 0 of 125 is a missed day
// and restarts, while the same step from year 125 is consecutive. Rows that expect false also
// expect the states untouched.
const DayCase kDayCases[] = {
    {"nothing saved", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 126, 68, true, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"same day", {2, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 126, 68, 126, 68, false, {2, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"next day unlocks the next locked day", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 126, 68, 126, 69, true,
     {2, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"unclaimed days pile up", {1, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 126, 68, 126, 69, true, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"a missed day restarts", {2, 2, 2, 1, 0, 0, 0, 0, 0, 0}, 126, 68, 126, 70, true, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"all ten claimed restarts", {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, 126, 68, 126, 69, true,
     {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"last day of a common year to new year", {2, 2, 0, 0, 0, 0, 0, 0, 0, 0}, 125, 364, 126, 0, true,
     {2, 2, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"last day of a leap year to new year", {2, 2, 0, 0, 0, 0, 0, 0, 0, 0}, 124, 365, 125, 0, true,
     {2, 2, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"day before the last of a leap year", {2, 2, 0, 0, 0, 0, 0, 0, 0, 0}, 124, 364, 125, 0, true,
     {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"new year's second day", {2, 2, 0, 0, 0, 0, 0, 0, 0, 0}, 125, 364, 126, 1, true, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"a whole year skipped", {2, 2, 0, 0, 0, 0, 0, 0, 0, 0}, 124, 365, 126, 0, true, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"clock set back a year, earlier day", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 126, 100, 125, 50, false,
     {2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"clock set back a year, later day", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 126, 100, 125, 200, false,
     {2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"clock set back within the year", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 126, 100, 126, 99, false,
     {2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"unreadable state counts as locked", {2, -1, 7, 0, 0, 0, 0, 0, 0, 0}, 126, 68, 126, 69, true,
     {2, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
};

}  // namespace

TEST(LoginBonusRule, MovesTheDaysOnAsTheCalendarGoes) {
    for (const DayCase& c : kDayCases) {
        SCOPED_TRACE(c.name);
        // The rule edits the states in place through the pointer, so each row is copied and the
        // constant table stays as it is.
        std::array<int32_t, 10> states = c.before;
        EXPECT_EQ(TitleScene::advanceDailyReward(states.data(), c.savedYear, c.savedDay, c.year, c.day), c.newDay);
        EXPECT_EQ(states, c.after);
    }
}

using LoginBonus = BonusFixture;

TEST_F(LoginBonus, FirstEntryAfterTheTutorialOpensDayOneAndRecordsTheDay) {
    startPlaying();
    ASSERT_NE(screen()->dailyRewardNode, nullptr);
    EXPECT_TRUE(screen()->isDailyRewardShown);
    EXPECT_EQ(states(), "1,0,0,0,0,0,0,0,0,0");
    // The fixture's clock stands at 10 March 2026, which gives tm_year 126 and tm_yday 68.
    const std::tm today = engine::localTimeNow();
    EXPECT_EQ(game()->saveDateYear, today.tm_year);
    EXPECT_EQ(game()->saveDateDay, today.tm_yday);
    // Stored at once, not only when the popup closes.
    EXPECT_EQ(storedText("KEY_DAILY_REWARDS"), "1,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(storedText("KEY_SAVE_DATE"), std::to_string(today.tm_year) + "," + std::to_string(today.tm_yday));
    for (int d = 0; d < 10; ++d) {
        engine::Node* b = dayButton(d);
        ASSERT_NE(b, nullptr) << d;
        // Tag 99 is the claimed mark, so it is hidden on the locked days and also on day one,
        // which is open but not yet taken.
        EXPECT_FALSE(b->getChildByTag(99)->isVisible()) << d;
    }
    EXPECT_EQ(effectsPlayed(), 0);
}

// startPlaying marks the bonus as due whatever game it is given, so here the tutorial status alone
// holds the popup back. No date may be stored either, or the first check after the tutorial would
// find that day already granted.
TEST_F(LoginBonus, NoPopupDuringTheTutorial) {
    SavedGame s;
    s.tutorialStatus = 10;
    startPlaying(s);
    EXPECT_EQ(screen()->dailyRewardNode, nullptr);
    EXPECT_EQ(storedText("KEY_SAVE_DATE"), "");
}

TEST_F(LoginBonus, ReturningTheSameDayUnlocksNothingMore) {
    startPlaying();
    // Kept to tell the popup that is already open from one built anew by the second check.
    engine::Node* first = screen()->dailyRewardNode;
    ASSERT_NE(first, nullptr);

    // A return from the background, with the popup still open.
    game()->loadData();
    // This check works on states and a date just reloaded from the store, so it stays quiet only
    // if the first entry saved both at once.
    screen()->CheckDailyReward();
    EXPECT_EQ(screen()->dailyRewardNode, first);
    EXPECT_EQ(states(), "1,0,0,0,0,0,0,0,0,0");

    // A new launch later the same day, the popup never closed.
    setDate(2026, 3, 10, 23, 50);
    // Nearly twelve hours have passed but the calendar day is still 68: the rule goes by the date,
    // not by the time elapsed.
    relaunch();
    skipLoading();
    EXPECT_EQ(screen()->dailyRewardNode, nullptr);
    EXPECT_EQ(states(), "1,0,0,0,0,0,0,0,0,0");

    // The next day the unclaimed day is still there and the next one joins it.
    nextDay();
    screen()->CheckDailyReward();
    ASSERT_NE(screen()->dailyRewardNode, nullptr);
    EXPECT_EQ(states(), "1,1,0,0,0,0,0,0,0,0");
}

// The saved day is 67 and the clock says 68, so starting the game unlocks the second day by
// itself. Taps count days from 0: index 0 is claimed, 1 is open and 2 is locked.
TEST_F(LoginBonus, ClaimingPaysOnceAndOnlyAClaimableDay) {
    saveBonus("2,0,0,0,0,0,0,0,0,0", 126, 67);  // day 1 claimed yesterday
    startPlaying();
    ASSERT_EQ(states(), "2,1,0,0,0,0,0,0,0,0");
    const int32_t stones = game()->stone;
    clearSounds();

    tapDay(2);  // locked
    tapDay(0);  // already claimed
    EXPECT_EQ(game()->stone, stones);
    EXPECT_EQ(effectsPlayed(), 0);
    EXPECT_TRUE(dayButton(0)->getChildByTag(99)->isVisible());  // claimed before it opened

    // A claim has to store the new state and the crystals at once, without waiting for the popup
    // to close.
    tapDay(1);
    EXPECT_EQ(game()->stone, stones + 1);
    EXPECT_EQ(played("sounds/mp3/decision16.mp3"), 1);
    EXPECT_TRUE(dayButton(1)->getChildByTag(99)->isVisible());
    EXPECT_EQ(storedText("KEY_DAILY_REWARDS"), "2,2,0,0,0,0,0,0,0,0");
    EXPECT_EQ(storedInt("KEY_STONE"), stones + 1);

    // The sound count is still 1 from the first tap, so a repeated tap neither pays nor plays
    // anything.
    tapDay(1);
    EXPECT_EQ(game()->stone, stones + 1);
    EXPECT_EQ(played("sounds/mp3/decision16.mp3"), 1);
}

TEST_F(LoginBonus, EachDayPaysItsOwnCrystals) {
    // The fifth and tenth days, indexes 4 and 9, pay 3 and 5, the others 1 each.
    const int32_t expected[10] = {1, 1, 1, 1, 3, 1, 1, 1, 1, 5};
    saveBonus("1,1,1,1,1,1,1,1,1,1", 126, 68);  // today already granted
    startPlaying();
    // With today's date already saved the start grants nothing, so the popup is opened directly.
    screen()->ShowDailyReward();
    step(30);
    for (int d = 0; d < 10; ++d) {
        const int32_t before = game()->stone;
        tapDay(d);
        EXPECT_EQ(game()->stone - before, expected[d]) << "day " << d + 1;
        EXPECT_EQ(game()->dailyRewardStatus[d], 2) << "day " << d + 1;
    }
}

TEST_F(LoginBonus, ClosingKeepsUnclaimedDaysAndSkipsNoDayAfterMidnight) {
    setDate(2026, 3, 10, 23, 59);
    startPlaying();
    ASSERT_NE(screen()->dailyRewardNode, nullptr);
    clearSounds();

    // Closed a few minutes after midnight.
    setDate(2026, 3, 11, 0, 5);
    // The clock is already on day 69 while the granted day is 68. If closing stored the current
    // date, the check further down would take day 69 as granted and the player would lose it.
    screen()->btnHideDailyRewardCallBack(nullptr);
    EXPECT_EQ(played("sounds/SFX/cursor18.wav"), 1);
    EXPECT_TRUE(screen()->isDailyRewardShown);  // still sliding out
    stepSeconds(0.5);
    EXPECT_EQ(screen()->dailyRewardNode, nullptr);
    EXPECT_FALSE(screen()->isDailyRewardShown);
    EXPECT_EQ(storedText("KEY_DAILY_REWARDS"), "1,0,0,0,0,0,0,0,0,0");

    // The new day that began while the popup was open is still granted.
    screen()->CheckDailyReward();
    ASSERT_NE(screen()->dailyRewardNode, nullptr);
    EXPECT_EQ(states(), "1,1,0,0,0,0,0,0,0,0");

    // And once granted, later checks that day do nothing.
    screen()->btnHideDailyRewardCallBack(nullptr);
    // The slide-out has to end first, so that a null popup after the check can only mean that none
    // was opened.
    stepSeconds(0.5);
    screen()->CheckDailyReward();
    EXPECT_EQ(screen()->dailyRewardNode, nullptr);
    EXPECT_EQ(states(), "1,1,0,0,0,0,0,0,0,0");
}

TEST_F(LoginBonus, ANewDayWhileThePopupSlidesOutReplacesIt) {
    startPlaying();
    screen()->btnHideDailyRewardCallBack(nullptr);
    nextDay();
    // No frame runs between closing and this check, so the old popup is still on its way out when
    // the new one is made.
    screen()->CheckDailyReward();
    engine::Node* replacement = screen()->dailyRewardNode;
    ASSERT_NE(replacement, nullptr);
    // Well past the half second after which a closed popup is gone, so the old one's end has
    // surely run.
    stepSeconds(1.0);
    // The replaced popup's slide-out end must not close the new one.
    EXPECT_EQ(screen()->dailyRewardNode, replacement);
    EXPECT_TRUE(screen()->isDailyRewardShown);
    EXPECT_EQ(replacement->getParent(), screen());
}

TEST_F(LoginBonus, DayButtonsShowTheirStateAndTheBigDays) {
    saveBonus("2,0,0,0,1,0,0,0,0,0", 126, 68);  // today already granted
    startPlaying();
    ASSERT_EQ(screen()->dailyRewardNode, nullptr);
    screen()->ShowDailyReward();
    // Indexes 4 and 9 use the larger "up" pictures. Locked days get the "notpress" variant, while
    // a claimed day (0) and a claimable one (4) both get the plain one.
    const struct {
        int day;
        const char* picture;
    } cases[] = {
        {0, "UI/btn_loginbonus.png"},    {1, "UI/btn_loginbonus_notpress.png"},
        {4, "UI/btn_loginbonus_up.png"}, {9, "UI/btn_loginbonus_up_notpress.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        engine::Node* b = dayButton(c.day);
        ASSERT_NE(b, nullptr);
        // A match on any child sprite will do, so the test does not depend on the order of the
        // button's children.
        bool found = false;
        for (engine::Node* child : b->getChildren())
            if (auto* s = dynamic_cast<engine::Sprite*>(child); s && s->getTexture() &&
                                                               s->getTexture()->getName() == c.picture)
                found = true;
        EXPECT_TRUE(found);
    }
}

// A clock set back a year to a later day of that year, then put right: one real day, one
// grant. The player claims by tapping and returns from the background under each clock.
TEST_F(LoginBonus, AClockSetBackAYearAndPutRightGrantsNothingMoreThatDay) {
    // The delegate's own background and foreground calls are used, so the trip passes through the
    // real save and reload.
    AppDelegate app;
    startPlaying();
    ASSERT_NE(screen()->dailyRewardNode, nullptr);
    stepSeconds(0.5);
    const int32_t stones = game()->stone;
    tapDay(0);
    ASSERT_EQ(game()->stone, stones + 1);
    const std::string granted = storedText("KEY_SAVE_DATE");

    // Tapping all ten days turns any wrongly granted one into crystals, which the stone count then
    // shows. Without an open popup there are no buttons, and tapDay would fail.
    auto comeBackAndClaimAll = [&] {
        app.applicationDidEnterBackground();
        app.applicationWillEnterForeground();
        step(1);
        stepSeconds(0.5);
        if (screen()->dailyRewardNode)
            for (int d = 0; d < 10; ++d) tapDay(d);
    };
    // This is day 231 of year 125 against the granted day 68 of 126. Comparing day numbers without
    // the year first would take it for a later date.
    setDate(2025, 8, 20);  // a year back, later in the year than 10 March
    comeBackAndClaimAll();
    EXPECT_EQ(game()->stone, stones + 1) << "the clock set back granted a day";
    EXPECT_EQ(storedText("KEY_SAVE_DATE"), granted) << "the clock set back moved the granted day";
    // The date is 126,68 again, equal to the stored one. Had the 2025 date been stored, this would
    // look like a new day after a gap, restart the run and pay day one again.
    setDate(2026, 3, 10, 18);  // put right, the same real day
    comeBackAndClaimAll();
    EXPECT_EQ(game()->stone, stones + 1) << "the clock put right granted again";
    EXPECT_EQ(storedInt("KEY_STONE"), stones + 1);
}
