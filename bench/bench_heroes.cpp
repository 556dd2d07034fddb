// One battle-screen frame with the tower full of heroes and the boss wandering: ten floors,
// hired heroes on every job floor, the spawn, stroll and hit loops running.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "BattleBench.h"
#include "battle/BossAI.h"
#include "battle/CharAI.h"
#include "battle/LayerManager.h"
#include "engine/Log.h"

namespace {

int busyHeroes() {
    LayerManager* lm = LayerManager::getInstance();
    if (!lm) return 0;
    int n = 0;
    for (CharAI* u : lm->attackerPool) n += u->state != CharAI::kFree;
    return n;
}

}  // namespace

static void BM_BattleFrameWithHeroesAndBoss(benchmark::State& state) {
    const std::string dir = battlebench::makeDataFolder("heroes");
    if (dir.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    engine::setLogSink([](const std::string&) {});
    battlebench::BusyGame game;
    game.bossLevel = 7;  // a wandering type
    game.moraleSpeed = 100;
    game.battlePower = "100000";
    game.heroLevel = 200;
    engine::Director& d = battlebench::startBattleScreen(dir, game, 12345, true);
    const float dt = 1.f / 60.f;
    // Past the loading screen and long enough for the tower to fill up.
    for (int i = 0; i < 60 * 30; ++i) d.step(dt);
    if (LayerManager* lm = LayerManager::getInstance()) lm->attackArmed = false;

    for (auto _ : state) d.step(dt);

    state.counters["busy_attackers"] = busyHeroes();
    state.counters["boss_moving"] = LayerManager::getInstance() && LayerManager::getInstance()->boss
                                        ? LayerManager::getInstance()->boss->isMoving
                                        : 0;
    battlebench::endBattleScreen(dir);
}
BENCHMARK(BM_BattleFrameWithHeroesAndBoss)->Unit(benchmark::kMicrosecond);
