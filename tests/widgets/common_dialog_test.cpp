// The shared popup: its timings, reuse and the closes that must do nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GameEngine/CommonDialog.h"
#include "core/Game.h"
#include "engine/Actions.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "support/EngineFixture.h"
#include "widgets/WidgetPictures.h"

namespace {

// Panel 400 x 300 at the screen centre: its close button sits at (505, 630) on screen.
const engine::Vec2 kCenter(320, 480);
// Half the panel taken from the centre gives its lower left corner, (120, 330); adding its size
// gives the top right corner, (520, 630). The button sits 15 to the left of that corner.
const engine::Vec2 kCloseButton(320 - 200 + 400 - 15, 480 - 150 + 300);
// Outside the panel, which spans 120 to 520 across and 330 to 630 up, but inside the 640 x 960
// blackout picture.
const engine::Vec2 kBackdrop(40, 40);

// Each test gets a dialog that is initialised but not yet shown, under a host node in a running
// scene. Tests count how often closeAction runs through closed, and move time only with
// stepFrames.
class Popup : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The pictures below exist only in this test's folder, so the cache is emptied here and
        // again in TearDown to keep textures from passing between tests.
        engine::TextureCache::instance().removeAll();
        addPicture(temp, "UI/bg_blackout.png", 640, 960, 0x00000080);
        // The panel size is part of the sum behind kCloseButton: change one and the taps miss
        // unless the other follows.
        addPicture(temp, "UI/dlg_common.png", 400, 300);
        addPicture(temp, "UI/btn_close.png", 40, 40);
        savedCenter = Game::SCREEN_CENTER;
        // A static shared by the whole process, so the old value is kept and put back in TearDown.
        // It is set before Init, which builds the dialog.
        Game::SCREEN_CENTER = kCenter;
        scene = runScene();
        host = engine::Node::create();
        scene->addChild(host);
        dialog = std::make_unique<CommonDialog>();
        dialog->Init();
        host->addChild(dialog->rootNode, 1500);
        closeAction = engine::CallFunc::create([this] { ++closed; });
        // Held by the fixture until TearDown, because tests hand it to a dialog after frames have
        // passed and reuse it over several rounds.
        closeAction->retain();
    }
    void TearDown() override {
        // The dialog goes first, while the scene, the host and the close action it may still refer
        // to are alive.
        dialog.reset();
        closeAction->release();
        Game::SCREEN_CENTER = savedCenter;
        EngineFixture::TearDown();
        engine::TextureCache::instance().removeAll();
    }
    engine::Node* content() {
        engine::Node* n = engine::Node::create();
        n->setContentSize(engine::Size(100, 50));
        return n;
    }

    // As a member it is made before SetUp writes the pictures and removed only after TearDown has
    // finished.
    TempDir temp;
    engine::Vec2 savedCenter;
    engine::Scene* scene = nullptr;
    engine::Node* host = nullptr;
    std::unique_ptr<CommonDialog> dialog;
    engine::CallFunc* closeAction = nullptr;
    int closed = 0;
};

}  // namespace

// The frame counts follow from 60 frames a second: 18 frames are the 0.3 s scale, and 17 + 1 + 5 +
// 1 = 24 frames are the 0.4 s from the tap to the close action.
TEST_F(Popup, ScalesInThenTheCloseButtonRemovesItAndRunsTheCloseActionAt04Seconds) {
    dialog->setCloseCallBack(closeAction);  // set before show: it stays
    engine::Node* c = content();
    dialog->show(true, c);
    EXPECT_TRUE(dialog->rootNode->isVisible());
    EXPECT_TRUE(dialog->isShowing);
    EXPECT_FLOAT_EQ(dialog->frameNode->getScale(), 0.f);
    EXPECT_EQ(c->getParent(), dialog->frameNode);
    // The middle of the 400 x 300 panel, in the panel's own coordinates.
    EXPECT_EQ(c->getPosition(), engine::Vec2(200, 150));
    stepFrames(18);
    EXPECT_FLOAT_EQ(dialog->frameNode->getScale(), 1.f);

    tap(kCloseButton);
    // One frame short of the full scale-out, so that the next single frame pins the exact moment
    // the popup goes.
    stepFrames(17);
    EXPECT_TRUE(dialog->isShowing) << "still scaling out";
    stepFrames(1);
    EXPECT_FALSE(dialog->isShowing);
    EXPECT_FALSE(dialog->rootNode->isVisible());
    EXPECT_EQ(dialog->rootNode->getChildrenCount(), 0u) << "the popup's nodes go";
    stepFrames(5);
    EXPECT_EQ(closed, 0);
    stepFrames(1);
    EXPECT_EQ(closed, 1) << "the close action runs 0.4 s after the tap";
    // A further second shows that the action does not run twice.
    stepFrames(60);
    EXPECT_EQ(closed, 1);
}

TEST_F(Popup, WithoutACloseActionTheDefaultDelayRunsAndNothingElse) {
    dialog->show(true, content());
    // No action was set, yet show leaves one in place: a plain delay of 0.1 s.
    ASSERT_NE(dialog->closeCallBack, nullptr);
    EXPECT_FLOAT_EQ(dialog->closeCallBack->getDuration(), 0.1f);
    stepFrames(18);
    tap(kCloseButton);
    stepFrames(60);
    EXPECT_FALSE(dialog->rootNode->isVisible());
    EXPECT_EQ(host->getNumberOfRunningActions(), 0u);
}

TEST_F(Popup, ASecondCloseDuringTheScaleOutDoesNothing) {
    struct Case {
        const char* what;
        // A plain function pointer accepts only lambdas without captures, so the dialog comes in
        // as an argument and the tap case uses the free function.
        void (*second)(CommonDialog&);
    };
    const Case cases[] = {
        {"close button again", [](CommonDialog&) { enginetest::tap(kCloseButton); }},
        {"hide animated", [](CommonDialog& d) { d.hide(true); }},
        {"hide at once", [](CommonDialog& d) { d.hide(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The three cases share one dialog and one counter, so each starts again from zero.
        closed = 0;
        dialog->show(true, content());
        dialog->setCloseCallBack(closeAction);
        stepFrames(18);
        tap(kCloseButton);
        // Six of the 18 scale-out frames, so the second close arrives while the first is still
        // under way.
        stepFrames(6);
        c.second(*dialog);
        stepFrames(60);
        EXPECT_EQ(closed, 1);
    }
}

TEST_F(Popup, ACloseAfterTheCloseHasEndedDoesNothing) {
    struct Case {
        const char* what;
        void (*first)(CommonDialog&);
        void (*second)(CommonDialog&);
    };
    const Case cases[] = {
        {"at once, then at once", [](CommonDialog& d) { d.hide(false); }, [](CommonDialog& d) { d.hide(false); }},
        {"at once, then animated", [](CommonDialog& d) { d.hide(false); }, [](CommonDialog& d) { d.hide(true); }},
        {"animated, then at once", [](CommonDialog& d) { d.hide(true); }, [](CommonDialog& d) { d.hide(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        closed = 0;
        dialog->show(true, content());
        dialog->setCloseCallBack(closeAction);
        stepFrames(18);
        c.first(*dialog);
        // Well past the 24 frames an animated close needs, so the second close meets a popup that
        // is already gone.
        stepFrames(60);
        c.second(*dialog);
        stepFrames(60);
        EXPECT_EQ(closed, 1);
        EXPECT_FALSE(dialog->rootNode->isVisible());
    }
}

TEST_F(Popup, ASecondShowDoesNotStackTheContentAndShowAfterHideShowsAgain) {
    engine::Node* c = content();
    dialog->show(true, c);
    // The same node is passed again before any frame has run, so the second call meets a popup
    // that is already showing.
    dialog->show(true, c);
    stepFrames(18);
    EXPECT_EQ(dialog->rootNode->getChildrenCount(), 2u) << "backdrop menu and panel, once";
    size_t contents = 0;
    for (engine::Node* child : dialog->frameNode->getChildren())
        if (child == c) ++contents;
    EXPECT_EQ(contents, 1u);

    dialog->hide(false);
    EXPECT_FALSE(dialog->rootNode->isVisible());
    // No frame passes between hide and show. Without animation the panel must be at full scale at
    // once, and the root must still hang in the scene.
    dialog->show(false, content());
    EXPECT_TRUE(dialog->rootNode->isVisible());
    EXPECT_TRUE(dialog->rootNode->isVisibleInTree());
    EXPECT_EQ(dialog->rootNode->getScene(), scene);
    EXPECT_FLOAT_EQ(dialog->frameNode->getScale(), 1.f);
}

TEST_F(Popup, AReusablePopupHidesAndShowsWithItsContent) {
    engine::Node* c = content();
    dialog->SetContent(c);
    dialog->setCloseCallBack(closeAction);
    EXPECT_FALSE(dialog->rootNode->isVisible());
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        dialog->showWithOutRemove();
        EXPECT_TRUE(dialog->rootNode->isVisible());
        stepFrames(18);
        tap(kCloseButton);
        // 18 frames of scaling out and 6 more: the close action runs on the last of them.
        stepFrames(24);
        EXPECT_FALSE(dialog->rootNode->isVisible());
        EXPECT_EQ(c->getParent(), dialog->frameNode) << "kept for the next show";
        // The counter is not reset between rounds, so it must equal the round number: 1, then 2.
        EXPECT_EQ(closed, round);
    }
}

TEST_F(Popup, TheBackdropTakesTheTapAndOnlyLogs) {
    int below = 0;
    // Placed right under the tap point, this item would count the tap if the backdrop let it
    // through.
    auto* item = engine::MenuItemSprite::create(engine::Sprite::create("UI/btn_close.png"), nullptr,
                                                [&](engine::Node*) { ++below; });
    item->setPosition(kBackdrop);
    engine::Menu* menu = engine::Menu::create({item});
    menu->setPosition(0, 0);
    scene->addChild(menu, 0);
    // Lifts the popup's host above the menu, which was added at order 0.
    scene->reorderChild(host, 10);

    dialog->show(true, content());
    stepFrames(18);
    std::vector<std::string> logs;
    engine::setLogSink([&](const std::string& l) { logs.push_back(l); });
    tap(kBackdrop);
    // The sink refers to the local logs, so it is removed before that goes out of scope.
    engine::setLogSink(nullptr);
    EXPECT_EQ(below, 0);
    EXPECT_EQ(logs, std::vector<std::string>{"????"});
    EXPECT_TRUE(dialog->rootNode->isVisible());
}

TEST_F(Popup, HideWithoutAParentDoesNothing) {
    CommonDialog loose;
    loose.Init();
    loose.setCloseCallBack(closeAction);
    loose.show(true, content());
    loose.hide(true);
    loose.hide(false);
    loose.hideWithOutRemove();
    // More than the 24 frames after which a close with a parent would have run the action.
    stepFrames(30);
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(loose.rootNode->isVisible());
}
