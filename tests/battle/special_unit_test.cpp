// The special unit end to end on the running battle screen: its trigger, the cut-in, the
// hero's taps on the boss, the final blow and the reset. Nothing in the game drives the
// unit's per-frame step, so these tests drive it alongside each frame.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "battle/SpecialUnitManager.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "support/GameFixture.h"

namespace {

// Drives the unit through the button callback, direct calls to its manager and touches on the
// boss. Use frame() and the helpers built on it to move time on, since step() alone leaves the
// unit standing still.
class SpecialUnit : public GameFixture {
protected:
    SpecialUnitManager* unit() const { return field()->spUnitManager; }
    SuperHero* hero() const { return unit()->hero; }

    void startPlaying() {
        SavedGame s = SavedGame::pastTutorial();
        s.enabledLayers = 3;
        s.bossLevel = 2;
        s.bossHp = 5'000'000'000'000;  // far from the kill chance
        start(s);
        skipLoading();
    }

    // One frame with the unit's step, as a main loop that drives it would run it.
    void frame() {
        // The game's frame goes first, then the unit's step with the same kDt, so both clocks
        // advance together.
        step(1);
        unit()->spUnitProcess(kDt);
    }
    void runSeconds(double s) {
        // Adding 0.5 rounds to the nearest frame, so 0.2 s is 12 frames even if the product falls
        // just under 12.
        for (int i = 0, n = static_cast<int>(s * 60.0 + 0.5); i < n; ++i) frame();
    }
    // Returns at once if the hero is already in the state, and gives up after limit seconds, 1200
    // frames by default. A failed ASSERT here leaves this helper but not the calling test.
    void runUntil(int state, double limit = 20.0) {
        for (int i = 0; i < static_cast<int>(limit * 60) && hero()->state != state; ++i) frame();
        ASSERT_EQ(hero()->state, state);
    }

    // The trigger with a chosen battle power (the field recomputes it each frame).
    void trigger(int64_t power = 1000, int morale = 100) {
        // Refills the charges on each call, so a test that checks a refused second use must call
        // the button callback itself.
        game()->spUnitCharges = 5;
        game()->battlePower = power;
        game()->morale = morale;
        screen()->spUnitBtnCallBack(nullptr);
    }

    // A touch that begins on the boss, as the screen delivers it; the HP change it causes.
    int64_t tapBoss() {
        const engine::Vec2 at = boss()->bossSprite->convertToWorldSpaceAR(engine::Vec2(0, 0));
        // No frame runs between the two readings, so the difference comes from the touch alone. It
        // is 0 when the tap is refused.
        const int64_t before = boss()->NowBossHp();
        engine::Director::instance().touchBegan(7, at);
        const int64_t after = boss()->NowBossHp();
        engine::Director::instance().touchEnded(7, at);
        return before - after;
    }
};

TEST_F(SpecialUnit, AtRestItRefusesTapsAndHoldsNothing) {
    startPlaying();
    EXPECT_FALSE(unit()->checkUsingSpUnit());
    EXPECT_EQ(screen()->spUnitOpening->getOpeningUseTime(), 0.f);
    EXPECT_EQ(tapBoss(), 0);
    EXPECT_FALSE(unit()->ClickBoss());
    EXPECT_EQ(unit()->getSpUnitAttackScore(), 0);
    EXPECT_EQ(hero()->state, SuperHero::StateIdle);
    EXPECT_EQ(hero()->rootNode->getParent(), field()->sceneNode);
    EXPECT_EQ(hero()->rootNode->getLocalZOrder(), 10500);
}

TEST_F(SpecialUnit, TheCutInHoldsTheScreenThenClearsItself) {
    startPlaying();
    trigger();
    // The reported use time, 3.8 s, is longer than the picture stays: the nodes are still there
    // after 3.2 s and gone by 3.4 s.
    EXPECT_EQ(screen()->spUnitOpening->getOpeningUseTime(), 3.8f);
    engine::Node* root = screen()->spUnitOpening->rootNode;
    EXPECT_FALSE(root->getChildren().empty());
    runSeconds(3.2);
    EXPECT_FALSE(root->getChildren().empty()) << "still playing before 3.3 s";
    runSeconds(0.2);
    EXPECT_TRUE(root->getChildren().empty());

    // Another type plays nothing.
    SpecialUnitOpening other;
    engine::Node* otherRoot = other.init();
    other.startOpening(1);
    EXPECT_TRUE(otherRoot->getChildren().empty());
    EXPECT_EQ(other.getOpeningUseTime(), 0.f);
}

TEST_F(SpecialUnit, EachAcceptedTapStrikesTheBossForThePartysPowerPlusFifty) {
    startPlaying();
    struct Case {
        int64_t power;
        int morale;
        int64_t score;
    };
    // The score is power * morale / 100 + 50, rounded down: 999 at 50 gives 499 + 50 = 549. In the
    // fifth case power * 150 would overflow int64_t although the result fits, so the order of the
    // arithmetic matters. In the last case the result itself does not fit and is held at
    // INT64_MAX.
    for (const Case c : {Case{1000, 150, 1550}, Case{999, 50, 549}, Case{0, 100, 50},
                         Case{4'000'000'000'000, 150, 6'000'000'000'050},
                         Case{INT64_MAX / 100 * 60, 150, INT64_MAX / 100 * 90 + 50},
                         Case{INT64_MAX, 150, INT64_MAX}}) {
        game()->battlePower = c.power;
        game()->morale = c.morale;
        // Called directly with no frame in between, because a frame would recompute the battle
        // power.
        unit()->createSpUnit(0, boss()->getPosition(), engine::Vec2(200, 200), 3.8f);
        EXPECT_EQ(unit()->getSpUnitAttackScore(), c.score) << c.power << " at " << c.morale;
    }
    unit()->createSpUnit(0, boss()->getPosition(), engine::Vec2(200, 200), 0.f);
    runUntil(SuperHero::StateIdle);  // the earlier sends leave no running unit behind

    trigger(1000, 100);
    EXPECT_EQ(unit()->getSpUnitAttackScore(), 1050);
    EXPECT_EQ(tapBoss(), 0) << "refused while the hero comes in";
    runUntil(SuperHero::StateWaitingTap);
    // One accepted tap takes ten times the score from the boss, here 10,500 HP.
    EXPECT_EQ(tapBoss(), 10 * 1050);
    EXPECT_EQ(hero()->state, SuperHero::StateAttacking);
    EXPECT_EQ(tapBoss(), 10 * 1050) << "a tap during an attack restarts it";
}

TEST_F(SpecialUnit, OneUseRunsFromTriggerToResetAndCountsTheFinalBlow) {
    startPlaying();
    // Must match the number of charges that trigger() sets.
    const int charges = 5;
    trigger();
    EXPECT_EQ(game()->spUnitCharges, charges - 1);
    EXPECT_TRUE(unit()->checkUsingSpUnit());
    screen()->spUnitBtnCallBack(nullptr);
    EXPECT_EQ(game()->spUnitCharges, charges - 1) << "one use at a time";

    runUntil(SuperHero::StateWaitingTap);
    const int taps = 4;
    std::vector<int> motions;
    for (int i = 0; i < taps; ++i) {
        ASSERT_TRUE(unit()->ClickBoss());
        motions.push_back(hero()->lastMotion);
        // Long enough for an attack to finish, so each of the four taps starts from the waiting
        // state and adds one to the combo.
        runSeconds(0.6);
        EXPECT_EQ(hero()->state, SuperHero::StateWaitingTap) << "back to waiting after the attack";
    }
    EXPECT_EQ(unit()->getSpUnitCombo(), taps);
    const std::string shown = hero()->hitCountLabel->getString();
    EXPECT_EQ(shown, "4");

    // No more taps are made: the unit's timer runs out and starts the final blow, which itself
    // counts as a hit and takes the combo from 4 to 5.
    runUntil(SuperHero::StateLastHitMove);
    EXPECT_FALSE(unit()->timerActive);
    EXPECT_EQ(unit()->getSpUnitCombo(), taps + 1);
    EXPECT_EQ(tapBoss(), 0) << "no tap during the final dash";
    EXPECT_FALSE(unit()->checkLastHitByUnit());

    runUntil(SuperHero::StateLastHitAction);
    EXPECT_EQ(tapBoss(), 0) << "no tap during the explosion";
    EXPECT_TRUE(unit()->checkUsingSpUnit());
    runSeconds(1.3);
    // The last hit is reported during the explosion, not when the dash begins. Until then
    // checkLastHitByUnit() stays false.
    EXPECT_TRUE(unit()->checkLastHitByUnit());

    runUntil(SuperHero::StateFinished);
    // The unit counts as free from StateFinished on, before the hero is cleaned up and returns to
    // StateIdle.
    EXPECT_FALSE(unit()->checkUsingSpUnit());
    runUntil(SuperHero::StateIdle);
    EXPECT_EQ(hero()->heroSprite, nullptr);
    EXPECT_EQ(hero()->tapSprite, nullptr);
    EXPECT_TRUE(hero()->effects.empty());
    EXPECT_EQ(hero()->rootNode->getChildrenCount(), 1u) << "only the HUD holder stays";
    EXPECT_TRUE(hero()->hudNode->getChildren().empty());

    // And it can be sent again.
    trigger();
    EXPECT_EQ(game()->spUnitCharges, 4);
    EXPECT_EQ(hero()->state, SuperHero::StateAppearing);
}

TEST_F(SpecialUnit, TwoSuccessiveAttacksNeverRepeatAMotion) {
    startPlaying();
    trigger();
    runUntil(SuperHero::StateWaitingTap);
    std::set<int> seen;
    // 0 lies outside the motions 1 to 7, so the first comparison cannot fail.
    int previous = 0;
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(unit()->ClickBoss());
        const int m = hero()->lastMotion;
        ASSERT_GE(m, 1);
        ASSERT_LE(m, 7);
        EXPECT_NE(m, previous);
        previous = m;
        seen.insert(m);
        // One frame is shorter than an attack, so this relies on a tap being accepted while the
        // hero is still attacking.
        frame();
    }
    EXPECT_EQ(seen.size(), 7u) << "every motion, the dash included, comes up";
}

TEST_F(SpecialUnit, TheDashThroughTheBossSwitchesSides) {
    startPlaying();
    trigger();
    runUntil(SuperHero::StateWaitingTap);
    for (int i = 0; i < 200 && hero()->lastMotion != 7; ++i) {
        // Read before the tap, because ClickBoss() picks the motion and changes the side within
        // the call.
        const bool sideBefore = hero()->side;
        ASSERT_TRUE(unit()->ClickBoss());
        if (hero()->lastMotion == 7) {
            EXPECT_NE(hero()->side, sideBefore);
            const float w = hero()->heroSprite->getContentSize().width;
            // The stand position is 50 plus half the sprite's width away from the boss. With a
            // width of 100 and the boss at x = 320 that is 420 when side is true and 220 when it
            // is false.
            const float want = hero()->side ? hero()->bossPos.x + 50 + w / 2 : hero()->bossPos.x - 50 - w / 2;
            EXPECT_FLOAT_EQ(hero()->standPos.x, want);
        } else {
            EXPECT_EQ(hero()->side, sideBefore);
        }
        frame();
    }
    EXPECT_EQ(hero()->lastMotion, 7);
}

TEST_F(SpecialUnit, OnlyTypeZeroHasAUnitOtherTypesRunOnlyTheTimer) {
    startPlaying();
    // With type 2 the manager reports itself in use while the hero stays idle, so
    // checkUsingSpUnit() can't be judged from the hero's state. The 1 s start delay and the timer
    // together end within 11.1 s.
    unit()->createSpUnit(2, boss()->getPosition(), engine::Vec2(200, 200), 1.f);
    EXPECT_TRUE(unit()->checkUsingSpUnit());
    EXPECT_FALSE(unit()->ClickBoss());
    EXPECT_EQ(unit()->getSpUnitAttackScore(), 0);
    EXPECT_EQ(unit()->getSpUnitCombo(), 0);
    runSeconds(11.1);
    EXPECT_FALSE(unit()->checkUsingSpUnit()) << "the timer's end frees the unit";
    EXPECT_EQ(hero()->state, SuperHero::StateIdle);
    EXPECT_EQ(hero()->lastHitShade, nullptr);
}

TEST_F(SpecialUnit, TheUnitFollowsAMovingBossButItsCountStaysOnScreen) {
    startPlaying();
    trigger();
    const engine::Vec2 at = hero()->bossPos;
    unit()->moveUnitByBossAction(at + engine::Vec2(30, -20));
    EXPECT_EQ(hero()->rootNode->getPosition(), engine::Vec2(0, 0)) << "not while coming in";
    runUntil(SuperHero::StateWaitingTap);
    unit()->moveUnitByBossAction(at + engine::Vec2(30, -20));
    EXPECT_EQ(hero()->rootNode->getPosition(), engine::Vec2(30, -20));
    // The count's node hangs under the root node, so it takes the opposite offset: 30 - 30 and -20
    // + 20 leave it where it was on the screen.
    EXPECT_EQ(hero()->hudNode->getPosition(), engine::Vec2(-30, 20));
}

}  // namespace
