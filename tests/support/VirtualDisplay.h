// An X server of the test's own (Xvfb), for the desktop program's window.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

// An X server of our own on a display number it picks; stopped when this goes.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const std::string& numberFile) {
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(numberFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int null = ::open("/dev/null", O_WRONLY);
            if (fd < 0 || null < 0 || ::dup2(fd, 3) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0) ::_exit(126);
            ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "800x1000x24",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // It writes its number once it takes connections.
        for (int i = 0; i < 400 && pid_ > 0 && number_.empty(); ++i) {
            std::ifstream in(numberFile);
            std::string text;
            std::getline(in, text);
            if (!text.empty() && in.good()) number_ = text;
            int status = 0;
            if (number_.empty() && ::waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;  // it died
            if (number_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    ~VirtualDisplay() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", or "" when the server did not start.
    std::string display() const { return number_.empty() ? "" : ":" + number_; }

private:
    pid_t pid_ = -1;
    std::string number_;
};

