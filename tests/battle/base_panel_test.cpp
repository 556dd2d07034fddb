// The summon menu panel: its gestures, its buttons and its refresh per summon type.
#include <gtest/gtest.h>

#include "battle/base_fixture.h"
#include "engine/Label.h"
#include "engine/Sprite.h"

// One released touch and the panel state it must leave. The panel stands at x 0 when closed and at
// -580 when open, so an open panel pushed 42 to the right is at -538 on release.
struct Gesture {
    const char* name;
    int mode;  // 1 began on the open button, 2 on the panel
    float dx, dy;
    float panelX;
    bool open;
    bool openAfter;
};

// hw = hh = 42: the open button's half box with a 64-point picture.
TEST(BasePanelGesture, ReleasedGesturesFollowTheTable) {
    const int h = 42;
    // Sideways movement below 42 on the open button is a tap and toggles, while from 42 on its
    // direction decides. On the panel itself 1 point is already a push, and a still tap leaves it
    // open. Once the vertical movement reaches 42 the position decides instead: past half of 580,
    // -291 opens and -289 closes, and at exactly -290 the panel keeps the state it had.
    const Gesture cases[] = {
        {"tap_on_button_opens", 1, 0, 0, 0, false, true},
        {"tap_on_button_closes", 1, 5, -5, -580, true, false},
        {"button_hw_minus_one_is_a_tap", 1, 41, 0, 0, true, false},
        {"button_hw_exactly_is_a_push_right", 1, 42, 0, -538, true, false},
        {"button_left_hw_is_a_push_left", 1, -42, 0, -42, false, true},
        {"button_push_right_on_closed_stays_closed", 1, 42, 0, 42, false, false},
        {"panel_tap_opens", 2, 0, 0, 0, false, true},
        {"panel_tap_keeps_open", 2, 0, 0, -580, true, true},
        {"panel_push_right_closes", 2, 1, 0, -579, true, false},
        {"panel_push_left_opens", 2, -1, 0, -1, false, true},
        {"vertical_hh_minus_one_still_horizontal", 2, 10, 41, -570, true, false},
        {"vertical_hh_open_near_closed_closes", 2, 10, 42, -289, true, false},
        {"vertical_hh_down_open_near_closed_closes", 2, 10, -42, -100, true, false},
        {"vertical_open_past_half_stays_open", 2, 10, 42, -291, true, true},
        {"vertical_closed_past_half_opens", 2, -300, 42, -291, false, true},
        {"vertical_closed_short_stays_closed", 2, -200, 42, -200, false, false},
        {"vertical_exactly_half_open_stays_open", 1, 290, 60, -290, true, true},
        {"vertical_exactly_half_closed_stays_closed", 1, -290, 60, -290, false, false},
    };
    for (const Gesture& c : cases)
        EXPECT_EQ(MainLayer::panelOpenAfter(c.mode, c.dx, c.dy, h, h, c.panelX, c.open), c.openAfter) << c.name;
}

// The truncated box runs from 58 to 142 across and from 40 to 60 in height, and a point on an edge
// is outside. The row at 58.01 depends on the truncation, since the untruncated left edge would be
// 100.9 - 42.6 = 58.3; so does the row at 142, which the untruncated right edge, 143.5, would take
// in.
TEST(BasePanelGesture, HitBoxesAreStrictOnTruncatedEdges) {
    struct Hit {
        float x, y;
        bool inside;
    };
    // Centre (100.9, 50.7) and half sizes (42.6, 10.2) truncate to 100, 50, 42, 10.
    const Hit cases[] = {{100, 50, true},   {58, 50, false},  {58.01f, 50, true}, {142, 50, false},
                         {141.99f, 50, true}, {100, 40, false}, {100, 60, false},  {100, 59.9f, true}};
    for (const Hit& c : cases)
        EXPECT_EQ(MainLayer::hitBox(engine::Vec2(c.x, c.y), 100.9f, 50.7f, 42.6f, 10.2f), c.inside)
            << c.x << "," << c.y;
}

class BasePanel : public BaseFixture {
protected:
    // The open button's centre on the screen (the view at the main base).
    engine::Vec2 openButtonOnScreen() const {
        // Read afresh at each call, because the button moves with the panel; a point kept from the
        // closed panel would miss it once it is open.
        return engine::Vec2(base()->openButton->getPositionX(), base()->openButton->getPositionY() + 100);
    }
    // Outlasts the slide of a released panel: the tests expect it at rest at 0 or -580 afterwards.
    void settle() { stepSeconds(0.6); }
};

TEST_F(BasePanel, ATapOnTheOpenButtonTogglesThePanel) {
    startPlaying();
    ASSERT_TRUE(base()->isPanelIdle);
    const float closedX = base()->openButton->getPositionX();
    tap(openButtonOnScreen());
    EXPECT_TRUE(base()->isPanelOpen);
    EXPECT_FALSE(base()->isPanelIdle) << "a moving panel takes no touch";
    EXPECT_EQ(played("sounds/SFX/cursor18.wav"), 1);
    // The base menu is off from the start of the opening slide and is expected back once the
    // closing one has ended.
    EXPECT_FALSE(base()->baseMenu->isEnabled());
    settle();
    EXPECT_FLOAT_EQ(base()->panelNode->getPositionX(), -580.f);
    EXPECT_FLOAT_EQ(base()->openButton->getPositionX(), closedX - 580.f);
    EXPECT_TRUE(base()->isPanelIdle);

    // This second touch lands 580 points further left, where the button now is, and is accepted
    // because the slide has ended.
    tap(openButtonOnScreen());
    EXPECT_FALSE(base()->isPanelOpen);
    EXPECT_EQ(played("sounds/SFX/cursor20.wav"), 1);
    settle();
    EXPECT_FLOAT_EQ(base()->panelNode->getPositionX(), 0.f);
    EXPECT_TRUE(base()->baseMenu->isEnabled());
}

TEST_F(BasePanel, DraggingFollowsTheFingerButNotPastTheClosedPlace) {
    startPlaying();
    const engine::Vec2 start = openButtonOnScreen();
    engine::Director& d = engine::Director::instance();
    d.touchBegan(1, start);
    // Displacement counts from where the touch began, not from the last move, so each position
    // below is the closed 0 plus the total movement.
    d.touchMoved(1, start + engine::Vec2(-200, 0));
    EXPECT_FLOAT_EQ(base()->panelNode->getPositionX(), -200.f);
    // 581 is one point past the limit. The panel keeps the -200 of the earlier move rather than
    // being set back to 0.
    d.touchMoved(1, start + engine::Vec2(581, 0));
    EXPECT_FLOAT_EQ(base()->panelNode->getPositionX(), -200.f) << "a move past 580 to the right is ignored";
    d.touchMoved(1, start + engine::Vec2(-700, 0));
    EXPECT_FLOAT_EQ(base()->panelNode->getPositionX(), -700.f) << "no lower limit while held";
    // A release 700 to the left counts as a push left, so the panel opens and slides back from
    // -700 to -580.
    d.touchEnded(1, start + engine::Vec2(-700, 0));
    settle();
    EXPECT_TRUE(base()->isPanelOpen);
    EXPECT_FLOAT_EQ(base()->panelNode->getPositionX(), -580.f);
}

// A cancelled drag clears the drag state and puts the panel back where it stood.
TEST_F(BasePanel, ACancelledDragResetsLikeAnEndedOne) {
    startPlaying();
    const engine::Vec2 start = openButtonOnScreen();
    engine::Director& d = engine::Director::instance();
    d.touchBegan(1, start);
    // Released here, a drag of 250 to the left would be a push left and open the panel, so ending
    // closed shows that a cancel does not go by the gesture table.
    d.touchMoved(1, start + engine::Vec2(-250, 0));
    ASSERT_EQ(base()->touchMode, 1);
    d.touchCancelled(1, start + engine::Vec2(-250, 0));
    EXPECT_EQ(base()->touchMode, 0);
    settle();
    EXPECT_FALSE(base()->isPanelOpen);
    EXPECT_FLOAT_EQ(base()->panelNode->getPositionX(), 0.f);
    // A later move of another touch does not drag the panel.
    base()->onTouchMoved(nullptr, nullptr, 0);
    tap(worldOf(base()->detectItem));
    EXPECT_FLOAT_EQ(base()->panelNode->getPositionX(), 0.f);
}

TEST_F(BasePanel, NoGestureStartsWhileTheBaseIsSummoning) {
    startPlaying();
    base()->summonPower = 95;
    tapPriest();
    // The frame lets the priest's tap take effect before the button is touched; in the other order
    // the panel would open.
    step(1);
    tap(openButtonOnScreen());
    EXPECT_FALSE(base()->isPanelOpen);
    EXPECT_EQ(base()->touchMode, 0);
}

TEST_F(BasePanel, ThePanelShowsTheSpiritOfEachType) {
    startPlaying();
    // Taken before any type change, as the rows compare with these starting places.
    const float labelX = base()->powerLabel->getPositionX();
    const float spiritX = base()->spiritSprite->getPositionX();
    const float rockX = base()->rockSprite->getPositionX();
    struct Row {
        int type;
        const char* power;
        float signOffset;
    };
    // The sign moves left by 18 points for each character of the text, commas included: "5,000"
    // has 5, so 90, and "50,000,000" has 10, so 180.
    const Row rows[] = {{1, "50", 36}, {2, "5,000", 90}, {3, "500,000", 126}, {4, "50,000,000", 180}};
    for (const Row& r : rows) {
        field()->changeCannonByLevel(r.type);
        EXPECT_EQ(base()->powerLabel->getString(), r.power);
        EXPECT_FLOAT_EQ(labelX - base()->powerSign->getPositionX(), r.signOffset) << r.type;
        EXPECT_EQ(base()->levelUpButton->isVisible(), r.type < 4);
        EXPECT_EQ(base()->levelUpSign->isVisible(), r.type < 4);
    }
    EXPECT_EQ(base()->rockSprite->getTexture()->getName().find("UI/ttl_summon_max.png") != std::string::npos, true);
    EXPECT_FLOAT_EQ(base()->rockSprite->getPositionX(), rockX - 50);
    EXPECT_FLOAT_EQ(base()->spiritSprite->getPositionX(), spiritX + 50);
    // A shift of 50 repeated at each refresh would put the spirit at +100 here.
    field()->changeCannonByLevel(4);  // again: the pictures stay put
    EXPECT_FLOAT_EQ(base()->spiritSprite->getPositionX(), spiritX + 50);
}

TEST_F(BasePanel, TheButtonsRequestThePopupUnlessLocked) {
    startPlaying();
    game()->standbyKnights = 7;
    step(1);
    EXPECT_EQ(base()->knightCountLabel->getString(), "7");

    // The callbacks are called directly, so the lock has to be checked inside them, and
    // popupRequest must stay at -1, no request.
    game()->isTouchLocked = true;
    base()->AutoDefenseBtnCallback(nullptr);
    base()->UpgradeBtnCallback(nullptr);
    EXPECT_EQ(game()->popupRequest, -1);
    EXPECT_FALSE(game()->knightPageRequest);
    game()->isTouchLocked = false;

    // Both buttons ask for popup 0; knightPageRequest picks the page, false for the summon level
    // and true for the knights.
    base()->UpgradeBtnCallback(nullptr);
    EXPECT_EQ(game()->popupRequest, 0);
    EXPECT_FALSE(game()->knightPageRequest);
    step(1);
    EXPECT_EQ(popup()->page, PopUpDialogForLayer::Page::SummonLevel);
    popup()->hide();

    base()->AutoDefenseBtnCallback(nullptr);
    EXPECT_EQ(game()->popupRequest, 0);
    EXPECT_TRUE(game()->knightPageRequest);
    step(1);
    EXPECT_EQ(popup()->page, PopUpDialogForLayer::Page::Knight);
}
