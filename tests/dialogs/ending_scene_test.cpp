// The endings over the main scene: which one plays, their timelines, the closing popup of
// ending A, and leaving once (skip, popup or the end of B) back to the battle and its music.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GameEngine/AudioManager.h"
#include "GameEngine/CommonDialog.h"
#include "core/BattleRecManager.h"
#include "dialogs/EndingScene.h"
#include "engine/Audio.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/render_support.h"
#include "support/GameFixture.h"
#include "support/SceneQuery.h"

namespace {

constexpr const char* kMusicA = "sounds/mp3/NSS-5003-01.mp3";
constexpr const char* kMusicB = "sounds/mp3/NSF-442-14.mp3";
constexpr const char* kClick = "sounds/SFX/cursor20.wav";

void tapAt(const engine::Vec2& p) {
    engine::Director::instance().touchBegan(1, p);
    engine::Director::instance().touchEnded(1, p);
}

}  // namespace

class Ending : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        audio = recordSounds();
    }

    // The battle, with an ending pushed over it as the victory screen does, and entered.
    EndingScene* open(bool lastBossCleared, bool trueEnding) {
        start(SavedGame::pastTutorial());
        BattleRecManager::getInstance()->getRecByID(14)->cleared = lastBossCleared;
        game()->isTrueEnding = trueEnding;
        audio->events.clear();
        engine::Director::instance().pushScene(EndingScene::scene());
        step(1);
        elapsed = 0;
        return runningLayer<EndingScene>();
    }

    void stepTo(double seconds) {
        while (elapsed * static_cast<double>(kDt) < seconds - 1e-6) {
            step(1);
            ++elapsed;
        }
    }

    // Back on the battle: one scene, the main one, with its stage music started after the
    // ending's music stopped.
    void expectBackOnTheBattle() {
        EXPECT_EQ(engine::Director::instance().getSceneCount(), 1u);
        EXPECT_EQ(runningLayer<TitleScene>(), screen());
        EXPECT_FALSE(screen()->isEndingShown);
        ASSERT_FALSE(audio->events.empty());
        EXPECT_EQ(audio->events.back().op, "playMusic");
        EXPECT_EQ(audio->events.back().path, TitleScene::stageMusicFor(game()->bossType));
        EXPECT_TRUE(audio->events.back().loop);
    }

    // The page's texts, the first `shown` lines fully faded in.
    void expectPage(EndingScene* e, int page, int shown = EndingScene::kLines) {
        for (int i = 0; i < EndingScene::kLines; ++i) {
            EXPECT_EQ(e->lineLabels[i]->getString(), e->storyLines[5 * page + i]) << "line " << i;
            if (i < shown) {
                EXPECT_EQ(e->lineLabels[i]->getOpacity(), 255) << "line " << i;
            }
        }
    }

    engine::RecordingAudioBackend* audio = nullptr;
    int elapsed = 0;
};

TEST_F(Ending, TheTrueEndingPlaysOnlyOnceTheLastDarkLordHasFallen) {
    struct Case {
        bool cleared, trueEnding, endingB;
    };
    for (const Case& c : {Case{false, false, false}, Case{true, false, true}, Case{true, true, false},
                          Case{false, true, false}}) {
        SCOPED_TRACE(testing::Message() << "cleared " << c.cleared << ", true ending " << c.trueEnding);
        TearDown();
        SetUp();
        EndingScene* e = open(c.cleared, c.trueEnding);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(screen()->isEndingShown);
        EXPECT_EQ(soundEvents("playMusic", kMusicB), c.endingB ? 1 : 0);
        EXPECT_EQ(soundEvents("playMusic", kMusicA), c.endingB ? 0 : 1);
        for (const auto& ev : audio->events) {
            if (ev.op == "playMusic") {
                EXPECT_FALSE(ev.loop);
            }
        }
        EXPECT_EQ(e->storyLines[0], c.endingB ? "ついに本当のダークロードを倒した勇者一行。"
                                              : "長きに渡る戦いの末、遂にダークロードを倒し、");
    }
}

TEST_F(Ending, EndingAShowsFourPagesThenItsPopupWhoseCloseLeavesSilently) {
    EndingScene* e = open(false, false);
    ASSERT_NE(e, nullptr);
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        const double T = 12.3 * (k - 1);
        stepTo(T + 1.0);
        EXPECT_EQ(e->pictures[0]->getTexture()->getName(), "Ending/ed1_" + std::to_string(k) + ".png");
        for (engine::Label* line : e->lineLabels) EXPECT_EQ(line->getOpacity(), 0);
        stepTo(T + 10.7);
        EXPECT_EQ(e->pictures[0]->getOpacity(), 255);
        expectPage(e, k - 1);
        stepTo(T + 12.25);
        for (engine::Label* line : e->lineLabels) EXPECT_LT(line->getOpacity(), 10);
    }
    stepTo(49.1);
    EXPECT_EQ(e->postGameDialog, nullptr);
    stepTo(49.3);
    ASSERT_NE(e->postGameDialog, nullptr);
    EXPECT_TRUE(e->postGameDialog->isShowing);

    stepTo(50.0);
    engine::MenuItem* close = itemWithPicture(e->postGameDialog->rootNode, "UI/btn_close.png");
    ASSERT_NE(close, nullptr);
    press(close);  // and its frame
    step(17);       // 0.3 s after the tap
    EXPECT_EQ(runningLayer<EndingScene>(), e);
    stepSeconds(0.15);
    EXPECT_EQ(soundEvents("playEffect", kClick), 0);
    expectBackOnTheBattle();
}

TEST_F(Ending, EndingBLeftAloneReturnsAfterItsThreeStages) {
    EndingScene* e = open(true, false);
    ASSERT_NE(e, nullptr);
    // Each stage's text time ends before its later lines are fully in.
    stepTo(7.7);
    expectPage(e, 0, 3);
    EXPECT_EQ(e->pictures[0]->getOpacity(), 255);
    stepTo(12.0);
    EXPECT_EQ(e->pictures[0]->getOpacity(), 0);
    EXPECT_EQ(e->pictures[1]->getOpacity(), 255);
    stepTo(17.0);
    expectPage(e, 1, 3);
    stepTo(17.2);
    EXPECT_EQ(e->pictures[1]->getOpacity(), 0);
    EXPECT_EQ(e->pictures[2]->getOpacity(), 255);
    stepTo(22.2);
    expectPage(e, 2, 1);
    EXPECT_EQ(e->pictures[2]->getTexture()->getName(), "Ending/ed2_2_15.png") << "it stays on the last frame";
    stepTo(23.7);
    EXPECT_EQ(runningLayer<EndingScene>(), e);
    stepTo(23.9);
    EXPECT_EQ(soundEvents("playEffect", kClick), 0);
    expectBackOnTheBattle();
}

// A skip leaves at once with one click, however often it is hit in a frame, also in the frame
// in which ending B leaves by itself (`at` below 0).
TEST_F(Ending, SkipLeavesOnceWithOneClick) {
    struct Case {
        bool endingB;
        double at;
        int taps;
    };
    for (const Case& c : {Case{false, 5.0, 1}, Case{false, 30.0, 2}, Case{true, 10.0, 1}, Case{true, -1, 2}}) {
        SCOPED_TRACE(testing::Message() << (c.endingB ? "B at " : "A at ") << c.at);
        TearDown();
        SetUp();
        EndingScene* e = open(c.endingB, false);
        ASSERT_NE(e, nullptr);
        if (c.at >= 0) {
            stepTo(c.at);
        } else {
            stepTo(23.0);
            while (e->pictures[2]->getOpacity() > 3) {
                step(1);
                ++elapsed;
            }
            ASSERT_GT(e->pictures[2]->getOpacity(), 0);
        }
        engine::MenuItem* skip = itemWithPicture(e, "UI/btn_skip.png");
        ASSERT_NE(skip, nullptr);
        const engine::Vec2 at = centreOf(skip);  // the first tap takes the button away
        for (int t = 0; t < c.taps; ++t) tapAt(at);
        step(1);
        EXPECT_EQ(soundEvents("playEffect", kClick), 1);
        expectBackOnTheBattle();
        step(60);
        EXPECT_EQ(engine::Director::instance().getSceneCount(), 1u);
        EXPECT_EQ(runningLayer<TitleScene>(), screen());
    }
}

// A story line that is empty on a page shows nothing, also where the previous page had a line
// (drawn with real text rendering: the frame is the same with that line's label hidden).
TEST_F(Ending, AnEmptyLineShowsNothingOfThePreviousPage) {
    struct Case {
        bool endingB;
        int line;
        double withText, empty;  // seconds into the ending: the line fully shown, then empty
    };
    for (const Case& c : {Case{false, 3, 33.0, 45.5}, Case{true, 1, 15.0, 22.2}}) {
        SCOPED_TRACE(c.endingB ? "ending B" : "ending A");
        TearDown();
        SetUp();
        EndingScene* e = open(c.endingB, false);
        ASSERT_NE(e, nullptr);
        engine::Director& d = engine::Director::instance();
        // What the line's label adds to the frame: the pixels that change when it is hidden.
        auto inkOfLine = [&]() {
            auto sdl = engine::createSdlRenderer(640, 960, false, "ending");
            engine::Renderer* r = sdl.get();
            d.setRenderer(std::move(sdl));
            std::vector<uint32_t> shown, hidden;
            int w = 0, h = 0;
            d.step(0);
            EXPECT_TRUE(r->readPixels(w, h, shown));
            e->lineLabels[c.line]->setVisible(false);
            d.step(0);
            EXPECT_TRUE(r->readPixels(w, h, hidden));
            e->lineLabels[c.line]->setVisible(true);
            d.setRenderer(nullptr);
            engine::TextureCache::instance().removeAll();
            int changed = 0;
            for (size_t i = 0; i < shown.size() && i < hidden.size(); ++i) changed += shown[i] != hidden[i];
            return changed;
        };
        stepTo(c.withText);
        ASSERT_FALSE(e->lineLabels[c.line]->getString().empty());
        EXPECT_GT(inkOfLine(), 50) << "the line before is drawn";
        stepTo(c.empty);
        ASSERT_TRUE(e->lineLabels[c.line]->getString().empty());
        ASSERT_GT(e->lineLabels[c.line]->getOpacity(), 200);
        EXPECT_EQ(inkOfLine(), 0);
    }
}
