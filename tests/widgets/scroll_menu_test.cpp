// The menu inside a scroll view: a press survives a small wobble, not a 10-point move.
#include <gtest/gtest.h>

#include <string>

#include "GameEngine/ScrollMenu.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "support/EngineFixture.h"
#include "widgets/WidgetPictures.h"

namespace {

// Puts a ScrollMenu with one item above a node that also listens for touches, so a test can count
// what reaches each of them. The callbacks write to pressed and underBegan through this, and the
// tests read those counters after sending touches. GoogleTest builds a new fixture for each test,
// so both start at zero, but a test that sends several touches has to reset them itself.
class InScrollView : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Emptied before the picture is written, so a texture cached earlier under the same name
        // can't stand in for this one.
        engine::TextureCache::instance().removeAll();
        addPicture(temp, "UI/item.png", 100, 100);
        scene = runScene();
        // Something under the menu that also wants the touch (the scroll view's place).
        engine::Node* under = engine::Node::create();
        auto* listener = new engine::TouchListener();
        // Returning true claims the touch, as a scroll view would; the count rises only if the
        // menu above, at order 1 against 0, lets the touch through.
        listener->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            ++underBegan;
            return true;
        };
        listener->onTouchEnded = [](engine::Touch*, engine::Event*) {};
        under->addTouchListener(listener);
        scene->addChild(under, 0);

        item = engine::MenuItemSprite::create(engine::Sprite::create("UI/item.png"), nullptr,
                                              [this](engine::Node*) { ++pressed; });
        item->setPosition(200, 200);
        menu = ScrollMenu::createWithArray({item});
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no test
        // runs with a null menu.
        ASSERT_NE(menu, nullptr);
        menu->setPosition(0, 0);
        scene->addChild(menu, 1);
        stepFrames(1);
    }
    void TearDown() override {
        EngineFixture::TearDown();
        engine::TextureCache::instance().removeAll();
    }

    TempDir temp;
    engine::Scene* scene = nullptr;
    engine::MenuItemSprite* item = nullptr;
    ScrollMenu* menu = nullptr;
    int pressed = 0;
    int underBegan = 0;
};

}  // namespace

TEST_F(InScrollView, APressIsCancelledAtTenPointsNotAtNine) {
    struct Case {
        engine::Vec2 away;
        int pressed;
    };
    // The limit is on straight-line distance, not on each axis: (6, 8) is exactly 10 and cancels,
    // while (6, 7.9) is about 9.92 and still presses.
    const Case cases[] = {
        {{9, 0}, 1}, {{0, -9}, 1}, {{10, 0}, 0}, {{0, 10}, 0}, {{6, 8}, 0}, {{6, 7.9f}, 1}, {{30, 30}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.away.x) + "," + std::to_string(c.away.y));
        pressed = 0;
        const engine::Vec2 down(200, 200);
        touchDown(down);
        touchMove(down + c.away);
        // The release is at the starting point in every case, so a count of 0 shows that the
        // earlier move cancelled the press for good, and coming back doesn't revive it.
        touchMove(down);  // back over the item
        touchUp(down);
        EXPECT_EQ(pressed, c.pressed);
        EXPECT_FALSE(item->isSelected());
    }
}

TEST_F(InScrollView, TheMenuLetsTheTouchThrough) {
    tap({200, 200});
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(underBegan, 1);
}

TEST_F(InScrollView, ThePlainMenuSetUp) {
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_TRUE(menu->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(menu->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));
    EXPECT_TRUE(menu->isCascadeOpacityEnabled());
    EXPECT_TRUE(menu->isCascadeColorEnabled());
    EXPECT_FALSE(menu->getTouchListener()->isSwallowTouches());
    // An empty list still gives a menu, not null.
    ScrollMenu* empty = ScrollMenu::createWithArray({});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getChildrenCount(), 0u);
}

TEST_F(InScrollView, AnItemScrolledOutOfAClippingViewTakesNoTap) {
    // A 300x300 view at (0,0) whose content holds the menu; the item at (200,200) is inside,
    // and moving the content down by 250 puts the item outside the view.
    engine::ScrollView* view = engine::ScrollView::create(engine::Size(300, 300));
    view->setPosition(0, 0);
    // With 900 of content in a 300 view, vertical offsets run from 300 - 900 = -600 to 0, so the
    // -300 used below is within range.
    view->setContentSize(engine::Size(300, 900));
    view->setBounceable(false);
    scene->addChild(view, 2);
    engine::MenuItemSprite* inner = engine::MenuItemSprite::create(
        engine::Sprite::create("UI/item.png"), nullptr, [this](engine::Node*) { ++pressed; });
    inner->setPosition(200, 200);
    ScrollMenu* clipped = ScrollMenu::createWithArray({inner});
    clipped->setPosition(0, 0);
    view->getContainer()->addChild(clipped);
    view->setContentOffset(engine::Vec2(0, -300));
    stepFrames(1);
    pressed = 0;
    tap({200, 200});  // inside the view: the item at content y 200 stands at 200 - 300 = -100
    EXPECT_EQ(pressed, 0);
    // The same tap with the content scrolled back shows that the offset caused the earlier zero.
    view->setContentOffset(engine::Vec2(0, 0));
    stepFrames(1);
    tap({200, 200});
    // At least one, because the fixture's own item is also at (200, 200) and adds to the same
    // counter.
    EXPECT_GE(pressed, 1);
}
