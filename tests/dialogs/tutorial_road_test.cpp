// A new player's road through the tutorial on the whole headless game, with nothing but the
// taps a player makes.
#include <gtest/gtest.h>

#include <vector>

#include "core/AppDelegate.h"
#include "dialogs/tutorial_road.h"

TEST_F(TutorialRoad, ANewPlayerWalksThroughTheWholeTutorial) {
    start();
    skipLoading();
    ASSERT_NO_FATAL_FAILURE(expectPageOpens(0));

    // 0 to 2 are read; at 3 the heroes fight the first boss alone.
    ASSERT_NO_FATAL_FAILURE(readTo(3));
    EXPECT_EQ(storedInt("DATA_SAVE_TUTORIAL_STATUS"), 3);
    ASSERT_TRUE(waitFor([&] { return game()->tutorialStatus == 4; }, 120.0)) << "the first fight never ends";
    EXPECT_EQ(storedInt("DATA_SAVE_TUTORIAL_STATUS"), 4);
    ASSERT_NO_FATAL_FAILURE(expectPageOpens(4));

    // 4 to 6 explain the summon; at 7 the player summons from the priest.
    ASSERT_NO_FATAL_FAILURE(readTo(7));
    EXPECT_EQ(storedInt("DATA_SAVE_TUTORIAL_STATUS"), 7);
    ASSERT_TRUE(waitFor([&] { return !overlay()->isShown && !game()->isTouchLocked; }, 2.0));
    MainLayer* base = field()->mainLayer;
    for (int taps = 0; taps < 40 && base->getStatus() != MainLayer::kSummoning; ++taps) tapNode(base->detectItem);
    ASSERT_EQ(base->getStatus(), MainLayer::kSummoning) << "the priest does not summon";
    ASSERT_TRUE(waitFor([&] { return engine::Director::instance().getSceneCount() == 2; }, 10.0))
        << "the summon does not kill the boss";
    EXPECT_EQ(game()->tutorialStatus, 8);
    EXPECT_EQ(storedInt("DATA_SAVE_TUTORIAL_STATUS"), 8);
    ASSERT_NO_FATAL_FAILURE(closeVictory());
    ASSERT_NO_FATAL_FAILURE(expectPageOpens(8));

    // 9: a gift of 200 gold and the first hire, shown by the finger.
    stepSeconds(10);
    const int64_t gold = game()->gold;
    tap(Game::SCREEN_CENTER);
    ASSERT_EQ(overlay()->step, 9);
    EXPECT_EQ(storedText("DATA_SAVE_SCORE"), text(gold + 2000));
    EXPECT_FALSE(game()->isTouchLocked);
    JobFloor* floor1 = field()->level1;
    // A player waits for the overlay to fade away: until then it takes every tap.
    ASSERT_TRUE(waitFor(
        [&] { return game()->tutorialFingerShown && game()->tutorialSubStep == 2 && !overlay()->isShown; }, 3.0));
    tapNode(floor1->openButton);
    ASSERT_TRUE(waitFor([&] { return game()->tutorialSubStep == 4; }, 3.0)) << "the floor's panel does not open";
    engine::MenuItem* hire = findButton(floor1->introPanel, "UI/btn_add.png");
    ASSERT_NE(hire, nullptr);
    tapNode(hire);
    ASSERT_TRUE(waitFor([&] { return popup()->isShown(); }, 2.0)) << "the hire button opens no popup";
    stepSeconds(0.6);
    tapNode(popup()->purchaseButton);
    ASSERT_EQ(game()->tutorialStatus, 10) << "the hire does not move the tutorial on";
    EXPECT_EQ(game()->layerLevel[1], 1);
    ASSERT_NO_FATAL_FAILURE(expectPageOpens(10));

    // 12: the boss destroys the warriors' floor.
    ASSERT_NO_FATAL_FAILURE(readTo(12));
    EXPECT_EQ(storedInt("DATA_SAVE_TUTORIAL_STATUS"), 12);
    ASSERT_TRUE(waitFor([&] { return game()->tutorialStatus == 13; }, 10.0)) << "no fireball destroys the floor";
    EXPECT_TRUE(game()->disableCategory[1]);
    ASSERT_NO_FATAL_FAILURE(expectPageOpens(13));

    // 14: the cure.
    ASSERT_NO_FATAL_FAILURE(readTo(14));
    EXPECT_EQ(storedInt("DATA_SAVE_TUTORIAL_STATUS"), 14);
    // A player waits for the overlay to fade away: until then it takes every tap.
    ASSERT_TRUE(waitFor(
        [&] { return game()->tutorialFingerShown && game()->tutorialSubStep == 2 && !overlay()->isShown; }, 3.0));
    ASSERT_TRUE(floor1->damagedBanner && floor1->damagedBanner->isVisibleInTree());
    tapNode(floor1->damagedBanner);
    ASSERT_TRUE(waitFor([&] { return popup()->isShown(); }, 2.0));
    stepSeconds(0.6);
    tapNode(popup()->purchaseButton);
    ASSERT_EQ(game()->tutorialStatus, 15);
    EXPECT_FALSE(game()->disableCategory[1]);
    ASSERT_NO_FATAL_FAILURE(expectPageOpens(15));

    // 16: a second fireball, which the player taps.
    ASSERT_NO_FATAL_FAILURE(readTo(16));
    EXPECT_EQ(storedInt("DATA_SAVE_TUTORIAL_STATUS"), 16);
    BossAI* b = boss();
    int slot = -1;
    ASSERT_TRUE(waitFor(
        [&] {
            for (int i = 0; i < BossAI::kFireballSlots; ++i)
                if (b->fireballInFlight[i] && b->fireballSprites[i]) slot = i;
            return slot >= 0 && game()->tutorialFingerShown;
        },
        8.0))
        << "no second fireball";
    ASSERT_NO_FATAL_FAILURE(tapWhereTheFingerPoints());
    ASSERT_TRUE(waitFor([&] { return game()->tutorialStatus == 17; }, 8.0)) << "the tapped fireball is not stopped";
    EXPECT_FALSE(game()->disableCategory[1]);
    EXPECT_EQ(storedInt("DATA_SAVE_TUTORIAL_STATUS"), 16) << "17 is never stored";
    ASSERT_NO_FATAL_FAILURE(expectPageOpens(17));

    // 17 to 23 are read; 24 hands the game over.
    ASSERT_NO_FATAL_FAILURE(readTo(24));
    ASSERT_TRUE(waitFor([&] { return game()->tutorialStatus > 24; }, 2.0));
    EXPECT_EQ(storedInt("DATA_SAVE_TUTORIAL_STATUS"), 25);
    EXPECT_FALSE(game()->isTouchLocked);
}

// A launch resumes at the last stored status: an opening step is shown again once the loading
// screen has gone; a waiting step is not performed again (no second gift at 9) and its wait goes
// on, by the game's own clock where no player is needed.
namespace {

struct ResumeCase {
    int stored;
    int page;  // the page open after the loading screen; -1 none
};

class TutorialResume : public TutorialRoad, public ::testing::WithParamInterface<ResumeCase> {};

}  // namespace

TEST_P(TutorialResume, ALaunchResumesAtTheStoredStatus) {
    const ResumeCase& c = GetParam();
    SavedGame s;
    s.tutorialStatus = c.stored;
    s.heroes = {{1, 1}};
    // From the landing of step 12 to the cure the first floor lies destroyed.
    if (c.stored == 13 || c.stored == 14) DataManager::getInstance()->saveData("DATA_SAVE_USER_DISABLE_CATEGORY_[1]", true, true);
    start(s);
    stepSeconds(5.0);
    EXPECT_FALSE(overlay()->isShown) << "nothing shows under the loading screen";
    stepSeconds(3.0);
    EXPECT_EQ(overlay()->isShown, c.page >= 0);
    EXPECT_EQ(overlay()->step, c.page);
    if (c.page < 0) {
        EXPECT_EQ(game()->tutorialStatus, c.stored);
    }
}

INSTANTIATE_TEST_SUITE_P(Stored, TutorialResume,
                         ::testing::Values(ResumeCase{0, 0}, ResumeCase{3, 4}, ResumeCase{4, 4}, ResumeCase{7, -1},
                                           ResumeCase{8, 8}, ResumeCase{9, -1}, ResumeCase{10, 10},
                                           ResumeCase{12, 13}, ResumeCase{13, 13}, ResumeCase{14, -1},
                                           ResumeCase{15, 15}, ResumeCase{16, -1}),
                         [](const ::testing::TestParamInfo<ResumeCase>& i) {
                             return "status" + std::to_string(i.param.stored);
                         });

// Leaving during the last pages stores nothing after 16: the next launch waits for the tapped
// fireball again, and the battlefield throws it.
TEST_F(TutorialRoad, AfterTheInterceptionALaunchThrowsTheFireballAgain) {
    SavedGame s;
    s.tutorialStatus = 16;
    s.bossLevel = 2;  // past the first kill, as every player at this step
    s.enabledLayers = 2;
    s.heroes = {{1, 1}};
    start(s);
    skipLoading();
    BossAI* b = boss();
    ASSERT_TRUE(waitFor([&] { return b->isFireEnemy(); }, 5.0));
    int slot = -1;
    for (int i = 0; i < BossAI::kFireballSlots; ++i)
        if (b->fireballInFlight[i]) slot = i;
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(waitFor([&] { return game()->tutorialFingerShown; }, 5.0));
    ASSERT_NO_FATAL_FAILURE(tapWhereTheFingerPoints());
    ASSERT_TRUE(waitFor([&] { return game()->tutorialStatus == 17; }, 3.0));
    ASSERT_NO_FATAL_FAILURE(expectPageOpens(17));
}

// Whatever step a launch finds stored, and whatever the boss's HP or the floors hold, a player
// who only taps what the screen offers gets to the end of the tutorial.
namespace {

struct AnyStepCase {
    int stored;
    bool bossAtZero;   // the autosave stored 0 at the kill chance
    bool playerState;  // the floors as a player has them at that step; else nothing hired and nothing destroyed
};

class TutorialFromAnyStep : public TutorialRoad, public ::testing::WithParamInterface<AnyStepCase> {};

}  // namespace

TEST_P(TutorialFromAnyStep, TheTutorialEnds) {
    const AnyStepCase& c = GetParam();
    SavedGame s;
    s.tutorialStatus = c.stored;
    if (c.stored >= 8) {  // past the first kill
        s.bossLevel = 2;
        s.enabledLayers = 2;
    }
    if (c.playerState) {
        if (c.stored >= 10) s.heroes = {{1, 1}};
        if (c.stored == 13 || c.stored == 14)
            DataManager::getInstance()->saveData("DATA_SAVE_USER_DISABLE_CATEGORY_[1]", true, true);
    }
    if (c.bossAtZero) s.bossHp = 0;
    start(s);
    skipLoading();
    for (int acts = 0; acts < 2000 && game()->tutorialStatus <= 24; ++acts) playerActs();
    EXPECT_GT(game()->tutorialStatus, 24) << "stuck at status " << game()->tutorialStatus;
    EXPECT_EQ(storedInt("DATA_SAVE_TUTORIAL_STATUS"), 25);
}

INSTANTIATE_TEST_SUITE_P(Stored, TutorialFromAnyStep, ::testing::ValuesIn([] {
                             std::vector<AnyStepCase> v;
                             for (int s = 0; s <= 24; ++s)
                                 for (bool zero : {false, true}) v.push_back({s, zero, true});
                             for (int s : {9, 12, 14, 16}) v.push_back({s, true, false});
                             return v;
                         }()),
                         [](const ::testing::TestParamInfo<AnyStepCase>& i) {
                             return "status" + std::to_string(i.param.stored) + (i.param.bossAtZero ? "_hp0" : "") +
                                    (i.param.playerState ? "" : "_nothingHired");
                         });

// A trip to the background during the last pages reloads the stored 16 while they show. The
// fireball of that lesson was stopped on this battlefield: none comes again, during the pages
// or after the end, whether the player reads slowly or taps through.
TEST_F(TutorialRoad, ATripAwayDuringTheLastPagesBringsNoFireball) {
    for (const double pace : {0.4, 4.0}) {
        for (int page = 17; page <= 23; ++page) {
            SCOPED_TRACE("away at page " + std::to_string(page) + ", a tap every " + std::to_string(pace) + " s");
            TearDown();
            SetUp();
            AppDelegate app;
            SavedGame s;
            s.tutorialStatus = 16;
            s.bossLevel = 2;  // past the first kill, as a player at this step is
            s.enabledLayers = 2;
            s.heroes = {{1, 1}};
            start(s);
            skipLoading();
            BossAI* b = boss();
            ASSERT_TRUE(waitFor([&] { return b->isFireEnemy() && game()->tutorialFingerShown; }, 8.0));
            for (int i = 0; i < BossAI::kFireballSlots; ++i)
                if (b->fireballInFlight[i]) tapNode(b->fireballSprites[i]);
            ASSERT_TRUE(waitFor([&] { return overlay()->isShown && overlay()->step == 17 && !b->isFireEnemy(); }, 5.0));
            ASSERT_NO_FATAL_FAILURE(readTo(page));

            app.applicationDidEnterBackground();
            app.applicationWillEnterForeground();

            // Frames stepped with the battlefield watched: a fireball or a lost floor is a fault.
            bool fireball = false;
            auto watch = [&](double seconds) {
                for (int f = static_cast<int>(seconds * 60.0); f > 0; --f) {
                    step(1);
                    fireball = fireball || b->isFireEnemy();
                }
            };
            for (int taps = 0; taps < 40 && game()->tutorialStatus <= 24; ++taps) {
                watch(pace);
                tap(Game::SCREEN_CENTER);
            }
            ASSERT_GT(game()->tutorialStatus, 24) << "the tutorial does not end";
            EXPECT_EQ(storedInt("DATA_SAVE_TUTORIAL_STATUS"), 25);
            watch(30.0);
            EXPECT_FALSE(fireball) << "a fireball came after the lesson was done";
            EXPECT_FALSE(game()->disableCategory[1]);
            EXPECT_FALSE(DataManager::getInstance()->loadData("DATA_SAVE_USER_DISABLE_CATEGORY_[1]", false, true));
            EXPECT_FALSE(game()->isTouchLocked);
            app.applicationDidEnterBackground();  // leaves the store as a killed process would
            app.applicationWillEnterForeground();
        }
    }
}
