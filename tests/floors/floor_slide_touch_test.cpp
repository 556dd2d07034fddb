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
        int floor;
        bool hired;  // a hero there shows the weapon button, none the hire button
    };
    // At step 9 the view holds still on the first floor, where a new player hires.
    for (const Case& c : {Case{7, 1, true}, Case{9, 1, false}, Case{25, 1, true}, Case{25, 2, false}}) {
        SCOPED_TRACE("tutorial status " + std::to_string(c.status) + ", floor " + std::to_string(c.floor));
        TearDown();
        SetUp();
        SavedGame s;
        s.tutorialStatus = c.status;
        s.enabledLayers = 3;
        if (c.hired) s.heroes = {{c.floor, 1}};
        start(s);
        stepSeconds(8.0);  // past the loading screen and any page the step opens
        ASSERT_FALSE(game()->isTouchLocked);
        JobFloor* floor = c.floor == 1 ? static_cast<JobFloor*>(field()->level1) : field()->level2;
        if (c.status == 25 && c.floor == 2) {
            // The player scrolls the floor's open button down to the lower half of the screen.
            const engine::Size b = floor->openButton->getContentSize();
            const float y = floor->openButton->convertToWorldSpace(engine::Vec2(b.width / 2, b.height / 2)).y;
            engine::ScrollView* sv = view()->scrollView;
            sv->setContentOffset(sv->getContentOffset() + engine::Vec2(0, Game::SCREEN_CENTER.y - 100 - y), false);
            step(1);
        }
        tap(onScreen(floor->openButton));
        // Late in the 0.5 s slide, when the button has come onto the screen.
        stepSeconds(0.4);
        ASSERT_TRUE(floor->isMenuOpen) << "the open button did not slide the panels";
        engine::Node* button =
            c.hired ? static_cast<engine::Node*>(floor->itemButtons[0]) : itemWithPicture(floor->introPanel, "UI/btn_add.png");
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
