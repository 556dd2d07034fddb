// The desktop program ends as a phone app leaves: a signal, a closed terminal or output, the
// window destroyed under it or the end of the run make the full save with the phone time, and
// the next start pays the time away.
#include <gtest/gtest.h>

#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GameEngine/DataManager.h"
#include "core/GameConfig.h"
#include "engine/FileUtils.h"
#include "engine/Settings.h"
#include "support/TempDir.h"
#include "support/VirtualDisplay.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

int64_t wallSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

// How a run of the desktop program is started: headless, or in a window on `display`; its
// output goes to `outFd`.
struct Launch {
    long frames = 1000000000L;
    std::string display;
    int outFd = -1;
    std::vector<std::string> extra;  // more options
};

pid_t startHost(const std::string& dataDir, const Launch& how) {
    std::vector<std::string> args = {QV_HOST_BINARY, "--frames", std::to_string(how.frames), "--data-dir", dataDir,
                                     "--lang", "en"};
    if (how.display.empty()) args.insert(args.begin() + 1, "--headless");
    args.insert(args.end(), how.extra.begin(), how.extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("DISPLAY=", 0) != 0 && v.rfind("ASAN_OPTIONS=", 0) != 0) env.push_back(v);
    }
    if (!how.display.empty()) {
        env.push_back("DISPLAY=" + how.display);
        // Leaks of the system's GL driver are not ours to report.
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
    } else if (const char* asan = std::getenv("ASAN_OPTIONS")) {
        env.push_back(std::string("ASAN_OPTIONS=") + asan);
    }
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, how.outFd, 1);
    posix_spawn_file_actions_adddup2(&files, how.outFd, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

// The output of a shell command, or "" when it fails.
std::string outputOf(const std::string& cmd) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    return ::pclose(p) == 0 ? out : std::string();
}

// Waits for the program to end; false when it is still running after `limit`.
bool waitEnd(pid_t pid, std::chrono::milliseconds limit, int* status) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
        if (::waitpid(pid, status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class DesktopProgramEnd : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FileUtils::instance().addSearchPath(QV_ARTWORKS_DIR);
        // The program's own configuration, so the store is enciphered as the program reads it.
        ASSERT_TRUE(GameConfig::instance().load());
    }
    void TearDown() override {
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    // A game past the tutorial and the opening story, with heroes on two floors and morale
    // at its top.
    void saveGame() {
        DataManager* store = DataManager::getInstance();
        store->saveData("MY_FIRST_START_GAME_FLAG", false, true);
        store->saveData("DATA_SAVE_TUTORIAL_STATUS", 25, true);
        store->saveData("OPENING_PLAYED", true, true);
        store->saveData("KEY_SAVE_DATE", std::string("8099,365"), true);
        store->saveData("DATA_SAVE_USER_ENABLED_LATER", 3, true);
        store->saveData("DATA_SAVE_USER_LATER_LEVEL_[1]", 40, true);
        store->saveData("DATA_SAVE_USER_LATER_LEVEL_[2]", 20, true);
        store->saveData("MY_MORALE_SPEED", 150, true);
        store->saveData("DATA_SAVE_SCORE", std::string("1000"), true);
        store->saveData("DATA_SAVE_TOTAL_SCORE", std::string("1000"), true);
        engine::Settings::closeInstance();
    }
    std::string text(const char* key) {
        return DataManager::getInstance()->loadData(key, std::string(""), true);
    }
    int64_t number(const char* key) { return std::strtoll(text(key).c_str(), nullptr, 10); }
    bool flag(const char* key, bool def) { return DataManager::getInstance()->loadData(key, def, true); }

    pid_t pid = -1;
};

}  // namespace

// The ways a player or the desktop ends the program while it plays.
enum class Ending { Terminate, Interrupt, HangUp, InterruptAfterTheOutputClosed, WindowDestroyed };

struct Way {
    const char* name;
    Ending ending;
};

void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }

class DesktopProgramEnds : public DesktopProgramEnd, public ::testing::WithParamInterface<Way> {};

TEST_P(DesktopProgramEnds, SavesThePhoneTimeAndTheNextStartPaysTheTimeAway) {
    const Ending ending = GetParam().ending;
    TempDir data;
    saveGame();
    const std::string log = data.file("host.log");
    const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(logFd, 0);
    struct CloseLater {
        int fd;
        ~CloseLater() { ::close(fd); }
    } closeLog{logFd};

    Launch playing;
    playing.outFd = logFd;
    int pipeFds[2] = {-1, -1};
    std::unique_ptr<VirtualDisplay> x;
    if (ending == Ending::InterruptAfterTheOutputClosed) {
        // As through "| tee": the reader goes away first (Ctrl-C ends both), then the signal.
        ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
        playing.outFd = pipeFds[1];
    } else if (ending == Ending::WindowDestroyed) {
        if (outputOf("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is missing (scripts/setup.sh installs it)";
        x = std::make_unique<VirtualDisplay>(data.file("display"));
        ASSERT_NE(x->display(), "") << "Xvfb did not start (scripts/setup.sh installs it)";
        playing.display = x->display();
    }
    pid = startHost(data.path(), playing);
    ASSERT_GT(pid, 0);
    if (pipeFds[1] >= 0) {
        ::close(pipeFds[1]);
        ::close(pipeFds[0]);
    }
    // Headless frames run as fast as they are drawn; with the game's pictures drawn in
    // software that is a hundred or more a second even on a busy machine, and the 5.5 s
    // loading screen takes 330. A window runs in real time: 15 s is past the loading too.
    std::this_thread::sleep_for(std::chrono::seconds(15));
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "still playing when the end comes";
    const int64_t sent = wallSeconds();
    switch (ending) {
        case Ending::Terminate: ASSERT_EQ(::kill(pid, SIGTERM), 0); break;
        case Ending::Interrupt:
        case Ending::InterruptAfterTheOutputClosed: ASSERT_EQ(::kill(pid, SIGINT), 0); break;
        case Ending::HangUp: ASSERT_EQ(::kill(pid, SIGHUP), 0); break;
        case Ending::WindowDestroyed: {
            const std::string xdo = "env DISPLAY=" + x->display() + " xdotool ";
            const std::string window = outputOf(xdo + "search --pid " + std::to_string(pid) + " 2>/dev/null");
            ASSERT_FALSE(window.empty()) << "no window of the program";
            ASSERT_FALSE(outputOf(xdo + "windowclose " + window.substr(0, window.find('\n')) + " && echo done").empty());
            break;
        }
    }
    // Meant to end at once; the slack is for a loaded machine, not for the program.
    ASSERT_TRUE(waitEnd(pid, std::chrono::seconds(5), &status)) << "the program did not end";
    const int64_t ended = wallSeconds();
    pid = -1;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    engine::Settings::closeInstance();
    const int64_t stamped = number("LOCAL_TIME_BY_PHONE");
    EXPECT_GE(stamped, sent);
    EXPECT_LE(stamped, ended);
    EXPECT_FALSE(flag("MY_SAVED_TIME_GAME_FLAG", true)) << "the catch-up of the next start is armed";
    const int64_t gold = number("DATA_SAVE_SCORE");
    const int64_t power = number("DATA_SAVE_USER_BATTLE_POWER");
    ASSERT_GT(power, 0);
    ASSERT_GT(gold, 1000) << "some seconds of play earned gold";

    // As if an hour had passed: the next start pays it through the catch-up. 3690 s
    // away (plus the second or two until the catch-up runs) takes the morale from 150 to
    // 150 − 3690 / 180 = 129.5 and a little less: 129.
    const int64_t before = wallSeconds();
    DataManager::getInstance()->saveData("LOCAL_TIME_BY_PHONE", std::to_string(before - 3690), true);
    engine::Settings::closeInstance();
    // The splash (3 s) and one second of the battle screen, then the run ends.
    Launch next;
    next.frames = 240;
    next.outFd = logFd;
    pid = startHost(data.path(), next);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitEnd(pid, std::chrono::seconds(60), &status));
    const int64_t after = wallSeconds();
    pid = -1;
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    engine::Settings::closeInstance();
    EXPECT_EQ(DataManager::getInstance()->loadData("MY_MORALE_SPEED", 0, true), 129);
    // Gold of s seconds away: the sum over k < s of P × (150 − k / 180) / 500, less under
    // a tenth a second for the truncation; the one second of live play adds under 2 × P.
    auto exact = [power](double s) { return static_cast<double>(power) * (150.0 * s - (s - 1.0) * s / 360.0) / 500.0; };
    const double low = exact(3690.0), high = exact(3690.0 + static_cast<double>(after - before));
    const double paid = static_cast<double>(number("DATA_SAVE_SCORE") - gold);
    EXPECT_GE(paid, low - 3690.0 - low * 1e-6);
    EXPECT_LE(paid, high + 2.0 * static_cast<double>(power) + high * 1e-6);
    // The end of this run is a trip away of its own.
    EXPECT_GE(number("LOCAL_TIME_BY_PHONE"), before);
    EXPECT_FALSE(flag("MY_SAVED_TIME_GAME_FLAG", true));
    engine::Settings::closeInstance();
}

INSTANTIATE_TEST_SUITE_P(Ways, DesktopProgramEnds,
                         ::testing::Values(Way{"Terminate", Ending::Terminate}, Way{"Interrupt", Ending::Interrupt},
                                           Way{"HangUp", Ending::HangUp},
                                           Way{"InterruptAfterTheOutputClosed", Ending::InterruptAfterTheOutputClosed},
                                           Way{"WindowDestroyed", Ending::WindowDestroyed}),
                         [](const ::testing::TestParamInfo<Way>& info) { return std::string(info.param.name); });

// A headless run draws the same random numbers each time (the boss's attack times on the
// first half of the floors that the end's forecast stores), whenever it starts; --seed gives
// other ones.
TEST_F(DesktopProgramEnd, AHeadlessRunDrawsTheSameNumbersEachTime) {
    struct Run {
        const char* name;
        std::vector<std::string> extra;
    };
    const Run runs[] = {{"first", {}}, {"second", {}}, {"seeded", {"--seed", "7"}}};
    std::vector<std::vector<std::string>> drawn;
    for (const Run& r : runs) {
        SCOPED_TRACE(r.name);
        TempDir data;
        saveGame();
        for (int floor : {3, 4})
            DataManager::getInstance()->saveData(("DATA_SAVE_USER_LATER_LEVEL_[" + std::to_string(floor) + "]").c_str(), 5,
                                                 true);
        engine::Settings::closeInstance();
        const int logFd = ::open(data.file("host.log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(logFd, 0);
        Launch how;
        how.frames = 120;
        how.outFd = logFd;
        how.extra = r.extra;
        pid = startHost(data.path(), how);
        ::close(logFd);
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_TRUE(waitEnd(pid, std::chrono::seconds(60), &status));
        pid = -1;
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        engine::Settings::closeInstance();
        std::vector<std::string> values;
        for (int floor : {1, 2})
            values.push_back(text(("MY_SAVED_BOSS_ATTACK_RANDOM[" + std::to_string(floor) + "]_ATTACK_TIME").c_str()));
        EXPECT_FALSE(values[0].empty());
        EXPECT_FALSE(values[1].empty());
        drawn.push_back(values);
        if (drawn.size() == 2) {
            EXPECT_EQ(drawn[0], drawn[1]) << "two headless runs drew different numbers";
        }
        engine::Settings::closeInstance();
        // The clock's next second: a seed from the wall clock would differ.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    }
    EXPECT_NE(drawn[0], drawn[2]) << "the seed option changed nothing";
}
