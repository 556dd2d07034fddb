// The battle screen at its busiest: ten floors, every hero record in use, a strong party.
// One whole frame (Director step and draw on the null renderer), the build of the screen,
// and the peak memory of the desktop program headless at that state.
//
// Instruction counts, steady on a loaded machine:
//   valgrind --tool=callgrind --toggle-collect='*measuredBattleFrame*' bench/bench
//       --benchmark_filter='BM_BattleFrame$' --benchmark_min_time=0.01
// and the same with measuredBattleScreenBuild for BM_BattleScreenBuild; divide by the calls.
// BM_BattleScreenBuildCold builds in a child program: add --trace-children=yes and read the
// child's file (--callgrind-out-file=cg.%p); it makes one build per child.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        engine::RefPtr<engine::Scene> s(measuredBattleScreenBuild());
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    std::ofstream(dir + "cold-seconds") << seconds;
    _exit(0);  // nothing else of this program's run is measured
}
// Only the child program knows this benchmark.
const bool kColdChildKnown =
    std::getenv(kColdChildVar) &&
    benchmark::RegisterBenchmark(kColdChildName, BM_BattleScreenBuildColdChild)->Arg(0)->Arg(1)->Iterations(1);

// Argument 1 builds with the game's drawn pictures, 0 with the placeholders of missing ones.
void BM_BattleScreenBuildCold(benchmark::State& state) {
    const std::string dir = battlebench::makeDataFolder("cold");
    if (dir.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    engine::setLogSink([](const std::string&) {});
    engine::FileUtils::instance().setWritablePath(dir);
    engine::Settings::closeInstance();
    Game::destroyInstance();
    battlebench::saveBusyGame(battlebench::BusyGame{});
    Game::destroyInstance();
    engine::Settings::closeInstance();
    engine::setLogSink(nullptr);
    const std::string filter = std::string("--benchmark_filter=^") + kColdChildName + "/" +
                               std::to_string(state.range(0)) + "/";
    // Its path, not /proc/self/exe itself, so a tool running this program follows into the child.
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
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
        double seconds = -1;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
            !(std::ifstream(dir + "cold-seconds") >> seconds) || seconds < 0) {
            state.SkipWithError("the cold build did not run");
            break;
        }
        state.SetIterationTime(seconds);
    }
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_BattleScreenBuildCold)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Passes every call on to a real renderer and keeps the textures the last frame drew.
class ScreenTextures : public engine::Renderer {
public:
    explicit ScreenTextures(std::unique_ptr<engine::Renderer> inner) : inner_(std::move(inner)) {}
    // Bytes of RGBA pixels of the distinct textures drawn in the last whole frame.
    size_t lastFrameBytes() const { return lastBytes_; }

    const char* name() const override { return inner_->name(); }
    void beginFrame(const engine::Color4B& clear) override {
        drawn_.clear();
        inner_->beginFrame(clear);
    }
    void endFrame() override {
        inner_->endFrame();
        lastBytes_ = 0;
        for (engine::Texture* t : drawn_)
            lastBytes_ += static_cast<size_t>(t->getPixelsWide()) * static_cast<size_t>(t->getPixelsHigh()) * 4;
        ++frames_;
    }
    void drawTexture(engine::Texture* texture, const engine::Rect& src, const engine::Quad& dst,
                     const engine::Color4B& tint, bool additive) override {
        if (texture) drawn_.insert(texture);
        inner_->drawTexture(texture, src, dst, tint, additive);
    }
    void drawSolid(const engine::Quad& dst, const engine::Color4B& color) override { inner_->drawSolid(dst, color); }
    void drawPlaceholder(const engine::Quad& dst, const std::string& label, const engine::Color4B& tint) override {
        inner_->drawPlaceholder(dst, label, tint);
    }
    void pushClip(const engine::Rect& r) override { inner_->pushClip(r); }
    void popClip() override { inner_->popClip(); }
    void beginTarget(engine::Texture* target, const engine::Color4B& clear) override {
        inner_->beginTarget(target, clear);
    }
    void endTarget() override { inner_->endTarget(); }
    bool readPixels(int& w, int& h, std::vector<uint32_t>& rgba) override { return inner_->readPixels(w, h, rgba); }
    void setDesignSize(const engine::Size& design, const engine::Size& frame) override {
        inner_->setDesignSize(design, frame);
    }
    int pixelWidth() const override { return inner_->pixelWidth(); }
    int pixelHeight() const override { return inner_->pixelHeight(); }

private:
    std::unique_ptr<engine::Renderer> inner_;
    std::unordered_set<engine::Texture*> drawn_;
    size_t lastBytes_ = 0;
};

constexpr long kPeakFrames = 1800;

// The pixel bytes of the textures the desktop program shows at the end of its run: the same
// game, pictures and frames in this process, stepped without drawing, then two drawn frames.
double screenTextureMiB(const std::string& dir, double& cachedMiB, double& cachedCount) {
    engine::setLogSink([](const std::string&) {});
    engine::FileUtils::instance().addSearchPath(QV_ARTWORKS_DIR);
    engine::FileUtils::instance().addSearchPath(QV_GENERATED_DIR);
    engine::FileUtils::instance().setWritablePath(dir);
    engine::Settings::closeInstance();
    Game::destroyInstance();
    engine::Director& d = engine::Director::instance();
    d.reset();
    d.setRenderer(nullptr);
    d.setFrameSize(engine::Size(640, 960));
    d.setDesignResolutionSize(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
    Game::getInstance();
    d.runWithScene(TitleScene::scene());
    for (long i = 0; i < kPeakFrames; ++i) d.step(1.f / 60.f);
    auto sdl = engine::createSdlRenderer(640, 960, false, "bench");
    double mib = -1;
    if (sdl) {
        auto* counting = new ScreenTextures(std::move(sdl));
        d.setRenderer(std::unique_ptr<engine::Renderer>(counting));
        d.setDesignResolutionSize(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
        d.step(1.f / 60.f);
        d.step(1.f / 60.f);
        mib = static_cast<double>(counting->lastFrameBytes()) / (1024.0 * 1024.0);
        cachedMiB = static_cast<double>(engine::TextureCache::instance().heldBytes()) / (1024.0 * 1024.0);
        cachedCount = static_cast<double>(engine::TextureCache::instance().size());
    }
    d.reset();
    d.setRenderer(nullptr);
    Game::destroyInstance();
    engine::Settings::closeInstance();
    engine::TextureCache::instance().removeAll();
    engine::setLogSink(nullptr);
    return mib;
}

// Peak resident memory of the desktop program run headless (offscreen drawing, the game's
// drawn pictures) on a saved busy game, past the loading screen with the tower full; and the
// pixels of the textures it shows then, the part of the peak no saving can take away.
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
        struct rusage ru {};
        if (pid < 0 || ::wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the desktop program did not run");
            break;
        }
        peakMiB = static_cast<double>(ru.ru_maxrss) / 1024.0;  // KiB on Linux
    }
    double cachedMiB = 0, cachedCount = 0;
    const double screenMiB = screenTextureMiB(dir, cachedMiB, cachedCount);
    state.counters["cached_textures_MiB"] = cachedMiB;
    state.counters["cached_textures"] = cachedCount;
    state.counters["peak_MiB"] = peakMiB;
    state.counters["screen_textures_MiB"] = screenMiB;
    state.counters["peak_over_screen_MiB"] = peakMiB - screenMiB;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_DesktopPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
