/*
 * Times the settings store at two extremes: sixty changed values with a flush after each, and a
 * flush after storing an equal value. Each benchmark creates its temporary folder before asking
 * for the settings instance, and the folder object's destructor closes that instance before
 * deleting the files.
 */
#include "engine/FileUtils.h"
#include "engine/Settings.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A private data folder for the run, removed afterwards.
struct BenchDir {
    std::string path;
    BenchDir() {
        char name[] = "/tmp/qv-bench-XXXXXX";
        if (::mkdtemp(name)) path = name;
        engine::FileUtils::instance().setWritablePath(path);
    }
    ~BenchDir() {
        engine::Settings::closeInstance();
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// The game's full save: about sixty typed entries, each followed by a flush.
void BM_SettingsFullSave(benchmark::State& state) {
    // Declared first so it outlives the loop; the reference below must not be used once this is
    // destroyed.
    BenchDir dir;
    engine::Settings& s = engine::Settings::instance();
    std::vector<std::string> keys;
    for (int i = 0; i < 60; ++i) {
        char key[48];
        std::snprintf(key, sizeof key, "DATA_SAVE_USER_LATER_LEVEL_[%d]", i);
        keys.push_back(key);
    }
    long long round = 0;
    for (auto _ : state) {
        // Raising the round changes the values on every pass. For i = 3, the bool is true in round
        // 1 (4 is even) and false in round 2.
        ++round;
        for (int i = 0; i < 60; ++i) {
            switch (i % 4) {
            case 0: s.setString(keys[i], std::to_string(round * 1000 + i)); break;
            case 1: s.setInt(keys[i], static_cast<int>(round + i)); break;
            case 2: s.setFloat(keys[i], static_cast<float>(round) / 3.f); break;
            default: s.setBool(keys[i], (round + i) % 2 == 0); break;
            }
            benchmark::DoNotOptimize(s.flush());
        }
    }
    // Counts each set-and-flush pair as one item, so the rate is per entry.
    state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_SettingsFullSave)->Unit(benchmark::kMillisecond);

void BM_SettingsFlushNothingChanged(benchmark::State& state) {
    BenchDir dir;
    engine::Settings& s = engine::Settings::instance();
    // Stores the value before timing starts, so even the first timed set finds it equal.
    s.setInt("KEY", 1);
    s.flush();
    for (auto _ : state) {
        s.setInt("KEY", 1);  // equal value: nothing to write
        benchmark::DoNotOptimize(s.flush());
    }
}
BENCHMARK(BM_SettingsFlushNothingChanged);

}  // namespace
