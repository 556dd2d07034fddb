// One whole frame of the battle screen at its busiest: ten floors, every hero record in
// use, a strong party. Director step and draw on the null renderer.
#include <benchmark/benchmark.h>

#include <string>

#include "BattleBench.h"
#include "battle/CharAI.h"
#include "battle/LayerManager.h"

namespace {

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
        folder = battlebench::makeDataFolder("battle");
        if (folder.empty()) folder = "/tmp/";
        engine::FileUtils::instance().addSearchPath(QV_ARTWORKS_DIR);
        battlebench::startBattleScreen(folder, battlebench::BusyGame{}, 7);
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
