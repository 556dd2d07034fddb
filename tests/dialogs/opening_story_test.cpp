// From a fresh launch: the splash, the opening story (first launch only, skippable) and the
// hand-over to the main scene, which is then never replaced.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "GameEngine/AudioManager.h"
#include "dialogs/OpeningScene.h"
#include "dialogs/SplashScene.h"
#include "engine/Audio.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "support/GameFixture.h"
#include "support/SceneQuery.h"

namespace {

constexpr const char* kOpeningMusic = "sounds/mp3/NSF-434-12.mp3";
constexpr const char* kClick = "sounds/SFX/cursor20.wav";

}  // namespace

class OpeningStory : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        audio = recordSounds();
    }

    // Launches as the start-up does; returns the frames the splash stayed, with the opening
    // entered (its own clock starts with the next frame).
    int launch() {
        Game::getInstance();
        engine::srand(kSeed);
        engine::Director::instance().runWithScene(SplashScene::scene());
        engine::Director::instance().step(0.f);
        int frames = 0;
        while (!runningLayer<OpeningScene>() && frames < 600) {
            step(1);
            ++frames;
        }
        elapsed = 0;
        return frames;
    }

    // Steps until `seconds` of simulated time have passed since the opening was entered.
    void stepTo(double seconds) {
        while (elapsed * static_cast<double>(kDt) < seconds - 1e-6) {
            step(1);
            ++elapsed;
        }
    }

    // The opening's music was started and then stopped.
    bool stoppedAfterOpeningMusic() const {
        bool started = false;
        for (const auto& e : audio->events) {
            if (e.op == "playMusic" && e.path == kOpeningMusic) started = true;
            if (started && e.op == "stopMusic") return true;
        }
        return false;
    }

    bool played() { return DataManager::getInstance()->loadData("OPENING_PLAYED", false, true); }

    static void tapAt(const engine::Vec2& p) {
        engine::Director::instance().touchBegan(1, p);
        engine::Director::instance().touchEnded(1, p);
    }

    engine::RecordingAudioBackend* audio = nullptr;
    int elapsed = 0;
};

TEST_F(OpeningStory, FirstLaunchPlaysFivePagesThenHandsOverToTheMainScene) {
    EXPECT_EQ(launch(), 180) << "the splash shows for 3 s";
    OpeningScene* opening = runningLayer<OpeningScene>();
    ASSERT_NE(opening, nullptr);
    ASSERT_EQ(soundEvents("playMusic", kOpeningMusic), 1);
    for (const auto& e : audio->events) {
        if (e.op == "playMusic" && e.path == kOpeningMusic) {
            EXPECT_TRUE(e.loop);
        }
    }
    EXPECT_EQ(opening->storyLines[0], "昨年世界を襲った「魔王ダークロード」の脅威は");
    EXPECT_EQ(opening->storyLines[21], "だが1億回、1兆回殴れば話は違う！");

    for (int p = 0; p < OpeningScene::kPages; ++p) {
        SCOPED_TRACE(p);
        stepTo(13.8 * p + 1.0);
        for (engine::Label* line : opening->lineLabels) EXPECT_EQ(line->getOpacity(), 0);
        stepTo(13.8 * p + 12.0);
        EXPECT_EQ(opening->pageIndex, p);
        for (int i = 0; i < OpeningScene::kLines; ++i) {
            // Empty lines fade in and out with the others.
            EXPECT_EQ(opening->lineLabels[i]->getString(), opening->storyLines[5 * p + i]);
            EXPECT_EQ(opening->lineLabels[i]->getOpacity(), 255);
        }
        for (int q = 0; q < OpeningScene::kPages; ++q)
            EXPECT_EQ(opening->pictures[q]->getOpacity(), q == p ? 255 : 0) << "picture " << q;
    }

    stepTo(68.9);
    EXPECT_EQ(runningLayer<OpeningScene>(), opening);
    EXPECT_FALSE(played());
    stepTo(69.2);
    TitleScene* main = runningLayer<TitleScene>();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main, TitleScene::getInstance());
    EXPECT_TRUE(played());
    EXPECT_EQ(soundEvents("playEffect", kClick), 0) << "the story's own end is silent";
    EXPECT_TRUE(stoppedAfterOpeningMusic());

    stepSeconds(3);
    EXPECT_EQ(runningLayer<TitleScene>(), main);
    EXPECT_EQ(engine::Director::instance().getSceneCount(), 1u);
}

TEST_F(OpeningStory, LaterLaunchesGoStraightToTheMainScene) {
    DataManager::getInstance()->saveData("OPENING_PLAYED", true, true);
    launch();
    OpeningScene* opening = runningLayer<OpeningScene>();
    ASSERT_NE(opening, nullptr);
    EXPECT_EQ(opening->getChildrenCount(), 0u);
    EXPECT_EQ(soundEvents("playMusic", kOpeningMusic), 0);
    step(1);
    EXPECT_NE(runningLayer<TitleScene>(), nullptr);
}

// The skip button ends the story once, with one click, whenever and however often it is hit
// within a frame; `at` below 0 taps in the frame in which the last page would end.
struct SkipCase {
    double at;
    int taps;
};

void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.taps << " tap(s) at " << c.at; }

class OpeningSkip : public OpeningStory, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(OpeningSkip, EndsTheStoryOnceWithOneClick) {
    const SkipCase& c = GetParam();
    launch();
    OpeningScene* opening = runningLayer<OpeningScene>();
    ASSERT_NE(opening, nullptr);
    if (c.at >= 0) {
        stepTo(c.at);
    } else {
        // The last line's fade-out is one frame from done: the end fires in the next frame.
        stepTo(68.0);
        while (opening->lineLabels[4]->getOpacity() > 3) {
            step(1);
            ++elapsed;
        }
        ASSERT_EQ(opening->pageIndex, 4);
        ASSERT_GT(opening->lineLabels[4]->getOpacity(), 0);
    }
    ASSERT_EQ(runningLayer<OpeningScene>(), opening);
    engine::MenuItem* skip = itemWithPicture(opening, "UI/btn_skip.png");
    ASSERT_NE(skip, nullptr);
    const engine::Vec2 at = centreOf(skip);  // the first tap takes the button away
    for (int t = 0; t < c.taps; ++t) tapAt(at);
    EXPECT_TRUE(stoppedAfterOpeningMusic());
    step(1);
    EXPECT_NE(runningLayer<TitleScene>(), nullptr);
    EXPECT_EQ(soundEvents("playEffect", kClick), 1);
    EXPECT_TRUE(played());
    step(120);
    EXPECT_EQ(soundEvents("playEffect", kClick), 1);
    EXPECT_EQ(engine::Director::instance().getSceneCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, OpeningSkip,
                         ::testing::Values(SkipCase{0.5, 1}, SkipCase{30.0, 2}, SkipCase{-1, 2}));

TEST_F(OpeningStory, LeavingBeforeTheEndPlaysTheStoryAgainNextLaunch) {
    launch();
    stepTo(40);
    EXPECT_FALSE(played());
    // The process ends here; the next launch starts from the store alone, in silence.
    AudioManager::getInstance()->stopBgm();
    engine::Director::instance().reset();
    Game::destroyInstance();
    audio->events.clear();
    launch();
    OpeningScene* opening = runningLayer<OpeningScene>();
    ASSERT_NE(opening, nullptr);
    EXPECT_GT(opening->getChildrenCount(), 0u);
    EXPECT_EQ(soundEvents("playMusic", kOpeningMusic), 1);
}
