// The road of a victory on the whole battle screen: a summon at HP 0 kills the boss, the
// next floor unlocks, level and floors are saved at once, and the kill is recorded; then a
// hundred kills at the busiest state leave every hero record consistent.
#include <gtest/gtest.h>

#include <set>

#include "battle/CharAI.h"
#include "core/BattleRecManager.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "support/GameFixture.h"

namespace {

SavedGame busyTower(int floors, int level) {
    SavedGame s = SavedGame::pastTutorial();
    s.enabledLayers = floors;
    s.bossLevel = level;
    s.morale = 100;
    s.battlePower = 20000;
    s.heroes = {{1, 50}, {2, 50}, {3, 50}, {4, 50}, {5, 50}, {6, 50}, {7, 50}, {8, 50}, {9, 50}};
    return s;
}

}  // namespace

class BossKillOnScreen : public GameFixture {
protected:
    // Brings the boss to 0, lands a main-base summon and waits for the kill; true once the
    // battlefield has moved on to the next level.
    bool killWithSummon() {
        const int level = game()->bossLevel;
        boss()->getAttack(INT64_MAX);
        game()->summonAttackRequest = true;
        for (int f = 0; f < 600; ++f) {
            step(1);
            if (game()->bossLevel != level) return true;
        }
        return false;
    }

    // The victory screen comes 1 s after the kill; close it as its close button does.
    void closeVictory() {
        engine::Director& d = engine::Director::instance();
        if (stepToPushedScene(4)) {
            d.popScene();
            step(1);
        }
    }

    int busyAttackers() {
        int n = 0;
        for (CharAI* u : field()->attackerPool) n += u->state != CharAI::kFree;
        return n;
    }
};

TEST_F(BossKillOnScreen, AKillRaisesTheLevelUnlocksAFloorSavesBothAndIsRecorded) {
    start(busyTower(9, 9));
    skipLoading();
    ASSERT_EQ(boss()->type, 9);
    EXPECT_TRUE(boss()->cannonAttack());  // a summon on a living boss only hits
    stepSeconds(3);
    EXPECT_FALSE(boss()->checkBossDead());
    EXPECT_EQ(game()->bossLevel, 9);

    // Heroes alone never kill.
    boss()->getAttack(INT64_MAX);
    stepSeconds(3);
    EXPECT_EQ(game()->bossLevel, 9);

    ASSERT_TRUE(killWithSummon());
    EXPECT_EQ(game()->bossLevel, 10);
    EXPECT_EQ(game()->enabledLayers, 10);
    EXPECT_EQ(storedInt("DATA_SAVE_USER_AddBossLv"), 10);
    EXPECT_EQ(storedInt("DATA_SAVE_USER_ENABLED_LATER"), 10);
    BattleRec* rec = BattleRecManager::getInstance()->getRecByID(8);
    ASSERT_NE(rec, nullptr);
    EXPECT_TRUE(rec->cleared);
    EXPECT_EQ(boss()->level, 10);
    EXPECT_EQ(boss()->NowBossHp(), BossAI::levelMaxHp(10));
    closeVictory();

    // At ten floors a kill still raises the level but unlocks nothing more.
    ASSERT_TRUE(killWithSummon());
    EXPECT_EQ(game()->bossLevel, 11);
    EXPECT_EQ(game()->enabledLayers, 10);
    EXPECT_EQ(storedInt("DATA_SAVE_USER_AddBossLv"), 11);
    EXPECT_EQ(storedInt("DATA_SAVE_USER_ENABLED_LATER"), 10);
    EXPECT_EQ(boss()->NowBossMaxHp(), 2393999933440LL);
}

TEST_F(BossKillOnScreen, AHundredKillsAtTheBusiestStateKeepEveryHeroRecordConsistent) {
    start(busyTower(10, 12));
    skipLoading();
    field()->attackArmed = false;
    stepSeconds(10);
    ASSERT_EQ(field()->attackerPool.size(), 600u);
    ASSERT_EQ(field()->marcherPool.size(), 300u);
    EXPECT_GT(busyAttackers(), 300);

    const float top = 250.f * 10 + 450;
    const int64_t casualtiesBefore = game()->casualtiesInBattle;
    bool sawCharge = false, sawCircle = false;
    for (int kill = 0; kill < 100; ++kill) {
        for (CharAI* u : field()->attackerPool) {
            sawCharge |= u->state == CharAI::kCharge;
            sawCircle |= u->state == CharAI::kAroundBoss;
            if (u->state == CharAI::kClimb && u->GetSprite()) {
                ASSERT_LE(u->GetSprite()->getPositionY(), top);
            }
        }
        ASSERT_TRUE(killWithSummon()) << "kill " << kill;
        closeVictory();
        field()->attackArmed = false;
    }
    EXPECT_EQ(game()->bossLevel, 112);
    EXPECT_TRUE(sawCharge);
    EXPECT_TRUE(sawCircle);
    EXPECT_GT(game()->casualtiesInBattle, casualtiesBefore);

    stepSeconds(5);
    std::set<engine::Node*> sprites;
    for (CharAI* u : field()->attackerPool) {
        ASSERT_EQ(u->state == CharAI::kFree, u->GetSprite() == nullptr);
        if (u->GetSprite()) {
            EXPECT_EQ(u->GetSprite()->getParent(), field()->sceneNode);
            EXPECT_TRUE(sprites.insert(u->GetSprite()).second);  // no sprite shared by two records
        }
    }
    for (CharAI* m : field()->marcherPool) {
        ASSERT_EQ(m->state, CharAI::kMarcher);
        ASSERT_NE(m->GetSprite(), nullptr);
        EXPECT_EQ(m->GetSprite()->getParent(), field()->sceneNode);
        EXPECT_TRUE(sprites.insert(m->GetSprite()).second);
    }
}
