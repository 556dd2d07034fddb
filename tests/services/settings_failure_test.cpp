// The store under conditions a player's device can be in: the file held by another process,
// a read-only file, a foreign file, a full disk; and what a save costs on the disk.
#include "engine/Log.h"
#include "engine/Settings.h"
#include "support/StoreLocker.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using engine::Settings;

namespace {

// Names in the folder that the store set aside as damaged.
std::vector<std::string> setAside(const TempDir& tmp) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path())) {
        std::string n = e.path().filename().string();
        if (n.find(".damaged-") != std::string::npos) names.push_back(n);
    }
    return names;
}

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A saved game of a few values, written and closed.
void writeSavedGame(const TempDir& tmp) {
    Settings::closeInstance();
    Settings& s = Settings::instance();
    EXPECT_EQ(s.getFilePath(), tmp.file("settings.sqlite"));
    s.setString("DATA_SAVE_SCORE", "gold-of-a-long-game");
    s.setInt("DEFENSE_LEVEL", 7);
    ASSERT_TRUE(s.flush());
    Settings::closeInstance();
}

// The folder made read-only for this process: a read-only mount over it when we may mount
// (root ignores file modes), the file modes otherwise. Undone on destruction.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& dir) : dir_(dir) {
        if (::geteuid() == 0) {
            mounted_ = ::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                       ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
            ok_ = mounted_;
        } else {
            ok_ = ::chmod((dir + "settings.sqlite").c_str(), 0444) == 0 && ::chmod(dir.c_str(), 0555) == 0;
        }
    }
    ~ReadOnlyFolder() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
        ::chmod(dir_.c_str(), 0755);
        ::chmod((dir_ + "settings.sqlite").c_str(), 0644);
    }
    bool ok() const { return ok_; }

private:
    std::string dir_;
    bool mounted_ = false, ok_ = false;
};

}  // namespace

// A save costs no disk sync; sync() makes everything saved before it durable at once.
TEST(SettingsDisk, OrdinaryFlushesMakeNoDiskSyncAndSyncMakesThemDurable) {
    TempDir tmp;
    Settings& s = Settings::instance();
    s.setInt("WARM_UP", 1);
    ASSERT_TRUE(s.sync());
    const long long before = Settings::syncCount();
    for (int frame = 0; frame < 600; ++frame) {
        s.setFloat("CASINO_SHOW_COURT", 3600.f - static_cast<float>(frame) / 60.f);
        ASSERT_TRUE(s.flush());
    }
    // Starting the log afresh after a sync may cost one.
    EXPECT_LE(Settings::syncCount() - before, 1) << "600 ordinary saves";
    ASSERT_TRUE(s.sync());
    const long long afterSync = Settings::syncCount() - before;
    EXPECT_GE(afterSync, 1);
    EXPECT_LE(afterSync, 4);
    ASSERT_TRUE(s.sync());
    EXPECT_EQ(Settings::syncCount() - before, afterSync) << "nothing new to sync";
    // The same file, read back.
    tmp.reopenSettings();
    EXPECT_EQ(Settings::instance().getFloat("CASINO_SHOW_COURT"), 3600.f - 599.f / 60.f);
}

// A store held by another process for 5 s at start is waited for, then read: the saved game
// is played and the file never renamed.
TEST(SettingsDisk, StoreLockedByAnotherProcessIsWaitedForAndRead) {
    TempDir tmp;
    writeSavedGame(tmp);
    StoreLocker locker(tmp.file("settings.sqlite"), 5);
    ASSERT_TRUE(locker.holding()) << "the locking process did not start";

    Settings& s = Settings::instance();
    EXPECT_EQ(s.access(), Settings::Access::ReadWrite);
    EXPECT_EQ(s.getString("DATA_SAVE_SCORE"), "gold-of-a-long-game");
    EXPECT_EQ(s.getInt("DEFENSE_LEVEL"), 7);
    EXPECT_TRUE(setAside(tmp).empty());
    s.setInt("DEFENSE_LEVEL", 8);
    EXPECT_TRUE(s.flush());
    EXPECT_TRUE(locker.finish());
    tmp.reopenSettings();
    EXPECT_EQ(Settings::instance().getInt("DEFENSE_LEVEL"), 8);
}

// A store that cannot be written is read: the saved game is played, the file stays as it was,
// and every save says it failed.
TEST(SettingsDisk, ReadOnlyStoreIsReadAndReportsFailedSaves) {
    TempDir tmp;
    writeSavedGame(tmp);
    const std::string before = bytesOf(tmp.file("settings.sqlite"));
    {
        ReadOnlyFolder ro(tmp.path());
        if (!ro.ok()) GTEST_SKIP() << "cannot make a read-only folder here";
        Settings& s = Settings::instance();
        EXPECT_EQ(s.access(), Settings::Access::ReadOnly);
        EXPECT_NE(s.problem().find("settings.sqlite"), std::string::npos) << s.problem();
        EXPECT_EQ(s.getString("DATA_SAVE_SCORE"), "gold-of-a-long-game");
        EXPECT_EQ(s.getInt("DEFENSE_LEVEL"), 7);
        s.setInt("DEFENSE_LEVEL", 9);
        EXPECT_FALSE(s.flush());
        EXPECT_NE(s.lastFailure(), 0);
        EXPECT_EQ(s.getInt("DEFENSE_LEVEL"), 9) << "the session keeps its value";
        Settings::closeInstance();
    }
    EXPECT_TRUE(setAside(tmp).empty());
    EXPECT_TRUE(bytesOf(tmp.file("settings.sqlite")) == before) << "the file was changed";
}

// A database of another program is not this game's save but not damaged either: it is left
// alone, and the game knows it cannot save.
TEST(SettingsDisk, ForeignDatabaseIsLeftAlone) {
    TempDir tmp;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(tmp.file("settings.sqlite").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE entries(name TEXT, amount REAL);"
                                   "INSERT INTO entries VALUES('x', 1.5);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const std::string before = bytesOf(tmp.file("settings.sqlite"));
    Settings& s = Settings::instance();
    EXPECT_NE(s.access(), Settings::Access::ReadWrite);
    EXPECT_FALSE(s.problem().empty());
    s.setInt("A", 1);
    EXPECT_FALSE(s.flush());
    Settings::closeInstance();
    EXPECT_TRUE(setAside(tmp).empty());
    EXPECT_TRUE(bytesOf(tmp.file("settings.sqlite")) == before) << "the file was changed";
}

// A file size limit (a full disk) during play: saves fail and keep their values; the failure
// is logged once; once there is room again the next save writes what the session earned.
// Runs in a child, whose limit cannot touch other tests.
TEST(SettingsDisk, FullDiskKeepsValuesAndWritesThemOnceThereIsRoom) {
    TempDir tmp;
    writeSavedGame(tmp);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int logged = 0;
        engine::setLogSink([&logged](const std::string& l) {
            if (l.find("failed") != std::string::npos) ++logged;
        });
        std::signal(SIGXFSZ, SIG_IGN);
        Settings& s = Settings::instance();
        if (s.access() != Settings::Access::ReadWrite) ::_exit(10);
        s.setInt("WARM_UP", 1);
        if (!s.sync()) ::_exit(11);
        rlimit lim{};
        ::getrlimit(RLIMIT_FSIZE, &lim);
        rlimit tight = lim;
        tight.rlim_cur = 0;  // no file may grow
        ::setrlimit(RLIMIT_FSIZE, &tight);
        int failed = 0;
        for (int i = 0; i < 2000; ++i) {
            s.setString("DATA_SAVE_SCORE", "earned-" + std::to_string(i) + std::string(200, 'g'));
            if (!s.flush()) ++failed;
        }
        if (failed == 0) ::_exit(12);
        if (logged != 1) ::_exit(13);
        if (s.lastFailure() == 0) ::_exit(14);
        ::setrlimit(RLIMIT_FSIZE, &lim);
        s.setInt("DEFENSE_LEVEL", 8);
        if (!s.flush()) ::_exit(15);
        if (!s.sync()) ::_exit(16);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_EQ(WEXITSTATUS(status), 0);
    Settings& s = Settings::instance();
    EXPECT_EQ(s.getString("DATA_SAVE_SCORE"), "earned-1999" + std::string(200, 'g'));
    EXPECT_EQ(s.getInt("DEFENSE_LEVEL"), 8);
    EXPECT_EQ(s.getInt("WARM_UP"), 1);
    EXPECT_TRUE(setAside(tmp).empty());
}

// Values set inside a batch reach the file in one commit: a process stopped at that commit
// keeps none of them, one stopped after it keeps all.
TEST(SettingsDisk, BatchCommitsItsValuesTogether) {
    TempDir tmp;
    writeSavedGame(tmp);
    for (int stopAt : {1, 2}) {
        SCOPED_TRACE(stopAt);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int commits = 0;
            Settings::setBeforeCommitHook([&] {
                if (++commits == stopAt) ::_exit(0);
            });
            Settings& s = Settings::instance();
            s.beginBatch();
            s.setString("DATA_SAVE_SCORE", "paid");
            s.flush();
            s.beginBatch();
            s.setInt("DEFENSE_LEVEL", 8);
            s.sync();
            s.endBatch();
            s.setInt("DATA_SAVE_USER_LATER_LEVEL_[1]", 1);
            s.flush();
            s.endBatch();
            s.setInt("AFTER", 1);
            s.flush();
            ::_exit(1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        tmp.reopenSettings();
        Settings& s = Settings::instance();
        if (stopAt == 1) {
            EXPECT_EQ(s.getString("DATA_SAVE_SCORE"), "gold-of-a-long-game");
            EXPECT_EQ(s.getInt("DEFENSE_LEVEL"), 7);
            EXPECT_FALSE(s.hasKey("DATA_SAVE_USER_LATER_LEVEL_[1]"));
        } else {
            EXPECT_EQ(s.getString("DATA_SAVE_SCORE"), "paid");
            EXPECT_EQ(s.getInt("DEFENSE_LEVEL"), 8);
            EXPECT_EQ(s.getInt("DATA_SAVE_USER_LATER_LEVEL_[1]"), 1);
            EXPECT_FALSE(s.hasKey("AFTER"));
        }
        writeSavedGame(tmp);
    }
}

// During play a save that finds another process writing fails at once and keeps its value;
// the last save before the program ends waits for the lock and writes it.
TEST(SettingsDisk, OnlyTheLastSaveWaitsForAnotherProcessWriting) {
    TempDir tmp;
    writeSavedGame(tmp);
    Settings& s = Settings::instance();
    ASSERT_EQ(s.access(), Settings::Access::ReadWrite);
    {
        StoreLocker locker(tmp.file("settings.sqlite"), 1, StoreLocker::Hold::Writing);
        ASSERT_TRUE(locker.holding());
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 10; ++i) {
            s.setInt("DEFENSE_LEVEL", 10 + i);
            EXPECT_FALSE(s.flush());
        }
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.5)
            << "saves waited for the lock";
        EXPECT_EQ(s.failureCause(), Settings::Cause::Locked);
        s.setWaitForLocks(true);
        EXPECT_TRUE(s.flush()) << "the last save did not wait for the lock";
        EXPECT_TRUE(locker.finish());
    }
    tmp.reopenSettings();
    EXPECT_EQ(Settings::instance().getInt("DEFENSE_LEVEL"), 19);
    EXPECT_EQ(Settings::instance().getString("DATA_SAVE_SCORE"), "gold-of-a-long-game");
}
