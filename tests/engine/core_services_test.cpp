// Randomness, time, the log, the main-thread queue and the autorelease pool.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/Log.h"
#include "engine/MainQueue.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Time.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// Compares the random generator draw by draw with the C library's, then replaces the clock and the
// log sink with local functions and puts the defaults back by passing null. The queue and pool
// tests need the engine fixture, because posted callbacks and autoreleased objects are dealt with
// only when a frame is stepped.
TEST(CoreRand, MatchesTheCLibrarys48BitGenerator) {
    // glibc's srand48/lrand48 use the same state layout, multiplier, increment and output bits.
    for (uint32_t seed : {0u, 1u, 42u, 1766793600u, 0xffffffffu}) {
        // Both generators restart for each seed so their draws pair up. The C function uses only
        // the low 32 bits of its argument, so widening the seed changes nothing.
        engine::srand(seed);
        ::srand48(static_cast<long>(seed));
        for (int i = 0; i < 1000; ++i) {
            const int v = engine::rand();
            ASSERT_EQ(v, static_cast<int>(::lrand48())) << "seed " << seed << " draw " << i;
            ASSERT_GE(v, 0);
            ASSERT_LE(v, RAND_MAX_VALUE);
        }
    }
}

TEST(CoreTime, ClockSeamAndLocalTime) {
    setClockForTesting([] { return int64_t(86400 * 365); });
    EXPECT_EQ(nowSeconds(), 86400 * 365);
    const std::tm t = localTimeNow();
    // This instant is midnight UTC on a year boundary, so the local year depends on the time zone;
    // comparing two conversions avoids a fixed answer.
    const std::tm u = localTimeOf(86400 * 365);
    EXPECT_EQ(t.tm_year, u.tm_year);
    EXPECT_EQ(t.tm_yday, u.tm_yday);
    setClockForTesting(nullptr);
    EXPECT_GT(nowSeconds(), 1700000000);
}

TEST(CoreLog, OneLinePerCallThroughTheSink) {
    std::vector<std::string> lines;
    setLogSink([&](const std::string& l) { lines.push_back(l); });
    log("Game mode set to %s", "Release");
    log("trailing newline %d\n", 3);
    std::string longText(3000, 'x');
    log("%s", longText.c_str());
    // Each line-break character becomes one space, so the \r\n pair leaves two.
    log("reply: %s", "first\r\nsecond\nthird");
    // The sink refers to a local vector, so it is removed before an assertion can return early.
    setLogSink(nullptr);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Game mode set to Release");
    EXPECT_EQ(lines[1], "trailing newline 3");
    EXPECT_EQ(lines[2], longText);
    EXPECT_EQ(lines[3], "reply: first  second third");
}

class MainQueueTest : public EngineFixture {};

TEST_F(MainQueueTest, PostsFromAnyThreadRunAtStepThreeInOrder) {
    runScene();
    std::vector<int> seen;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &seen] {
            // The number carries thread and position: 2007 is post 7 of thread 2. Only the
            // callbacks touch the vector, and they run later on the main thread.
            for (int i = 0; i < 500; ++i) MainQueue::instance().post([t, i, &seen] { seen.push_back(t * 1000 + i); });
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_TRUE(seen.empty());
    // A callback posting another leaves it for the next frame.
    MainQueue::instance().post([&seen] { MainQueue::instance().post([&seen] { seen.push_back(-1); }); });
    stepFrames(1);
    // 4 x 500 posts; a nested post run in the same frame would make it 2001.
    ASSERT_EQ(seen.size(), 2000u);
    std::vector<int> last(4, -1);
    for (int v : seen) {
        const int t = v / 1000, i = v % 1000;
        // Threads may interleave freely, but each one's own posts must keep their order.
        EXPECT_EQ(i, last[static_cast<size_t>(t)] + 1);
        last[static_cast<size_t>(t)] = i;
    }
    stepFrames(1);
    EXPECT_EQ(seen.back(), -1);
}

class Counted : public Node {
public:
    static int alive;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};
int Counted::alive = 0;

TEST_F(MainQueueTest, UnownedObjectsGoAtTheEndOfTheFrameOwnedOnesStay) {
    auto* scene = runScene();
    auto* loose = new Counted();
    loose->autorelease();
    auto* kept = new Counted();
    kept->autorelease();
    scene->addChild(kept);
    EXPECT_EQ(Counted::alive, 2);
    stepFrames(1);
    EXPECT_EQ(Counted::alive, 1);
    // The parent held the last reference, so the object dies here without another frame.
    kept->removeFromParent();
    EXPECT_EQ(Counted::alive, 0);
}

}  // namespace
