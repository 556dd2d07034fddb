// Screen capture: one at a time, the callback always comes, on the main thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

class CaptureTest : public EngineFixture {
protected:
    struct Result {
        bool ok;
        std::string path;
    };
    std::vector<Result> results;
    std::function<void(bool, const std::string&)> record() {
        return [this](bool ok, const std::string& p) { results.push_back({ok, p}); };
    }
};

TEST_F(CaptureTest, FailureStillCallsBackQueuedAndASecondRequestFailsAtOnce) {
    TempDir dir;
    runScene();  // the null renderer keeps no pixels
    auto& d = Director::instance();
    d.captureScreen("shot.png", record());
    d.captureScreen("other.png", record());
    EXPECT_TRUE(results.empty());  // never from inside the request
    stepFrames(1);                 // the refusal runs; the capture is taken at the end
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].ok);
    EXPECT_EQ(results[0].path, dir.path() + "other.png");
    stepFrames(1);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[1].ok);
    EXPECT_EQ(results[1].path, dir.path() + "shot.png");
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "shot.png"));

    // Free again once taken.
    d.captureScreen("again.png", record());
    stepFrames(2);
    EXPECT_EQ(results.size(), 3u);
}

TEST_F(CaptureTest, OffscreenRendererWritesThePng) {
    auto sdl = createSdlRenderer(64, 96, false, "capture");
    if (!sdl) GTEST_SKIP() << "SDL cannot start here";
    TempDir dir;
    Director::instance().setRenderer(std::move(sdl));
    auto* scene = runScene();
    scene->addChild(LayerColor::create(Color4B(255, 0, 0, 255)));
    Director::instance().captureScreen("screen.png", record());
    stepFrames(2);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].ok);
    EXPECT_TRUE(std::filesystem::exists(results[0].path));
    EXPECT_GT(std::filesystem::file_size(results[0].path), 0u);
}

}  // namespace
