// The tutorial overlay on its own: its steps, the timed reveal of the text, the next button
// and the fade-out at the steps where the player acts.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "GameEngine/DataManager.h"
#include "core/Game.h"
#include "dialogs/TutorialDialog.h"
#include "engine/Actions.h"
#include "engine/Audio.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"
#include "widgets/WidgetPictures.h"

namespace {

class TutorialOverlay : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        engine::Director& d = engine::Director::instance();
        d.setFrameSize(engine::Size(640, 960));
        d.setDesignResolutionSize(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
        auto rec = std::make_unique<engine::RecordingAudioBackend>();
        audio = rec.get();
        engine::Audio::instance().setBackend(std::move(rec));
        game = new Game();
        Game::_instance = game;
        screen = runScene();
    }

    void TearDown() override {
        overlay.reset();
        Game::_instance = nullptr;
        delete game;
        engine::Audio::instance().setBackend(engine::createSilentAudioBackend());
        EngineFixture::TearDown();
    }

    // Built and parented as the battle screen does it.
    TutorialDialog& build() {
        overlay = std::make_unique<TutorialDialog>();
        overlay->init();
        screen->addChild(overlay->rootNode, 1000);
        overlay->rootNode->setPosition(-20, 0);
        return *overlay;
    }

    void seconds(double s) { stepFrames(static_cast<int>(s * 60.0 + 0.5)); }

    // A player's tap on the next button (the blackout over the whole screen).
    void tapNext() {
        tap(Game::SCREEN_CENTER);
        stepFrames(1);
    }

    int clicks() const {
        return static_cast<int>(std::count_if(audio->events.begin(), audio->events.end(), [](const engine::AudioEvent& e) {
            return e.op == "playEffect" && e.path == "sounds/SFX/cursor18.wav";
        }));
    }

    static std::string pictureOf(const engine::Sprite* s) { return s->getTexture() ? s->getTexture()->getName() : ""; }
    static bool shows(const engine::Sprite* s, const char* picture) {
        return pictureOf(s).find(picture) != std::string::npos;
    }

    void expectTextComplete(const TutorialDialog& t) {
        for (int i = 0; i < TutorialDialog::kLines; ++i) {
            EXPECT_EQ(t.lineLabels[i]->getOpacity(), 255) << "line " << i;
            EXPECT_EQ(t.lineBars[i]->getOpacity(), 255) << "bar " << i;
            EXPECT_EQ(t.lineBars[i]->getScaleX(), 0.f) << "bar " << i;
        }
        EXPECT_EQ(t.assistant->getOpacity(), 255);
        EXPECT_EQ(t.dialogBox->getOpacity(), 255);
        EXPECT_EQ(t.helpPicture->getScaleY(), 1.f);
    }

    int storedStatus() { return DataManager::getInstance()->loadData("DATA_SAVE_TUTORIAL_STATUS", -1, true); }

    TempDir temp;
    engine::RecordingAudioBackend* audio = nullptr;
    Game* game = nullptr;
    engine::Scene* screen = nullptr;
    std::unique_ptr<TutorialDialog> overlay;
};

}  // namespace

TEST_F(TutorialOverlay, StartsHiddenWithAnEmptyTable) {
    TutorialDialog fresh;
    EXPECT_FALSE(fresh.isShown);
    EXPECT_EQ(fresh.step, -1);
    EXPECT_TRUE(fresh.descText[0][0].empty());
    TutorialDialog& t = build();
    EXPECT_FALSE(t.rootNode->isVisible());
    EXPECT_FALSE(t.isShown);
    EXPECT_EQ(t.lineFontSize, 17);
    // A tap on the hidden overlay reaches nothing.
    tapNext();
    EXPECT_EQ(t.step, -1);
    EXPECT_EQ(clicks(), 0);
}

// Every step from 0 to 24 through the next button, with the game's part (showing the next
// opening step) played by hand at the waiting steps.
TEST_F(TutorialOverlay, TheNextButtonWalksEveryStep) {
    struct Row {
        int step;
        int assistant;          // 0: a waiting step
        const char* firstLine;  // line 0 of the step's text
        const char* lastLine;   // line 3
        const char* help;       // null: the help picture is hidden
        int helpOpacity;
        bool pops;
    };
    const Row rows[] = {
        {0, 1, "おかえりなさい！勇者さま！", "魔王ダークロードを打ち倒しましょう！", nullptr, 0, false},
        {1, 2, "この度は姉が暴走しちゃってすみません！", "ご説明させてくださいっ！", nullptr, 0, false},
        {2, 1, "！！！", "しばらく見守ってみてください。", nullptr, 0, false},
        {3, 0, nullptr, nullptr, nullptr, 0, false},
        {4, 2, "…ハイ。見たとおりです。", "そのため、大勢で戦わなければいけませんっ！", nullptr, 0, false},
        {5, 1, "まず先に、我々の誇る古の大魔術、", "モンスターに大ダメージを与えるまさに大魔法です！", "help01", 255, true},
        {6, 1, "モンスターにトドメを刺す時にも、", "大ダメージを与えます。", "help02", 255, false},
        {7, 0, nullptr, nullptr, nullptr, 0, false},
        {8, 3, "お見事です！", "新たなパーティを編成しましょう！", "help03", 255, true},
        {9, 0, nullptr, nullptr, nullptr, 0, false},
        // The help picture keeps step 8's picture and the opacity the fade-out left.
        {10, 1, "新しくパーティを編成することで、", "みんなで一緒にモンスターにぶちあたりましょう！", "help03", 0, false},
        {11, 1, "モンスターは闇の力の加護を受けており、", "っている場合は、永遠に無駄な戦いとなってしまうのです。", "help04", 255, true},
        {12, 0, nullptr, nullptr, nullptr, 0, false},
        {13, 2, "あら、戦士の基地が攻撃されて全滅しちゃいました…。", "復活させてあげて下さい！", "help05", 255, true},
        {14, 0, nullptr, nullptr, nullptr, 0, false},
        {15, 2, "気をつけて！懲りずにもう一度攻撃してきますよ！", "竜騎士に迎撃させましょう！", "help06", 255, true},
        {16, 0, nullptr, nullptr, nullptr, 0, false},
        {17, 1, "勇者さま達は人々の期待を背負い戦っています。", "パワーダウンしちゃいます。", "help07", 255, true},
        {18, 1, "もしあなたがおトイレとかで戦場を離れる場合、", "あなたがいない間のパーティへの攻撃を防いでくれますよ。", "help08", 255, false},
        {19, 1, "魔王城のなかに何やら地下への階段がありますね？", "", "help09", 255, false},
        {20, 1, "このカジノでルーレットにチャレンジすれば、", "", "help09", 255, false},
        {21, 1, "最後に、", "青紫色のクリスタルが手に入ります。", "help10", 255, false},
        {22, 1, "これを使用すると、なんと「伝説の精霊バハムート」", "", "help10", 255, false},
        {23, 2, "説明は以上でございます。", "", nullptr, 0, false},
        {24, 0, nullptr, nullptr, nullptr, 0, false},
    };
    TutorialDialog& t = build();
    t.show(0);
    stepFrames(1);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.step);
        ASSERT_EQ(t.step, r.step);
        EXPECT_EQ(game->tutorialStatus, r.step);
        EXPECT_TRUE(t.isShown);
        EXPECT_TRUE(t.rootNode->isVisible());
        if (r.assistant == 0) {
            EXPECT_EQ(storedStatus(), r.step);
            seconds(1.0);
            EXPECT_FALSE(t.isShown);
            EXPECT_FALSE(t.rootNode->isVisible());
            if (r.step < 24) t.show(r.step + 1);  // the game has done its part
            stepFrames(1);
            continue;
        }
        EXPECT_EQ(t.helpPicture->getScaleY() < 1.f, r.pops);
        EXPECT_TRUE(shows(t.assistant, ("assistant0" + std::to_string(r.assistant)).c_str())) << pictureOf(t.assistant);
        EXPECT_EQ(t.lineLabels[0]->getString(), r.firstLine);
        EXPECT_EQ(t.lineLabels[3]->getString(), r.lastLine);
        seconds(10);
        ASSERT_TRUE(t.checkActionFinish());
        EXPECT_EQ(t.helpPicture->isVisible(), r.help != nullptr);
        if (r.help) {
            EXPECT_TRUE(shows(t.helpPicture, r.help)) << pictureOf(t.helpPicture);
            EXPECT_EQ(t.helpPicture->getOpacity(), r.helpOpacity);
        }
        tapNext();
    }
    EXPECT_EQ(game->tutorialStatus, 24);
    EXPECT_EQ(storedStatus(), 24);
}

// The reveal of an opening step (which first brings the assistant and the dialog box in) and
// of a continuation step: when the lines appear and when the last bar has collapsed.
TEST_F(TutorialOverlay, TheTextIsRevealedLineByLine) {
    struct Case {
        int step;
        bool opening;
        double linesAt;
        double lastBarDone;
    };
    const Case cases[] = {{0, true, 1.5, 9.5}, {1, false, 0.5, 8.5}, {17, true, 1.5, 9.5}, {21, false, 0.5, 8.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        TutorialDialog& t = build();
        t.show(c.step);
        if (c.opening) {
            EXPECT_EQ(t.assistant->getOpacity(), 0);
        }
        seconds(c.linesAt - 0.1);
        EXPECT_EQ(t.lineLabels[0]->getOpacity(), 0);
        seconds(0.2);
        for (engine::Label* line : t.lineLabels) EXPECT_EQ(line->getOpacity(), 255);
        EXPECT_EQ(t.assistant->getOpacity(), 255);
        EXPECT_EQ(t.dialogBox->getOpacity(), 255);
        // The bars collapse one after another, two seconds apart.
        EXPECT_EQ(t.lineBars[3]->getScaleX(), 1.f);
        seconds(c.lastBarDone - c.linesAt - 0.2);
        EXPECT_FALSE(t.checkActionFinish());
        EXPECT_EQ(t.lineBars[0]->getScaleX(), 0.f);
        seconds(0.2);
        EXPECT_TRUE(t.checkActionFinish());
        EXPECT_EQ(t.lineBars[3]->getScaleX(), 0.f);
        EXPECT_EQ(t.step, c.step);
    }
}

// A tap while the text is still coming finishes it at once and keeps the step; only a tap with
// nothing running moves on.
TEST_F(TutorialOverlay, ATapDuringTheRevealFinishesIt) {
    struct Case {
        int step;
        bool fromOpening;  // a continuation step, reached from the opening step before it
        double after;
    };
    // Inside the assistant's fade-in, with the help picture popping, and with the bars half done.
    const Case cases[] = {{0, false, 0.2}, {8, false, 0.1}, {11, true, 0.1}, {18, true, 4.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        TutorialDialog& t = build();
        if (c.fromOpening) {
            t.show(c.step - 1);
            tapNext();
            tapNext();
        } else {
            t.show(c.step);
        }
        ASSERT_EQ(t.step, c.step);
        seconds(c.after);
        ASSERT_FALSE(t.checkActionFinish());
        const int before = clicks();
        tapNext();
        EXPECT_EQ(clicks(), before + 1);
        EXPECT_EQ(t.step, c.step);
        EXPECT_TRUE(t.checkActionFinish());
        expectTextComplete(t);
        seconds(1);
        expectTextComplete(t);  // nothing left running brings it back
        tapNext();
        EXPECT_EQ(t.step, c.step + 1);
        EXPECT_EQ(game->tutorialStatus, c.step + 1);
    }
}

// The help picture's animation is not part of the text: it never holds the next step back.
TEST_F(TutorialOverlay, TheHelpPictureDoesNotHoldTheNextStep) {
    TutorialDialog& t = build();
    t.show(4);
    seconds(10);
    t.helpPicture->runAction(engine::ScaleTo::create(5.f, 1.f, 1.f));
    tapNext();
    EXPECT_EQ(t.step, 5);
}

// The next button goes on from the overlay's own step, even when the stored status has been
// read back into the game meanwhile (a return from the background), and writes it back.
TEST_F(TutorialOverlay, TheNextStepFollowsTheOverlayNotTheReloadedStatus) {
    TutorialDialog& t = build();
    t.show(0);
    tapNext();  // finishes the text
    tapNext();
    ASSERT_EQ(t.step, 1);
    game->tutorialStatus = 0;
    seconds(9);
    tapNext();
    EXPECT_EQ(t.step, 2);
    EXPECT_EQ(game->tutorialStatus, 2);
}

// What each waiting step does before it fades out, and the fade-out itself: the overlay still
// counts as shown while it fades, taps only click, and after 0.9 s it is gone.
TEST_F(TutorialOverlay, AWaitingStepSavesItsStatusAndFadesOut) {
    struct Case {
        int step;  // reached by the next button from the step before
        bool locked;
        int subStep;
        int64_t gold;
    };
    const Case cases[] = {
        {3, true, 5, 0}, {7, false, 5, 0}, {9, false, 0, 2000}, {12, true, 5, 0},
        {14, true, 0, 0}, {16, true, 0, 0}, {24, false, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        TutorialDialog& t = build();
        game->isTouchLocked = true;
        game->tutorialSubStep = 5;
        game->gold = 0;
        game->totalGold = 0;
        t.show(c.step - 1);
        t.rootNode->setVisible(true);  // as when reached from its opening step
        seconds(10);
        tapNext();
        EXPECT_EQ(t.step, c.step);
        EXPECT_EQ(game->tutorialStatus, c.step);
        EXPECT_EQ(storedStatus(), c.step);
        EXPECT_EQ(game->isTouchLocked, c.locked);
        EXPECT_EQ(game->tutorialSubStep, c.subStep);
        EXPECT_EQ(game->gold, c.gold);
        const std::string stored = DataManager::getInstance()->loadData("DATA_SAVE_SCORE", std::string("none"), true);
        EXPECT_EQ(stored, c.gold ? std::to_string(c.gold) : "none");
        if (c.gold) {
            EXPECT_EQ(DataManager::getInstance()->loadData("DATA_SAVE_TOTAL_SCORE", std::string(), true), "2000");
            DataManager::getInstance()->saveData("DATA_SAVE_SCORE", std::string("none"), true);
        }

        // Fading: a tap clicks and changes nothing.
        seconds(0.4);
        const int before = clicks();
        tapNext();
        EXPECT_EQ(clicks(), before + 1);
        EXPECT_EQ(t.step, c.step);
        EXPECT_EQ(t.assistant->getOpacity(), 255) << "the assistant waits before it fades";
        seconds(0.3);
        EXPECT_TRUE(t.isShown);
        EXPECT_TRUE(t.rootNode->isVisible());
        EXPECT_EQ(t.lineLabels[0]->getOpacity(), 0);
        seconds(0.2);
        EXPECT_FALSE(t.isShown);
        EXPECT_FALSE(t.rootNode->isVisible());
        tapNext();
        EXPECT_EQ(clicks(), before + 1);
        EXPECT_EQ(t.step, c.step);
    }
}

// The shown flag always comes back down, even for a step that does not exist.
TEST_F(TutorialOverlay, AStepOutsideTheTutorialShowsNothing) {
    TutorialDialog& t = build();
    t.show(25);
    seconds(1);
    EXPECT_FALSE(t.isShown);
    EXPECT_FALSE(t.rootNode->isVisible());
}

// Every step brings fresh line labels; the old ones leave the overlay and are freed.
TEST_F(TutorialOverlay, EachStepReplacesTheLineLabels) {
    TutorialDialog& t = build();
    const size_t children = t.rootNode->getChildrenCount();
    t.show(17);
    engine::Label* old = t.lineLabels[2];
    old->retain();
    tapNext();
    tapNext();
    ASSERT_EQ(t.step, 18);
    EXPECT_NE(t.lineLabels[2], old);
    EXPECT_EQ(old->getParent(), nullptr);
    EXPECT_EQ(old->getReferenceCount(), 1u) << "only this test still holds it";
    old->release();
    for (int i = 0; i < 4; ++i) {
        seconds(10);
        tapNext();
    }
    EXPECT_EQ(t.rootNode->getChildrenCount(), children);
    // The newest lines are drawn over the bars that share their z.
    for (int i = 0; i < TutorialDialog::kLines; ++i)
        EXPECT_GT(t.lineLabels[i]->getOrderOfArrival(), t.lineBars[i]->getOrderOfArrival());
}

// Where the elements stand, from the sizes of their pictures; the root's (-20, 0) shift puts
// the button and the help picture at the screen's centre.
TEST_F(TutorialOverlay, TheLayoutFollowsThePictures) {
    engine::TextureCache::instance().removeAll();
    addPicture(temp, "UI/bg_blackout.png", 640, 960);
    addPicture(temp, "UI/assistant/assistant02.png", 200, 300);
    addPicture(temp, "UI/assistant/assistant_dialog.png", 400, 150);
    addPicture(temp, "UI/assistant/help01.png", 300, 200);
    addPicture(temp, "UI/assistant/bg_assistant.png", 640, 250);
    addPicture(temp, "UI/assistant/txtbar.png", 460, 24);
    TutorialDialog& t = build();
    const engine::Vec2 c = Game::SCREEN_CENTER;
    auto world = [](const engine::Node* n) { return n->getParent()->convertToWorldSpace(n->getPosition()); };
    EXPECT_EQ(world(t.nextMenu->getChildren().at(0)), c);
    EXPECT_EQ(world(t.helpPicture), engine::Vec2(c.x, c.y + 100));
    EXPECT_EQ(t.assistant->getPosition(), engine::Vec2(c.x + 100 + 205, 250));
    EXPECT_EQ(t.dialogBox->getPosition(), engine::Vec2(230, 290));
    for (int i = 0; i < TutorialDialog::kLines; ++i) {
        SCOPED_TRACE(i);
        const engine::Vec2 line(60, 410 - 30.f * static_cast<float>(i));
        EXPECT_EQ(t.lineLabels[i]->getPosition(), line);
        EXPECT_EQ(t.lineLabels[i]->getAnchorPoint(), engine::Vec2(0, 0.5f));
        EXPECT_EQ(t.lineLabels[i]->getDimensions(), engine::Size(500, 26));
        EXPECT_EQ(t.lineBars[i]->getPosition(), engine::Vec2(line.x + 450, line.y));
        EXPECT_EQ(t.lineBars[i]->getAnchorPoint(), engine::Vec2(1, 0.5f));
    }
    // The text goes on above the assistant, the assistant above the help picture.
    EXPECT_GT(t.lineLabels[0]->getLocalZOrder(), t.dialogBox->getLocalZOrder());
    EXPECT_GT(t.dialogBox->getLocalZOrder(), t.assistant->getLocalZOrder());
    EXPECT_GT(t.assistant->getLocalZOrder(), t.helpPicture->getLocalZOrder());
}
