/*
 * Puts a PopupDialogForList in a bare scene, opens it by index and reads back its label, pictures
 * and log lines. init has to run before the root node is added to the scene, since the scene takes
 * the node the popup has built. The fixture owns the popup, so each test starts with a new, hidden
 * one.
 */
#include "dialogs/PopupDialogForList.h"

#include <string>

#include "dialogs/unopened_fixture.h"
#include "engine/Label.h"
#include "engine/Menu.h"

namespace {

class ListPopupTest : public UnopenedFixture {
protected:
    void SetUp() override {
        UnopenedFixture::SetUp();
        popup.init();
        engine::Scene* s = engine::Scene::create();
        s->addChild(popup.rootNode);
        engine::Director::instance().runWithScene(s);
        step(1);
    }

    PopupDialogForList popup;
};

TEST_F(ListPopupTest, ShowsEachEntrysCostCaptionAndIconBesideTheCost) {
    struct Case {
        int index;
        const char* cost;
    };
    // From index 21 on the costs no longer fit in 32 bits, and comparing them as text shows a
    // value that was cut off.
    const Case cases[] = {
        {0, "10"},           {1, "50"},           {2, "100"},          {3, "1000"},
        {4, "10000"},        {5, "100000"},       {6, "500000"},       {7, "800000"},
        {8, "1000000"},      {9, "1500000"},      {10, "2000000"},     {11, "3000000"},
        {12, "5000000"},     {13, "10000000"},    {14, "50000000"},    {15, "100000000"},
        {16, "500000000"},   {17, "800000000"},   {18, "1000000000"},  {19, "1500000000"},
        {20, "2000000000"},  {21, "5000000000"},  {22, "10000000000"}, {23, "50000000000"},
        {24, "100000000000"}, {25, "1000000000000"},
    };
    EXPECT_FALSE(popup.rootNode->isVisible());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        logs.clear();
        // The popup is not hidden between entries, so each call has to replace everything the one
        // before it showed.
        popup.show(c.index);
        EXPECT_EQ(popup.selectedIndex, c.index);
        EXPECT_EQ(std::to_string(popup.needHeart[c.index]), c.cost);
        EXPECT_EQ(popup.costLabel->getString(), c.cost);
        EXPECT_TRUE(logged(c.cost));
        // The caption files count from 1: index 0 shows caption_1.png and index 25 caption_26.png.
        EXPECT_TRUE(shows(popup.captionSprite, "List/caption_" + std::to_string(c.index + 1) + ".png"));
        EXPECT_TRUE(popup.rootNode->isVisible());
        // Each digit is one 24-pixel cell of the atlas.
        const float labelWidth = 24.f * static_cast<float>(std::string(c.cost).size());
        EXPECT_FLOAT_EQ(popup.costLabel->getContentSize().width, labelWidth);
        // The icon starts where the label ends. "1000" is 4 * 24 = 96 wide, so the icon's x is the
        // label's x plus 48 plus half the icon's width.
        EXPECT_FLOAT_EQ(popup.costIcon->getPositionX(), popup.costLabel->getPositionX() + labelWidth / 2 +
                                                            popup.costIcon->getContentSize().width / 2);
        EXPECT_FLOAT_EQ(popup.costIcon->getPositionY(), popup.costLabel->getPositionY() - 5);
    }
}

TEST_F(ListPopupTest, AnIndexOutsideTheListChangesNothing) {
    // Leaves a known state, hidden with entry 4 selected, so that a bad index that opened the
    // popup or changed the selection would show.
    popup.show(4);
    popup.hide();
    // Just below the list, the first index past its end, and one far beyond it.
    for (int bad : {-1, PopupDialogForList::kEntryCount, 1000}) {
        SCOPED_TRACE(bad);
        popup.show(bad);
        EXPECT_FALSE(popup.rootNode->isVisible());
        EXPECT_EQ(popup.selectedIndex, 4);
        EXPECT_EQ(popup.costLabel->getString(), "10000");
    }
}

TEST_F(ListPopupTest, BothShownButtonsCloseAndUnlockTouch) {
    auto* shownMenu = popup.firstMenu;
    ASSERT_TRUE(shownMenu->isVisible());
    EXPECT_FALSE(popup.secondMenu->isVisible());
    ASSERT_EQ(shownMenu->getChildrenCount(), 2u);
    for (engine::Node* button : shownMenu->getChildren()) {
        // Both flags are set to the opposite of what a close leaves behind, so the checks prove
        // this button's tap and not the previous round's.
        popup.isCancelled = false;
        Game::getInstance()->isTouchLocked = true;
        popup.show(25);
        tapNode(button);
        EXPECT_TRUE(popup.isCancelled);
        EXPECT_FALSE(popup.rootNode->isVisible());
        EXPECT_FALSE(Game::getInstance()->isTouchLocked);
    }
}

}  // namespace
