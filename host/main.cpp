// The desktop program: the game in a window with the mouse as the touch, or headless
// with a fixed dt, scripted touches and a screenshot.
#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "GameEngine/LocalizedString.h"
#include "TouchScript.h"
#include "core/AppDelegate.h"
#include "core/GameConfig.h"
#include "engine/App.h"
#include "engine/AppDriver.h"
#include "engine/Audio.h"
#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "render/Png.h"

namespace {

constexpr int kFrameW = 640, kFrameH = 960;
constexpr long kNoDisplayFrames = 300;  // five seconds at 60 frames a second
constexpr long kNoticeFrames = 30;      // the notice's popup has scaled in
const char* const kNoDisplayShot = "quorvex4-screenshot.png";

// The seed of a headless run unless --seed gives one: the same run draws the same numbers.
constexpr uint32_t kHeadlessSeed = 1;

// SIGTERM (logging out), SIGINT (Ctrl-C) or SIGHUP (the terminal closed) asks the program to
// end; the main loop reads it.
volatile std::sig_atomic_t g_endSignal = 0;

extern "C" void onEndSignal(int signal) { g_endSignal = signal; }

// Installed before SDL starts, which then leaves these signals to us. A write to an output
// nobody reads any more (a pipe whose reader ended) fails instead of ending the program.
void catchEndSignals() {
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

// What the player must read before the program ends: in a box over the window, or on the
// terminal alone when there is no window.
void tellPlayer(const std::string& text, bool window) {
    std::fprintf(stderr, "quorvex4: %s\n", text.c_str());
    if (window) {
        const std::string title = LocalizedString("APP_NAME", "Quorvex4");
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
    }
}

// One program per data folder: a second one would overwrite what the first saves. The lock
// lives as long as the process; a folder that cannot hold it (read-only) needs none.
bool claimDataFolder(std::string& folder) {
    folder = engine::FileUtils::instance().getWritablePath();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const int fd = ::open((folder + "quorvex4.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return !held;
}

struct Options {
    bool headless = false;
    long frames = -1;
    float dt = 1.f / 60.f;
    long long seed = -1;
    std::string touchScript, screenshot, dataDir, lang, config;
};

void usage(FILE* to) {
    std::fprintf(to,
                 "usage: quorvex4 [--headless] [--frames N] [--dt S] [--touch-script FILE]\n"
                 "                [--screenshot FILE] [--data-dir DIR] [--lang ja|en] [--config FILE]\n"
                 "                [--seed N]\n"
                 "  --headless        draw offscreen, step with a fixed dt (default 1/60 s)\n"
                 "  --frames N        stop after N frames (headless default 300)\n"
                 "  --touch-script F  timed taps and drags (see README)\n"
                 "  --screenshot F    write the last frame as PNG\n"
                 "  --data-dir DIR    the writable folder (saves, settings)\n"
                 "  --lang CODE       device language, e.g. ja or en\n"
                 "  --config FILE     the game's settings (default game.conf among the artworks)\n"
                 "  --seed N          the random numbers' seed (headless default 1; else the clock)\n");
}

bool parseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "quorvex4: %s needs a value\n", a.c_str());
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            if (!value(v)) return false;
            char* end = nullptr;
            errno = 0;
            long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end || n < 0 || errno == ERANGE) {
                std::fprintf(stderr, "quorvex4: --frames wants a count of 0 or more, not '%s'\n", v.c_str());
                return false;
            }
            o.frames = n;
        } else if (a == "--dt") {
            if (!value(v)) return false;
            char* end = nullptr;
            float s = std::strtof(v.c_str(), &end);
            if (v.empty() || *end || !std::isfinite(s) || s <= 0.f || s > 1.f) {
                std::fprintf(stderr, "quorvex4: --dt wants seconds above 0 and at most 1, not '%s'\n", v.c_str());
                return false;
            }
            o.dt = s;
        } else if (a == "--seed") {
            if (!value(v)) return false;
            char* end = nullptr;
            errno = 0;
            long long n = std::strtoll(v.c_str(), &end, 10);
            if (v.empty() || *end || n < 0 || n > 0xffffffffLL || errno == ERANGE) {
                std::fprintf(stderr, "quorvex4: --seed wants a number from 0 to 4294967295, not '%s'\n", v.c_str());
                return false;
            }
            o.seed = n;
        } else if (a == "--touch-script") {
            if (!value(o.touchScript)) return false;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return false;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return false;
        } else if (a == "--lang") {
            if (!value(o.lang)) return false;
        } else if (a == "--config") {
            if (!value(o.config)) return false;
        } else if (a == "--help" || a == "-h") {
            usage(stdout);
            std::exit(0);
        } else {
            std::fprintf(stderr, "quorvex4: unknown option '%s'\n", a.c_str());
            return false;
        }
    }
    return true;
}

bool writeScreenshot(engine::Renderer& r, const std::string& path) {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    if (!r.readPixels(w, h, px)) {
        std::fprintf(stderr, "quorvex4: no pixels to write (%s renderer)\n", r.name());
        return false;
    }
    if (!engine::writePng(path, w, h, px)) return false;
    std::printf("quorvex4: screenshot %s (%dx%d)\n", path.c_str(), w, h);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    catchEndSignals();
    Options opt;
    if (!parseArgs(argc, argv, opt)) {
        usage(stderr);
        return 2;
    }
    host::TouchScript script;
    if (!opt.touchScript.empty()) {
        std::string err;
        if (!script.load(opt.touchScript, err)) {
            std::fprintf(stderr, "quorvex4: touch script %s: %s\n", opt.touchScript.c_str(), err.c_str());
            return 2;
        }
    }
    if (!opt.dataDir.empty()) engine::FileUtils::instance().setWritablePath(opt.dataDir);
    if (!opt.lang.empty()) engine::Application::instance().setCurrentLanguageCode(opt.lang);
    if (!opt.config.empty()) GameConfig::instance().load(opt.config);
    // A file size limit makes writes fail (the game reports them) instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // The fonts and texts are found before the application starts.
    AppDelegate::addBuildFolders();
    std::string folder;
    if (!claimDataFolder(folder)) {
        tellPlayer(LocalizedStringWithName("MSG_ALREADY_RUNNING",
                                           "The game is already running\non this data folder:\n%s", folder),
                   !opt.headless);
        return 1;
    }

    // The same way the library-load hook makes it; it names its context before the window exists.
    std::unique_ptr<engine::App> app(engine::createApplication());
    std::unique_ptr<engine::Renderer> renderer =
        engine::driver::makeRenderer(kFrameW, kFrameH, !opt.headless, "Quorvex4");
    if (!opt.headless && !renderer->hasWindow()) {
        opt.headless = true;
        if (opt.frames < 0) opt.frames = kNoDisplayFrames;
        if (opt.screenshot.empty()) opt.screenshot = kNoDisplayShot;
        std::printf("quorvex4: no display; running headless for %ld frames, then writing %s\n", opt.frames,
                    opt.screenshot.c_str());
        std::fflush(stdout);
    }
    if (opt.headless && opt.frames < 0) opt.frames = kNoDisplayFrames;
    // Sound only for a player at a window; headless runs stay silent and reproducible.
    if (!opt.headless) engine::Audio::instance().useDevice();
    if (opt.seed >= 0)
        engine::fixSeed(static_cast<uint32_t>(opt.seed));
    else if (opt.headless)
        engine::fixSeed(kHeadlessSeed);

    engine::Renderer* r = renderer.get();
    engine::Director& director = engine::Director::instance();
    director.setRenderer(std::move(renderer));
    director.setViewName("Quorvex4");

    bool away = false;  // in the background: the save of going away has been made
    r->setBackgroundHandler([&away](bool background) {
        away = background;
        if (background) {
            engine::driver::enterBackground();
        } else {
            engine::driver::enterForeground();
        }
    });
    if (!engine::driver::surfaceCreated(kFrameW, kFrameH)) {
        std::fprintf(stderr, "quorvex4: the game did not start\n");
        return 1;
    }
    // The store cannot be used: the window shows why until the player closes it; without a
    // window the terminal says it and the program ends at once.
    AppDelegate* game = AppDelegate::getInstance();
    const bool refused = game && !game->refusal().empty();
    if (refused) {
        std::fprintf(stderr, "quorvex4: %s\n", game->refusal().c_str());
        if (opt.headless) opt.frames = std::min(opt.frames, kNoticeFrames);
    }
    auto refusalRead = [game, refused] { return refused && game->refusalClosed(); };

    int rc = 0;
    if (opt.headless) {
        for (long f = 0; f < opt.frames && !g_endSignal; ++f) {
            script.deliver(f);
            engine::driver::frame(opt.dt);
        }
        if (!opt.screenshot.empty() && !writeScreenshot(*r, opt.screenshot)) rc = 1;
    } else {
        using clock = std::chrono::steady_clock;
        auto next = clock::now();
        long frame = 0;
        while (!g_endSignal && !refusalRead() && r->pollEvents()) {
            if (opt.frames >= 0 && frame >= opt.frames) break;
            if (director.isAnimationStopped()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                next = clock::now();
                continue;
            }
            script.deliver(frame);
            engine::driver::frameRealtime();
            ++frame;
            auto interval = std::chrono::duration_cast<clock::duration>(
                std::chrono::duration<double>(director.getAnimationInterval()));
            next += interval;
            auto now = clock::now();
            if (next > now)
                std::this_thread::sleep_until(next);
            else if (now - next > interval * 4)
                next = now;  // fell far behind: do not try to catch up
        }
        if (!opt.screenshot.empty()) {
            r->keepNextFrame();
            director.step(0.f);
            if (!writeScreenshot(*r, opt.screenshot)) rc = 1;
        }
    }

    // However the program ends (window closed, a signal, the frame count), it leaves as a
    // phone app goes to the background: the full save with the phone time and the forecast,
    // so the next start pays the time away. Minimised, that save was made when it went away.
    if (g_endSignal) engine::log("host: ending on signal %d", static_cast<int>(g_endSignal));
    if (refused) {
        rc = 1;
    } else {
        // The last save may wait for another process to let go of the file.
        engine::Settings::instance().setWaitForLocks(true);
        if (!away) app->applicationDidEnterBackground();
        // Closed, the store leaves no side files: the next start can read it even where
        // they could not be made again (a full disk).
        engine::Settings::closeInstance();
    }

    // Tear down while the renderer still exists, so textures let go of their handles.
    director.reset();
    engine::TextureCache::instance().removeAll();
    director.setRenderer(nullptr);
    return rc;
}
