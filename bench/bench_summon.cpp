// The worst frame of a gauge summon on a busy battle screen: ten floors, every hero record in
// use, the cut-in's blackout, ready pictures, magic background and ten bursts, the spirit's
// appearance, the hit on the boss and its sparks. Each iteration is one whole summon; the
// time reported is its slowest frame (Director step and draw on the null renderer).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "GameEngine/DataManager.h"
#include "battle/BossAI.h"
#include "battle/LayerManager.h"
#include "battle/MainLayer.h"
#include "core/Game.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Renderer.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "scene/TitleScene.h"

namespace {

std::string makeDataFolder() {
    std::string pattern = "/tmp/qv-bench-summon-XXXXXX";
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
    store->saveData("DATA_SAVE_USER_CANNON_TYPE", 4, true);
    for (int job = 1; job <= 9; ++job) {
        char key[64];
        std::snprintf(key, sizeof key, "DATA_SAVE_USER_LATER_LEVEL_[%d]", job);
        store->saveData(key, 120, true);
    }
}

void BM_SummonWorstFrame(benchmark::State& state) {
    static bool ready = false;
    constexpr float dt = 1.0f / 60.0f;
    engine::Director& d = engine::Director::instance();
    if (!ready) {
        engine::FileUtils::instance().setWritablePath(makeDataFolder());
        engine::FileUtils::instance().addSearchPath(QV_ARTWORKS_DIR);
        engine::Settings::closeInstance();
        d.reset();
        d.setRenderer(nullptr);
        d.setFrameSize(engine::Size(640, 960));
        d.setDesignResolutionSize(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
        saveBusyGame();
        Game::getInstance();
        engine::srand(11);
        d.runWithScene(TitleScene::scene());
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
