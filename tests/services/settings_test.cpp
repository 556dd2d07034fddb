/*
 * Checks what the store keeps by writing values through the Settings singleton, flushing, and
 * reading them back after tmp.reopenSettings(), so that a passing read has to come from the SQLite
 * file and not from memory. A TempDir comes first in each test because it decides where the
 * store's file lies. The store opens on the first call of Settings::instance(), so damaged files,
 * changed paths and log captures have to be in place before that call. Some tests go round the
 * store with their own SQLite connection to see the rows themselves, and the last one kills a
 * writing child process to check that flushed values survive.
 */
#include "engine/Log.h"
#include "engine/Settings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using engine::Settings;

namespace {

// Lines logged while one of these lives.
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        // The sink holds a raw pointer to this object, so a capture must stay where it was built.
        // The destructor takes the sink away before lines is destroyed; otherwise the next log
        // line would be pushed into a dead vector.
        engine::setLogSink([this](const std::string& l) { lines.push_back(l); });
    }
    ~LogCapture() { engine::setLogSink(nullptr); }
    bool contains(const std::string& part) const {
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

// Rows written straight from the file, bypassing the store's memory.
int rowCount(const std::string& path) {
    sqlite3* db = nullptr;
    // Stays -1 when the file cannot be opened or has no entries table, which keeps a failure apart
    // from an empty table's 0.
    int n = -1;
    // Opened read-only so that counting cannot create a missing file or change the one under test.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM entries", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        // The statement goes before the connection, since sqlite3_close refuses while one is still
        // open. Both calls accept null, so the failure paths need no branches.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

}  // namespace

TEST(Settings, EveryTypeRoundTripsThroughTheFile) {
    TempDir tmp;
    {
        Settings& s = Settings::instance();
        EXPECT_EQ(s.getFilePath(), tmp.file("settings.sqlite"));
        // Multi-byte UTF-8, both kinds of quotes and SQL text in one value: pasting it into a
        // statement instead of binding it would break the write or the table.
        s.setString("S", "caf\xc3\xa9 \xf0\x9f\x98\x80 'quotes' \"and\" ; DROP TABLE entries; --");
        s.setString("EMPTY", "");
        // Written as a subtraction because 2147483648 does not fit an int, so the plain literal
        // would have a wider type before the minus applied.
        s.setInt("I", -2147483647 - 1);
        s.setInt("J", 2147483647);
        // Neither 0.1 nor 1/3 is exact in binary, and both are compared with plain equality below,
        // so the stored form has to keep enough digits to give back the same bits.
        s.setFloat("F", 0.1f);
        s.setDouble("D", 1.0 / 3.0);
        s.setBool("T", true);
        s.setBool("B", false);
        s.setString("LL", "-9223372036854775807");
        ASSERT_TRUE(s.flush());
    }
    tmp.reopenSettings();
    Settings& s = Settings::instance();
    EXPECT_EQ(s.getString("S"), "caf\xc3\xa9 \xf0\x9f\x98\x80 'quotes' \"and\" ; DROP TABLE entries; --");
    EXPECT_TRUE(s.hasKey("EMPTY"));
    // An empty string is a value, not a missing key, so the default must not replace it.
    EXPECT_EQ(s.getString("EMPTY", "def"), "");
    EXPECT_EQ(s.getInt("I"), -2147483647 - 1);
    EXPECT_EQ(s.getInt("J"), 2147483647);
    EXPECT_EQ(s.getFloat("F"), 0.1f);
    EXPECT_EQ(s.getDouble("D"), 1.0 / 3.0);
    EXPECT_TRUE(s.getBool("T"));
    // The default is the opposite of the stored value; a lost entry would read as true and fail.
    EXPECT_FALSE(s.getBool("B", true));
    EXPECT_EQ(s.getString("LL"), "-9223372036854775807");
}

TEST(Settings, TimesPast2038KeepAllTheirDigitsAndOldIntEntriesReadTheSame) {
    TempDir tmp;
    {
        Settings& s = Settings::instance();
        s.setInt64("LATE", 2177452800LL);
        s.setInt64("FAR", -9223372036854775807LL - 1);
        s.setInt("OLD", 1700000000);  // as saved games hold it
        // A parser that stops at the first letter would read 12 here. The default expected below
        // means the whole text has to be a number.
        s.setString("JUNK", "12abc");
        ASSERT_TRUE(s.flush());
    }
    tmp.reopenSettings();
    Settings& s = Settings::instance();
    EXPECT_EQ(s.getInt64("LATE"), 2177452800LL);
    EXPECT_EQ(s.getInt64("FAR"), -9223372036854775807LL - 1);
    EXPECT_EQ(s.getInt64("OLD"), 1700000000);
    EXPECT_EQ(s.getInt64("JUNK", 7), 7);
    EXPECT_EQ(s.getInt64("NONE", 7), 7);
    EXPECT_EQ(s.getInt("OLD"), 1700000000);
    // Cut to 32 bits, 2177452800 would become 2177452800 - 4294967296 = -2117514496.
    EXPECT_EQ(s.getInt("LATE", 7), 7) << "a narrow read of a wide value gives the default, never a wrapped one";
}

TEST(Settings, MissingKeysAndUnreadableValuesGiveTheDefault) {
    TempDir tmp;
    // Nothing is flushed in this test, so the reads are answered from values that are still
    // pending.
    Settings& s = Settings::instance();
    s.setString("TEXT", "abc");
    s.setString("BIG", "99999999999");
    EXPECT_EQ(s.getString("NONE", "d"), "d");
    EXPECT_EQ(s.getInt("NONE", 7), 7);
    EXPECT_EQ(s.getFloat("NONE", 1.5f), 1.5f);
    EXPECT_EQ(s.getDouble("NONE", 2.5), 2.5);
    EXPECT_TRUE(s.getBool("NONE", true));
    EXPECT_FALSE(s.hasKey("NONE"));
    EXPECT_EQ(s.getInt("TEXT", 7), 7);
    EXPECT_EQ(s.getInt("BIG", 7), 7);  // out of int range
    EXPECT_EQ(s.getDouble("TEXT", 2.5), 2.5);
    EXPECT_TRUE(s.getBool("TEXT", true));
}

TEST(Settings, RemoveAndOverwriteReachTheFile) {
    TempDir tmp;
    {
        Settings& s = Settings::instance();
        s.setInt("A", 1);
        s.setInt("B", 2);
        ASSERT_TRUE(s.flush());
        // Both rows are already in the file by now, so the second flush has to update one and
        // delete the other, not just insert.
        s.setInt("A", 3);
        s.remove("B");
        // Removing a key that was not there must not make the flush fail.
        s.remove("NEVER");
        ASSERT_TRUE(s.flush());
    }
    tmp.reopenSettings();
    EXPECT_EQ(Settings::instance().getInt("A"), 3);
    EXPECT_FALSE(Settings::instance().hasKey("B"));
}

TEST(Settings, EqualValueAndEmptyFlushWriteNothing) {
    TempDir tmp;
    Settings& s = Settings::instance();
    s.setInt("A", 1);
    ASSERT_TRUE(s.flush());
    std::string path = s.getFilePath();
    ASSERT_EQ(rowCount(path), 1);
    // Remove the row behind the store's back: a write would bring it back.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DELETE FROM entries", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // The store's memory still holds A = 1, so this is no change and nothing becomes pending. Had
    // it been written, the row count would be 1 again.
    s.setInt("A", 1);
    EXPECT_TRUE(s.flush());
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(rowCount(path), 0);
    // A changed type is a change.
    s.setString("A", "1");
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(rowCount(path), 1);
}

TEST(Settings, UnflushedValuesAreWrittenOnClose) {
    TempDir tmp;
    Settings::instance().setString("K", "v");
    tmp.reopenSettings();
    EXPECT_EQ(Settings::instance().getString("K"), "v");
}

TEST(Settings, DamagedStoreIsSetAsideAndAFreshOneStarts) {
    struct Case {
        const char* name;
        std::string content;
    };
    // The terminator is appended separately because a string built from a literal stops at the
    // first zero byte. With it the text is SQLite's full 16-byte file signature, so the last two
    // cases get past a check of the signature alone.
    std::string header = std::string("SQLite format 3") + '\0';
    const Case cases[] = {
        {"text", "this is not a database, just some words\n"},
        {"truncated header", header + std::string(60, '\xff')},
        {"garbage pages", header + std::string(4096 * 3, '\x5a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        ASSERT_TRUE(tmp.write("settings.sqlite", c.content));
        // Has to exist before instance(), because the move and its log line happen while the store
        // opens.
        LogCapture logs;
        Settings& s = Settings::instance();
        EXPECT_TRUE(logs.contains("moved it to")) << "no log line";
        EXPECT_FALSE(s.hasKey("X"));
        s.setInt("X", 5);
        EXPECT_TRUE(s.flush());
        tmp.reopenSettings();
        EXPECT_EQ(Settings::instance().getInt("X"), 5);
        // The damaged file is kept for inspection, not deleted.
        bool keptAside = false;
        for (const auto& e : std::filesystem::directory_iterator(tmp.path())) {
            std::string n = e.path().filename().string();
            // The rfind at position 0 is a starts-with test. Names with -wal are left out, as a
            // side file would not hold the original bytes.
            if (n.rfind("settings.sqlite.damaged-", 0) == 0 && n.find("-wal") == std::string::npos) {
                std::ifstream in(e.path(), std::ios::binary);
                std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                keptAside = got == c.content;
            }
        }
        EXPECT_TRUE(keptAside);
    }
}

TEST(Settings, UnusableFolderKeepsTheGameRunningInMemory) {
    TempDir tmp;
    // A file where the folder should be: no store can be created there, even as root.
    ASSERT_TRUE(tmp.write("blocker", "file"));
    // The path runs through a regular file, so creating the folder fails whatever the permissions
    // are.
    engine::FileUtils::instance().setWritablePath(tmp.file("blocker/data"));
    LogCapture logs;
    Settings& s = Settings::instance();
    EXPECT_TRUE(logs.contains("in memory"));
    s.setInt("A", 4);
    EXPECT_EQ(s.getInt("A"), 4);
    EXPECT_FALSE(s.flush()) << "nothing reached a disk";
}

// A child saves and flushes in a loop and reports each flush that returned; it is killed at
// random moments. After every kill the store must open and hold everything reported.
TEST(Settings, KillAtAnyMomentKeepsEveryFlushedValue) {
    TempDir tmp;
    std::mt19937 rng(12345);
    long long lastReported = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // The store is closed before the fork because an SQLite connection must not be carried
        // into a child process; the child and the parent each open their own.
        Settings::closeInstance();
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            Settings& s = Settings::instance();
            long long n = std::stoll(s.getString("COUNT", "0"));
            for (;;) {
                ++n;
                std::string v = std::to_string(n);
                for (int k = 0; k < 10; ++k) {
                    char key[32];
                    std::snprintf(key, sizeof key, "KEY_[%d]", k);
                    // The length changes with n as well as the digits: 49 x's for n = 99, none for
                    // n = 100. A key left over from another round therefore cannot match.
                    s.setString(key, v + std::string(static_cast<size_t>(n % 50), 'x'));
                }
                s.setInt("INT", static_cast<int>(n));
                s.setDouble("DBL", static_cast<double>(n) / 4);
                s.setString("COUNT", v);
                // Leaving by _exit makes WIFSIGNALED false in the parent, so a failed flush or
                // report fails the test there.
                if (!s.flush()) ::_exit(3);
                if (::write(fds[1], &n, sizeof n) != static_cast<ssize_t>(sizeof n)) ::_exit(4);
            }
        }
        ::close(fds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(
            std::uniform_int_distribution<int>(3000, 60000)(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself: " << status;
        // The child's write end went with its death and the parent's was closed above, so the loop
        // empties the pipe and stops at end of file instead of blocking. If the child reported
        // nothing, lastReported keeps the earlier round's value.
        long long n;
        while (::read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) lastReported = n;
        ::close(fds[0]);

        LogCapture logs;
        Settings& s = Settings::instance();
        EXPECT_FALSE(logs.contains("unusable"));
        long long count = std::stoll(s.getString("COUNT", "0"));
        // A flush may commit before its report is written, never the other way round.
        ASSERT_GE(count, lastReported);
        // The other keys do not exist yet, so there is nothing to compare.
        if (count == 0) continue;  // killed before its first flush
        std::string v = std::to_string(count);
        for (int k = 0; k < 10; ++k) {
            char key[32];
            std::snprintf(key, sizeof key, "KEY_[%d]", k);
            ASSERT_EQ(s.getString(key), v + std::string(static_cast<size_t>(count % 50), 'x'));
        }
        // INT, DBL and the ten keys must all belong to the same n as COUNT; a mixture would mean
        // that a flush was written only in part.
        ASSERT_EQ(s.getInt("INT"), count);
        ASSERT_EQ(s.getDouble("DBL"), static_cast<double>(count) / 4);
        // Raised to what the file holds, which may be one flush ahead of the reports, so later
        // rounds may not fall back behind it either.
        lastReported = count;
    }
    // Without a single completed flush the rounds above would have proved nothing.
    EXPECT_GT(lastReported, 0);
}
