// The desktop program runs the real start-up and the splash screen without a display.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "GameEngine/DataEncryptor.h"
#include "core/GameConfig.h"
#include "render/Png.h"
#include "support/StoreLocker.h"
#include "support/TempDir.h"

namespace {

// `status` is the raw wait status from pclose, so 0 means a normal exit with code 0. It stays -1
// when the shell could not be opened.
struct HostRun {
    int status = -1;
    std::vector<std::string> lines;
};

HostRun runHost(const std::string& args) {
    HostRun r;
    // Only the program path is quoted here, so callers must quote the paths inside `args`. Joining
    // stderr to stdout lets a test find a message whichever stream it went to.
    const std::string cmd = std::string("'") + QV_HOST_BINARY + "' " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::string line;
    char buf[4096];
    // fgets hands over at most 4095 characters at a time, so a longer line comes in pieces and is
    // joined until its newline arrives.
    while (std::fgets(buf, sizeof buf, p)) {
        line += buf;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            r.lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty()) r.lines.push_back(line);
    // pclose waits for the program to end, so the caller can read the files of the run as soon as
    // this returns.
    r.status = ::pclose(p);
    return r;
}

}  // namespace

TEST(DesktopProgram, HeadlessStartUpAndSplashRunCleanAndDrawSomething) {
    TempDir temp;
    const std::string shot = temp.file("shot.png");
    const HostRun run = runHost("--headless --frames 240 --screenshot '" + shot + "' --data-dir '" +
                            temp.file("data") + "' --lang en");
    ASSERT_EQ(run.status, 0);

    // Whole words in any case: "Error:" is caught, while "failsafe" is not.
    const std::regex failure("\\b(fail|failed|failure|error|exception|abort|aborted|crash|fatal)\\b",
                             std::regex::icase);
    for (const std::string& l : run.lines) EXPECT_FALSE(std::regex_search(l, failure)) << l;
    // A run that printed nothing would pass the check above, so one known line must also be there,
    // matched whole.
    bool started = false;
    for (const std::string& l : run.lines)
        if (l == "Game mode set to Release") started = true;
    EXPECT_TRUE(started) << "the game's own start-up did not run";

    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(engine::readPng(shot, w, h, pixels));
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    // The set keeps one entry per distinct pixel value: a frame of a single colour gives size 1,
    // and two colours are enough to pass.
    const std::set<uint32_t> colours(pixels.begin(), pixels.end());
    EXPECT_GT(colours.size(), 1u) << "the screenshot is one flat colour";
}

namespace {

bool anyLineHas(const HostRun& run, const std::string& part) {
    for (const std::string& l : run.lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

// Without its settings key string, or without any store it can use, the program does not play
// on losing everything: it refuses to start and names what is missing.
TEST(DesktopProgram, RefusesToStartWhenItCannotKeepProgress) {
    TempDir temp;
    // The file exists and has an entry, so this case differs from the absent file only in what the
    // program finds inside.
    ASSERT_TRUE(temp.write("nokey.conf", "leaderboard_id = board\n"));
    // No folder can be made beneath a regular file, even by root, whom permission bits would not
    // stop.
    ASSERT_TRUE(temp.write("blocker", "a file where the data folder should be"));
    struct Case {
        const char* name;
        std::string args, named;
    } cases[] = {
        {"no configuration file", "--config '" + temp.file("absent.conf") + "' --data-dir '" + temp.file("d1") + "'",
         temp.file("absent.conf")},
        {"no settings key in it", "--config '" + temp.file("nokey.conf") + "' --data-dir '" + temp.file("d2") + "'",
         temp.file("nokey.conf")},
        {"no usable data folder", "--data-dir '" + temp.file("blocker/data") + "'", temp.file("blocker/data")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun run = runHost("--headless --frames 60 " + c.args);
        // A crash also gives a non-zero status, so the two messages below are what show a
        // deliberate refusal.
        EXPECT_NE(run.status, 0);
        EXPECT_TRUE(anyLineHas(run, c.named)) << "the message does not name " << c.named;
        EXPECT_TRUE(anyLineHas(run, "cannot keep its progress"));
        EXPECT_FALSE(anyLineHas(run, "Game mode set to Release")) << "the game started";
    }
}

namespace {

// The launch count the program keeps in its store, deciphered with the shipped key string.
int storedStartCount(const std::string& storeFile) {
    sqlite3* db = nullptr;
    std::string stored;
    // Opened read-only, so looking at the store neither creates a missing file nor changes the one
    // under test.
    if (sqlite3_open_v2(storeFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM entries WHERE key = 'KEY_START_COUNT'", -1, &st, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            stored = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        // Finalizing a null statement does nothing, so this also serves when the open or the
        // prepare failed.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    GameConfig::instance().load();
    const std::string text = DataEncryptor::getInstance()->decrypt(stored, GameConfig::instance().get(config::kSettingsKey));
    // -1 for an empty text cannot be mistaken for a real count; text that is not a number gives 0.
    return text.empty() ? -1 : std::atoi(text.c_str());
}

bool anythingSetAside(const TempDir& temp, const std::string& folder) {
    for (const auto& e : std::filesystem::directory_iterator(temp.file(folder)))
        if (e.path().filename().string().find(".damaged-") != std::string::npos) return true;
    return false;
}

}  // namespace

// A saved game whose store another process holds for 5 s at start is waited for and played on.
TEST(DesktopProgram, AStoreLockedAtStartIsWaitedForAndPlayedOn) {
    TempDir temp;
    const std::string args = "--headless --frames 30 --data-dir '" + temp.file("data") + "'";
    ASSERT_EQ(runHost(args).status, 0);
    const std::string storeFile = temp.file("data/settings.sqlite");
    // The first run made the store and counted itself, which sets the baseline for the second run.
    ASSERT_EQ(storedStartCount(storeFile), 1);

    StoreLocker locker(storeFile, 5);
    ASSERT_TRUE(locker.holding());
    const HostRun second = runHost(args);
    locker.finish();
    EXPECT_EQ(second.status, 0);
    EXPECT_FALSE(anythingSetAside(temp, "data"));
    // 1 from the first run plus 1 for this launch. A fresh store would say 1 again.
    EXPECT_EQ(storedStartCount(storeFile), 2) << "the saved game was not the one played";
}

// A read-only store is played as it stands, the player hears it cannot save, and the file is
// neither renamed nor changed.
TEST(DesktopProgram, AReadOnlyStoreIsPlayedAndLeftAsItIs) {
    TempDir temp;
    const std::string args = "--headless --frames 30 --data-dir '" + temp.file("data") + "'";
    ASSERT_EQ(runHost(args).status, 0);
    const std::string dir = temp.file("data");
    std::ifstream in(dir + "/settings.sqlite", std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    bool readOnly = false;
    // Root passes over permission bits, so it needs a read-only mount. That takes two calls
    // because the first bind ignores the read-only flag; the remount applies it.
    if (::geteuid() == 0) {
        readOnly = ::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                   ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    } else {
        // The folder loses its write bit too, since renaming or creating a file depends on the
        // folder's permissions and not on the file's.
        readOnly = ::chmod((dir + "/settings.sqlite").c_str(), 0444) == 0 && ::chmod(dir.c_str(), 0555) == 0;
    }
    // The bind may have worked and the remount failed, so the mount is dropped before skipping.
    if (!readOnly) {
        ::umount2(dir.c_str(), MNT_DETACH);
        GTEST_SKIP() << "cannot make a read-only folder here";
    }
    const HostRun second = runHost(args);
    // Write access comes back before the checks, so the temporary folder can be cleaned up
    // whatever they find.
    if (::geteuid() == 0) ::umount2(dir.c_str(), MNT_DETACH);
    ::chmod(dir.c_str(), 0755);
    EXPECT_EQ(second.status, 0);
    EXPECT_TRUE(anyLineHas(second, "can be read but not written"));
    EXPECT_TRUE(anyLineHas(second, "the game cannot save"));
    EXPECT_FALSE(anythingSetAside(temp, "data"));
    std::ifstream again(dir + "/settings.sqlite", std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    // Compared inside EXPECT_TRUE so that a failure does not print two whole binary files.
    EXPECT_TRUE(after == before) << "the store was changed";
    // Still 1 after two launches, because the second could not write its count.
    EXPECT_EQ(storedStartCount(dir + "/settings.sqlite"), 1);
}
