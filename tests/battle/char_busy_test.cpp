// The busiest field: ten floors, the full pools of 600 attackers and 300 marchers, and a
// hundred boss kills driven the way the battlefield drives them. Every hero life must end
// exactly once and no record may be left holding a sprite that is gone (or the reverse).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "battle/CharAI.h"
#include "battle/boss_fixture.h"
#include "battle/char_field.h"

class CharBusy : public BattleFixture {
protected:
    static constexpr int kAttackers = 600;
    static constexpr int kMarchers = 300;
    static constexpr int kFloors = 10;

    void SetUp() override {
        BattleFixture::SetUp();
        g_->enabledLayers = kFloors;
        g_->tutorialStatus = 25;
        tf_.cannonW = 200;
        tf_.cannonH = 160;
        for (int i = 0; i < kAttackers; ++i) attackers_.push_back(std::make_unique<CharAI>());
        for (int i = 0; i < kMarchers; ++i) marchers_.push_back(std::make_unique<CharAI>());
    }

    void newBoss(int level) {
        placeBoss(level);
        tf_.bossPtr = &boss_;
    }

    // A hero on a random floor, sent up at once (as the build places the first ones).
    void placeClimber(CharAI& u) {
        const int r = engine::rand() % kFloors;
        const float x = Game::SCREEN_CENTER.x - 50 + static_cast<float>(engine::rand() % 100);
        const float y = 250.f * r + 280 + static_cast<float>(engine::rand() % 260);
        engine::Sprite* s = u.create(r == 1 ? 0 : r, engine::Vec2(x, y));
        field_->addChild(s, 500);
        tf_.born(s);
        u.MoveFrontAction(r + 1);
    }

    // A hero leaving the main base.
    void placeLeaver(CharAI& u) {
        engine::Sprite* s = u.create(0, engine::Vec2(Game::SCREEN_CENTER.x - 90 + static_cast<float>(engine::rand() % 180), 150));
        field_->addChild(s, 500);
        tf_.born(s);
        u.MoveAction(0);
    }

    // One wave of the spawn loop: the first free attacker goes.
    void spawnOne(bool fromBase) {
        for (auto& u : attackers_) {
            if (u->state == CharAI::kFree) {
                fromBase ? placeLeaver(*u) : placeClimber(*u);
                return;
            }
        }
    }

    // Battle time with the field's loops: spawns every 0.1 s, strolls and the boss's wander every 1.8 s.
    void fight(float seconds) {
        const int ticks = static_cast<int>(seconds * 10 + 0.5f);
        for (int t = 0; t < ticks; ++t) {
            spawnOne(t % 3 == 0);
            spawnOne(false);
            if (++strollTick_ % 18 == 0) {
                const int parity = engine::rand() % 2;
                for (int j = 0; j < kMarchers; ++j)
                    if (j % 2 == parity) marchers_[j]->statusMoveAction(false);
                boss_.MoveAction();
            }
            run(0.1f);
        }
    }

    void killBoss() {
        boss_.getAttack(INT64_MAX);
        ASSERT_FALSE(boss_.cannonAttack());
        for (int f = 0; f < 600 && !boss_.checkBossDead(); ++f) run(kDt);
        ASSERT_TRUE(boss_.checkBossDead());
        for (auto& u : attackers_) {
            if (u->state == CharAI::kCharge) ++chargesSeen_;
            if (u->state == CharAI::kAroundBoss) ++circlesSeen_;
            if (u->state == CharAI::kAroundBoss || u->state == CharAI::kCharge) u->explosionCharAI();
            else if (u->state != CharAI::kFree) u->stopanimation(true);
        }
        for (auto& m : marchers_) m->stopanimation(true);
        newBoss(boss_.level + 1);
        for (auto& u : attackers_) {
            if (u->state == CharAI::kFree) continue;
            u->stopanimation(false);
            if (u->state == CharAI::kClimb) u->ResumeMoveAction(kFloors);
        }
        for (auto& m : marchers_) m->stopanimation(false);
    }

    TestCharField tf_;
    std::vector<std::unique_ptr<CharAI>> attackers_;
    std::vector<std::unique_ptr<CharAI>> marchers_;
    int strollTick_ = 0;
    int chargesSeen_ = 0;
    int circlesSeen_ = 0;
};

TEST_F(CharBusy, AHundredKillsAtTheBusiestStateLeakNoRecord) {
    newBoss(11);
    for (int j = 0; j < kMarchers; ++j) {
        CharAI& m = *marchers_[j];
        const float x = 20.f + static_cast<float>(engine::rand() % 600);
        engine::Sprite* s = m.create(0, engine::Vec2(x < 200 || x > 440 ? x : 150, 200 + static_cast<float>(engine::rand() % 300)));
        field_->addChild(s, 500);
        m.state = CharAI::kMarcher;
    }
    for (auto& u : attackers_) placeClimber(*u);

    const float top = 250.f * kFloors + 450;
    float highestClimb = 0;
    for (int kill = 0; kill < 100; ++kill) {
        fight(2.f);
        for (auto& u : attackers_) {
            if (u->state == CharAI::kClimb && u->GetSprite())
                highestClimb = std::max(highestClimb, u->GetSprite()->getPositionY());
        }
        killBoss();
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(boss_.level, 111);
    EXPECT_LE(highestClimb, top);  // climbers stop at the top, never above
    EXPECT_GT(highestClimb, top - 250);
    EXPECT_GT(chargesSeen_, 0);
    EXPECT_GT(circlesSeen_, 0);

    // Let every unit under way finish, with no new spawns.
    run(40.f);

    EXPECT_EQ(tf_.unknownRemovals, 0);
    int removedLives = 0;
    for (const auto& kv : tf_.removedCount) {
        ASSERT_LE(kv.second, 1) << "life " << kv.first;
        removedLives += kv.second;
    }
    EXPECT_EQ(removedLives, tf_.removals);
    EXPECT_EQ(removedLives + static_cast<int>(tf_.lifeOf.size()), tf_.nextLife);
    EXPECT_GT(removedLives, kAttackers);

    int alive = 0;
    for (auto& u : attackers_) {
        EXPECT_EQ(u->state == CharAI::kFree, u->GetSprite() == nullptr);
        if (u->GetSprite()) {
            ++alive;
            EXPECT_EQ(u->GetSprite()->getParent(), field_);
        }
    }
    EXPECT_EQ(alive, static_cast<int>(tf_.lifeOf.size()));
    for (auto& m : marchers_) {
        EXPECT_EQ(m->state, CharAI::kMarcher);
        ASSERT_NE(m->GetSprite(), nullptr);
        EXPECT_LE(m->GetSprite()->getPositionY(), 514.f);
    }
    // The field holds the live heroes, the marchers and the current boss's four parts.
    EXPECT_EQ(field_->getChildrenCount(), static_cast<size_t>(alive + kMarchers + 4));
    EXPECT_GT(g_->casualtiesInBattle, 0);
    EXPECT_LE(g_->casualtiesInBattle, removedLives);
}
