// The desktop program in a window, on a virtual X display: the rendering context it draws with
// is the one the application asks for.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/TempDir.h"
#include "support/VirtualDisplay.h"

TEST(DesktopWindow, DrawsWithTheContextTheApplicationAsksFor) {
    TempDir temp;
    VirtualDisplay x(temp.file("display"));
    ASSERT_NE(x.display(), "") << "Xvfb did not start (scripts/setup.sh installs it)";
    // Leaks of the system's GL driver are not ours to report.
    const std::string cmd = "env DISPLAY=" + x.display() + " ASAN_OPTIONS=detect_leaks=0 '" + QV_HOST_BINARY +
                            "' --frames 3 --data-dir '" + temp.file("data") + "' --lang en 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    const int status = ::pclose(p);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    // "renderer: opengl context red 8 green 8 blue 8 alpha 8 depth 24 stencil 8"
    const std::string tag = "renderer: opengl";
    const size_t at = out.find(tag);
    ASSERT_NE(at, std::string::npos) << "the window did not draw through OpenGL:\n" << out;
    const std::string line = out.substr(at, out.find('\n', at) - at);
    const size_t context = line.find(" context");
    ASSERT_NE(context, std::string::npos) << line;
    int got[6] = {-1, -1, -1, -1, -1, -1};
    ASSERT_EQ(std::sscanf(line.c_str() + context, " context red %d green %d blue %d alpha %d depth %d stencil %d",
                          &got[0], &got[1], &got[2], &got[3], &got[4], &got[5]),
              6)
        << line;
    const int wanted[] = {8, 8, 8, 8, 24, 8};
    const char* names[] = {"red", "green", "blue", "alpha", "depth", "stencil"};
    for (int i = 0; i < 6; ++i) EXPECT_GE(got[i], wanted[i]) << names[i] << "\n" << line;
}
