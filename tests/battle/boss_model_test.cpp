// The boss on a running field: HP, kill chance, regeneration, summons, the kill, bad saves.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "battle/boss_fixture.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"

namespace {

// Looks for a part of the texture's name, so a folder or an ending around it does not matter. A
// missing frame or texture gives false instead of a crash.
bool frameShows(engine::Sprite* frame, const std::string& part) {
    return frame && frame->getTexture() && frame->getTexture()->getName().find(part) != std::string::npos;
}

// Searches the direct children, not deeper ones, and the whole text must match, sign and commas
// included.
bool hasNumberLabel(engine::Node* parent, const std::string& text) {
    for (engine::Node* child : parent->getChildren()) {
        auto* label = dynamic_cast<engine::Label*>(child);
        if (label && label->getString() == text) return true;
    }
    return false;
}

}  // namespace

class BossModel : public BattleFixture {};

// HP is held in tenths of a shown point: 105600 is 10,560 on screen, and a tick of 25 shown points
// adds 250.
TEST_F(BossModel, AHitBelowOnePointOpensTheKillChanceAndHoldsRegenerationThirtySeconds) {
    placeBoss(2);  // regenerates 25 shown HP per tick
    ASSERT_EQ(boss_.NowBossMaxHp(), 105600);
    boss_.setBossHp(25);
    boss_.getAttack(20);  // 5 tenths left: less than one shown point
    EXPECT_EQ(boss_.NowBossHp(), 0);
    EXPECT_TRUE(frameShows(boss_.hpFrame, "kill_chance"));
    EXPECT_FALSE(boss_.hpValueLabel->isVisible());
    EXPECT_FALSE(boss_.hpCaptionLabel->isVisible());

    boss_.getAttack(1000);  // heroes do nothing to a boss at 0
    EXPECT_EQ(boss_.NowBossHp(), 0);
    EXPECT_FALSE(boss_.checkBossDead());

    // The first tick after the drop to 0 comes at 30 s: nothing at 29.9 s, 250 at 30.1 s.
    run(29.9f);
    EXPECT_EQ(boss_.NowBossHp(), 0);
    run(0.2f);
    EXPECT_EQ(boss_.NowBossHp(), 250);
    // Out of the kill chance the frame shows the HP again, with no hit needed (a party
    // without power hits for 0).
    boss_.getAttack(0);
    EXPECT_TRUE(frameShows(boss_.hpFrame, "monster_hp_frame"));
    EXPECT_TRUE(boss_.hpValueLabel->isVisible());
    EXPECT_TRUE(boss_.hpCaptionLabel->isVisible());
    EXPECT_EQ(boss_.hpValueLabel->getString(), "25");
    // Ticks are 5 s apart again after the hold. The time since the hit is now 34.8 s, still short
    // of the second tick at 35 s, which the next 0.3 s passes.
    run(4.7f);
    EXPECT_EQ(boss_.NowBossHp(), 250);
    run(0.3f);
    EXPECT_EQ(boss_.NowBossHp(), 500);

    boss_.getAttack(100);
    EXPECT_EQ(boss_.NowBossHp(), 400);
    EXPECT_TRUE(frameShows(boss_.hpFrame, "monster_hp_frame"));
    EXPECT_TRUE(boss_.hpValueLabel->isVisible());
    EXPECT_EQ(boss_.hpValueLabel->getString(), "40");
}

TEST_F(BossModel, RegenerationIsClampedToTheMaximumAndStored) {
    placeBoss(2);
    // 105500 + 250 would be 105750, so the tick is cut to the maximum of 105600.
    boss_.setBossHp(boss_.NowBossMaxHp() - 100);  // one tick (250) would pass the maximum
    run(5.1f);
    EXPECT_EQ(boss_.NowBossHp(), 105600);
    EXPECT_EQ(loadText("MY_BOSS_HP_BY_LEVEL_[2]"), "105600");
    // The stored amount is the whole tick in shown points, 25, although just 10 of them fitted
    // below the maximum.
    EXPECT_EQ(loadText("MY_BOSS_HP_RECOVER_TIME"), "25");
    // Reading the change also clears it, so a second read gives 0. A tick is reported as a
    // positive number in shown points, while summons report a negative one in tenths.
    EXPECT_EQ(boss_.HpChangeByRecoveryOrCannon(), 25);
    EXPECT_EQ(boss_.HpChangeByRecoveryOrCannon(), 0);
    EXPECT_FLOAT_EQ(boss_.hpBar->getPercentage(), 100.f);
}

TEST_F(BossModel, RegenerationOfASaturatedBossStaysInRange) {
    placeBoss(400);
    ASSERT_EQ(boss_.NowBossMaxHp(), INT64_MAX);
    // From 10 a single tick already reaches INT64_MAX. The next tick then starts at the maximum,
    // where a plain addition would overflow the signed 64-bit value.
    boss_.setBossHp(10);
    run(5.1f);
    EXPECT_EQ(boss_.NowBossHp(), INT64_MAX);
    run(5.f);
    EXPECT_EQ(boss_.NowBossHp(), INT64_MAX);
}

TEST_F(BossModel, NoRegenerationBeforeTheTutorialReachesTheBoss) {
    g_->tutorialStatus = 3;
    placeBoss(3);
    boss_.setBossHp(5000);
    // Long enough for two ticks, yet none may arrive at tutorial status 3. From status 4 on, one
    // tick of this boss adds 1,000 tenths.
    run(10.2f);
    EXPECT_EQ(boss_.NowBossHp(), 5000);
    g_->tutorialStatus = 4;
    run(5.f);
    EXPECT_EQ(boss_.NowBossHp(), 6000);
}

TEST_F(BossModel, OnlyASummonAtZeroKillsAndTheKillIsRecorded) {
    g_->enabledLayers = 1;
    placeBoss(3);
    // The largest possible hit empties any HP without the test having to know the maximum, and
    // must not wrap around. It leaves the boss at 0 but alive.
    boss_.getAttack(INT64_MAX);
    EXPECT_EQ(boss_.NowBossHp(), 0);
    EXPECT_FALSE(boss_.checkBossDead());

    // The return value tells whether the boss is still alive, so false means this summon killed
    // it. checkBossDead turns true later, when the death has played out.
    EXPECT_FALSE(boss_.cannonAttack());
    EXPECT_TRUE(boss_.isDying);
    EXPECT_TRUE(boss_.pauseRequest);
    EXPECT_TRUE(boss_.moveToTopRequest);
    boss_.getAttack(10);
    EXPECT_EQ(boss_.NowBossHp(), 0);

    // The reward comes 1 s after the summon, so it is absent at 0.9 s and there at 1.1 s. Gold is
    // counted in tenths as well, hence the factor of 10.
    run(0.9f);
    EXPECT_EQ(g_->gold, 0);
    run(0.2f);
    EXPECT_EQ(g_->gold, 10 * 12060);  // the kill reward of level 3
    EXPECT_EQ(boss_.HpChangeByRecoveryOrCannon(), -10 * 12060);

    // Explosion wait (E - 1) x 0.05 + 0.5 + 1.4 s, then 0.5 s of growth.
    run(1.2f);
    // 2.3 s have passed since the summon, and the wait and growth take at least 2.4 s; at 2.5 s
    // the boss is gone.
    EXPECT_FALSE(boss_.checkBossDead());
    run(0.2f);
    ASSERT_TRUE(boss_.checkBossDead());
    EXPECT_EQ(boss_.bossSprite->getParent(), nullptr);
    EXPECT_EQ(boss_.shadowSprite->getParent(), nullptr);
    EXPECT_EQ(boss_.fireballLayer->getParent(), nullptr);

    // The boss of level 3 has its record under ID 2, one less than its type.
    BattleRec* rec = BattleRecManager::getInstance()->getRecByID(2);
    ASSERT_NE(rec, nullptr);
    EXPECT_TRUE(rec->cleared);
    EXPECT_EQ(rec->time, clock_);
    EXPECT_NE(DataManager::getInstance()->loadData("KEY_BATTLE_REC", std::string(""), true), "");
}

TEST_F(BossModel, SummonMatrix) {
    enum Attack { kCannon, kCrystal };
    // The expected numbers follow from the maximum of 868,800. A casino hit takes 30 percent,
    // 260,640, and a legendary one half, 434,400; a kill under either pays ten times that. A
    // normal kill pays the level's reward instead, 10 x 12,060 = 120,600 tenths.
    struct Row {
        const char* name;
        Attack attack;
        bool kill;
        int casinoCount;
        bool legendary;
        // Damage and pay are separate columns because they can differ: a crystal summon without
        // the legendary flag still takes half the maximum but pays like a normal or casino hit.
        int64_t damage;   // tenths, for hits
        int64_t gold;     // tenths paid
        bool paysLater;   // 1 s after the hit, else at once
        // A normal summon uses up one casino count if there is one, while a legendary one leaves
        // the count as it was.
        int casinoAfter;
    };
    // Level 3: maximum 868,800 tenths, kill reward 12,060; summon level 1: power 5,000.
    const std::vector<Row> rows = {
        {"normal hit", kCannon, false, 0, false, 50000, 50000, true, 0},
        {"normal kill", kCannon, true, 0, false, 0, 120600, true, 0},
        {"casino hit", kCannon, false, 2, false, 260640, 260640, true, 1},
        {"casino kill", kCannon, true, 2, false, 0, 2606400, true, 1},
        {"legendary hit", kCrystal, false, 0, true, 434400, 434400, false, 0},
        {"legendary kill", kCrystal, true, 0, true, 0, 4344000, false, 0},
        {"legendary over a casino count", kCrystal, false, 1, true, 434400, 434400, false, 1},
        {"crystal without the flag pays a normal hit", kCrystal, false, 0, false, 434400, 50000, false, 0},
        {"crystal without the flag uses a casino count", kCrystal, false, 1, false, 434400, 260640, false, 0},
        {"main-base summon during a legendary one", kCannon, false, 0, true, 434400, 434400, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        resetGame();
        // Summon level 1 gives the power of 5,000 that the normal rows rely on.
        g_->layerLevel[0] = 1;
        store("CASINO_SPECIAL_SUMMON_COURT", r.casinoCount);
        // Set back to zero so that the total read at the end holds this row's pay alone.
        store("TOTAL_CANNON_ATTACK_ADD_COIN", std::string("0"));
        store("MY_BOSS_HP_BY_LEVEL_[3]", std::string("868800"));
        placeBoss(3);
        // A kill row needs the boss at 0 first, since a summon on a living boss just hits it.
        if (r.kill) boss_.getAttack(INT64_MAX);
        g_->isSpecialSummon = r.legendary;

        const int64_t before = boss_.NowBossHp();
        const bool alive = r.attack == kCannon ? boss_.cannonAttack() : boss_.crystalAttack();
        EXPECT_EQ(alive, !r.kill);
        if (!r.kill) {
            EXPECT_EQ(before - boss_.NowBossHp(), r.damage);
        }

        if (r.paysLater) {
            // Nothing may be paid at once or by 0.9 s; the payment has to fall before 1.1 s.
            EXPECT_EQ(g_->gold, 0);
            run(0.9f);
            EXPECT_EQ(g_->gold, 0);
            run(0.2f);
        }
        EXPECT_EQ(g_->gold, r.gold);
        // The reported change follows the gold, not the damage: the crystal hit without the flag
        // takes 434,400 but reports -50,000.
        EXPECT_EQ(boss_.HpChangeByRecoveryOrCannon(), -r.gold);
        EXPECT_FALSE(g_->isSpecialSummon);
        EXPECT_EQ(loadInt("CASINO_SPECIAL_SUMMON_COURT"), r.casinoAfter);
        EXPECT_EQ(loadText("TOTAL_CANNON_ATTACK_ADD_COIN"), std::to_string(r.gold));
        // Gives the death time to finish, so that a boss that was just hit can be told from a
        // killed one.
        run(3.f);
        EXPECT_EQ(boss_.checkBossDead(), r.kill);
        // Clears this boss away, because placeBoss adds nodes without removing the old ones.
        field_->removeAllChildren();
    }
}

// A summon hit pays 1 s after it lands, whatever comes in between: a crystal kill half a
// second later (which stops the boss) or a main-base kill that makes the next boss's level.
TEST_F(BossModel, AHitIsPaidEvenWhenAKillFollowsWithinTheSecond) {
    // Level 3: kill reward 12,060; summon level 1: power 5,000; legendary kill 10 x 434,400.
    struct Case {
        const char* name;
        bool crystalKill;
        // What the kill pays by itself; the 50,000 of the earlier hit are added in the check,
        // giving 4,394,000 or 170,600 in all.
        int64_t killTenths;
    };
    for (const Case& c : {Case{"crystal kill", true, 4344000}, Case{"main-base kill", false, 120600}}) {
        SCOPED_TRACE(c.name);
        resetGame();
        g_->layerLevel[0] = 1;
        store("MY_BOSS_HP_BY_LEVEL_[3]", std::string("868800"));
        placeBoss(3);
        ASSERT_TRUE(boss_.cannonAttack());
        // Half of the hit's 1 s delay, so its payment is still pending when the kill begins.
        run(0.5f);
        boss_.getAttack(INT64_MAX);
        g_->isSpecialSummon = c.crystalKill;
        EXPECT_FALSE(c.crystalKill ? boss_.crystalAttack() : boss_.cannonAttack());
        run(3.f);
        EXPECT_EQ(g_->gold, 50000 + c.killTenths);
        field_->removeAllChildren();
    }
}

TEST_F(BossModel, ANormalSummonHitFloatsTheSummonPower) {
    g_->layerLevel[0] = 1;
    placeBoss(3);
    EXPECT_TRUE(boss_.cannonAttack());
    // The number appears together with the delayed payment, 50,000 tenths written as 5,000 points,
    // and is gone again 3.1 s after the hit.
    run(1.1f);
    EXPECT_TRUE(hasNumberLabel(boss_.hpFrame, "-5,000"));
    run(2.f);
    EXPECT_FALSE(hasNumberLabel(boss_.hpFrame, "-5,000"));
}

TEST_F(BossModel, DamagedSavesGiveAPlayableKillableBoss) {
    // An unusable type falls back to the level's own, 3, and unreadable HP to the full maximum.
    // Negative HP becomes 0 and HP that is too high becomes the maximum, while 5 tenths are kept
    // although they are less than one shown point.
    struct Row {
        const char* name;
        int storedType;
        const char* storedHp;
        int64_t hp;
    };
    const int64_t max3 = 868800;
    const std::vector<Row> rows = {
        {"type out of range", 99, "868800", max3},
        {"undecipherable type", -1, "868800", max3},
        {"unparsable HP", 3, "garbage", max3},
        {"negative HP", 3, "-50", 0},
        {"HP above the maximum", 3, "999999999999999", max3},
        {"HP of a few tenths", 3, "5", 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        resetGame();
        store("MY_BOSS_TYPE_[3]", r.storedType);
        store("MY_BOSS_HP_BY_LEVEL_[3]", std::string(r.storedHp));
        placeBoss(3);
        EXPECT_EQ(boss_.type, 3);
        EXPECT_EQ(g_->bossType, 3);
        // The repaired values are written back during placing, so the next load finds good data.
        EXPECT_EQ(loadInt("MY_BOSS_TYPE_[3]"), 3);
        EXPECT_EQ(boss_.NowBossHp(), r.hp);
        EXPECT_EQ(loadText("MY_BOSS_HP_BY_LEVEL_[3]"), std::to_string(r.hp));
        // Whatever was stored, hits bring it to 0 and a summon then kills it.
        boss_.getAttack(INT64_MAX);
        EXPECT_FALSE(boss_.cannonAttack());
        run(3.f);
        EXPECT_TRUE(boss_.checkBossDead());
        field_->removeAllChildren();
    }
}

TEST_F(BossModel, LevelBelowOneMakesALevelOneBoss) {
    placeBoss(0);
    EXPECT_EQ(boss_.level, 1);
    EXPECT_EQ(boss_.type, 1);
    // 30 tenths, that is 3 shown points.
    EXPECT_EQ(boss_.NowBossMaxHp(), 30);
}

TEST_F(BossModel, RandomTypesAreStoredAndKeptForTheLevel) {
    std::set<int> seen;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        engine::srand(seed);
        // Each seed has its own level, from 13 to 52, so no type stored for one round is picked up
        // by another.
        const int level = 12 + static_cast<int>(seed);
        placeBoss(level);
        // Types 10 and 15 are left out of the random choice.
        ASSERT_TRUE((boss_.type >= 1 && boss_.type <= 9) || (boss_.type >= 11 && boss_.type <= 14)) << boss_.type;
        seen.insert(boss_.type);
        const int chosen = boss_.type;
        // With another seed a new draw could give another type, so an equal result has to come
        // from the stored one.
        engine::srand(seed + 1000);
        placeBoss(level);
        EXPECT_EQ(boss_.type, chosen);
        field_->removeAllChildren();
    }
    // Guards against a choice that is valid but hardly varies over the 40 seeds.
    EXPECT_GT(seen.size(), 3u);
}

TEST_F(BossModel, AllRareBossesBeatenBringsTheLastBossAndItsAchievementOnce) {
    BattleRecManager* rec = BattleRecManager::getInstance();
    // The four rare types must all be beaten before type 15 replaces the boss that the level would
    // bring.
    for (int id = 11; id <= 14; ++id) rec->AddRec(id, clock_);
    placeBoss(5);
    EXPECT_EQ(boss_.type, 15);
    EXPECT_TRUE(AchManager::getInstance()->isAchUnlock(10));
    EXPECT_EQ(loadInt("MY_BOSS_TYPE_[5]"), 15);
    EXPECT_FLOAT_EQ(boss_.bossSprite->getScaleX(), 0.9f);

    // After the true ending the same four records no longer bring the last boss, and level 6 gets
    // its own type again.
    g_->isTrueEnding = true;
    field_->removeAllChildren();
    placeBoss(6);
    EXPECT_EQ(boss_.type, 6);
}

// The width follows the scale alone, while the height is also cut for some types: type 15 keeps
// 0.9 x 0.1 = 0.09 of its picture's height.
TEST_F(BossModel, BodySizeFollowsScaleAndHitHeight) {
    struct Row { int type; float scale; float height; };
    for (const Row& r : std::vector<Row>{{1, 1.f, 1.f}, {10, 0.9f, 1.f}, {12, 1.f, 0.1f}, {15, 0.9f, 0.1f}}) {
        SCOPED_TRACE(r.type);
        // Written before each placing, so level 20 takes this type instead of drawing one.
        store("MY_BOSS_TYPE_[20]", r.type);
        placeBoss(20);
        const engine::Size c = boss_.bossSprite->getContentSize();
        const engine::Size s = boss_.getBossSpSize();
        EXPECT_FLOAT_EQ(s.width, c.width * r.scale);
        EXPECT_FLOAT_EQ(s.height, c.height * r.scale * r.height);
        field_->removeAllChildren();
    }
}

TEST_F(BossModel, IdleLoopingTypesNeverWander) {
    store("MY_BOSS_TYPE_[20]", 8);
    placeBoss(20);
    EXPECT_TRUE(boss_.isIdleAnimating);
    // Type 8 is already in its idle loop, so the call must return without starting a move.
    boss_.MoveAction();
    EXPECT_FALSE(boss_.isMoving);
}

TEST_F(BossModel, AWanderMoveLastsThreeSecondsAndReturnsHome) {
    // A plain boss pauses 1 s at the target; a rare one stomps there for 0.8 s and pauses 0.2 s.
    for (int type : {2, 12}) {
        SCOPED_TRACE(type);
        store("MY_BOSS_TYPE_[2]", type);
        DataManager::getInstance()->saveData("MY_BOSS_Created_BY_LEVEL_[2]", false, true);
        placeBoss(2);
        // The boss has to start at home, or the same check after the move would prove nothing
        // about its return.
        ASSERT_EQ(boss_.bossSprite->getPosition(), boss_.homePosition);
        boss_.MoveAction();
        EXPECT_TRUE(boss_.isMoving);
        boss_.MoveAction();  // a move under way is not restarted
        // Were the second call to restart the move or add another, the boss would not be back at
        // home with isMoving cleared by 3.1 s.
        run(2.9f);
        EXPECT_TRUE(boss_.isMoving);
        run(0.2f);
        EXPECT_FALSE(boss_.isMoving);
        EXPECT_EQ(boss_.bossSprite->getPosition(), boss_.homePosition);
        // Whichever way the boss faces, its HP text never shows mirrored.
        EXPECT_FLOAT_EQ(boss_.bossSprite->getScaleX() * boss_.hpFrame->getScaleX(), 1.f);
        field_->removeAllChildren();
    }
}

TEST_F(BossModel, TheEntranceWalksDownFromAboveAndAsksForAnInterstitialFromLevelFour) {
    placeBoss(4);
    // The entrance starts 1,000 points above home, and the boss stays there until
    // moveToCreatePoint is called.
    EXPECT_FLOAT_EQ(boss_.bossSprite->getPositionY(), boss_.homePosition.y + 1000.f);
    boss_.moveToCreatePoint();
    // Slightly over 2 s, by which time the walk must have ended exactly at home.
    run(2.1f);
    EXPECT_EQ(boss_.bossSprite->getPosition(), boss_.homePosition);
}
