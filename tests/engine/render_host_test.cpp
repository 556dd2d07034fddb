// The desktop program: touch scripts and a headless run that writes a screenshot.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "TouchScript.h"
#include "render_support.h"

using host::TouchEvent;
using host::TouchScript;
using Phase = TouchEvent::Phase;

// Checks the order of the expanded events: by frame, not by line, and events of one frame stay in
// script order. The drag's start therefore comes before the later line's "down" at frame 10.
TEST(RenderHost, TouchScriptExpandsTapsAndDrags) {
    TouchScript s;
    std::string err;
    ASSERT_TRUE(s.parse("# a comment\n"
                        "\n"
                        "10 drag 100 200 160 260 3   # trailing comment\n"
                        "  2 tap 320 480\n"
                        "10 down 1 2\n",
                        err))
        << err;
    // The drag of 3 steps from (100, 200) to (160, 260) moves by (20, 20) a frame: it begins at
    // frame 10, moves at 11, 12 and 13, and ends at 13, in the frame of its last move. A tap is
    // released one frame after it begins.
    struct Want { long frame; Phase phase; float x, y; };
    const Want want[] = {
        {2, Phase::Began, 320, 480}, {3, Phase::Ended, 320, 480},  {10, Phase::Began, 100, 200},
        {10, Phase::Began, 1, 2},    {11, Phase::Moved, 120, 220}, {12, Phase::Moved, 140, 240},
        {13, Phase::Moved, 160, 260}, {13, Phase::Ended, 160, 260},
    };
    // Fatal, because the loop below indexes events() by the length of `want`.
    ASSERT_EQ(s.events().size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.events()[i].frame, want[i].frame);
        EXPECT_EQ(s.events()[i].phase, want[i].phase);
        EXPECT_FLOAT_EQ(s.events()[i].point.x, want[i].x);
        EXPECT_FLOAT_EQ(s.events()[i].point.y, want[i].y);
    }
    EXPECT_EQ(s.lastFrame(), 13);
}

TEST(RenderHost, TouchScriptRejectsBadLinesWithTheirNumber) {
    struct Case { const char* text; const char* line; };
    const Case cases[] = {
        {"1 tap 10\n", "1:"},
        {"# ok\n5 swipe 1 2\n", "2:"},
        {"-1 tap 1 2\n", "1:"},
        {"x tap 1 2\n", "1:"},
        {"1 tap 1 2\n3 drag 1 2 3 4 0\n", "2:"},
        {"1 tap 1 2 3\n", "1:"},
        {"1 tap nan 2\n", "1:"},
        // Frames near the top of the number range would overflow the tap's release frame.
        {"1 tap 1 2\n9223372036854775807 tap 1 2\n", "2:"},
        {"9223372036854775000 drag 1 2 3 4 5000\n", "1:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TouchScript s;
        std::string err;
        EXPECT_FALSE(s.parse(c.text, err));
        // rfind with position 0 matches only at the start, so this is a prefix test.
        EXPECT_EQ(err.rfind(c.line, 0), 0u) << err;
    }

    // A million events at most: the line that goes past them is named.
    std::string drags;
    // A drag of n steps makes n + 2 events. Nine of 100000 steps give 900018, and a last one of
    // 99980 adds 99982, exactly 1000000.
    for (int i = 0; i < 9; ++i) drags += "0 drag 1 2 3 4 100000\n";
    TouchScript s;
    std::string err;
    EXPECT_TRUE(s.parse(drags + "0 drag 1 2 3 4 99980\n", err)) << err;
    EXPECT_EQ(s.events().size(), 1000000u);
    const struct { const char* last; const char* line; } over[] = {
        {"0 drag 1 2 3 4 99981\n", "11: "},
        {"0 drag 1 2 3 4 99980\n0 tap 1 2\n", "12: "},
        {"0 drag 1 2 3 4 99980\n7 up 1 2\n", "12: "},
    };
    for (const auto& o : over) {
        // The same script object has already taken a million events: these line numbers hold only
        // if a new parse counts from zero.
        EXPECT_FALSE(s.parse(drags + "# a comment\n" + o.last, err));
        EXPECT_EQ(err, std::string(o.line) + "more than 1000000 touch events in the script");
    }
}

TEST(RenderHost, HeadlessRunWritesAScreenshot) {
    TempDir dir;
    {
        // The inner block closes the stream, so the script is on disk before the program reads it.
        std::ofstream script(dir.file("touches.txt"));
        script << "5 tap 320 480\n20 drag 100 500 500 500 10\n";
    }
    const std::string shot = dir.file("shot.png");
    const std::string cmd = std::string("'") + QV_HOST_BINARY + "' --headless --frames 40 --dt 0.0166667" +
                            " --touch-script '" + dir.file("touches.txt") + "' --screenshot '" + shot +
                            "' --data-dir '" + dir.file("data") + "' --lang ja > '" + dir.file("out.txt") +
                            "' 2>&1";
    // system() returns a wait status, not an exit code: WEXITSTATUS means something only once
    // WIFEXITED holds.
    int rc = std::system(cmd.c_str());
    std::ifstream out(dir.file("out.txt"));
    std::string output((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(rc)) << output;
    ASSERT_EQ(WEXITSTATUS(rc), 0) << output;
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(engine::readPng(shot, w, h, px)) << output;
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 960);

    // Asked for a window where no display can show one: says so and runs headless.
    const std::string fallbackShot = dir.file("fallback.png");
    // The variable is set for this one command only, and --headless is left out on purpose of the
    // fallback.
    const std::string noDisplay = std::string("SDL_VIDEODRIVER=dummy '") + QV_HOST_BINARY +
                                  "' --frames 5 --screenshot '" + fallbackShot + "' --data-dir '" +
                                  dir.file("data2") + "' > '" + dir.file("out2.txt") + "' 2>&1";
    rc = std::system(noDisplay.c_str());
    std::ifstream out2(dir.file("out2.txt"));
    std::string output2((std::istreambuf_iterator<char>(out2)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(rc)) << output2;
    EXPECT_EQ(WEXITSTATUS(rc), 0) << output2;
    EXPECT_NE(output2.find("no display"), std::string::npos) << output2;
    EXPECT_TRUE(engine::readPng(fallbackShot, w, h, px)) << output2;

    // A picture that cannot be written whole is a failed run, and the device stays a device.
    const std::string toFull = std::string("'") + QV_HOST_BINARY + "' --headless --frames 5 --screenshot /dev/full" +
                               " --data-dir '" + dir.file("data3") + "' > '" + dir.file("out3.txt") + "' 2>&1";
    rc = std::system(toFull.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 1);
    // Would fail if the run had removed the path or put a regular file in its place.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));

    // Bad arguments are refused before anything starts (a run that takes one is ended).
    const char* bad[] = {"--frames -3", "--frames 99999999999999999999999", "--dt 0", "--dt nan", "--bogus",
                         "--touch-script /nonexistent/x", "--touch-script /", "--seed -1", "--seed 4294967296"};
    for (const char* args : bad) {
        SCOPED_TRACE(args);
        // `args` stays unquoted so that the shell splits option from value. On a timeout the
        // command exits with 124, or 137 after the kill, so a run that accepts a bad argument
        // cannot pass for the expected 2.
        std::string c = std::string("timeout -k 2 30 '") + QV_HOST_BINARY + "' --headless " + args + " --data-dir '" +
                        dir.file("bad") + "' > /dev/null 2>&1";
        int r = std::system(c.c_str());
        ASSERT_TRUE(WIFEXITED(r));
        EXPECT_EQ(WEXITSTATUS(r), 2);
    }
}
