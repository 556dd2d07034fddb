// The priest's gauge and the summon it starts, on the whole battle screen.
#include <gtest/gtest.h>

#include "battle/base_fixture.h"
#include "core/AchManager.h"
#include "engine/Label.h"
#include "engine/Sprite.h"

namespace {

constexpr int kFramesPerSecond = 60;

// Rounds to the nearest frame, because a product such as 65.9999 would otherwise be cut to 65
// instead of 66 and shift the exact frame checks below.
int frames(double seconds) { return static_cast<int>(seconds * kFramesPerSecond + 0.5); }

}  // namespace

// The gauge gains 5 a tap and starts the summon at 100. The status then leaves kIdle and comes
// back to it when the summon is over; until then taps are refused.
class BaseGauge : public BaseFixture {};

// The road of a victory: 20 taps summon, the spirit's hit kills a boss at HP 0, the next
// boss comes, and the level and the floors are saved.
TEST_F(BaseGauge, TwentyTapsSummonAndTheSpiritsHitKillsABossAtZero) {
    startPlaying();
    const int level = game()->bossLevel;
    const int floors = game()->enabledLayers;
    // Damage alone brings the boss to 0 but does not kill it: it is still not dying when the
    // cut-in starts, and only the spirit's hit ends it.
    boss()->getAttack(INT64_MAX);
    ASSERT_EQ(boss()->NowBossHp(), 0);

    // Nineteen taps make 95, the last value at which the base is still idle.
    for (int i = 1; i <= 19; ++i) {
        tapPriest();
        ASSERT_EQ(base()->summonPower, 5 * i);
        ASSERT_FLOAT_EQ(base()->gaugeBar->getPercentage(), 5.f * static_cast<float>(i));
        ASSERT_EQ(base()->getStatus(), MainLayer::kIdle);
    }
    EXPECT_EQ(played("sounds/SFX/pyoro37_a.wav"), 19);

    tapPriest();  // the 20th: one frame has run since
    EXPECT_EQ(base()->getStatus(), MainLayer::kSummoning);
    // The power is emptied at once, while gaugeFullBar keeps showing a full gauge during the
    // summon.
    EXPECT_EQ(base()->summonPower, 0);
    EXPECT_TRUE(game()->isTouchLocked);
    EXPECT_FALSE(base()->detectItem->isEnabled());
    EXPECT_TRUE(base()->gaugeFullBar->isVisible());
    EXPECT_EQ(played("sounds/SFX/power37.wav"), 1);
    // The count is raised at the start of the summon, not at its end, and is stored as text.
    EXPECT_EQ(game()->cannonAttacksInBattle, 1);
    EXPECT_EQ(storedText("TOTAL_CANNON_ATTACK_IN_THIS_BATTLE"), "1");

    // 0.5 s after the tap the cut-in starts and the screen takes the spirit in the same frame.
    int frame = 1;
    // Counting starts at 1 for the frame the tap itself ran. The limit of 60 frames ends the loop
    // if the cut-in never comes; it is expected at frame 30.
    while (!screen()->isSummonSpPlaying && frame < frames(1.0)) {
        step(1);
        ++frame;
    }
    EXPECT_EQ(frame, frames(0.5));
    EXPECT_GT(base()->cutInNode->getChildrenCount(), 0u);
    EXPECT_EQ(base()->getStatus(), MainLayer::kIdle);  // the screen set it back
    EXPECT_EQ(boss()->isDying, false);

    // The spirit's own steps begin on the next frame; its hit lands 1.1 s into them.
    const int spiritStart = frame;
    // Again limited, so that a missing hit fails the check below instead of hanging. 1.1 s are 66
    // frames.
    while (!boss()->isDying && frame < frames(4.0)) {
        step(1);
        ++frame;
    }
    EXPECT_EQ(frame - spiritStart, frames(1.1));

    // The kill pays one second later; the next boss appears in that frame.
    for (int f = 0; f < frames(3.0) && game()->bossLevel == level; ++f) step(1);
    EXPECT_EQ(game()->bossLevel, level + 1);
    EXPECT_EQ(game()->enabledLayers, floors + 1);
    EXPECT_EQ(boss()->level, level + 1);
    EXPECT_FALSE(boss()->checkBossDead());
    // The new level and floor count are already in storage in the frame of the change, so leaving
    // the game now would not lose the victory.
    EXPECT_EQ(storedInt("DATA_SAVE_USER_AddBossLv"), level + 1);
    EXPECT_EQ(storedInt("DATA_SAVE_USER_ENABLED_LATER"), floors + 1);
}

TEST_F(BaseGauge, TheGaugeDrainsOneEveryHalfSecondFromThreeSecondsAfterTheLastTap) {
    startPlaying();
    tapPriest();
    stepSeconds(2.0);
    // Two seconds are less than the wait of three, so the first 5 points are still there and the
    // gauge reaches 10.
    tapPriest();  // restarts the wait
    ASSERT_EQ(base()->summonPower, 10);
    ASSERT_TRUE(base()->gaugeNode->isVisible());

    // 178 frames plus the one run by the tap make 179, one short of 3 s; the next step completes
    // the wait and takes the first point.
    step(frames(3.0) - 2);
    EXPECT_EQ(base()->summonPower, 10) << "the first point goes at 3 s, not before";
    step(1);
    EXPECT_EQ(base()->summonPower, 9);
    EXPECT_FLOAT_EQ(base()->gaugeBar->getPercentage(), 9.f);

    // Eight more half seconds take the gauge from 9 to 1, 7 s after the tap.
    step(frames(0.5) * 8);
    EXPECT_EQ(base()->summonPower, 1);
    step(frames(0.5));
    EXPECT_EQ(base()->summonPower, 0);  // 7.5 s
    EXPECT_TRUE(base()->gaugeNode->isVisible());
    // Reaching 0 does not hide the gauge; the step half a second later does, and it also ends the
    // draining, so no action is left running.
    step(frames(0.5));
    EXPECT_FALSE(base()->gaugeNode->isVisible());  // 8 s
    EXPECT_EQ(base()->gaugeNode->getNumberOfRunningActions(), 0u);
}

TEST_F(BaseGauge, ATapThatPassesAHundredStartsTheSummon) {
    startPlaying();
    // 97 + 5 is 102: the limit is tested as reached or passed, and the 2 points above it are
    // dropped, not carried into the next gauge.
    base()->summonPower = 97;
    tapPriest();
    EXPECT_EQ(base()->getStatus(), MainLayer::kSummoning);
    EXPECT_EQ(base()->summonPower, 0);
}

// Each row breaks a single condition for a tap and leaves the others fulfilled, so a failure
// points to the check that is missing.
struct RefusedTap {
    const char* name;
    bool locked;
    int status;
    bool detectEnabled;
};

class BaseRefusedTap : public BaseFixture, public ::testing::WithParamInterface<RefusedTap> {};

TEST_P(BaseRefusedTap, ChangesNothingAndIsSilent) {
    startPlaying();
    // One accepted tap leaves the gauge at 5, which tells "unchanged" apart from "emptied". Its
    // shake must be over before the refused tap, or its actions would be counted as a new shake.
    tapPriest();
    step(frames(0.2));  // the first tap's shake is over
    const RefusedTap c = GetParam();
    game()->isTouchLocked = c.locked;
    base()->status = c.status;
    base()->detectItem->setEnabled(c.detectEnabled);
    clearSounds();
    // Called directly, because a real tap might be stopped by the menu before it reached the
    // method's own checks.
    base()->CannonbtnCallback(base()->detectItem);
    EXPECT_EQ(base()->summonPower, 5);
    EXPECT_EQ(effectsPlayed(), 0);
    EXPECT_EQ(base()->baseNode->getNumberOfRunningActions(), 0u) << "no shake";
    EXPECT_EQ(base()->baseNode->getPosition(), engine::Vec2(0, 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, BaseRefusedTap,
                         ::testing::Values(RefusedTap{"touch_locked", true, MainLayer::kIdle, true},
                                           RefusedTap{"summoning", false, MainLayer::kSummoning, true},
                                           RefusedTap{"attacking", false, MainLayer::kAttacking, true},
                                           RefusedTap{"ended_with_charge", false, MainLayer::kEndedWithCharge, true},
                                           RefusedTap{"detect_disabled", false, MainLayer::kIdle, false}),
                         [](const ::testing::TestParamInfo<RefusedTap>& i) { return std::string(i.param.name); });

TEST_F(BaseGauge, TapsDuringASummonAreRefusedUntilTheBaseIsIdleAgain) {
    SavedGame s = SavedGame::pastTutorial();
    s.bossLevel = 9;
    startPlaying(s);
    // One tap from 95 reaches 100 and starts the summon.
    base()->summonPower = 95;
    tapPriest();
    ASSERT_EQ(base()->getStatus(), MainLayer::kSummoning);
    // tapPriest also runs the frame, so the priest is tapped on each of these 198 frames and none
    // of the taps may be saved up for later.
    for (int f = 0; f < frames(3.3); ++f) {
        tapPriest();
        ASSERT_EQ(base()->summonPower, 0) << "frame " << f;
    }
    // Waits at most one more second for the lock to go, since the exact end depends on the number
    // of floors.
    for (int f = 0; f < frames(1.0) && game()->isTouchLocked; ++f) step(1);
    ASSERT_FALSE(game()->isTouchLocked);
    EXPECT_EQ(base()->getStatus(), MainLayer::kIdle);
    EXPECT_EQ(base()->cutInNode->getChildrenCount(), 0u);
    // The summon left the view on the boss; the player scrolls back down to the priest.
    view()->moveToBottom();
    step(frames(0.6));
    tapPriest();
    EXPECT_EQ(base()->summonPower, 5);
}

struct EndDelay {
    int floors;
    bool special;
    float seconds;
};

// An ordinary summon takes 3 s plus 0.05 s for each floor after the first, with the count held to
// 1..10: 5 floors give 3 + 4 x 0.05 = 3.2, and 99 counts as 10 and gives 3.45. A special summon
// takes 6.5 s whatever the floors.
TEST(BaseSummonEnd, DelayFromTheCutInToTheEnd) {
    const EndDelay cases[] = {{1, false, 3.0f},  {2, false, 3.05f}, {5, false, 3.2f},
                              {10, false, 3.45f}, {1, true, 6.5f},   {10, true, 6.5f},
                              {0, false, 3.0f},  {99, false, 3.45f}};  // damaged floor counts
    for (const EndDelay& c : cases)
        EXPECT_FLOAT_EQ(MainLayer::summonEndDelay(c.floors, c.special), c.seconds) << c.floors << " " << c.special;
}

class BaseSummonEndOnScreen : public BaseFixture, public ::testing::WithParamInterface<int> {};

// The base's part ends 3 + (floors - 1) x 0.05 s after the cut-in and unlocks one step later.
TEST_P(BaseSummonEndOnScreen, EndsAfterTheDelayForTheFloors) {
    SavedGame s = SavedGame::pastTutorial();
    s.enabledLayers = GetParam();
    s.bossLevel = 9;  // the spirit's hit must not end the battle meanwhile
    startPlaying(s);
    base()->summonPower = 95;
    tapPriest();
    // The tap has already run one of the 30 frames before the cut-in.
    step(frames(0.5) - 1);
    ASSERT_TRUE(screen()->isSummonSpPlaying) << "the cut-in has begun";
    ASSERT_GT(base()->cutInNode->getChildrenCount(), 0u);
    // 180 frames for one floor, 207 for ten.
    const int end = frames(MainLayer::summonEndDelay(GetParam(), false));
    step(end - 1);
    EXPECT_TRUE(game()->isTouchLocked);
    EXPECT_GT(base()->cutInNode->getChildrenCount(), 0u);
    // The end comes in two steps: this frame empties the cut-in and sets kEnding with the lock
    // still on, and the next one returns to kIdle and unlocks. Code that waits for free input must
    // look at the lock, not at the empty cut-in.
    step(1);
    EXPECT_EQ(base()->getStatus(), MainLayer::kEnding);
    EXPECT_EQ(base()->cutInNode->getChildrenCount(), 0u);
    EXPECT_TRUE(game()->isTouchLocked);
    step(1);
    EXPECT_EQ(base()->getStatus(), MainLayer::kIdle);
    EXPECT_FALSE(game()->isTouchLocked);
    EXPECT_FALSE(base()->summonCircle->isVisible());
    EXPECT_FALSE(base()->gaugeFullBar->isVisible());
    EXPECT_TRUE(base()->isPanelIdle);
}

// The lowest and highest floor counts that still change the delay.
INSTANTIATE_TEST_SUITE_P(Floors, BaseSummonEndOnScreen, ::testing::Values(1, 10));

TEST_F(BaseGauge, ASummonEndingWithChargeWaitsForTheReset) {
    startPlaying();
    // With power left in the gauge the end of a summon leads to kEndedWithCharge instead of kIdle.
    // Taps are refused in that state, so the base stays blocked until resetStatus.
    base()->summonPower = 3;
    base()->DisableCannonCallback();
    EXPECT_EQ(base()->getStatus(), MainLayer::kEndedWithCharge);
    base()->resetStatus();
    EXPECT_EQ(base()->getStatus(), MainLayer::kIdle);
}

TEST_F(BaseGauge, ChangingTheSummonTypeEmptiesAndHidesTheGauge) {
    startPlaying();
    tapPriest();
    tapPriest();
    ASSERT_TRUE(base()->gaugeNode->isVisible());
    // Points gathered for one type must not count for another: the 10 points are dropped, and the
    // draining is stopped along with them. The new type is stored at once.
    field()->changeCannonByLevel(2);
    EXPECT_EQ(base()->summonPower, 0);
    EXPECT_FALSE(base()->gaugeNode->isVisible());
    EXPECT_EQ(base()->gaugeNode->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(storedInt("DATA_SAVE_USER_CANNON_TYPE"), 2);
    EXPECT_EQ(base()->getAttackBySecond(), 500);
}

struct CountCase {
    int64_t before;
    int unlocked;  // the highest summon-count achievement unlocked after it, -1 none
};

// The count is raised before it is compared: 18 becomes 19 and unlocks nothing, 19 becomes 20 and
// unlocks number 6, and 200 and 2000 unlock 7 and 8.
TEST_F(BaseGauge, SummonCountsUnlockTheirAchievementsWhenReached) {
    startPlaying();
    const CountCase cases[] = {{18, -1}, {19, 6}, {199, 7}, {1999, 8}};
    AchManager* ach = AchManager::getInstance();
    // The achievements belong to a shared instance, so flags set earlier are cleared first.
    for (int i = 6; i <= 8; ++i) ach->unlocked[i] = false;
    // In rising order: each summon unlocks the next achievement and keeps the earlier ones.
    for (const CountCase& c : cases) {
        game()->cannonAttacksInBattle = c.before;
        base()->SummonMonster(0);
        for (int i = 6; i <= 8; ++i) EXPECT_EQ(ach->isAchUnlock(i), i <= c.unlocked) << c.before;
        EXPECT_EQ(game()->cannonAttacksInBattle, c.before + 1);
        // SummonMonster is called without running the frames that would finish the summon, so the
        // status is put back by hand and the actions on footerSprite are stopped before the next
        // row.
        base()->status = MainLayer::kIdle;
        base()->footerSprite->stopAllActions();
    }
}

TEST_F(BaseGauge, TheCrystalAnimatesOnlyAboveThirty) {
    startPlaying();
    game()->stone = 31;
    // The stone count is looked at once a frame, so a change shows only after a step. 31 animates,
    // 30 does not.
    step(1);
    EXPECT_GT(base()->crystalSprite->getNumberOfRunningActions(), 0u);
    game()->stone = 30;
    step(1);
    EXPECT_EQ(base()->crystalSprite->getNumberOfRunningActions(), 0u);
}

TEST_F(BaseGauge, AJobDecorationAppearsWithItsFirstHeroAndStays) {
    startPlaying();
    EXPECT_FALSE(base()->jobBaseSprites[2]->isVisible());
    // Decoration 2 belongs to floor index 3, one higher. It is only ever switched on here: a level
    // back at 0 does not hide it.
    game()->layerLevel[3] = 1;
    step(1);
    EXPECT_TRUE(base()->jobBaseSprites[2]->isVisible());
    game()->layerLevel[3] = 0;
    step(1);
    EXPECT_TRUE(base()->jobBaseSprites[2]->isVisible());
    EXPECT_FALSE(base()->jobBaseSprites[3]->isVisible());
}

struct TutorialTouch {
    int step;
    bool enable;
    bool menuEnabled;
    bool panelIdle;
};

// Steps 7, 9 and 14 override the argument: 7 keeps the menu on and the panel off either way, while
// 9 and 14 switch both off even when asked to enable. At 10 and 25 the two flags follow the
// argument.
TEST_F(BaseGauge, TheTouchLockFollowsTheTutorialSteps) {
    startPlaying();
    const TutorialTouch cases[] = {{7, false, true, false},  {7, true, true, false},   {9, true, false, false},
                                   {14, true, false, false}, {25, true, true, true},   {25, false, false, false},
                                   {10, true, true, true}};
    for (const TutorialTouch& c : cases) {
        game()->tutorialStatus = c.step;
        base()->setTouchEnable(c.enable);
        EXPECT_EQ(base()->baseMenu->isEnabled(), c.menuEnabled) << c.step << " " << c.enable;
        EXPECT_EQ(base()->isPanelIdle, c.panelIdle) << c.step << " " << c.enable;
    }
    // Whatever the step, the tap itself still waits for the lock.
    game()->tutorialStatus = 7;
    game()->isTouchLocked = true;
    // Step 7 leaves the menu on even while the screen is locked, so the lock check in the callback
    // is what keeps the gauge at 0.
    base()->CannonbtnCallback(nullptr);
    EXPECT_EQ(base()->summonPower, 0);
}

// A damaged stored summon type is brought back into 1..4 and repaired in storage.
class BaseDamagedType : public BaseFixture, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(BaseDamagedType, IsClampedAndPlayable) {
    const auto [stored, used] = GetParam();
    // Stored before the battle starts, because the type is read and repaired while the screen is
    // being built.
    DataManager::getInstance()->saveData("DATA_SAVE_USER_CANNON_TYPE", stored, true);
    startPlaying();
    EXPECT_EQ(base()->summonType, used);
    EXPECT_EQ(storedInt("DATA_SAVE_USER_CANNON_TYPE"), used);
    EXPECT_EQ(MainLayer::currentSummonKind(), used);
    // The table is indexed by type minus one, so a type left at 0 would read before its start; the
    // clamp has to come before the first use.
    EXPECT_EQ(base()->powerLabel->getString(), MainLayer::GetStringByScore(base()->summonHitPower[used - 1]));
    base()->summonPower = 95;
    tapPriest();
    // Long enough for the half second before the cut-in and the longest ordinary delay, 3.45 s.
    stepSeconds(4.5);
    EXPECT_EQ(base()->getStatus(), MainLayer::kIdle);
    EXPECT_FALSE(game()->isTouchLocked);
}

// Both sides of the range are covered, just outside it and far away: 0 and -1 become 1, 5 and
// 1000000 become 4.
INSTANTIATE_TEST_SUITE_P(Stored, BaseDamagedType,
                         ::testing::Values(std::make_pair(0, 1), std::make_pair(-1, 1), std::make_pair(5, 4),
                                           std::make_pair(1000000, 4)));
