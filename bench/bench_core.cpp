// Game state: one gold gain (it saves the achievement lists each time) and one autosave.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/AchManager.h"
#include "core/BattleRecManager.h"
#include "core/Game.h"
#include "core/GameConfig.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/MainQueue.h"
#include "engine/Settings.h"

namespace {

// A scratch data folder for the run, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = "/tmp/qv-bench-core-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data())) path_ = std::string(name.data()) + "/";
        engine::FileUtils::instance().setWritablePath(path_);
        engine::Settings::closeInstance();
        engine::setLogSink([](const std::string&) {});
        GameConfig::instance().set(config::kSettingsKey, "BenchKey1234");
    }
    ~ScratchFolder() {
        AchManager::destroyInstance();
        engine::Settings::closeInstance();
        engine::setLogSink(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

private:
    std::string path_;
};

void BM_GameAddCoin(benchmark::State& state) {
    ScratchFolder folder;
    Game game;
    game.gold = 5000000;  // late enough that the first achievement is unlocked
    game.addCoin(1);
    for (auto _ : state) {
        game.addCoin(1234);
        benchmark::DoNotOptimize(game.gold);
    }
}
BENCHMARK(BM_GameAddCoin);

void BM_GameSaveProcess(benchmark::State& state) {
    ScratchFolder folder;
    Game game;
    game.battlePower = 98765432109876LL;
    game.casualtiesInBattle = 1234567;
    game.spUnitRechargeTime = 1800;
    for (auto _ : state) {
        // Gold changes between autosaves, so the gold entries are really rewritten.
        game.gold += 7;
        game.totalGold += 7;
        game.SaveProcess();
    }
    // Drop the games service's queued answers to the score submissions.
    engine::MainQueue::instance().clear();
}
BENCHMARK(BM_GameSaveProcess);

}  // namespace
