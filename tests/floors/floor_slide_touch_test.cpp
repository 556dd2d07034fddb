// On the running battle screen a floor's touch stays off for the whole panel slide, at the
// tutorial steps that hold the view still too: a tap on a panel's purchase button in the
// middle of the slide opens nothing, one after it does.
#include <string>

#include "battle/PopUpDialogForLayer.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "floors/JobFloor.h"
#include "support/GameFixture.h"
#include "support/SceneQuery.h"

namespace {

class FloorSlideTouch : public GameFixture {
protected:
    // The centre of a node's box on the screen, checked to be where a player can tap.
    engine::Vec2 onScreen(const engine::Node* n) {
        const engine::Size s = n->getContentSize();
        const engine::Vec2 p = n->convertToWorldSpace(engine::Vec2(s.width / 2, s.height / 2));
        EXPECT_TRUE(p.x > 0 && p.x < Game::SCREEN_SIZE.x && p.y > 0 && p.y < Game::SCREEN_SIZE.y)
            << "off the screen at " << p.x << ", " << p.y;
        return p;
    }
};

}  // namespace

TEST_F(FloorSlideTouch, APurchaseTapDuringTheSlideOpensNothing) {
    struct Case {
        int status;
        int floor;  // 1 has a hero (weapon button), 2 none (hire button)
    };
    for (const Case& c : {Case{7, 1}, Case{9, 2}, Case{25, 1}, Case{25, 2}}) {
        SCOPED_TRACE("tutorial status " + std::to_string(c.status) + ", floor " + std::to_string(c.floor));
        TearDown();
        SetUp();
        SavedGame s;
        s.tutorialStatus = c.status;
        s.enabledLayers = 3;
        s.heroes = {{1, 1}};
        start(s);
        stepSeconds(8.0);  // past the loading screen and any page the step opens
        ASSERT_FALSE(game()->isTouchLocked);
        if (c.status == 25 && c.floor == 2) {
            view()->scrollView->setContentOffset(engine::Vec2(0, -250), false);  // the player scrolls up
            step(1);
        }
        JobFloor* floor = c.floor == 1 ? static_cast<JobFloor*>(field()->level1) : field()->level2;
        tap(onScreen(floor->openButton));
        stepSeconds(0.25);
        ASSERT_TRUE(floor->isMenuOpen) << "the open button did not slide the panels";
        engine::Node* button =
            c.floor == 1 ? static_cast<engine::Node*>(floor->itemButtons[0]) : itemWithPicture(floor->introPanel, "UI/btn_add.png");
        ASSERT_NE(button, nullptr);
        tap(onScreen(button));
        step(2);
        EXPECT_FALSE(field()->popupDialog->isShown()) << "a tap in the middle of the slide opened the popup";
        stepSeconds(0.4);
        tap(onScreen(button));
        step(2);
        EXPECT_TRUE(field()->popupDialog->isShown()) << "after the slide the purchase is offered";
    }
}
