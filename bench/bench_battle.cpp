// One whole frame of the battle screen at its busiest: ten floors, every hero record in
// use, a strong party. Director step and draw on the null renderer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "GameEngine/DataManager.h"
#include "battle/CharAI.h"
#include "battle/LayerManager.h"
#include "core/Game.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Renderer.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "scene/TitleScene.h"

namespace {

std::string makeDataFolder() {
    std::string pattern = "/tmp/qv-bench-battle-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) return "/tmp/";
    return std::string(name.data()) + "/";
}

void saveBusyGame() {
    DataManager* store = DataManager::getInstance();
    store->saveData("MY_FIRST_START_GAME_FLAG", false, true);
    store->saveData("DATA_SAVE_TUTORIAL_STATUS", 25, true);
    store->saveData("DATA_SAVE_USER_ENABLED_LATER", 10, true);
    store->saveData("DATA_SAVE_USER_AddBossLv", 10, true);
    store->saveData("MY_MORALE_SPEED", 150, true);
    store->saveData("DATA_SAVE_USER_BATTLE_POWER", std::string("900000000"), true);
    for (int job = 1; job <= 9; ++job) {
        char key[64];
        std::snprintf(key, sizeof key, "DATA_SAVE_USER_LATER_LEVEL_[%d]", job);
        store->saveData(key, 120, true);
    }
}

int recordsInUse() {
    LayerManager* lm = LayerManager::getInstance();
    int n = 0;
    for (CharAI* c : lm->attackerPool) n += c->state != CharAI::kFree;
    for (CharAI* c : lm->marcherPool) n += c->state != CharAI::kFree;
    return n;
}

void BM_BattleFrame(benchmark::State& state) {
    static bool ready = false;
    static std::string folder;
    constexpr float dt = 1.0f / 60.0f;
    engine::Director& d = engine::Director::instance();
    if (!ready) {
        folder = makeDataFolder();
        engine::FileUtils::instance().setWritablePath(folder);
        engine::FileUtils::instance().addSearchPath(QV_ARTWORKS_DIR);
        engine::Settings::closeInstance();
        d.reset();
        d.setRenderer(nullptr);
        d.setFrameSize(engine::Size(640, 960));
        d.setDesignResolutionSize(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
        saveBusyGame();
        Game::getInstance();
        engine::srand(7);
        d.runWithScene(TitleScene::scene());
        d.step(dt);
        // Fireballs would destroy floors and change the load; the busiest state keeps them.
        LayerManager::getInstance()->attackArmed = false;
        for (int i = 0; i < 60 * 40 && recordsInUse() < LayerManager::kAttackerCount + LayerManager::kMarcherCount;
             ++i)
            d.step(dt);
        ready = true;
    }
    for (auto _ : state) d.step(dt);
    state.counters["records_in_use"] = recordsInUse();
    state.counters["power"] = static_cast<double>(Game::getInstance()->battlePower);
}

}  // namespace

BENCHMARK(BM_BattleFrame)->Unit(benchmark::kMicrosecond);
