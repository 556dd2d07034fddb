// Runs the battle screen headless: a fresh data folder (optionally holding a saved game),
// the null renderer, a fixed seed and a fixed frame time; frames are stepped by hand and
// taps land at design points.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GameEngine/DataManager.h"
#include "GameEngine/PagedScrollView.h"
#include "battle/BossAI.h"
#include "battle/LayerManager.h"
#include "battle/PopUpDialogForLayer.h"
#include "core/Game.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/Time.h"
#include "scene/GameNode.h"
#include "scene/TitleScene.h"
#include "support/TempDir.h"

// What a saved game holds; unset fields are left to the game's own defaults.
struct SavedGame {
    std::optional<int> tutorialStatus;
    std::optional<int> enabledLayers;
    std::optional<int> bossLevel;
    std::optional<int> morale;
    std::optional<int64_t> battlePower;
    std::optional<int64_t> gold;
    std::optional<int64_t> bossHp;          // tenths, for the saved boss level
    std::vector<std::pair<int, int>> heroes;  // (job floor 1..9, heroes hired)
    bool firstStart = false;
    // Unless a test wants the login bonus, its popup would cover the screen at every entry
    // after the tutorial; a granted day far ahead keeps it closed whatever the clock says.
    bool dailyBonusDue = false;

    // A game well past the tutorial.
    static SavedGame pastTutorial() {
        SavedGame s;
        s.tutorialStatus = 25;
        return s;
    }
};

class GameFixture : public ::testing::Test {
protected:
    static constexpr float kDt = 1.0f / 60.0f;
    static constexpr uint32_t kSeed = 12345;

    void SetUp() override {
        temp_ = std::make_unique<TempDir>();
        engine::FileUtils::instance().addSearchPath(QV_ARTWORKS_DIR);
        engine::FileUtils::instance().addSearchPath(QV_GENERATED_DIR);
        Game::destroyInstance();
        DataManager::destroyInstance();
        engine::Director& d = engine::Director::instance();
        d.reset();
        d.setRenderer(nullptr);
        d.setFrameSize(engine::Size(640, 960));
        d.setDesignResolutionSize(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
    }

    void TearDown() override {
        engine::Director::instance().reset();
        Game::destroyInstance();
        temp_.reset();
    }

    // Writes a saved game into the fresh data folder, as the game itself stores it.
    void save(const SavedGame& s) {
        DataManager* store = DataManager::getInstance();
        store->saveData("MY_FIRST_START_GAME_FLAG", s.firstStart, true);
        if (s.tutorialStatus) store->saveData("DATA_SAVE_TUTORIAL_STATUS", *s.tutorialStatus, true);
        if (!s.dailyBonusDue) store->saveData("KEY_SAVE_DATE", std::string("8099,365"), true);
        if (s.enabledLayers) store->saveData("DATA_SAVE_USER_ENABLED_LATER", *s.enabledLayers, true);
        if (s.bossLevel) store->saveData("DATA_SAVE_USER_AddBossLv", *s.bossLevel, true);
        if (s.morale) store->saveData("MY_MORALE_SPEED", *s.morale, true);
        if (s.battlePower) store->saveData("DATA_SAVE_USER_BATTLE_POWER", text(*s.battlePower), true);
        if (s.gold) {
            store->saveData("DATA_SAVE_SCORE", text(*s.gold), true);
            store->saveData("DATA_SAVE_TOTAL_SCORE", text(*s.gold), true);
        }
        if (s.bossHp) {
            char key[64];
            std::snprintf(key, sizeof key, "MY_BOSS_HP_BY_LEVEL_[%d]", s.bossLevel.value_or(1));
            store->saveData(key, text(*s.bossHp), true);
        }
        for (const auto& [job, count] : s.heroes) {
            char key[64];
            std::snprintf(key, sizeof key, "DATA_SAVE_USER_LATER_LEVEL_[%d]", job);
            store->saveData(key, count, true);
        }
    }

    // Starts the game and builds the battle screen as the opening story does.
    TitleScene* start() {
        Game::getInstance();
        engine::srand(kSeed);
        engine::Director::instance().runWithScene(TitleScene::scene());
        step(1);
        screen_ = TitleScene::getInstance();
        return screen_;
    }

    TitleScene* start(const SavedGame& s) {
        save(s);
        return start();
    }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine::Director::instance().step(kDt);
    }

    // Whole frames for a stretch of simulated time.
    void stepSeconds(double seconds) { step(static_cast<int>(seconds * 60.0 + 0.5)); }

    // Past the 5.5 s loading screen, which holds the touch lock.
    void skipLoading() { stepSeconds(5.6); }

    void tap(const engine::Vec2& p, int id = 1) {
        engine::Director& d = engine::Director::instance();
        d.touchBegan(id, p);
        d.touchEnded(id, p);
        step(1);
    }

    static std::string text(int64_t v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
        return buf;
    }

    Game* game() const { return Game::getInstance(); }
    TitleScene* screen() const { return TitleScene::getInstance(); }
    LayerManager* field() const { return LayerManager::getInstance(); }
    BossAI* boss() const { return field()->boss; }
    GameNode* view() const { return screen()->gameNode; }

    std::string storedText(const char* key, const char* def = "") {
        return DataManager::getInstance()->loadData(key, std::string(def), true);
    }
    int storedInt(const char* key, int def = 0) { return DataManager::getInstance()->loadData(key, def, true); }

    std::unique_ptr<TempDir> temp_;
    TitleScene* screen_ = nullptr;
};
