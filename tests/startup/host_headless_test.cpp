// The desktop program runs the real start-up and the splash screen without a display.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "GameEngine/DataEncryptor.h"
#include "core/GameConfig.h"
#include "render/Png.h"
#include "support/FullDisk.h"
#include "support/StoreLocker.h"
#include "support/TempDir.h"

namespace {

// `status` is the raw wait status from pclose, so 0 means a normal exit with code 0. It stays -1
// when the shell could not be opened.
struct HostRun {
    int status = -1;
    std::vector<std::string> lines;
};

// Runs a shell command line, its output and errors read line by line.
HostRun runShell(const std::string& commandLine) {
    HostRun r;
    const std::string cmd = "(" + commandLine + ") 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::string line;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) {
        line += buf;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            r.lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty()) r.lines.push_back(line);
    r.status = ::pclose(p);
    return r;
}

HostRun runHost(const std::string& args) { return runShell(std::string("'") + QV_HOST_BINARY + "' " + args); }

// Whether a log line holds one of the words a failure is told with, in any case.
bool saysFailure(const std::string& line) {
    static const std::set<std::string> words = {"fail",      "failed", "failure", "error", "exception",
                                                "abort",     "aborted", "crash",  "fatal"};
    std::string word;
    for (size_t i = 0; i <= line.size(); ++i) {
        const unsigned char c = i < line.size() ? static_cast<unsigned char>(line[i]) : ' ';
        if (std::isalnum(c) || c == '_') {
            word += static_cast<char>(std::tolower(c));
        } else {
            if (words.count(word)) return true;
            word.clear();
        }
    }
    return false;
}

}  // namespace

TEST(DesktopProgram, HeadlessStartUpAndSplashRunCleanAndDrawSomething) {
    TempDir temp;
    const std::string shot = temp.file("shot.png");
    const HostRun run = runHost("--headless --frames 240 --screenshot '" + shot + "' --data-dir '" +
                            temp.file("data") + "' --lang en");
    ASSERT_EQ(run.status, 0);

    for (const std::string& l : run.lines) EXPECT_FALSE(saysFailure(l)) << l;
    bool started = false;
    for (const std::string& l : run.lines)
        if (l == "Game mode set to Release") started = true;
    EXPECT_TRUE(started) << "the game's own start-up did not run";

    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(engine::readPng(shot, w, h, pixels));
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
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

namespace {

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A text of the game's Japanese language file, up to its first "%s".
std::string japaneseText(const char* key) {
    std::ifstream in(std::string(QV_ARTWORKS_DIR) + "/localized_ja.json");
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string tag = std::string("\"") + key + "\": \"";
    const size_t at = json.find(tag);
    if (at == std::string::npos) return std::string();
    const std::string text = json.substr(at + tag.size(), json.find('"', at + tag.size()) - at - tag.size());
    return text.substr(0, std::min(text.find("%s"), text.find("\\n")));
}

// What can stand where the store should be, and what becomes of the start.
enum class Outcome { Refused, PlayedWithoutSaving };
struct StoreCase {
    const char* name;
    Outcome outcome;
    // Runs the program through this shell prefix (another user, a limit); the program
    // itself is what `timeout` ends.
    const char* runPrefix;
};

void PrintTo(const StoreCase& c, std::ostream* out) { *out << c.name; }

class DesktopProgramStore : public ::testing::TestWithParam<StoreCase> {
protected:
    // Makes the case in the data folder, which holds a saved game; a reason to skip, or "".
    std::string prepare(const std::string& name, const std::string& d) {
        const std::string store = d + "/settings.sqlite";
        auto sqliteFile = [&](const char* sql) {
            std::filesystem::remove(store);
            sqlite3* db = nullptr;
            const bool ok = sqlite3_open(store.c_str(), &db) == SQLITE_OK &&
                            sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
            sqlite3_close(db);
            return ok ? "" : "cannot write the test's database";
        };
        if (name == "Folder") {
            std::filesystem::remove(store);
            std::filesystem::create_directory(store);
        } else if (name == "LinkToNothing") {
            std::filesystem::remove(store);
            std::filesystem::create_symlink(d + "/gone/settings.sqlite", store);
        } else if (name == "LinkToDevNull") {
            std::filesystem::remove(store);
            std::filesystem::create_symlink("/dev/null", store);
        } else if (name == "Pipe") {
            std::filesystem::remove(store);
            if (::mkfifo(store.c_str(), 0600) != 0) return "no FIFO here";
        } else if (name == "AnotherProgramsTable") {
            return sqliteFile("CREATE TABLE scores(player TEXT, points INTEGER); INSERT INTO scores VALUES('mika', 12);");
        } else if (name == "EntriesOfAnotherShape") {
            return sqliteFile("CREATE TABLE entries(name TEXT, amount REAL); INSERT INTO entries VALUES('x', 1.5);");
        } else if (name == "UnreadableFolder") {
            if (::geteuid() != 0) return "runs the program as another user, which needs root";
            if (std::system("command -v setpriv >/dev/null") != 0) return "setpriv is missing";
            ::chmod(d.c_str(), 0700);  // root's, and the program runs as nobody
        } else if (name == "FullDisk") {
            const std::string saved = bytesOf(store);
            std::filesystem::remove(store);
            disk_ = std::make_unique<FullDisk>(d);
            if (!disk_->ok()) return "cannot mount a small filesystem here (needs root)";
            std::ofstream(store, std::ios::binary) << saved;
            disk_->fill();
        }
        return "";
    }
    std::unique_ptr<FullDisk> disk_;
};

}  // namespace

// Whatever stands where the store should be, the player is told in the game's language, the
// program ends at once without waiting on it, and a saved game is neither moved nor changed.
// Where the saved game can still be read (a full disk, a file-size limit), it is played as it
// stands and the player hears it cannot save.
TEST_P(DesktopProgramStore, AStoreThatCannotBeOpenedIsToldToThePlayerAndKeptAsItIs) {
    const StoreCase& c = GetParam();
    const std::string told = japaneseText("MSG_STORE_CANNOT_OPEN");
    ASSERT_FALSE(told.empty());
    TempDir temp;
    ::chmod(temp.path().c_str(), 0755);
    const std::string dir = temp.file("data"), shots = temp.file("shots"), store = dir + "/settings.sqlite";
    // A saved game, left by a run of the program.
    ASSERT_EQ(runHost("--headless --frames 30 --data-dir '" + dir + "'").status, 0);
    std::filesystem::create_directory(shots);
    ::chmod(shots.c_str(), 0777);
    const std::string saved = bytesOf(store);
    const std::string skip = prepare(c.name, dir);
    if (!skip.empty()) GTEST_SKIP() << skip;
    const auto kind = std::filesystem::symlink_status(store).type();
    const std::string before = kind == std::filesystem::file_type::regular ? bytesOf(store) : std::string();

    const std::string shot = shots + "/shot.png";
    // Bounded: a program that waits on the path is ended and fails here. A run that plays
    // writes no picture (a file-size limit would refuse it).
    const std::string cmd = std::string("timeout -k 2 20 sh -c \"") + c.runPrefix + "'" + QV_HOST_BINARY +
                            "' --headless --frames 240 --lang ja --data-dir '" + dir + "'" +
                            (c.outcome == Outcome::Refused ? " --screenshot '" + shot + "'" : std::string()) + "\"";
    const auto start = std::chrono::steady_clock::now();
    const HostRun run = runShell(cmd);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_LT(WEXITSTATUS(run.status), 124) << "the program waited on the store and was ended";
    EXPECT_FALSE(anythingSetAside(temp, "data"));
    EXPECT_EQ(std::filesystem::symlink_status(store).type(), kind) << "the store's path was replaced";
    if (kind == std::filesystem::file_type::regular) {
        EXPECT_TRUE(bytesOf(store) == before) << "the file was changed";
    }
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    if (c.outcome == Outcome::Refused) {
        EXPECT_EQ(WEXITSTATUS(run.status), 1);
        EXPECT_LT(took, 15.0);
        EXPECT_TRUE(anyLineHas(run, "quorvex4: " + told)) << "the player is not told in Japanese";
        EXPECT_FALSE(anyLineHas(run, "Game mode set to Release")) << "the game started";
        // The notice's popup on the screen: its panel stands out from the dark backdrop.
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        ASSERT_TRUE(engine::readPng(shot, w, h, px)) << "nothing was shown";
        ASSERT_EQ(w * h, 640 * 960);
        EXPECT_NE(px[620 * 640 + 320], px[100 * 640 + 320]) << "no popup on the screen";
    } else {
        EXPECT_EQ(WEXITSTATUS(run.status), 0);
        EXPECT_TRUE(anyLineHas(run, "can be read but not written"));
        EXPECT_TRUE(anyLineHas(run, "the game cannot save"));
        EXPECT_TRUE(anyLineHas(run, "Game mode set to Release"));
        EXPECT_TRUE(bytesOf(store) == saved) << "the saved game was changed";
        // Without the limit, the next start plays the same saved game on.
        std::filesystem::remove(dir + "/filler");
        ASSERT_EQ(runHost("--headless --frames 30 --data-dir '" + dir + "'").status, 0);
        EXPECT_EQ(storedStartCount(store), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopProgramStore,
    ::testing::Values(StoreCase{"Folder", Outcome::Refused, "exec "}, StoreCase{"LinkToNothing", Outcome::Refused, "exec "},
                      StoreCase{"LinkToDevNull", Outcome::Refused, "exec "}, StoreCase{"Pipe", Outcome::Refused, "exec "},
                      StoreCase{"AnotherProgramsTable", Outcome::Refused, "exec "},
                      StoreCase{"EntriesOfAnotherShape", Outcome::Refused, "exec "},
                      StoreCase{"UnreadableFolder", Outcome::Refused, "exec setpriv --reuid=65534 --regid=65534 --clear-groups "},
                      StoreCase{"FileSizeLimitBelowTheSideFiles", Outcome::PlayedWithoutSaving, "ulimit -f 1; exec "},
                      StoreCase{"FullDisk", Outcome::PlayedWithoutSaving, "exec "}),
    [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

// A second program on a data folder that one already plays on refuses, telling the player
// in the game's language, and the first one plays on and saves at its end.
TEST(DesktopProgram, ASecondProgramOnTheSameDataFolderRefuses) {
    TempDir temp;
    const std::string dir = temp.file("data"), log = temp.file("first.log");
    const std::string first = "'" + std::string(QV_HOST_BINARY) + "' --headless --frames 100000000 --data-dir '" + dir +
                              "' > '" + log + "' 2>&1 & echo $!";
    const HostRun started = runShell(first);
    ASSERT_FALSE(started.lines.empty());
    const pid_t pid = static_cast<pid_t>(std::atoi(started.lines.back().c_str()));
    ASSERT_GT(pid, 0);
    struct EndFirst {
        pid_t pid;
        ~EndFirst() {
            if (pid > 0 && ::kill(pid, SIGKILL) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    } endFirst{pid};
    bool playing = false;
    for (int i = 0; i < 400 && !playing; ++i) {
        playing = bytesOf(log).find("Game mode set to Release") != std::string::npos;
        if (!playing) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(playing) << bytesOf(log);

    const HostRun second = runShell("timeout -k 2 20 '" + std::string(QV_HOST_BINARY) +
                                    "' --headless --frames 30 --lang ja --data-dir '" + dir + "'");
    ASSERT_TRUE(WIFEXITED(second.status));
    EXPECT_EQ(WEXITSTATUS(second.status), 1);
    EXPECT_TRUE(anyLineHas(second, "quorvex4: " + japaneseText("MSG_ALREADY_RUNNING")));
    EXPECT_FALSE(anyLineHas(second, "Game mode set to Release")) << "the second program started the game";

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
        ended = ::kill(pid, 0) != 0;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(ended) << "the first program did not end";
    endFirst.pid = -1;
    EXPECT_EQ(storedStartCount(dir + "/settings.sqlite"), 1);
    EXPECT_NE(bytesOf(log).find("host: ending on signal"), std::string::npos);
}
