// A full disk for this process: no file may grow while one lives.
#pragma once

#include <sys/resource.h>

#include <csignal>

// No file of this process may grow while one lives: saves fail as on a full disk.
class NoRoomOnDisk {
public:
    NoRoomOnDisk() {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = saved_;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoRoomOnDisk() { roomAgain(); }
    void roomAgain() {
        if (done_) return;
        done_ = true;
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
    bool done_ = false;
};
