// One battle-screen frame with the tower full of heroes and the boss wandering: ten floors,
// hired heroes on every job floor, the spawn, stroll and hit loops running.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "GameEngine/DataManager.h"
#include "battle/BossAI.h"
#include "battle/CharAI.h"
#include "battle/LayerManager.h"
#include "core/Game.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "scene/TitleScene.h"

namespace {

std::string text(long long v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", v);
    return buf;
}

void saveBusyGame() {
    DataManager* s = DataManager::getInstance();
    s->saveData("MY_FIRST_START_GAME_FLAG", false, true);
    s->saveData("DATA_SAVE_TUTORIAL_STATUS", 25, true);
    s->saveData("DATA_SAVE_USER_ENABLED_LATER", 10, true);
    s->saveData("DATA_SAVE_USER_AddBossLv", 7, true);  // a wandering type
    s->saveData("MY_MORALE_SPEED", 100, true);
    s->saveData("DATA_SAVE_USER_BATTLE_POWER", text(100000), true);
    for (int job = 1; job <= 9; ++job) {
        char key[64];
        std::snprintf(key, sizeof key, "DATA_SAVE_USER_LATER_LEVEL_[%d]", job);
        s->saveData(key, 200, true);
    }
}

int busyHeroes() {
    LayerManager* lm = LayerManager::getInstance();
    if (!lm) return 0;
    int n = 0;
    for (CharAI* u : lm->attackerPool) n += u->state != CharAI::kFree;
    return n;
}

}  // namespace

static void BM_BattleFrameWithHeroesAndBoss(benchmark::State& state) {
    char pattern[] = "/tmp/qv-bench-heroes-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    if (!dir) {
        state.SkipWithError("no temporary folder");
        return;
    }
    engine::setLogSink([](const std::string&) {});
    engine::FileUtils::instance().setWritablePath(std::string(dir) + "/");
    engine::Settings::closeInstance();
    Game::destroyInstance();
    engine::Director& d = engine::Director::instance();
    d.reset();
    d.setRenderer(nullptr);
    d.setFrameSize(engine::Size(640, 960));
    d.setDesignResolutionSize(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
    saveBusyGame();
    Game::getInstance();
    engine::srand(12345);
    d.runWithScene(TitleScene::scene());
    const float dt = 1.f / 60.f;
    // Past the loading screen and long enough for the tower to fill up.
    for (int i = 0; i < 60 * 30; ++i) d.step(dt);
    if (LayerManager* lm = LayerManager::getInstance()) lm->attackArmed = false;

    for (auto _ : state) d.step(dt);

    state.counters["busy_attackers"] = busyHeroes();
    state.counters["boss_moving"] = LayerManager::getInstance() && LayerManager::getInstance()->boss
                                        ? LayerManager::getInstance()->boss->isMoving
                                        : 0;
    d.reset();
    Game::destroyInstance();
    engine::Settings::closeInstance();
    engine::setLogSink(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_BattleFrameWithHeroesAndBoss)->Unit(benchmark::kMicrosecond);
