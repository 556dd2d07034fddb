// One ordinary save: the value the main screen writes every frame (a cool-down), enciphered
// and committed to the settings store on disk.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "GameEngine/DataManager.h"
#include "core/GameConfig.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/Settings.h"

namespace {

struct BenchFolder {
    std::string dir;
    BenchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qv-bench-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data())) dir = std::string(name.data()) + "/";
        engine::FileUtils::instance().setWritablePath(dir);
        engine::Settings::closeInstance();
        engine::setLogSink([](const std::string&) {});
        GameConfig::instance().set(config::kSettingsKey, "BenchKey1234");
    }
    ~BenchFolder() {
        engine::Settings::closeInstance();
        engine::setLogSink(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_OrdinarySave(benchmark::State& state) {
    BenchFolder folder;
    if (folder.dir.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    DataManager* data = DataManager::getInstance();
    // A store of a played game's size around the saved value.
    for (int i = 0; i < 200; ++i)
        data->saveData(("BENCH_FILLER_[" + std::to_string(i) + "]").c_str(), i * 7919, true);
    float cooldown = 3600.f;
    for (auto _ : state) {
        cooldown -= 1.f / 60.f;
        if (cooldown < 0.f) cooldown = 3600.f;
        data->saveData("CASINO_SHOW_COURT", cooldown, true);
    }
}
BENCHMARK(BM_OrdinarySave)->Unit(benchmark::kMicrosecond);

}  // namespace
