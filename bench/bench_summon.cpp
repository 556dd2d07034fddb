// The worst frame of a gauge summon on a busy battle screen: ten floors, every hero record in
// use, the cut-in's blackout, ready pictures, magic background and ten bursts, the spirit's
// appearance, the hit on the boss and its sparks. Each iteration is one whole summon; the
// time reported is its slowest frame (Director step and draw on the null renderer).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "BattleBench.h"
#include "battle/BossAI.h"
#include "battle/LayerManager.h"
#include "battle/MainLayer.h"

namespace {

void BM_SummonWorstFrame(benchmark::State& state) {
    static bool ready = false;
    constexpr float dt = 1.0f / 60.0f;
    engine::Director& d = engine::Director::instance();
    if (!ready) {
        std::string folder = battlebench::makeDataFolder("summon");
        if (folder.empty()) folder = "/tmp/";
        engine::FileUtils::instance().addSearchPath(QV_ARTWORKS_DIR);
        battlebench::BusyGame game;
        game.cannonType = 4;
        battlebench::startBattleScreen(folder, game, 11);
        d.step(dt);
        LayerManager::getInstance()->attackArmed = false;
        for (int i = 0; i < 60 * 30; ++i) d.step(dt);
        ready = true;
    }
    LayerManager* lm = LayerManager::getInstance();
    MainLayer* base = lm->mainLayer;
    Game* g = Game::getInstance();
    double worstOfAll = 0;
    int worstFrame = 0;
    for (auto _ : state) {
        lm->boss->hp = lm->boss->maxHp;  // the summon hits but never kills
        lm->attackArmed = false;
        g->isTouchLocked = false;
        base->summonPower = 95;
        base->CannonbtnCallback(nullptr);
        double worst = 0;
        int worstAt = 0;
        // From the full gauge to the base's idle step, and the hit's sparks a second later.
        for (int f = 0; f < 60 * 5; ++f) {
            // The 5 s autosave is the battle screen's own cost (a store commit), not the summon's.
            TitleScene::getInstance()->autosaveTime = 5.f;
            const auto t0 = std::chrono::steady_clock::now();
            d.step(dt);
            const auto t1 = std::chrono::steady_clock::now();
            const double took = std::chrono::duration<double>(t1 - t0).count();
            if (took > worst) {
                worst = took;
                worstAt = f;
            }
        }
        state.SetIterationTime(worst);
        worstOfAll = std::max(worstOfAll, worst);
        worstFrame = worstAt;
    }
    state.counters["worst_frame_us"] = worstOfAll * 1e6;
    // Frames after the tap that fills the gauge; the cut-in starts at 30, the hit lands at 96.
    state.counters["worst_frame_index"] = worstFrame;
    state.counters["cut_in_nodes_left"] = static_cast<double>(base->cutInNode->getChildrenCount());
}

}  // namespace

BENCHMARK(BM_SummonWorstFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);
