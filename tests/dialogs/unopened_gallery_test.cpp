/*
 * Runs a StageSelectScene by itself and drives it with raw touches. SetUp takes the gallery node
 * out of its scene, makes that scene the running one and steps a frame, so each test begins on
 * page 0. The tests then read back the card positions, the page label and the recorded log lines.
 * Touches act at once, but the label and the snapping need frames, so what a check sees depends on
 * the steps run before it.
 */
#include "dialogs/StageSelectScene.h"

#include "GameEngine/PagedScrollView.h"
#include "GameEngine/ScrollMenu.h"
#include "dialogs/unopened_fixture.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "scene/TitleScene.h"

namespace {

class GalleryTest : public UnopenedFixture {
protected:
    void SetUp() override {
        // The base SetUp comes first: it creates the Game and installs the log sink, so lines
        // logged while the gallery is built are recorded too.
        UnopenedFixture::SetUp();
        engine::Scene* s = StageSelectScene::scene();
        ASSERT_EQ(s->getChildrenCount(), 1u);
        gallery = dynamic_cast<StageSelectScene*>(s->getChildren().front());
        ASSERT_NE(gallery, nullptr);
        engine::Director::instance().runWithScene(s);
        step(1);
    }

    // A finger swipe from right to left across the middle of the screen, between card rows.
    void swipeLeft() {
        engine::Director& d = engine::Director::instance();
        d.touchBegan(1, {560, 500});
        // Eight moves of 50 bring x from 560 down to 160, where the finger lifts. No frame runs in
        // here, so the caller has to step until the page has snapped.
        for (int i = 1; i <= 8; ++i) d.touchMoved(1, {560.f - 50.f * static_cast<float>(i), 500});
        d.touchEnded(1, {160, 500});
    }

    StageSelectScene* gallery = nullptr;
};

TEST_F(GalleryTest, LaysOutSixtyFourCardsOnFourSnappingPages) {
    ASSERT_EQ(gallery->cards.size(), 64u);
    struct Case {
        int index;
        float x, y;
    };
    const float cx = Game::SCREEN_CENTER.x;
    const float right = Game::SCREEN_SIZE.x;
    // A page holds four rows of four: page = index / 16, row = index % 16 / 4, column = index % 4.
    // Columns are 159 apart, rows go down by 200 from 820, and each page adds one screen width.
    // Card 37 is on page 2 with 5 left over, so row 1 and column 1: x = cx - 238 + 2 * right +
    // 159, y = 620.
    const Case cases[] = {
        {0, cx - 238, 820},
        {3, cx - 238 + 3 * 159, 820},
        {4, cx - 238, 620},
        {15, cx - 238 + 3 * 159, 220},
        {16, cx - 238 + right, 820},
        {37, cx - 238 + 2 * right + 159, 620},
        {63, cx - 238 + 3 * right + 3 * 159, 220},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(gallery->cards[c.index]->getPosition(), engine::Vec2(c.x, c.y));
        EXPECT_EQ(gallery->cards[c.index]->getParent(), gallery->scrollMenu);
    }
    EXPECT_EQ(gallery->scrollView->getParent(), gallery);
    EXPECT_EQ(gallery->scrollView->getDirection(), engine::ScrollView::Direction::HORIZONTAL);
    EXPECT_EQ(gallery->scrollView->getPageCount(), 4);
    EXPECT_TRUE(gallery->scrollView->isSnapEnable());
    EXPECT_EQ(gallery->scrollView->getDelegate(), gallery);
    EXPECT_EQ(gallery->pageLabel->getString(), "Page = 0");
}

TEST_F(GalleryTest, PageLabelFollowsTheSnappedPageInTheNextFrame) {
    swipeLeft();
    stepSeconds(1.0);
    EXPECT_EQ(gallery->pageLabel->getString(), "Page = 1");
    EXPECT_TRUE(logged("Scrolling..."));

    swipeLeft();
    // The scroll view reports the new page as soon as the finger lifts, while the label still
    // shows the old one until a frame has run.
    EXPECT_EQ(gallery->scrollView->getPage(), 2);
    EXPECT_EQ(gallery->pageLabel->getString(), "Page = 1");
    step(1);
    EXPECT_EQ(gallery->page, 2);
    EXPECT_EQ(gallery->pageLabel->getString(), "Page = 2");
    stepSeconds(1.0);
    // The content moves left as the page number grows, so the settled offset of page 2 is minus
    // two screen widths.
    EXPECT_FLOAT_EQ(gallery->scrollView->getContentOffset().x, -2 * Game::SCREEN_SIZE.x);

    // The last page is the end: a further swipe stays there.
    swipeLeft();
    stepSeconds(1.0);
    swipeLeft();
    stepSeconds(1.0);
    EXPECT_EQ(gallery->pageLabel->getString(), "Page = 3");
}

TEST_F(GalleryTest, TappingACardLogsItsIndexButDraggingOverItDoesNot) {
    // Cards 16 to 31 lie on page 1, so they have to be scrolled in and settled before a tap can
    // reach them.
    swipeLeft();
    stepSeconds(1.0);
    logs.clear();
    tapNode(gallery->cards[16]);
    EXPECT_TRUE(logged("btn 16 clicked!"));
    tapNode(gallery->cards[21]);
    EXPECT_TRUE(logged("btn 21 clicked!"));

    // A finger that goes down on a card and moves off it is a scroll, not a tap.
    logs.clear();
    // Converted after the scroll has settled, so the point is where the card now stands on the
    // screen, not its place in the content.
    const engine::Vec2 p = gallery->cards[16]->convertToWorldSpace(
        engine::Vec2(gallery->cards[16]->getContentSize().width / 2, gallery->cards[16]->getContentSize().height / 2));
    engine::Director& d = engine::Director::instance();
    d.touchBegan(1, p);
    d.touchMoved(1, {p.x + 6, p.y});
    d.touchMoved(1, {p.x + 12, p.y});
    d.touchEnded(1, {p.x + 12, p.y});
    step(1);
    // Looks for the word alone, so a click logged by any card fails, not just one by card 16.
    for (const auto& line : logs) EXPECT_EQ(line.find("clicked"), std::string::npos) << line;
}

TEST_F(GalleryTest, HomeFadesBackToTheMainScreenOnce) {
    engine::Node* home = nullptr;
    for (engine::Node* child : gallery->getChildren()) {
        // The home button is found by its menu's type: a Menu directly below the gallery that is
        // not a ScrollMenu, the type that holds the cards.
        if (dynamic_cast<engine::Menu*>(child) && !dynamic_cast<ScrollMenu*>(child)) {
            home = child->getChildren().front();
        }
    }
    ASSERT_NE(home, nullptr);
    tapNode(home);
    // The main screen exists right after the tap, before a frame of the fade has run.
    TitleScene* mainScreen = TitleScene::getInstance();
    ASSERT_NE(mainScreen, nullptr);
    // A second tap while the fade runs builds no second main screen.
    gallery->homeBtnCallback(home);
    EXPECT_EQ(TitleScene::getInstance(), mainScreen);
    stepSeconds(0.5);
    engine::Scene* running = engine::Director::instance().getRunningScene();
    ASSERT_NE(running, nullptr);
    ASSERT_EQ(running->getChildrenCount(), 1u);
    EXPECT_EQ(running->getChildren().front(), mainScreen);
}

}  // namespace
