// The battle screen drawn by the offscreen SDL renderer, without and with a house ad up (its
// backdrop scaled to twice the screen, its picture 518 points wide): the cost of a frame, and
// how far the peak resident memory rises over the measured frames. Run the two side by side:
//   bench/bench --benchmark_filter=BM_HouseAdFrame
// Arg 0: no house ad; 1: a 518 x 300 picture; 2: the tallest picture allowed, 1 x 2048 (518 x
// 1,060,864 points); 3: a 518 x 960 picture, which shows as much of the screen as 2 does.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BattleBench.h"
#include "GameEngine/AdsHouse.h"
#include "GameEngine/AdsManager.h"
#include "engine/Sprite.h"
#include "render/Png.h"
#include "support/PeakMemory.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

void BM_HouseAdFrame(benchmark::State& state) {
    const int ad = static_cast<int>(state.range(0));
    const std::string dir = battlebench::makeDataFolder("house-ad");
    if (dir.empty()) return state.SkipWithError("no temporary folder");
    engine::setLogSink([](const std::string&) {});
    engine::FileUtils::instance().addSearchPath(QV_ARTWORKS_DIR);
    engine::FileUtils::instance().addSearchPath(QV_GENERATED_DIR);
    engine::Director& d = battlebench::startBattleScreen(dir, battlebench::BusyGame{}, 7, true);
    auto renderer = engine::createSdlRenderer(640, 960, false, "bench");
    if (!renderer) return state.SkipWithError("no SDL renderer");
    d.setRenderer(std::move(renderer));
    for (int i = 0; i < 60 * 6; ++i) d.step(kDt);  // past the loading screen
    if (ad != 0) {
        const int w = ad == 2 ? 1 : 518, h = ad == 1 ? 300 : ad == 2 ? 2048 : 960;
        engine::writePng(houseads::picturePath(), w, h,
                         std::vector<uint32_t>(static_cast<size_t>(w) * h, engine::packRGBA(200, 40, 40, 255)));
        AdsManager::getInstance()->loadHouseAds();
        d.step(kDt);
        if (!AdsManager::getInstance()->isHouseAdsShowing()) {
            battlebench::endBattleScreen(dir);
            return state.SkipWithError("the house ad did not show");
        }
    }
    for (int i = 0; i < 10; ++i) d.step(kDt);  // every picture shown is uploaded
    PeakMemory memory;
    for (auto _ : state) d.step(kDt);
    state.counters["peak_growth_MiB"] = static_cast<double>(memory.growthKb()) / 1024.0;
    state.counters["house_ad"] = AdsManager::getInstance()->isHouseAdsShowing() ? 1 : 0;
    AdsManager::resetForTesting();
    battlebench::endBattleScreen(dir);
}
BENCHMARK(BM_HouseAdFrame)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
