// The boss's fireballs on a bare battlefield: flight times, the three slots, the landing,
// the knight's interception with its reward, the late knight and the tutorial's fireballs.
#include <memory>
#include <string>

#include "battle/boss_fixture.h"
#include "engine/Audio.h"
#include "engine/Touch.h"

namespace {

class Fireballs : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        auto rec = std::make_unique<engine::RecordingAudioBackend>();
        audio_ = rec.get();
        engine::Audio::instance().setBackend(std::move(rec));
        for (bool& d : g_->disableCategory) d = false;
        g_->tutorialSubStep = 0;
        g_->tutorialFingerShown = false;
        g_->stone = 0;
    }
    void TearDown() override {
        engine::Audio::instance().setBackend(engine::createSilentAudioBackend());
        BattleFixture::TearDown();
    }

    // The boss of `level` above `floors` unlocked floors.
    void placeBossAbove(int floors, int level) {
        g_->enabledLayers = floors;
        placeBoss(level);
    }

    // Frames until the slot's fireball is less than `above` over its landing point.
    void flyUntilAbove(int slot, float above) {
        for (int i = 0; i < 60 * 60 && boss_.fireballSprites[slot]; ++i) {
            if (boss_.fireballSprites[slot]->getPositionY() - boss_.fireballTargets[slot].y < above) return;
            run(kDt);
        }
        FAIL() << "the fireball never came down that far";
    }

    // Puts the slot's fireball `above` over its landing point and holds it there.
    void holdAbove(int slot, float above) {
        engine::Sprite* f = boss_.fireballSprites[slot];
        f->stopAllActions();
        f->setPosition(boss_.fireballTargets[slot].x, boss_.fireballTargets[slot].y + above);
    }

    // A tap on the slot's fireball as the battlefield sees it with the view at offset 0.
    bool tapFireball(int slot) {
        const engine::Vec2 p = boss_.fireballSprites[slot]->getPosition();
        engine::Touch touch(1, engine::Vec2(p.x, p.y + 100));
        engine::Event ev;
        return boss_.onTouchBegan(&touch, &ev, 0.f);
    }

    int effectCalls(const std::string& op, const std::string& path = "") const {
        int n = 0;
        for (const auto& e : audio_->events)
            if (e.op == op && (path.empty() || e.path.find(path) != std::string::npos)) ++n;
        return n;
    }

    bool destroyedInStore(int floor) const {
        return DataManager::getInstance()->loadData(
            ("DATA_SAVE_USER_DISABLE_CATEGORY_[" + std::to_string(floor) + "]").c_str(), false, true);
    }

    engine::RecordingAudioBackend* audio_ = nullptr;
};

// 5 s to the highest unlocked floor and 3 s more per floor below, after the 0.3 s fade-in
// and before the 0.1 s drop; a landing destroys the floor and frees the slot.
TEST_F(Fireballs, FlightTimeDependsOnTheFloorAndTheLandingDestroysIt) {
    struct Case {
        int floors, target;
        float flight;
    };
    const Case cases[] = {{10, 9, 5.f}, {10, 1, 29.f}, {3, 2, 5.f}, {3, 1, 8.f}};
    placeBossAbove(10, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.floors << " floors, floor " << c.target);
        g_->enabledLayers = c.floors;
        g_->disableCategory[c.target] = false;
        boss_.AttackEnemy(c.target);
        ASSERT_TRUE(boss_.fireballInFlight[0]);
        EXPECT_TRUE(g_->isBossAttacking);
        EXPECT_FLOAT_EQ(boss_.fireballTargets[0].y, 250.f * c.target + 450.f);
        run(0.4f + c.flight - 0.1f);
        EXPECT_TRUE(boss_.fireballInFlight[0]) << "landed early";
        EXPECT_FALSE(g_->disableCategory[c.target]);
        run(0.2f);
        EXPECT_FALSE(boss_.fireballInFlight[0]) << "still flying";
        EXPECT_TRUE(g_->disableCategory[c.target]);
        EXPECT_TRUE(boss_.baseHitFlag);
        EXPECT_TRUE(destroyedInStore(c.target));
        EXPECT_FALSE(g_->isBossAttacking);
        EXPECT_EQ(boss_.fireballSprites[0], nullptr);
        boss_.baseHitFlag = false;
    }
    EXPECT_EQ(loadText("TOTAL_BOSS_ATTACK_COURT"), "4");
}

// At most three fireballs fly at once; a fourth is dropped without sound or count. A landing
// silences every siren, also that of a fireball still falling.
TEST_F(Fireballs, ThreeSlotsAndALandingStopsEverySiren) {
    placeBossAbove(10, 4);
    g_->standbyKnights = 3;
    boss_.AttackEnemy(9);
    boss_.AttackEnemy(1);
    boss_.AttackEnemy(2);
    boss_.AttackEnemy(3);
    EXPECT_TRUE(boss_.fireballInFlight[0] && boss_.fireballInFlight[1] && boss_.fireballInFlight[2]);
    EXPECT_EQ(effectCalls("playEffect", "factory_siren1.mp3"), 3);
    EXPECT_EQ(loadText("TOTAL_BOSS_ATTACK_COURT"), "3");
    EXPECT_FLOAT_EQ(boss_.fireballTargets[2].y, 250.f * 2 + 450.f) << "the dropped throw took a slot";

    run(5.6f);  // the fireball at floor 9 lands, the others fall on
    EXPECT_TRUE(g_->disableCategory[9]);
    EXPECT_FALSE(g_->disableCategory[3]);
    EXPECT_EQ(effectCalls("stopAllEffects"), 1);
    EXPECT_TRUE(g_->isBossAttacking);
    EXPECT_EQ(g_->standbyKnights, 3) << "standby knights guard only the time away";

    boss_.AttackEnemy(3);  // the freed slot takes the next throw
    EXPECT_TRUE(boss_.fireballInFlight[0]);
    EXPECT_FLOAT_EQ(boss_.fireballTargets[0].y, 250.f * 3 + 450.f);
}

// A tap on a fireball that is at least 126 above its floor sends a knight; below that it is
// too late, though the tap is still the fireball's.
TEST_F(Fireballs, TooLateBelow126AboveTheFloor) {
    struct Case {
        float above;
        bool launched;
    };
    const Case cases[] = {{400.f, true}, {126.f, true}, {125.f, false}, {40.f, false}};
    placeBossAbove(10, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.above);
        boss_.AttackEnemy(1);
        run(0.5f);
        holdAbove(0, c.above);
        EXPECT_TRUE(tapFireball(0)) << "the touch must not reach the floor below";
        EXPECT_EQ(boss_.fireballIntercepted[0], c.launched);
        boss_.removeEnemy(0);
        run(1.f);
    }
    EXPECT_EQ(loadText("TOTAL_KILL_ENEMY_COURT"), "2");
    EXPECT_EQ(effectCalls("playEffect", "missile_lockon.mp3"), 2);
}

// The knight meets the fireball 0.5 s after the tap: the fireball never lands, the player
// is paid the level's regeneration, the point of the hit is reported once, and the slot is
// free after the explosion.
TEST_F(Fireballs, AKnightShootsTheFireballDownForGold) {
    struct Case {
        int level;
        int64_t paidTenths;
    };
    const Case cases[] = {{1, 0}, {5, 100 * 7500}, {10, 100 * 75000000LL}};
    placeBossAbove(10, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        boss_.level = c.level;
        const int64_t gold = g_->gold;
        boss_.AttackEnemy(1);
        run(2.f);
        ASSERT_TRUE(tapFireball(0));
        ASSERT_TRUE(boss_.fireballIntercepted[0]);
        EXPECT_TRUE(tapFireball(0)) << "a second tap is still the fireball's";
        EXPECT_EQ(loadText("TOTAL_KILL_ENEMY_COURT"), std::to_string(&c - cases + 1)) << "one knight per fireball";
        run(0.4f);
        EXPECT_EQ(g_->gold, gold) << "paid before the knight arrived";
        run(0.2f);
        EXPECT_EQ(g_->gold - gold, c.paidTenths);
        EXPECT_EQ(boss_.HpChangeByRecoveryOrCannon(), -c.paidTenths) << "the gold that floats is the gold paid";
        const engine::Vec2 hit = boss_.GetEnemyPoint();
        EXPECT_GT(hit.y, boss_.fireballTargets[0].y + 126);
        EXPECT_EQ(boss_.GetEnemyPoint(), engine::Vec2()) << "reported once";
        EXPECT_TRUE(boss_.fireballInFlight[0]) << "held until the explosion ends";
        run(0.9f);
        EXPECT_FALSE(boss_.fireballInFlight[0]);
        EXPECT_FALSE(g_->isBossAttacking);
        EXPECT_EQ(boss_.fireballLayer->getChildrenCount(), 0u) << "knight and fireball removed";
        run(30.f);
        EXPECT_FALSE(g_->disableCategory[1]) << "a shot-down fireball landed";
    }
    EXPECT_EQ(loadInt("CLICK_ENEMY_TOUCH_TIME_COURT"), 3);
}

// A knight whose fireball landed before it arrived pays nothing, counts nothing and leaves
// the next fireball of the same slot alone.
TEST_F(Fireballs, ALateKnightTouchesNoOtherFireball) {
    placeBossAbove(10, 5);
    boss_.AttackEnemy(9);
    flyUntilAbove(0, 135.f);
    ASSERT_TRUE(tapFireball(0));
    ASSERT_TRUE(boss_.fireballIntercepted[0]);
    run(0.45f);
    ASSERT_TRUE(g_->disableCategory[9]) << "the fireball should land before its knight arrives";
    ASSERT_FALSE(boss_.fireballInFlight[0]);

    boss_.AttackEnemy(1);  // the same slot, a new fireball
    ASSERT_TRUE(boss_.fireballInFlight[0]);
    const int64_t gold = g_->gold;
    run(1.5f);
    EXPECT_TRUE(boss_.fireballInFlight[0]);
    EXPECT_FALSE(boss_.fireballIntercepted[0]);
    EXPECT_EQ(boss_.fireballSprites[0]->getOpacity(), 255) << "the new fireball was faded out";
    EXPECT_EQ(g_->gold, gold);
    EXPECT_EQ(boss_.GetEnemyPoint(), engine::Vec2());
    EXPECT_EQ(loadInt("CLICK_ENEMY_TOUCH_TIME_COURT"), 0);
    EXPECT_EQ(boss_.fireballLayer->getChildrenCount(), 1u) << "the late knight is not gone";
    run(30.f);
    EXPECT_TRUE(g_->disableCategory[1]) << "the new fireball still lands";
}

// Completed interceptions unlock achievements 3, 4 and 5 past 10, 100 and 1000.
TEST_F(Fireballs, InterceptionAchievements) {
    struct Case {
        int before;
        bool a3, a4, a5;
    };
    const Case cases[] = {{9, false, false, false},
                          {10, true, false, false},
                          {100, true, true, false},
                          {1000, true, true, true}};
    placeBossAbove(10, 4);
    AchManager* ach = AchManager::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        for (bool& u : ach->unlocked) u = false;
        store("CLICK_ENEMY_TOUCH_TIME_COURT", c.before);
        boss_.AttackEnemy(1);
        run(1.f);
        ASSERT_TRUE(tapFireball(0));
        run(1.5f);
        EXPECT_EQ(loadInt("CLICK_ENEMY_TOUCH_TIME_COURT"), c.before + 1);
        EXPECT_EQ(ach->isAchUnlock(3), c.a3);
        EXPECT_EQ(ach->isAchUnlock(4), c.a4);
        EXPECT_EQ(ach->isAchUnlock(5), c.a5);
    }
}

// The view's chase point is the lowest fireball, whatever slot it is in.
TEST_F(Fireballs, ChasePointIsTheLowestFireball) {
    placeBossAbove(10, 4);
    boss_.AttackEnemy(1);
    boss_.AttackEnemy(2);
    boss_.AttackEnemy(3);
    const float heights[] = {1900.f, 1300.f, 1600.f};
    for (int i = 0; i < 3; ++i) {
        boss_.fireballSprites[i]->stopAllActions();
        boss_.fireballSprites[i]->setPositionY(heights[i]);
    }
    EXPECT_FLOAT_EQ(boss_.myEnemyPoint().y, 1300.f - Game::SCREEN_CENTER.y);
    boss_.removeEnemy(1);
    EXPECT_FLOAT_EQ(boss_.myEnemyPoint().y, 1600.f - Game::SCREEN_CENTER.y);
    boss_.removeEnemy(0);
    boss_.removeEnemy(2);
    EXPECT_EQ(boss_.myEnemyPoint(), engine::Vec2());
}

// Step 12 lets its fireball land and moves on to 13; step 16's fireball hangs below the boss
// until tapped, and the knight's arrival moves on to 17.
TEST_F(Fireballs, TutorialFireballs) {
    placeBossAbove(2, 1);
    g_->tutorialStatus = 12;
    boss_.AttackEnemy(1);
    run(2.f);
    EXPECT_TRUE(tapFireball(0));
    EXPECT_FALSE(boss_.fireballIntercepted[0]) << "step 12 sends no knight";
    run(10.f);
    EXPECT_TRUE(g_->disableCategory[1]);
    EXPECT_EQ(g_->tutorialStatus, 13);
    EXPECT_EQ(loadInt("DATA_SAVE_TUTORIAL_STATUS"), 13);

    g_->disableCategory[1] = false;
    g_->tutorialStatus = 16;
    g_->tutorialSubStep = 1;
    g_->tutorialFingerShown = true;
    const engine::Vec2 from = boss_.getPosition();
    boss_.AttackEnemy(1);
    run(60.f);
    ASSERT_TRUE(boss_.fireballInFlight[0]) << "the tutorial's fireball landed";
    EXPECT_FLOAT_EQ(boss_.fireballSprites[0]->getPositionX(), from.x);
    EXPECT_FLOAT_EQ(boss_.fireballSprites[0]->getPositionY(), from.y - 200);
    EXPECT_FALSE(g_->disableCategory[1]);
    ASSERT_TRUE(tapFireball(0));
    EXPECT_EQ(g_->tutorialSubStep, 7);
    EXPECT_FALSE(g_->tutorialFingerShown);
    EXPECT_EQ(g_->tutorialStatus, 16);
    run(0.6f);
    EXPECT_EQ(g_->tutorialStatus, 17);
    EXPECT_EQ(loadInt("DATA_SAVE_TUTORIAL_STATUS"), 13) << "17 is not saved here";
}

}  // namespace
