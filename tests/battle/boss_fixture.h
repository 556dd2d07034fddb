// A headless battlefield for the boss and hero tests: a fresh data folder, the game state
// singleton, a running scene with a field node, and fixed-step frames.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "GameEngine/DataManager.h"
#include "battle/BossAI.h"
#include "core/AchManager.h"
#include "core/BattleRecManager.h"
#include "core/Game.h"
#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "support/TempDir.h"

// Each test gets a new fixture object, but the director and the game singletons live on between
// tests, so their state has to be put back by hand.
class BattleFixture : public ::testing::Test {
protected:
    static constexpr float kDt = 1.f / 60.f;

    void SetUp() override {
        engine::Director& d = engine::Director::instance();
        d.reset();
        scene_ = engine::Scene::create();
        field_ = engine::Node::create();
        scene_->addChild(field_);
        d.runWithScene(scene_);
        // A frame of zero length lets the scene start without any game time passing.
        d.step(0.f);

        g_ = Game::getInstance();
        resetGame();
        engine::srand(12345);
        // The lambda reads clock_ at each call, so a test can change the time by setting the
        // field. It holds the this pointer, which is why TearDown must take it out before the
        // fixture is destroyed.
        engine::setClockForTesting([this] { return clock_; });
    }

    void TearDown() override {
        engine::setClockForTesting(nullptr);
        engine::Director::instance().reset();
    }

    // Table tests call this between rows too. It leaves stored data alone, so a row that depends
    // on a saved type or HP must store it first.
    void resetGame() {
        g_->enabledLayers = 1;
        g_->bossLevel = 1;
        g_->tutorialStatus = 25;
        g_->isTrueEnding = false;
        g_->isSpecialSummon = false;
        g_->gold = 0;
        g_->totalGold = 0;
        g_->casualtiesInBattle = 0;
        g_->battlePower = 0;
        g_->morale = 100;
        for (int& l : g_->layerLevel) l = 0;
        BattleRecManager* rec = BattleRecManager::getInstance();
        for (BattleRec* r : rec->records) {
            r->cleared = false;
            r->time = 0;
        }
        AchManager* ach = AchManager::getInstance();
        for (bool& u : ach->unlocked) u = false;
    }

    // Advances whole frames until `seconds` of game time have passed.
    void run(float seconds) {
        // The added half rounds to the nearest frame: 0.2 s gives 12 frames even if the division
        // comes out just under 12.
        const int frames = static_cast<int>(seconds / kDt + 0.5f);
        for (int i = 0; i < frames; ++i) engine::Director::instance().step(kDt);
    }

    // A boss of `level` placed on the field, as the battlefield places it.
    void placeBoss(int level) {
        // Stored type and HP are taken up while the boss is set up here, so saves must be written
        // before this call. Nodes of an earlier boss stay on the field until the caller removes
        // them.
        boss_.init();
        engine::Sprite* s = boss_.create(level);
        field_->addChild(s, 700);
        field_->addChild(boss_.createShadow(level), 500);
        field_->addChild(boss_.createShield(level), 800);
        boss_.PlayIdleAnimation();
        field_->addChild(boss_.SetUpEnemyAttackMenu(), 5155);
    }

    static void store(const std::string& key, const std::string& value) {
        DataManager::getInstance()->saveData(key.c_str(), value, true);
    }
    static void store(const std::string& key, int value) {
        DataManager::getInstance()->saveData(key.c_str(), value, true);
    }
    static std::string loadText(const std::string& key) {
        return DataManager::getInstance()->loadData(key.c_str(), std::string(""), true);
    }
    static int loadInt(const std::string& key, int def = 0) {
        return DataManager::getInstance()->loadData(key.c_str(), def, true);
    }

    // Declared first, so it is destroyed last, after boss_ and the others.
    TempDir dir_;
    Game* g_ = nullptr;
    engine::Scene* scene_ = nullptr;
    engine::Node* field_ = nullptr;
    BossAI boss_;
    // Stands still while frames run, so a recorded kill time can be compared exactly.
    int64_t clock_ = 1767225600;
};
