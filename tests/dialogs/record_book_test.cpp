// The record book's shell and battle-record page: opening and closing with the touch lock,
// the tabs, the share button, the interstitial count and the figures of the record rows.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "GameEngine/DataManager.h"
#include "core/AchManager.h"
#include "core/Game.h"
#include "core/GameTables.h"
#include "engine/Label.h"
#include "record_fixture.h"

namespace {
// Opens, pages through and closes the record book inside a running battle, by real taps or by
// calling its callbacks directly. Opening takes the touch lock, counts towards the interstitial
// and refreshes the monster book, which also decides whether the share button shows; closing
// scales the popup out before it hides the book and gives the lock back. The figures come from the
// game's fields, the stored totals and the settable clock, and updateRecordData turns them into
// text. Many tests therefore set those sources first and call it themselves instead of stepping
// the battle.
constexpr const char* kCursor = "sounds/SFX/cursor18.wav";
constexpr const char* kClose = "sounds/SFX/cursor20.wav";
}  // namespace

class RecordBook : public RecordFixture {};

TEST_F(RecordBook, TheRecordButtonOpensTheBookAndTheCloseButtonClosesItAfterTheScaleOut) {
    RecordDialog* b = startBattle();
    // The book already exists before its first opening, as a hidden child of the main screen;
    // opening only makes it visible.
    ASSERT_FALSE(b->rootNode->isVisible());
    EXPECT_EQ(b->rootNode->getParent(), screen());
    EXPECT_EQ(b->rootNode->getLocalZOrder(), 1000);

    press(screen()->recordButton);
    EXPECT_TRUE(b->rootNode->isVisible());
    EXPECT_TRUE(game()->isTouchLocked);
    EXPECT_TRUE(screen()->isRecordShown);
    EXPECT_LT(b->popupNode->getScale(), 1.f) << "the popup scales in";
    EXPECT_EQ(played(kCursor), 2) << "the record button's sound and the monster-book refresh";
    stepSeconds(0.6);
    EXPECT_FLOAT_EQ(b->popupNode->getScale(), 1.f);
    EXPECT_TRUE(b->recordPage->isVisible());
    EXPECT_FALSE(b->monsterPage->isVisible());
    EXPECT_FALSE(b->achPage->isVisible());

    // Two taps on the close button within the scale-out close it once.
    tapItem(closeButton());
    // This tap lands while the first one's scale-out is still running and must not start a second
    // close.
    tapItem(closeButton());
    EXPECT_TRUE(b->rootNode->isVisible()) << "still scaling out";
    stepSeconds(0.6);
    EXPECT_FALSE(b->rootNode->isVisible());
    EXPECT_FALSE(game()->isTouchLocked);
    EXPECT_FALSE(screen()->isRecordShown);
    EXPECT_GE(played(kClose), 1);
    // The main screen takes taps again: the book reopens.
    openWithRecordButton();
    EXPECT_TRUE(b->rootNode->isVisible());
}

// Closing releases the touch lock only when the opening took it: a lock someone else held
// before stays, and a lock left by a failed share capture is released with the book's own.
TEST_F(RecordBook, ClosingReleasesOnlyTheTouchLockTheBookTook) {
    // The book has to remember whether it took the lock itself. In the second row it did, so
    // closing clears the lock even though a capture set it again; in the last two rows the lock
    // was there first, so closing leaves it on.
    struct Case {
        const char* name;
        bool lockedBeforeOpening;
        bool lockedWhileOpen;  // e.g. a share capture that failed
        bool lockedAfterClose;
    };
    const Case cases[] = {
        {"a free screen", false, false, false},
        {"a failed capture while open", false, true, false},
        {"a lock held before opening", true, false, true},
        {"a lock held before and a capture", true, true, true},
    };
    RecordDialog* b = startBattle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game()->isTouchLocked = c.lockedBeforeOpening;
        b->show();
        EXPECT_TRUE(game()->isTouchLocked);
        if (!c.lockedWhileOpen) {
            game()->isTouchLocked = c.lockedBeforeOpening;  // a capture that completed
        } else {
            game()->isTouchLocked = true;
        }
        b->cancelBtnCallback(nullptr);
        stepSeconds(0.6);
        EXPECT_FALSE(b->rootNode->isVisible());
        EXPECT_EQ(game()->isTouchLocked, c.lockedAfterClose);
        // A late second hide touches nobody's lock.
        game()->isTouchLocked = true;
        // The book is already closed and its claim on the lock is used up, so this hide must leave
        // alone a lock taken since.
        b->hide();
        EXPECT_TRUE(game()->isTouchLocked);
        game()->isTouchLocked = false;
    }
}

// The count is kept in the store, and even openings show the ad: the second, fourth and sixth.
// Five openings come before the restart, so a count that began again at zero would make the next
// opening the first and show nothing.
TEST_F(RecordBook, EverySecondOpeningShowsAnInterstitialAcrossRestarts) {
    RecordDialog* b = startBattle();
    for (int opening = 1; opening <= 4; ++opening) {
        SCOPED_TRACE(opening);
        const int before = bridge.interstitials;
        b->show();
        EXPECT_EQ(bridge.interstitials - before, opening % 2 == 0 ? 1 : 0);
        b->hide();
    }
    b->show();  // the fifth
    b->hide();
    restart();
    // Read after the restart, so that only the opening below is measured.
    const int before = bridge.interstitials;
    // The dialog is looked up again because b belongs to the run before the restart.
    book()->show();
    EXPECT_EQ(bridge.interstitials - before, 1) << "the sixth opening, after the restart";
    EXPECT_EQ(storedInt("INTERSTITIAL_COUNT"), 6);
}

TEST_F(RecordBook, TabsShowOnePageAndTheShareButtonFollowsTheMonsterBooksBoss) {
    RecordDialog* b = startBattle();
    // No boss defeated: the opening's monster-book refresh hides the share button even on
    // the record tab, until the record tab is tapped.
    openWithRecordButton();
    EXPECT_FALSE(b->shareButton->isVisible());
    tapItem(b->recordTabButton);
    EXPECT_TRUE(b->shareButton->isVisible());
    EXPECT_EQ(picture(b->recordTabButton), "UI/btn_tab_record_on.png");

    struct Step {
        const char* name;
        // A pointer to member names the tab's button, so one loop can tap a different field of the
        // same dialog for each row.
        engine::MenuItemImage* RecordDialog::*tab;
        bool record, monster, ach;
        const char* recordTab;
        const char* monsterTab;
        const char* achTab;
        bool share;
    };
    const Step steps[] = {
        {"monster tab", &RecordDialog::monsterTabButton, false, true, false, "UI/btn_tab_record_off.png",
         "UI/btn_tab_monster_on.png", "UI/btn_tab_achievement_off.png", false},
        {"achievements tab", &RecordDialog::achTabButton, false, false, true, "UI/btn_tab_record_off.png",
         "UI/btn_tab_monster_off.png", "UI/btn_tab_achievement_on.png", false},
        {"record tab", &RecordDialog::recordTabButton, true, false, false, "UI/btn_tab_record_on.png",
         "UI/btn_tab_monster_off.png", "UI/btn_tab_achievement_off.png", true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        tapItem(b->*s.tab);
        EXPECT_EQ(b->recordPage->isVisible(), s.record);
        EXPECT_EQ(b->monsterPage->isVisible(), s.monster);
        EXPECT_EQ(b->achPage->isVisible(), s.ach);
        EXPECT_EQ(picture(b->recordTabButton), s.recordTab);
        EXPECT_EQ(picture(b->monsterTabButton), s.monsterTab);
        EXPECT_EQ(picture(b->achTabButton), s.achTab);
        EXPECT_EQ(b->shareButton->isVisible(), s.share);
    }

    // Closed on the achievements tab, the book reopens there; the opening's refresh shows the
    // share button when the monster book's boss has been defeated.
    tapItem(b->achTabButton);
    closeWithButton();
    defeat(1, kNow - 100);
    openWithRecordButton();
    EXPECT_TRUE(b->achPage->isVisible());
    EXPECT_FALSE(b->recordPage->isVisible());
    // Tapping the achievements tab had hidden the button. The refresh on opening goes by the boss
    // and not by the open tab, so the button is visible here on the achievements page.
    EXPECT_TRUE(b->shareButton->isVisible());
}

TEST_F(RecordBook, TheNewBadgeShowsForANewUnlockedAchievementUntilTheTabIsOpened) {
    RecordDialog* b = startBattle();
    AchManager* ach = AchManager::getInstance();
    openWithRecordButton();
    EXPECT_FALSE(b->newBadge->isVisible()) << "nothing unlocked yet";
    closeWithButton();

    ach->UnlockAch(3);
    openWithRecordButton();
    EXPECT_TRUE(b->newBadge->isVisible());
    tapItem(b->achTabButton);
    EXPECT_FALSE(b->newBadge->isVisible());
    // Opening the tab clears the new marks themselves and not just the badge, which is why the
    // next opening finds nothing to announce.
    EXPECT_FALSE(ach->isAnyNewAch());
    closeWithButton();
    openWithRecordButton();
    EXPECT_FALSE(b->newBadge->isVisible()) << "stays hidden until another unlock";
}

// The rows sit on both sides of each change: 999 has no comma and 1000 gets its first, while 100
// and 100000 must not start with one. INT64_MIN has no positive counterpart in 64 bits, so a
// negative value must become zero without its sign being flipped.
TEST_F(RecordBook, GroupingPutsCommasBetweenThreeDigitGroupsAndNegativeCountsReadZero) {
    const struct {
        int64_t value;
        const char* shown;
    } cases[] = {
        {0, "0"},          {100, "100"},           {999, "999"},         {1000, "1,000"},
        {100000, "100,000"}, {1000000, "1,000,000"}, {-1, "0"},         {INT64_MIN, "0"},
        {INT64_MAX, "9,223,372,036,854,775,807"},
    };
    for (const auto& c : cases) EXPECT_EQ(RecordDialog::GetStringByComment(c.value), c.shown) << c.value;
}

TEST_F(RecordBook, TheRecordRowsShowTheGameAndTheStoredCounts) {
    RecordDialog* b = startBattle();
    Game* g = game();
    DataManager* dm = DataManager::getInstance();
    g->casualtiesInBattle = 1234;
    g->totalGold = 123456789;
    g->battlePower = 5;
    g->morale = 150;
    g->cannonAttacksInBattle = 42;
    dm->saveData("TOTAL_CANNON_ATTACK_ADD_COIN", std::string("10009"), true);
    dm->saveData("TOTAL_BOSS_ATTACK_COURT", std::string("not a number"), true);
    dm->saveData("TOTAL_KILL_ENEMY_COURT", std::string("998"), true);
    dm->saveData("TOTAL_AUTO_DEFEMSE_MISSILES_COURT", std::string("3"), true);
    b->show();
    b->updateRecordData();  // as each frame does; the battle itself is not stepped here

    // Gold and cannon coins are shown as a tenth, rounded down: 123456789 gives 12,345,678 and
    // 10009 gives 1,000. Power is scaled by morale as a percentage: 5 at 150 is 7.5, shown as 7.
    // The text that is no number counts as 0, and the kill row adds two stored totals, 998 + 3 =
    // 1,001. Hours do not wrap into days: 125:05:05 is 450305 s since the first start.
    const char* expected[RecordDialog::kRecordRows] = {
        "1,234", "12,345,678", "7", "42", "1,000", "0", "1,001", "125:05:05", "2015/03/07 09:05",
    };
    for (int i = 0; i < RecordDialog::kRecordRows; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b->recordValues[i], expected[i]);
        EXPECT_EQ(b->recordValueLabels[i]->getString(), expected[i]);
    }
    EXPECT_EQ(b->recordCaptions[0], "死者の数");
    EXPECT_EQ(b->recordCaptions[8], "攻撃が始まった日");
}

// Values at the edges are held at a limit and do not wrap. A clock one hour behind the first start
// shows 00:00:00, and a count of -7 shows 0. At morale 150 the largest power has no room for its
// extra half and stays at INT64_MAX; at morale 100 it must come out unchanged, although
// multiplying it by 100 before dividing would overflow.
TEST_F(RecordBook, ExtremeFiguresPrintWithoutStrayMinusSigns) {
    const struct {
        const char* name;
        int64_t power;
        int32_t morale;
        int64_t casualties;
        int64_t elapsed;
        const char* powerShown;
        const char* casualtiesShown;
        const char* timeShown;
    } cases[] = {
        {"clock set back", 5, 100, 3, -3600, "5", "3", "00:00:00"},
        {"negative count", 100, 100, -7, 59, "100", "0", "00:00:59"},
        {"power too big to scale", INT64_MAX, 150, 0, 3600, "9,223,372,036,854,775,807", "0", "01:00:00"},
        {"largest power at morale 100", INT64_MAX, 100, 0, 0, "9,223,372,036,854,775,807", "0", "00:00:00"},
    };
    RecordDialog* b = startBattle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game()->battlePower = c.power;
        game()->morale = c.morale;
        game()->casualtiesInBattle = c.casualties;
        // Elapsed time is the clock minus the first start, so setting the clock this way gives the
        // row's figure exactly.
        now = kFirstStart + c.elapsed;
        b->updateRecordData();
        EXPECT_EQ(b->recordValues[2], c.powerShown);
        EXPECT_EQ(b->recordValues[0], c.casualtiesShown);
        EXPECT_EQ(b->recordValues[7], c.timeShown);
    }
}

// Times before 1970 are shown as the epoch and times too far ahead as the last minute of 9999,
// which keeps the year at four digits. The last row has 21 digits and does not fit in 64 bits at
// all, so it must be treated like the largest value.
TEST_F(RecordBook, ADamagedFirstStartTimeShowsADateOfFourDigitYearsAndNoMinusSign) {
    struct Case {
        const char* stored;
        const char* dateShown;
    } cases[] = {
        {"-6920000000000000", "1970/01/01 00:00"},
        {"-9223372036854775808", "1970/01/01 00:00"},
        {"9223372036854775807", "9999/12/31 23:59"},
        {"999999999999999999999", "9999/12/31 23:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Each row needs a fresh game, because the damaged time has to be in the store before the
        // game starts.
        TearDown();
        SetUp();
        save(SavedGame::pastTutorial());
        DataManager::getInstance()->saveData("FIRST_START_GAME_TIME", std::string(c.stored), true);
        start();
        skipLoading();
        RecordDialog* b = book();
        b->updateRecordData();
        EXPECT_EQ(b->recordValues[8], c.dateShown);
        // The play time is derived from the same damaged value: the clock minus INT64_MIN does not
        // fit in 64 bits, and a start in the far future would give a negative time.
        EXPECT_EQ(b->recordValues[7].find('-'), std::string::npos) << b->recordValues[7];
        // The damaged time is not taken for a first start: it stays as it was stored.
        EXPECT_EQ(DataManager::getInstance()->loadData("FIRST_START_GAME_TIME", std::string(""), true), c.stored);
    }
}

TEST_F(RecordBook, PortraitsShowTheDefeatedBossesWithTheirKillDatesAndOpenTheirMonsterPage) {
    RecordDialog* b = startBattle();
    b->show();
    step(1);
    for (int i = 0; i < RecordDialog::kBossTypes; ++i) EXPECT_FALSE(b->portraitButtons[i]->isVisible()) << i;

    defeat(7, 1425719100);   // 2015/03/07 09:05 UTC
    defeat(12, 1700000000);  // 2023/11/14 22:13 UTC
    // The portraits follow the defeats on the next frame while the book is open, with no
    // reopening.
    step(1);
    // Boss types count from 1 and the arrays from 0, so type 7 is at index 6 and its tag carries
    // the type.
    engine::MenuItemImage* seventh = b->portraitButtons[6];
    ASSERT_TRUE(seventh->isVisible());
    EXPECT_EQ(picture(seventh), "UI/Monster portrait/monster_portrait07.png");
    EXPECT_EQ(seventh->getTag(), 7);
    EXPECT_TRUE(b->killDateLabels[6]->isVisible());
    EXPECT_EQ(b->killDateLabels[6]->getString(), "2015/03/07");
    EXPECT_EQ(b->killTimeLabels[6]->getString(), "09:05");
    EXPECT_EQ(picture(b->portraitButtons[11]), "UI/Monster portrait/monster_portrait12.png");
    EXPECT_EQ(b->killDateLabels[11]->getString(), "2023/11/14");
    EXPECT_EQ(b->killTimeLabels[11]->getString(), "22:13");
    // Indexes 5 and 7 are the neighbours of the defeated type 7, where an index off by one would
    // show up.
    for (int i : {0, 5, 7, 14}) EXPECT_FALSE(b->portraitButtons[i]->isVisible()) << i;

    // Lets the opening's scale-in finish before the press, then clears the sounds so that the
    // opening's own are not counted below.
    stepSeconds(0.6);
    audio->events.clear();
    press(seventh);
    EXPECT_EQ(b->getShowingBossType(), 7);
    EXPECT_TRUE(b->monsterPage->isVisible());
    EXPECT_FALSE(b->recordPage->isVisible());
    EXPECT_FALSE(b->achPage->isVisible());
    EXPECT_EQ(picture(b->monsterTabButton), "UI/btn_tab_monster_on.png");
    EXPECT_EQ(picture(b->recordTabButton), "UI/btn_tab_record_off.png");
    EXPECT_EQ(played(kCursor), 2) << "the portrait's sound and the refresh";
    EXPECT_EQ(b->bossNameLabel->getString(), myBossNameStr[6]);
}

// The book keeps its chosen boss while closed, but its labels must be drawn again on opening: type
// 2 has its name at index 1.
TEST_F(RecordBook, TheOpeningRedrawsTheMonsterPageShownLastAndKeepsItsBoss) {
    RecordDialog* b = startBattle();
    defeat(2, kNow - 10);
    b->show();
    b->nextBossBtnCallback(nullptr, true);
    ASSERT_EQ(b->getShowingBossType(), 2);
    b->hide();
    // Written while the book is hidden, so the right name can only come back if the opening draws
    // the page again.
    b->bossNameLabel->setString("stale");
    b->show();
    EXPECT_EQ(b->getShowingBossType(), 2);
    EXPECT_EQ(b->bossNameLabel->getString(), myBossNameStr[1]);
}
