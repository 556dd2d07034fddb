// Job floor panels: the release table of the gestures, the damaged banner, cancelled
// touches and floor 1's tutorial hooks.
#include <cmath>
#include <memory>
#include <vector>

#include "FloorFixture.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"

namespace {

using engine::Vec2;

// Touches go straight to the floor's own handlers, so a test picks the point, the scroll offset
// and the order of calls itself. Time passes only when it calls run.
class JobFloorPanels : public FloorFixture {
protected:
    // A fresh game, battlefield and floor 1, for one row of a table.
    void fresh() {
        battlefield->removeFromParentAndCleanup(true);  // the old floor's slides stop with it
        // A row must not see the state of the one before: build raises layerLevel, and the banner
        // rows set disableCategory and popupRequest, all on the Game.
        Game::destroyInstance();
        Game::_instance = new Game();
        battlefield = engine::Node::create();
        scene->addChild(battlefield);
        // The new floor is constructed before the assignment deletes the old one, so the old
        // floor's destructor runs after its battlefield has left the scene and the new Game is in
        // place.
        holder = std::make_unique<Level1>();
    }

    // Floor 1 with a hero, its open button shown and touch on, panels at rest.
    void build(bool open) {
        // Set before init and setVisableByEnableLevel, so that both already find a hired hero.
        game().layerLevel[1] = 1;
        holder->init(battlefield, 1);
        holder->setVisableByEnableLevel(2);
        holder->setTouchEnable(true);
        if (open) {
            // The argument reads backwards: false slides the panels open, true slides them closed.
            holder->setEnableMenu(false);
            // Longer than the 0.5 s slide, so the panels stand still and touch is on again.
            run(0.6f);
        }
        // The sound checks count effects from here on, so nothing played while building may stay
        // in the list.
        audio->events.clear();
    }

    Vec2 buttonPoint() const { return screenOf(holder->openButton->getPosition()); }
    // The status panel's x is relative to introBase, hence the sum. The point follows an open
    // panel to the left, so take it after build.
    Vec2 panelPoint() const {
        return screenOf({holder->introBase->getPositionX() + holder->statusPanel->getPositionX(),
                         holder->introBase->getPositionY()});
    }

    // Each gesture starts with a new Touch, and move, end and cancel carry on with that same
    // object, so begin has to come first. The 0.f is the scroll offset of an unscrolled view.
    void begin(const Vec2& p) {
        touch = engine::Touch(1, p);
        holder->onTouchBegan(&touch, &event, 0.f);
    }
    void move(const Vec2& p) {
        touch.moveTo(p);
        holder->onTouchMoved(&touch, &event, 0.f);
    }
    void end(const Vec2& p) {
        touch.moveTo(p);
        holder->onTouchEnded(&touch, &event, 0.f);
    }
    void cancel() { holder->onTouchCancelled(&touch, &event, 0.f); }

    // Both panels and the button stand where the state says, and touch is back on.
    void expectAtRest(bool open, const char* name) {
        // Closed panels rest at 0 and open ones at -kPanelSlide, which is -580: in the table an
        // open panel dragged 100 right stands at -480.
        const float x = open ? -kPanelSlide : 0.f;
        EXPECT_EQ(holder->isMenuOpen, open) << name;
        EXPECT_FLOAT_EQ(holder->statusPanel->getPositionX(), x) << name;
        EXPECT_FLOAT_EQ(holder->introPanel->getPositionX(), x) << name;
        EXPECT_FLOAT_EQ(holder->openButton->getPositionX(),
                        Game::SCREEN_SIZE.x - holder->openButton->getContentSize().width / 2.f + x)
            << name;
        EXPECT_TRUE(holder->touchEnabled) << name;
        EXPECT_EQ(holder->dragMode, 0) << name;
    }

    std::unique_ptr<Level1> holder = std::make_unique<Level1>();
    engine::Touch touch;
    engine::Event event;
};

// Every move counts from the point where the touch began, not from the move before: {700, 0} then
// {500, 0} ends 500 px right of the start, not 1200.
struct Gesture {
    const char* name;
    bool startOpen;
    int anchor;               // 1 the open button, 2 the panel
    std::vector<Vec2> moves;  // relative to where the touch began
    Vec2 release;             // relative to where the touch began
    float panelXAfterMoves;   // NAN: not checked
    bool endsOpen;
    const char* sound;        // nullptr: none
};

TEST_F(JobFloorPanels, ReleaseTable) {
    const float keep = NAN;
    // Released at its starting height, a drag goes by direction: 100 px left opens although that
    // is short of half way. Released 100 px higher or lower, it goes by position: half of 580 is
    // 290, and exactly there the panels keep their earlier state. A move beyond 580 px is ignored,
    // so {600, 0} leaves the panel at -480, where {100, 0} had put it. A sound comes only with a
    // change of state, cursor18 for opening and cursor20 for closing.
    const std::vector<Gesture> table = {
        {"tap opens", false, 1, {}, {0, 0}, keep, true, "sounds/SFX/cursor18.wav"},
        {"tap closes", true, 1, {}, {0, 0}, keep, false, "sounds/SFX/cursor20.wav"},
        {"tap with a small wobble", false, 1, {{20, 15}}, {20, 15}, 20.f, true, "sounds/SFX/cursor18.wav"},
        {"button dragged left opens", false, 1, {{-100, 0}}, {-100, 0}, -100.f, true,
         "sounds/SFX/cursor18.wav"},
        {"button dragged right closes again", false, 1, {{60, 0}}, {60, 0}, 60.f, false, nullptr},
        {"open panel dragged right closes", true, 2, {{100, 0}}, {100, 0}, -480.f, false,
         "sounds/SFX/cursor20.wav"},
        {"open panel dragged left stays open", true, 2, {{-50, 0}}, {-50, 0}, -630.f, true, nullptr},
        {"vertical release past half way opens", false, 1, {{-300, 0}}, {-300, 100}, -300.f, true,
         "sounds/SFX/cursor18.wav"},
        {"vertical release short of half way closes", false, 1, {{-200, 0}}, {-200, -100}, -200.f,
         false, nullptr},
        {"vertical release exactly half way keeps closed", false, 1, {{-290, 0}}, {-290, 100}, -290.f,
         false, nullptr},
        {"vertical release exactly half way keeps open", true, 2, {{290, 0}}, {290, 100}, -290.f, true,
         nullptr},
        {"drag past 580 right does not move", true, 2, {{100, 0}, {600, 0}}, {600, 0}, -480.f, false,
         "sounds/SFX/cursor20.wav"},
        {"drag comes back within 580", true, 2, {{700, 0}, {500, 0}}, {500, 0}, -80.f, false,
         "sounds/SFX/cursor20.wav"},
    };
    for (const auto& g : table) {
        SCOPED_TRACE(g.name);
        fresh();
        build(g.startOpen);
        // Taken after build, because an open panel has carried the button 580 px to the left.
        const Vec2 start = g.anchor == 1 ? buttonPoint() : panelPoint();
        begin(start);
        // If the touch caught nothing, the moves and the release would test nothing, so the row
        // ends here.
        ASSERT_EQ(holder->dragMode, g.anchor);
        for (const auto& m : g.moves) move(start + m);
        // NAN compares unequal even to itself, so the marker for an unchecked position needs
        // isnan.
        if (!std::isnan(g.panelXAfterMoves)) {
            EXPECT_FLOAT_EQ(holder->statusPanel->getPositionX(), g.panelXAfterMoves);
        }
        end(start + g.release);
        EXPECT_EQ(holder->dragMode, 0);
        EXPECT_FALSE(holder->touchEnabled);  // off while the panels slide
        run(0.6f);
        expectAtRest(g.endsOpen, g.name);
        if (g.sound != nullptr) {
            EXPECT_TRUE(played(g.sound));
            // Exactly one effect, so a gesture that opened and closed again, or played its sound
            // twice, fails too.
            EXPECT_EQ(effects().size(), 1u);
        } else {
            EXPECT_TRUE(effects().empty());
        }
    }
}

TEST_F(JobFloorPanels, TouchDuringASlideStartsNoDrag) {
    build(false);
    begin(buttonPoint());
    end(buttonPoint());
    run(0.2f);
    // The button's place is read again 0.2 s into the slide, so this touch lands on the moving
    // button and is refused because of the slide, not because it misses. Were it taken as a tap,
    // the panels would end closed.
    begin(buttonPoint());
    EXPECT_EQ(holder->dragMode, 0);
    end(buttonPoint());
    run(0.5f);
    expectAtRest(true, "after the first tap");
}

TEST_F(JobFloorPanels, TouchOutsideStartsNothing) {
    build(false);
    const Vec2 miss = buttonPoint() + Vec2(0.f, 300.f);
    begin(miss);
    EXPECT_EQ(holder->dragMode, 0);
    end(miss);
    // Leaves time for a slide to show itself, should the missed touch have started one after all.
    run(0.6f);
    expectAtRest(false, "missed");
    EXPECT_TRUE(effects().empty());
}

TEST_F(JobFloorPanels, ScrollOffsetMovesTheHitArea) {
    build(false);
    // The button's node stays where it is and only the touch and the offset change. The handler
    // has to take the offset away again: 400 px lower minus -400 is the button's own height.
    const Vec2 p = buttonPoint() + Vec2(0.f, -400.f);
    touch = engine::Touch(1, p);
    holder->onTouchBegan(&touch, &event, -400.f);
    EXPECT_EQ(holder->dragMode, 1);
}

TEST_F(JobFloorPanels, CancelledDragResetsAndReturnsThePanels) {
    build(false);
    const Vec2 start = buttonPoint();
    begin(start);
    // A release here, 250 px left at the same height, would open the panels. The cancel has to
    // bring them back closed and without a sound.
    move(start + Vec2(-250.f, 0.f));
    cancel();
    EXPECT_EQ(holder->dragMode, 0);
    run(0.6f);
    expectAtRest(false, "cancelled");
    EXPECT_TRUE(effects().empty());

    // The next plain tap is a tap again, not the end of the old drag.
    begin(start);
    end(start);
    run(0.6f);
    expectAtRest(true, "tap after the cancel");
}

// The rows put the limit of a tap between 10 and 20 px. Wandering 30 px away spoils the tap even
// if the finger comes back to its start.
TEST_F(JobFloorPanels, DamagedBannerTapAsksForTheCure) {
    struct Case {
        const char* name;
        std::vector<Vec2> moves;
        Vec2 release;
        bool cancelled;
        bool touchOn;
        bool asks;
    };
    const std::vector<Case> cases = {
        {"released 10 px lower", {}, {0, -10}, false, true, true},
        {"wandered 30 px up and back", {{0, 30}}, {0, 0}, false, true, false},
        {"released 20 px away", {}, {0, 20}, false, true, false},
        {"touch off", {}, {0, 0}, false, false, false},
        {"cancelled", {}, {0, 0}, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        build(false);
        game().disableCategory[1] = true;
        holder->disableCategory(true);
        ASSERT_NE(holder->damagedBanner, nullptr);
        EXPECT_FALSE(holder->openButton->isVisible());
        // Comes after build, which turned touch on.
        holder->setTouchEnable(c.touchOn);
        const Vec2 start = screenOf(holder->damagedBanner->getPosition());
        begin(start);
        // This holds in the touch-off row too: the press is noted there, and the request is held
        // back at the release.
        EXPECT_TRUE(holder->bannerTouched);
        EXPECT_EQ(holder->dragMode, 0);  // a destroyed floor offers only the banner
        for (const auto& m : c.moves) move(start + m);
        // Starts from -1, so that a request shows as the change to 1 and silence as no change.
        game().popupRequest = -1;
        if (c.cancelled) {
            cancel();
        } else {
            end(start + c.release);
        }
        EXPECT_FALSE(holder->bannerTouched);
        EXPECT_EQ(game().popupRequest, c.asks ? 1 : -1);
        if (c.asks) {
            EXPECT_EQ(game().selectedItem, 0);
        }
    }
}

TEST_F(JobFloorPanels, DestroyedFloorClosesItsPanels) {
    build(true);
    game().disableCategory[1] = true;
    holder->disableCategory(true);
    // The second call arrives while the first one's slide is still running, and must not reopen
    // the panels or show the button again.
    holder->disableCategory(true);
    run(0.6f);
    EXPECT_FALSE(holder->isMenuOpen);
    EXPECT_FLOAT_EQ(holder->statusPanel->getPositionX(), 0.f);
    EXPECT_FALSE(holder->openButton->isVisible());
}

TEST_F(JobFloorPanels, FirstFloorHoldsItsPanelsOpenDuringTheHireLesson) {
    build(true);
    game().tutorialStatus = 9;
    // Elsewhere true closes the panels. At this step they stay open and touch goes off instead.
    holder->setEnableMenu(true);
    EXPECT_TRUE(holder->isMenuOpen);
    EXPECT_FALSE(holder->touchEnabled);
    // With touch switched on again, the refusal below can only come from the lesson.
    holder->setTouchEnable(true);
    touch = engine::Touch(1, buttonPoint());
    EXPECT_FALSE(holder->onTouchBegan(&touch, &event, 0.f));
    EXPECT_EQ(holder->dragMode, 0);

    // The lesson's hire tap publishes even with touch off and moves the sub-step on.
    holder->setTouchEnable(false);
    game().tutorialSubStep = 4;
    holder->updatebtnCallback(nullptr);
    EXPECT_EQ(game().tutorialSubStep, 5);
    EXPECT_EQ(game().popupRequest, 1);
    game().popupRequest = -1;
    // The sub-step is now 5 and touch is still off, so a second tap publishes nothing.
    holder->updatebtnCallback(nullptr);
    EXPECT_EQ(game().popupRequest, -1);

    // The cure lesson does the same at its own sub-step.
    game().tutorialStatus = 14;
    game().tutorialSubStep = 2;
    holder->updatebtnCallback(nullptr);
    EXPECT_EQ(game().tutorialSubStep, 3);
    EXPECT_EQ(game().popupRequest, 1);
}

TEST_F(JobFloorPanels, UpperFloorsIgnoreTheTutorial) {
    game().layerLevel[2] = 1;
    game().tutorialStatus = 9;
    game().tutorialSubStep = 2;
    Level2 f;
    f.init(battlefield, 2);
    f.setVisableByEnableLevel(3);
    f.setEnableMenu(false);
    // The end of the slide would move floor 1 from sub-step 2 to 3. Floor 2 leaves the sub-step
    // alone.
    run(0.6f);
    EXPECT_TRUE(f.touchEnabled);
    EXPECT_EQ(game().tutorialSubStep, 2);
    f.setEnableMenu(true);
    EXPECT_FALSE(f.isMenuOpen);
    game().tutorialSubStep = 4;
    // No time has run since the close began, so touch is off. Floor 1 would publish at this
    // sub-step all the same, floor 2 must not.
    f.updatebtnCallback(nullptr);
    EXPECT_EQ(game().tutorialSubStep, 4);
    EXPECT_EQ(game().popupRequest, -1);
}

TEST_F(JobFloorPanels, SlideEndMovesTheMenuLessonOn) {
    build(false);
    game().tutorialSubStep = 2;
    holder->setEnableMenu(false);
    // The call alone does not count: the sub-step moves on when the slide has ended.
    EXPECT_EQ(game().tutorialSubStep, 2);
    run(0.6f);
    EXPECT_EQ(game().tutorialSubStep, 3);
}

TEST_F(JobFloorPanels, DeletedFloorLeavesNoCallbackBehind) {
    build(false);
    holder->setEnableMenu(false);
    // Fetched while the floor exists. The button hangs in the battlefield's tree and outlives the
    // floor, as does the running slide.
    engine::MenuItemImage* weapon = holder->itemButtons[0];
    holder.reset();
    run(0.6f);           // the slide ends without calling back into the floor
    weapon->activate();  // and a late tap reaches nothing
    EXPECT_EQ(game().popupRequest, -1);
}

}  // namespace
