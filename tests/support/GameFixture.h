// Runs the battle screen headless: a fresh data folder (optionally holding a saved game),
// the null renderer, a fixed seed and a fixed frame time; frames are stepped by hand and
// taps land at design points. The engine itself starts each test clean (CleanEngine.h).
// What the screen tests share: sounds recorded, a wall clock the test sets, a restart as a
// killed process makes, taps on a node's centre, and frames stepped until something shows.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GameEngine/AdsManager.h"
#include "GameEngine/CommonFunction.h"
#include "GameEngine/DataManager.h"
#include "GameEngine/PagedScrollView.h"
#include "battle/BossAI.h"
#include "battle/LayerManager.h"
#include "battle/PopUpDialogForLayer.h"
#include "core/Game.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/Time.h"
#include "scene/GameNode.h"
#include "scene/TitleScene.h"
#include "support/CleanEngine.h"
#include "support/SceneQuery.h"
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
        setUpScreen();
    }

    void TearDown() override {
        engine::Director::instance().reset();
        Game::destroyInstance();
        DataManager::destroyInstance();
        temp_.reset();
        // Nothing may call into this fixture once it is gone.
        engine::setClockForTesting(nullptr);
        if (sounds_) engine::Audio::instance().setBackend(engine::createSilentAudioBackend());
        sounds_ = nullptr;
        if (usedBridge_) {
            AdsManager::resetForTesting();
            CommonFunction::setInstanceForTesting(nullptr);
        }
        usedBridge_ = nullptr;
    }

    // A phone screen of the design size, drawn by the null renderer.
    static void setUpScreen() {
        engine::Director& d = engine::Director::instance();
        d.setRenderer(nullptr);
        d.setFrameSize(engine::Size(640, 960));
        d.setDesignResolutionSize(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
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

    // A host driving the game another way (its own threads) overrides these two.
    virtual void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine::Director::instance().step(kDt);
    }

    // Whole frames for a stretch of simulated time.
    void stepSeconds(double seconds) { step(static_cast<int>(seconds * 60.0 + 0.5)); }

    // Past the 5.5 s loading screen, which holds the touch lock.
    void skipLoading() { stepSeconds(5.6); }

    // Steps frame by frame until `done` holds, for at most `seconds`; whether it held.
    bool stepUntil(const std::function<bool()>& done, double seconds) {
        for (int f = static_cast<int>(seconds * 60.0 + 0.5); f > 0 && !done(); --f) step(1);
        return done();
    }

    // The victory screen (or any scene) pushed over the battle, within `seconds`.
    bool stepToPushedScene(double seconds) {
        return stepUntil([] { return engine::Director::instance().getSceneCount() >= 2; }, seconds);
    }

    // Quits as a killed process does and starts again from the same data folder: only the
    // store survives.
    void relaunch() {
        engine::Director::instance().reset();
        Game::destroyInstance();
        AdsManager::resetForTesting();
        temp_->reopenSettings();
        setUpScreen();
        start();
    }

    // A relaunch, past the loading screen.
    void restart() {
        relaunch();
        skipLoading();
    }

    virtual void tap(const engine::Vec2& p, int id = 1) {
        engine::Director& d = engine::Director::instance();
        d.touchBegan(id, p);
        d.touchEnded(id, p);
        step(1);
    }

    static engine::Vec2 worldOf(const engine::Node* n) {
        return n->getParent() ? n->getParent()->convertToWorldSpace(n->getPosition()) : n->getPosition();
    }

    // The centre of a node's bounding box on the screen, where a player taps it.
    static engine::Vec2 centreOf(const engine::Node* n) { return centreOnScreen(n); }

    // Presses and releases at the centre of a node, then runs a frame.
    void press(const engine::Node* n) { tap(centreOf(n)); }

    // Every sound played from now on is recorded; the recorder lives until the test ends.
    engine::RecordingAudioBackend* recordSounds() {
        auto rec = std::make_unique<engine::RecordingAudioBackend>();
        sounds_ = rec.get();
        engine::Audio::instance().setBackend(std::move(rec));
        return sounds_;
    }

    // Sound events of one kind (and path, when given).
    int soundEvents(const char* op, const std::string& path = std::string()) const {
        return static_cast<int>(std::count_if(sounds_->events.begin(), sounds_->events.end(), [&](const engine::AudioEvent& e) {
            return e.op == op && (path.empty() || e.path == path);
        }));
    }

    // How many times an effect was played since the last clearSounds.
    int played(const std::string& path) const { return soundEvents("playEffect", path); }
    int effectsPlayed() const { return soundEvents("playEffect"); }
    int musicStarts(const std::string& path = std::string()) const { return soundEvents("playMusic", path); }
    // Whether `path` is the music playing now.
    bool musicPlaying(const std::string& path) const {
        for (auto it = sounds_->events.rbegin(); it != sounds_->events.rend(); ++it) {
            if (it->op == "playMusic") return it->path == path;
            if (it->op == "stopMusic") return false;
        }
        return false;
    }
    void clearSounds() { sounds_->events.clear(); }

    // The Java side is `bridge` until the test ends; the ads are set up afresh against it.
    void useBridge(CommonFunction* bridge) {
        usedBridge_ = bridge;
        CommonFunction::setInstanceForTesting(bridge);
        AdsManager::resetForTesting();
    }

    // The wall clock reads `*now` until the test ends.
    static void useClock(const int64_t* now) {
        engine::setClockForTesting([now] { return *now; });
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

private:
    engine::RecordingAudioBackend* sounds_ = nullptr;
    CommonFunction* usedBridge_ = nullptr;
};
