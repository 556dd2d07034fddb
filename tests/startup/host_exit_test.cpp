// The desktop program ends as a phone app leaves: a signal or the end of the run makes the
// full save with the phone time, and the next start pays the time away.
#include <gtest/gtest.h>

#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "GameEngine/DataManager.h"
#include "core/GameConfig.h"
#include "engine/FileUtils.h"
#include "engine/Settings.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

int64_t wallSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

// Starts the desktop program headless on a data folder; its output goes to a log file.
pid_t startHost(const std::string& dataDir, long frames, const std::string& logFile) {
    std::vector<std::string> args = {QV_HOST_BINARY, "--headless", "--frames", std::to_string(frames),
                                     "--data-dir", dataDir, "--lang", "en"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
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

TEST_F(DesktopProgramEnd, ASignalSavesThePhoneTimeAndTheNextStartPaysTheTimeAway) {
    const int signals[] = {SIGTERM, SIGINT};
    for (int sig : signals) {
        SCOPED_TRACE(sig);
        TempDir data;
        saveGame();
        const std::string log = data.file("host.log");

        pid = startHost(data.path(), 1000000000L, log);
        ASSERT_GT(pid, 0);
        // Headless frames run as fast as they are drawn; with the game's pictures drawn in
        // software that is a hundred or more a second even on a busy machine, and the 5.5 s
        // loading screen takes 330.
        std::this_thread::sleep_for(std::chrono::seconds(15));
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "still playing when the signal comes";
        const int64_t sent = wallSeconds();
        const auto start = Clock::now();
        ASSERT_EQ(::kill(pid, sig), 0);
        // Meant to end at once; the slack is for a loaded machine, not for the program.
        ASSERT_TRUE(waitEnd(pid, std::chrono::seconds(3), &status)) << "the program did not end";
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        const int64_t ended = wallSeconds();
        pid = -1;
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        RecordProperty(sig == SIGTERM ? "sigterm_ms" : "sigint_ms", static_cast<int>(took.count()));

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
        pid = startHost(data.path(), 240, log);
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
}
