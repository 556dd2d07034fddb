// The desktop program runs the real start-up and the splash screen without a display.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "render/Png.h"
#include "support/TempDir.h"

namespace {

struct HostRun {
    int status = -1;
    std::vector<std::string> lines;
};

HostRun runHost(const std::string& args) {
    HostRun r;
    const std::string cmd = std::string("'") + QV_HOST_BINARY + "' " + args + " 2>&1";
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

}  // namespace

TEST(DesktopProgram, HeadlessStartUpAndSplashRunCleanAndDrawSomething) {
    TempDir temp;
    const std::string shot = temp.file("shot.png");
    const HostRun run = runHost("--headless --frames 240 --screenshot '" + shot + "' --data-dir '" +
                            temp.file("data") + "' --lang en");
    ASSERT_EQ(run.status, 0);

    const std::regex failure("\\b(fail|failed|failure|error|exception|abort|aborted|crash|fatal)\\b",
                             std::regex::icase);
    for (const std::string& l : run.lines) EXPECT_FALSE(std::regex_search(l, failure)) << l;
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
