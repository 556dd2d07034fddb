// Another process holding a store file's exclusive lock for a while, as a second copy of the
// game can.
#pragma once

#include <sqlite3.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

class StoreLocker {
public:
    // The whole file (no other process may even read it), or a write transaction (as a
    // second copy of the game saving: others may read, nobody else may write).
    enum class Hold { WholeFile, Writing };

    // Returns once the child holds the lock (holding()), or has failed to take it.
    StoreLocker(const std::string& storeFile, unsigned seconds, Hold hold = Hold::WholeFile) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(fds[0]);
            sqlite3* db = nullptr;
            const char* take = hold == Hold::WholeFile
                                   ? "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM entries WHERE 0;"
                                   : "BEGIN IMMEDIATE; DELETE FROM entries WHERE 0;";
            if (sqlite3_open(storeFile.c_str(), &db) != SQLITE_OK ||
                sqlite3_exec(db, take, nullptr, nullptr, nullptr) != SQLITE_OK)
                ::_exit(2);
            char ready = 1;
            if (::write(fds[1], &ready, 1) != 1) ::_exit(3);
            ::sleep(seconds);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            ::_exit(0);
        }
        ::close(fds[1]);
        char ready = 0;
        holding_ = child_ > 0 && ::read(fds[0], &ready, 1) == 1;
        ::close(fds[0]);
    }

    ~StoreLocker() { finish(); }
    StoreLocker(const StoreLocker&) = delete;
    StoreLocker& operator=(const StoreLocker&) = delete;

    bool holding() const { return holding_; }

    // Waits for the child to let go; true when it held the lock and ended cleanly.
    bool finish() {
        if (child_ > 0) {
            int status = 0;
            ::waitpid(child_, &status, 0);
            clean_ = holding_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            child_ = -1;
        }
        return clean_;
    }

private:
    pid_t child_ = -1;
    bool holding_ = false;
    bool clean_ = false;
};
