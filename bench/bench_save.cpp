// One full save with the offline forecast, at a late-game state.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "GameEngine/CommonFunction.h"
#include "GameEngine/DataManager.h"
#include "GameEngine/NotificationManager.h"
#include "core/AchManager.h"
#include "core/BattleRecManager.h"
#include "core/Game.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/Time.h"

namespace {

// Stands in for the platform's notification service and only counts requests. Cancelling leaves
// the count alone, so it grows across all iterations.
class CountingSink : public CommonFunction {
public:
    void scheduleNotification(const std::string&, const std::string&, int, int, bool, int) override { ++planned; }
    void cancelAllNotifications() override {}
    long planned = 0;
};

void BM_FullSaveLateGame(benchmark::State& state) {
    // mkdtemp overwrites the trailing X's in place, so it needs a writable, null-terminated copy
    // rather than the string itself.
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-bench-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string dir = std::string(name.data()) + "/";
    engine::FileUtils::instance().setWritablePath(dir);
    engine::Settings::closeInstance();
    engine::setLogSink([](const std::string&) {});
    CountingSink sink;
    // The sink lives on this stack frame, so it must be unregistered before the function returns.
    CommonFunction::setInstanceForTesting(&sink);
    NotificationManager::destroyInstance();
    // A fixed time keeps the clock from varying the work between iterations.
    engine::setClockForTesting([] { return int64_t{1800000000}; });

    Game* game = Game::getInstance();
    game->tutorialStatus = 25;
    game->offlineCatchUpDone = true;
    game->enabledLayers = 10;
    game->bossLevel = 40;
    game->battlePower = 900000000000LL;
    game->gold = 12345678901234LL;
    game->standbyKnights = 10;
    game->stone = 999;
    for (int i = 1; i <= 10; ++i) game->layerLevel[i] = 300;
    DataManager* store = DataManager::getInstance();
    store->saveData("MY_MORALE_SPEED", 150, true);
    // Passed as text because this value and the 5000000000 below exceed a 32-bit int, whose
    // maximum is 2147483647.
    store->saveData("MY_BOSS_HP_BY_LEVEL_[40]", std::string("99999999999999999"), true);
    store->saveData("MY_BOSS_HP_RECOVER_TIME", std::string("5000000000"), true);

    for (auto _ : state) game->saveData();
    // kAvgIterations divides the running total by the iteration count: 40 requests over 4 saves
    // would report 10.
    state.counters["notifications"] = benchmark::Counter(static_cast<double>(sink.planned),
                                                         benchmark::Counter::kAvgIterations);

    // The singletons go while the sink and fixed clock are still installed; the settings close
    // before their folder is deleted.
    Game::destroyInstance();
    AchManager::destroyInstance();
    BattleRecManager::destroyInstance();
    NotificationManager::destroyInstance();
    CommonFunction::setInstanceForTesting(nullptr);
    engine::setClockForTesting(nullptr);
    engine::setLogSink(nullptr);
    engine::Settings::closeInstance();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_FullSaveLateGame)->Unit(benchmark::kMillisecond);

}  // namespace
