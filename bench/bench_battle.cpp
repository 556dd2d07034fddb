// The battle screen at its busiest: ten floors, every hero record in use, a strong party.
// One whole frame (Director step and draw on the null renderer), the build of the screen,
// and the peak memory of the desktop program headless at that state.
//
// Instruction counts, steady on a loaded machine:
//   valgrind --tool=callgrind --toggle-collect='*measuredBattleFrame*' bench/bench
//       --benchmark_filter='BM_BattleFrame$' --benchmark_min_time=0.01
// and the same with measuredBattleScreenBuild for BM_BattleScreenBuild; divide by the calls.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "BattleBench.h"
#include "battle/CharAI.h"
#include "battle/LayerManager.h"
#include "engine/Log.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

int recordsInUse() {
    LayerManager* lm = LayerManager::getInstance();
    int n = 0;
    for (CharAI* c : lm->attackerPool) n += c->state != CharAI::kFree;
    for (CharAI* c : lm->marcherPool) n += c->state != CharAI::kFree;
    return n;
}

// Kept out of line so callgrind can count just the measured work.
__attribute__((noinline)) void measuredBattleFrame(engine::Director& d) { d.step(kDt); }

__attribute__((noinline)) engine::Scene* measuredBattleScreenBuild() { return TitleScene::scene(); }

void BM_BattleFrame(benchmark::State& state) {
    static bool ready = false;
    static std::string folder;
    engine::Director& d = engine::Director::instance();
    if (!ready) {
        folder = battlebench::makeDataFolder("battle");
        if (folder.empty()) folder = "/tmp/";
        engine::FileUtils::instance().addSearchPath(QV_ARTWORKS_DIR);
        battlebench::startBattleScreen(folder, battlebench::BusyGame{}, 7);
        d.step(kDt);
        // Fireballs would destroy floors and change the load; the busiest state keeps them.
        LayerManager::getInstance()->attackArmed = false;
        for (int i = 0; i < 60 * 40 && recordsInUse() < LayerManager::kAttackerCount + LayerManager::kMarcherCount;
             ++i)
            d.step(kDt);
        ready = true;
    }
    for (auto _ : state) measuredBattleFrame(d);
    state.counters["records_in_use"] = recordsInUse();
    state.counters["power"] = static_cast<double>(Game::getInstance()->battlePower);
}
BENCHMARK(BM_BattleFrame)->Unit(benchmark::kMicrosecond);

// Building the whole battle screen (every floor, dialog and label) with the game's fonts
// already open: the cost of each later build of the screen.
void BM_BattleScreenBuild(benchmark::State& state) {
    const std::string dir = battlebench::makeDataFolder("build");
    if (dir.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    engine::setLogSink([](const std::string&) {});
    engine::FileUtils::instance().addSearchPath(QV_ARTWORKS_DIR);
    engine::Director& d = battlebench::startBattleScreen(dir, battlebench::BusyGame{}, 7, true);
    d.step(kDt);
    d.reset();
    for (auto _ : state) {
        engine::RefPtr<engine::Scene> s(measuredBattleScreenBuild());
        state.PauseTiming();
        s.reset();
        engine::AutoreleasePool::instance().drain();
        state.ResumeTiming();
    }
    d.reset();
    Game::destroyInstance();
    engine::Settings::closeInstance();
    engine::setLogSink(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_BattleScreenBuild)->Unit(benchmark::kMillisecond);

// Peak resident memory of the desktop program run headless (offscreen drawing) on a saved
// busy game, past the loading screen with the tower full.
void BM_DesktopPeakMemory(benchmark::State& state) {
    const std::string dir = battlebench::makeDataFolder("peak");
    if (dir.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    engine::setLogSink([](const std::string&) {});
    engine::FileUtils::instance().setWritablePath(dir);
    engine::Settings::closeInstance();
    Game::destroyInstance();
    battlebench::saveBusyGame(battlebench::BusyGame{});
    DataManager::getInstance()->saveData("OPENING_PLAYED", true, true);  // straight to the battle
    Game::destroyInstance();
    engine::Settings::closeInstance();
    engine::setLogSink(nullptr);
    double peakMiB = 0;
    for (auto _ : state) {
        pid_t pid = ::fork();
        if (pid == 0) {
            if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
            ::execl(QV_HOST_BINARY, QV_HOST_BINARY, "--headless", "--frames", "1800", "--data-dir", dir.c_str(),
                    static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        struct rusage ru {};
        if (pid < 0 || ::wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the desktop program did not run");
            break;
        }
        peakMiB = static_cast<double>(ru.ru_maxrss) / 1024.0;  // KiB on Linux
    }
    state.counters["peak_MiB"] = peakMiB;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_DesktopPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
