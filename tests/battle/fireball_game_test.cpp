// Fireballs in the running game: the countdown's choice of floor, a tap on the screen that
// shoots one down, a landing that destroys a floor until it is cured, and the tutorial's
// scripted fireball.
#include <algorithm>
#include <string>

#include "dialogs/TutorialDialog.h"
#include "engine/Sprite.h"
#include "floors/JobFloor.h"
#include "support/GameFixture.h"

namespace {

class FireballGame : public GameFixture {
protected:
    void destroyInSave(int floor) {
        DataManager::getInstance()->saveData(
            ("DATA_SAVE_USER_DISABLE_CATEGORY_[" + std::to_string(floor) + "]").c_str(), true, true);
    }

    // Lets the boss-attack countdown run out now.
    void runOutCountdown() {
        ASSERT_TRUE(field()->attackArmed);
        field()->attackCountdown = 0;
        step(1);
    }

    // Brings the fireball into view as the focus button does, then taps it on the screen.
    void tapFireball(int slot) {
        view()->movetoEmemy();
        for (int i = 0; i < 600 && view()->moveDirection != 0; ++i) step(1);
        const engine::Vec2 p = boss()->fireballSprites[slot]->getPosition();
        const engine::Vec2 onScreen(p.x, p.y + view()->GetOffsetY() + 100);
        ASSERT_GT(onScreen.y, 100.f);
        ASSERT_LT(onScreen.y, Game::SCREEN_SIZE.y);
        tap(onScreen);
    }
};

// The countdown throws at a random floor that has heroes and is not destroyed; with none
// such, nothing is thrown and the countdown starts again.
TEST_F(FireballGame, TheCountdownAimsAtAnEligibleFloor) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> heroes;
        std::vector<int> destroyed;
        int target;  // 0: nothing thrown
    };
    const Case cases[] = {
        {"one of two floors destroyed", {{1, 5}, {2, 5}}, {2}, 1},
        {"heroes on floor 2 only", {{2, 5}}, {}, 2},
        {"the only floor with heroes destroyed", {{1, 5}}, {1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        SavedGame s = SavedGame::pastTutorial();
        s.enabledLayers = 3;
        s.bossLevel = 8;  // lives through the test
        s.heroes = c.heroes;
        save(s);
        for (int j : c.destroyed) destroyInSave(j);
        start();
        skipLoading();
        runOutCountdown();
        if (c.target == 0) {
            EXPECT_FALSE(boss()->isFireEnemy());
            EXPECT_FALSE(game()->isBossAttacking);
        } else {
            ASSERT_TRUE(boss()->fireballInFlight[0]);
            EXPECT_FLOAT_EQ(boss()->fireballTargets[0].y, 250.f * c.target + 450.f);
            EXPECT_TRUE(game()->isBossAttacking);
        }
        EXPECT_TRUE(field()->attackArmed);
        EXPECT_GE(field()->attackCountdown, 59.f);
        EXPECT_LE(field()->attackCountdown, 119.f);
    }
}

// A tap on the falling fireball sends the knight: the fireball is shot down, the floor
// stays whole and the regeneration of the boss's level is paid ten times over.
TEST_F(FireballGame, ATapOnTheScreenShootsTheFireballDown) {
    SavedGame s = SavedGame::pastTutorial();
    s.enabledLayers = 3;
    s.bossLevel = 10;
    s.heroes = {{1, 5}};
    start(s);
    skipLoading();
    runOutCountdown();
    ASSERT_TRUE(boss()->fireballInFlight[0]);
    stepSeconds(1);
    const int64_t gold = game()->gold;
    tapFireball(0);
    ASSERT_TRUE(boss()->fireballIntercepted[0]);
    stepSeconds(0.6);
    const int64_t reward = 100 * 75000000LL;
    EXPECT_GE(game()->gold - gold, reward);
    EXPECT_LT(game()->gold - gold, reward + reward / 1000) << "paid more than one reward";
    stepSeconds(1);
    EXPECT_FALSE(boss()->isFireEnemy());
    EXPECT_FALSE(game()->isBossAttacking);
    stepSeconds(10);
    EXPECT_FALSE(game()->disableCategory[1]);
    EXPECT_FALSE(field()->level1->isDisableCategory());
}

// A landing destroys the floor, which sets its cure price; a second fireball at the same
// floor changes nothing more, and with no floor left to aim at nothing is thrown.
TEST_F(FireballGame, ALandingDestroysTheFloorUntilCured) {
    SavedGame s = SavedGame::pastTutorial();
    s.enabledLayers = 3;
    s.bossLevel = 8;
    s.heroes = {{1, 5}};
    save(s);
    DataManager::getInstance()->saveData("DEFENSE_LEVEL", 3, true);
    start();
    skipLoading();
    runOutCountdown();
    ASSERT_TRUE(boss()->fireballInFlight[0]);
    stepSeconds(8.5);  // 0.3 + 8 + 0.1 s to floor 1 of three
    ASSERT_FALSE(boss()->isFireEnemy());
    step(1);
    EXPECT_TRUE(game()->disableCategory[1]);
    EXPECT_TRUE(field()->level1->isDisableCategory());
    const int64_t price = game()->needPower[1];
    EXPECT_GE(price, 1);
    EXPECT_EQ(game()->standbyKnights, 3) << "standby knights guard only the time away";

    boss()->AttackEnemy(1);
    stepSeconds(8.5);
    ASSERT_FALSE(boss()->isFireEnemy());
    step(1);
    EXPECT_TRUE(field()->level1->isDisableCategory());
    EXPECT_EQ(game()->needPower[1], price);

    runOutCountdown();
    EXPECT_FALSE(boss()->isFireEnemy()) << "thrown at a destroyed floor";
}

// Tutorial step 16: its own fireball hangs below the boss, the pointed tap shoots it down,
// and the knight's arrival moves the tutorial on to its next page.
TEST_F(FireballGame, TheTutorialsInterceptedFireball) {
    SavedGame s;
    s.tutorialStatus = 16;
    s.enabledLayers = 2;
    s.heroes = {{1, 10}};
    start(s);
    skipLoading();
    ASSERT_TRUE(boss()->fireballInFlight[0]) << "the tutorial's fireball was not thrown";
    EXPECT_FALSE(field()->attackArmed);
    stepSeconds(10);
    ASSERT_TRUE(boss()->fireballInFlight[0]) << "the tutorial's fireball landed";
    EXPECT_TRUE(game()->tutorialFingerShown);
    EXPECT_FALSE(game()->isTouchLocked);

    const engine::Vec2 p = boss()->fireballSprites[0]->getPosition();
    tap(engine::Vec2(p.x, p.y + view()->GetOffsetY() + 100));
    ASSERT_TRUE(boss()->fireballIntercepted[0]);
    EXPECT_EQ(game()->tutorialSubStep, 7);
    EXPECT_FALSE(game()->tutorialFingerShown);
    stepSeconds(0.6);
    EXPECT_EQ(game()->tutorialStatus, 17);
    step(2);
    EXPECT_TRUE(screen()->tutorialDialog->isShown);
    EXPECT_TRUE(game()->isTouchLocked);
    stepSeconds(2);
    EXPECT_FALSE(boss()->isFireEnemy());
    EXPECT_FALSE(game()->disableCategory[1]);
}

}  // namespace
