// The battle screen at its busiest: ten floors, every hero record in use, a strong party.
// One whole frame (Director step and draw on the null renderer), the build of the screen,
// and the peak memory of the desktop program headless at that state.
//
// Instruction counts, steady on a loaded machine:
//   valgrind --tool=callgrind --toggle-collect='*measuredBattleFrame*' bench/bench
//       --benchmark_filter='BM_BattleFrame$' --benchmark_min_time=0.01
// and the same with measuredBattleScreenBuild for BM_BattleScreenBuild; divide by the calls.
// BM_BattleScreenBuildCold builds in a child program: add --trace-children=yes and read the
// child's file (--callgrind-out-file=cg.%p); it makes one build per child, then one frame of
// the built screen (measuredColdFirstFrame: the text it shows is measured then).
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <unordered_set>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "BattleBench.h"
#include "battle/CharAI.h"
#include "battle/LayerManager.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "support/StubRenderer.h"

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

__attribute__((noinline)) void measuredColdFirstFrame(engine::Director& d, engine::Scene* s) {
    d.runWithScene(s);
    d.step(kDt);
}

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
// The same twenty frames on every run, so instruction counts of two builds compare frame for frame.
BENCHMARK(BM_BattleFrame)->Name("BM_BattleFrame20")->Iterations(20)->Unit(benchmark::kMicrosecond);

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
    battlebench::endBattleScreen(dir);
}
BENCHMARK(BM_BattleScreenBuild)->Unit(benchmark::kMillisecond);

// The first build of the battle screen in a fresh program: no font open, no glyph measured,
// no picture made. Each iteration runs this program again to make that one build.
constexpr const char* kColdChildVar = "QV_BENCH_COLD_BUILD_DIR";
constexpr const char* kColdChildName = "BM_BattleScreenBuildColdChild";

void BM_BattleScreenBuildColdChild(benchmark::State& state) {
    const std::string dir = std::getenv(kColdChildVar);
    engine::setLogSink([](const std::string&) {});
    engine::FileUtils::instance().addSearchPath(QV_ARTWORKS_DIR);
    if (state.range(0) != 0) engine::FileUtils::instance().addSearchPath(QV_GENERATED_DIR);
    engine::FileUtils::instance().setWritablePath(dir);
    engine::Director& d = engine::Director::instance();
    d.setRenderer(nullptr);
    d.setFrameSize(engine::Size(640, 960));
    d.setDesignResolutionSize(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
    Game::getInstance();
    engine::srand(7);
    double seconds = 0;
    engine::RefPtr<engine::Scene> scene;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        scene = engine::RefPtr<engine::Scene>(measuredBattleScreenBuild());
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // What the start pays next: the first frame lays out whatever the screen shows.
    const auto t0 = std::chrono::steady_clock::now();
    measuredColdFirstFrame(d, scene.get());
    const double frameSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::ofstream(dir + "cold-seconds") << seconds << ' ' << frameSeconds;
    _exit(0);  // nothing else of this program's run is measured
}
// Only the child program knows this benchmark.
const bool kColdChildKnown =
    std::getenv(kColdChildVar) &&
    benchmark::RegisterBenchmark(kColdChildName, BM_BattleScreenBuildColdChild)->Arg(0)->Arg(1)->Iterations(1);

// Argument 1 builds with the game's drawn pictures, 0 with the placeholders of missing ones.
void BM_BattleScreenBuildCold(benchmark::State& state) {
    const std::string dir = battlebench::savedBusyGame("cold", battlebench::BusyGame{});
    if (dir.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string filter = std::string("--benchmark_filter=^") + kColdChildName + "/" +
                               std::to_string(state.range(0)) + "/";
    // Its path, not /proc/self/exe itself, so a tool running this program follows into the child.
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    double frameMs = 0;
    int runs = 0;
    for (auto _ : state) {
        std::filesystem::remove(dir + "cold-seconds", ec);
        pid_t pid = ::fork();
        if (pid == 0) {
            if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
            ::setenv(kColdChildVar, dir.c_str(), 1);
            ::execl(self.c_str(), self.c_str(), filter.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        double seconds = -1, frameSeconds = -1;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
            !(std::ifstream(dir + "cold-seconds") >> seconds >> frameSeconds) || seconds < 0) {
            state.SkipWithError("the cold build did not run");
            break;
        }
        state.SetIterationTime(seconds);
        frameMs += frameSeconds * 1e3;
        ++runs;
    }
    if (runs > 0) state.counters["first_frame_ms"] = frameMs / runs;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_BattleScreenBuildCold)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Draws nothing; keeps the pixel bytes of the distinct textures each frame draws (label texts
// are rasterized as for a screen), the most of any frame and those of the last.
class ScreenTextures : public testsupport::StubRenderer {
public:
    size_t mostBytes() const { return most_; }
    size_t lastBytes() const { return last_; }

    const char* name() const override { return "screen-textures"; }
    void beginFrame(const engine::Color4B&) override { drawn_.clear(); }
    void endFrame() override {
        last_ = 0;
        for (engine::Texture* t : drawn_)
            last_ += static_cast<size_t>(t->getPixelsWide()) * static_cast<size_t>(t->getPixelsHigh()) * 4;
        most_ = std::max(most_, last_);
        StubRenderer::endFrame();
    }
    void drawTexture(engine::Texture* texture, const engine::Rect&, const engine::Quad&, const engine::Color4B&,
                     bool) override {
        if (texture) drawn_.insert(texture);
    }
    int pixelWidth() const override { return 640; }
    int pixelHeight() const override { return 960; }

private:
    std::unordered_set<engine::Texture*> drawn_;
    size_t most_ = 0, last_ = 0;
};

constexpr long kPeakFrames = 1800;
constexpr double kMiB = 1024.0 * 1024.0;

// What the desktop program's run shows: the same game, pictures and frames in this process.
struct Shown {
    double mostMiB = 0, lastMiB = 0;
};
Shown screenTextures(const std::string& dir) {
    engine::setLogSink([](const std::string&) {});
    // Pictures an earlier benchmark of this process made without the drawn ones are not reused.
    engine::TextureCache::instance().removeAll();
    engine::FileUtils::instance().addSearchPath(QV_ARTWORKS_DIR);
    engine::FileUtils::instance().addSearchPath(QV_GENERATED_DIR);
    engine::FileUtils::instance().setWritablePath(dir);
    engine::Settings::closeInstance();
    Game::destroyInstance();
    engine::Director& d = engine::Director::instance();
    d.reset();
    auto* counting = new ScreenTextures();
    d.setRenderer(std::unique_ptr<engine::Renderer>(counting));
    d.setFrameSize(engine::Size(640, 960));
    d.setDesignResolutionSize(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
    Game::getInstance();
    d.runWithScene(TitleScene::scene());
    for (long i = 0; i < kPeakFrames; ++i) d.step(1.f / 60.f);
    Shown shown{static_cast<double>(counting->mostBytes()) / kMiB, static_cast<double>(counting->lastBytes()) / kMiB};
    d.reset();
    d.setRenderer(nullptr);
    Game::destroyInstance();
    engine::Settings::closeInstance();
    engine::TextureCache::instance().removeAll();
    engine::setLogSink(nullptr);
    return shown;
}

// The kernel's high-water mark of a running program's resident memory, in KiB (0 once gone).
// Read from the program itself: a child's rusage also counts what its parent held at the fork.
long highWaterKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// Peak resident memory of the desktop program run headless (offscreen drawing, the game's
// drawn pictures) on a saved busy game, past the loading screen with the tower full; beside it
// the pixels of the textures it shows (the most in one frame, and in its last frame).
void BM_DesktopPeakMemory(benchmark::State& state) {
    const std::string dir = battlebench::savedBusyGame("peak", battlebench::BusyGame{}, [] {
        DataManager::getInstance()->saveData("OPENING_PLAYED", true, true);  // straight to the battle
    });
    if (dir.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    // The same stored game for both runs.
    const std::string copy = battlebench::makeDataFolder("shown");
    std::error_code ec;
    std::filesystem::copy(dir, copy, std::filesystem::copy_options::recursive, ec);
    double peakMiB = 0;
    const std::string frames = std::to_string(kPeakFrames);
    for (auto _ : state) {
        pid_t pid = ::fork();
        if (pid == 0) {
            if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
            ::execl(QV_HOST_BINARY, QV_HOST_BINARY, "--headless", "--frames", frames.c_str(), "--data-dir",
                    dir.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        long kib = 0;
        pid_t done = 0;
        while (pid > 0 && (done = ::waitpid(pid, &status, WNOHANG)) == 0) {
            kib = std::max(kib, highWaterKiB(pid));
            ::usleep(20000);
        }
        if (done != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the desktop program did not run");
            break;
        }
        peakMiB = static_cast<double>(kib) / 1024.0;
    }
    const Shown shown = screenTextures(copy);
    state.counters["peak_MiB"] = peakMiB;
    state.counters["shown_most_MiB"] = shown.mostMiB;
    state.counters["shown_last_MiB"] = shown.lastMiB;
    state.counters["peak_over_shown_MiB"] = peakMiB - shown.mostMiB;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::remove_all(copy, ec);
}
BENCHMARK(BM_DesktopPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
