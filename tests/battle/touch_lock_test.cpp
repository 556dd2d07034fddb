// The battle screen's touch lock by real taps: a summon or the casino that takes the lock
// while a panel slides holds it to its end; nothing under the lock opens a popup or moves a
// panel, and once the holder is done the priest summons again.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "battle/base_fixture.h"
#include "core/AppDelegate.h"
#include "dialogs/consinoDialog.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "floors/JobFloor.h"
#include "support/SceneQuery.h"

namespace {

class TouchLock : public BaseFixture {
protected:
    void startWithTwoFloors() {
        SavedGame s = SavedGame::pastTutorial();
        s.enabledLayers = 2;
        s.heroes = {{1, 1}, {2, 1}};
        s.gold = 100000000;
        // A boss that no summon of these tests kills: no victory screen comes over the battle.
        s.bossLevel = 10;
        s.bossHp = INT64_MAX;
        startPlaying(s);
        // No fireball comes down on the floors while the test taps them.
        field()->attackArmed = false;
    }

    JobFloor* floor1() const { return field()->level1; }
    engine::Node* addButton(JobFloor* f) const { return itemWithPicture(f->statusPanel, "UI/btn_add.png"); }
    consinoDialog* casino() const { return screen()->casinoDialog; }
    engine::Node* casinoExit() const { return casino()->casinoMenu->getChildren().at(0); }
    bool casinoShown() const { return casino()->casinoLayer->isVisible(); }

    // The base's panel dragged from its open button half way across the screen.
    void dragBasePanel() {
        const engine::Vec2 from = centreOf(base()->openButton);
        engine::Director& d = engine::Director::instance();
        d.touchBegan(7, from);
        step(1);
        d.touchMoved(7, from + engine::Vec2(-300, 0));
        step(1);
        d.touchEnded(7, from + engine::Vec2(-300, 0));
        step(1);
    }

    // What a player tries while the lock is held: every purchase and panel on the screen.
    void tryEverythingUnderTheLock() {
        const float panelX = base()->panelNode->getPositionX();
        const float floorX = floor1()->statusPanel->getPositionX();
        press(addButton(floor1()));
        press(floor1()->itemButtons[0]);
        press(base()->crystalButton);
        press(base()->levelUpButton);
        dragBasePanel();
        press(floor1()->openButton);
        step(2);
        EXPECT_FALSE(popup()->isShown()) << "a purchase popup opened under the lock";
        EXPECT_FALSE(screen()->isCrystalDialogShown) << "the crystal dialog opened under the lock";
        EXPECT_FLOAT_EQ(base()->panelNode->getPositionX(), panelX) << "the base panel moved under the lock";
        EXPECT_FLOAT_EQ(floor1()->statusPanel->getPositionX(), floorX) << "a floor panel moved under the lock";
        closePopupIfOpen();
    }

    // A tap on the priest; a summon's spirit draws the view up to the boss, so the player
    // first scrolls back down with the button when it shows.
    void tapPriestAtTheBase() {
        if (screen()->moveToBottomButton->isVisible()) {
            press(screen()->moveToBottomButton);
            stepUntil([&] { return view()->GetOffsetY() == 0; }, 3.0);
        }
        tapPriest();
    }

    // The popup's close button that shows (the locked-weapon page has its own).
    engine::Node* popupClose() const {
        engine::Node* first = popup()->closeButtons[0];
        return first->isVisibleInTree() ? first : popup()->closeButtons[1];
    }

    // The player closes the popup, if one is open, once it has grown.
    void closePopupIfOpen() {
        if (!popup()->isShown()) return;
        stepSeconds(0.6);
        press(popupClose());
        stepSeconds(0.6);
    }

    // Twenty taps on the priest; whether they started a summon.
    bool twentyTapsSummon() {
        for (int i = 0; i < 20; ++i) tapPriestAtTheBase();
        return base()->getStatus() == MainLayer::kSummoning;
    }

    bool summonOver() const {
        return base()->getStatus() == MainLayer::kIdle && !base()->summonCircle->isVisible() && !game()->isTouchLocked;
    }
};

}  // namespace

TEST_F(TouchLock, ASummonStartedDuringAPanelSlideHoldsTheLockToItsEnd) {
    enum class Panel { FloorOpens, FloorCloses, BaseCloses };
    const struct {
        const char* name;
        Panel panel;
    } cases[] = {
        {"floor 1 opening", Panel::FloorOpens},
        {"floor 1 closing", Panel::FloorCloses},
        {"the base panel closing", Panel::BaseCloses},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        startWithTwoFloors();
        if (c.panel == Panel::FloorCloses) {
            press(floor1()->openButton);
            stepSeconds(0.6);
            ASSERT_TRUE(floor1()->isMenuOpen);
        }
        for (int i = 0; i < 19; ++i) tapPriest();
        ASSERT_EQ(base()->getStatus(), MainLayer::kIdle);
        // The open panel covers the priest: it opens after the taps.
        if (c.panel == Panel::BaseCloses) {
            press(base()->openButton);
            stepSeconds(0.6);
            ASSERT_TRUE(base()->isPanelOpen);
        }

        press(c.panel == Panel::BaseCloses ? base()->openButton : floor1()->openButton);
        stepSeconds(0.1);
        tapPriest();  // the twentieth, in the middle of the slide
        ASSERT_EQ(base()->getStatus(), MainLayer::kSummoning);
        ASSERT_TRUE(game()->isTouchLocked);
        stepSeconds(0.5);  // the slide has ended; the cut-in runs

        tryEverythingUnderTheLock();
        EXPECT_TRUE(game()->isTouchLocked) << "the summon's lock was let go while it runs";
        tapPriestAtTheBase();

        ASSERT_TRUE(stepUntil([&] { return summonOver(); }, 10.0))
            << "the summon never ends: status " << base()->getStatus() << ", locked " << game()->isTouchLocked;
        EXPECT_TRUE(twentyTapsSummon()) << "the priest summons no more";
        ASSERT_TRUE(stepUntil([&] { return summonOver(); }, 10.0));
        // With the lock free the floor takes its taps again.
        press(floor1()->openButton);
        stepSeconds(0.6);
        press(addButton(floor1()));
        step(2);
        EXPECT_TRUE(popup()->isShown()) << "the floor takes no taps after the summon";
    }
}

TEST_F(TouchLock, TheCasinoEnteredDuringASlideLeavesAtTheFirstPress) {
    startWithTwoFloors();
    game()->casinoCooldown = 0;
    step(1);
    press(floor1()->openButton);
    stepSeconds(0.1);
    press(view()->casinoButton);
    step(1);
    ASSERT_TRUE(casinoShown());
    ASSERT_TRUE(game()->isTouchLocked);
    stepSeconds(0.5);  // the slide has ended under the casino

    press(addButton(floor1()));
    step(2);
    EXPECT_FALSE(popup()->isShown()) << "the purchase popup opened over the casino";
    closePopupIfOpen();
    EXPECT_TRUE(game()->isTouchLocked);

    stepSeconds(2.5);  // the casino's entrance
    press(casinoExit());
    stepSeconds(1.2);
    EXPECT_FALSE(casinoShown()) << "the exit went back into the casino";
    EXPECT_TRUE(view()->rootNode->isVisible());
    EXPECT_FALSE(game()->isTouchLocked);
    EXPECT_TRUE(twentyTapsSummon());
}

// Two taps in one frame: the floor's add button, then the priest's twentieth. The request
// the floor made finds the summon's lock: no popup opens over the summon, and the summon
// ends and frees the lock.
TEST_F(TouchLock, APurchaseAskedInTheFrameTheSummonLocksOpensNothing) {
    startWithTwoFloors();
    press(floor1()->openButton);
    stepSeconds(0.6);
    for (int i = 0; i < 19; ++i) tapPriest();
    engine::Director& d = engine::Director::instance();
    const engine::Vec2 add = centreOf(addButton(floor1()));
    const engine::Vec2 priest = worldOf(base()->detectItem);
    d.touchBegan(1, add);
    d.touchEnded(1, add);
    d.touchBegan(2, priest);
    d.touchEnded(2, priest);
    step(2);
    ASSERT_EQ(base()->getStatus(), MainLayer::kSummoning);
    EXPECT_FALSE(popup()->isShown()) << "the popup opened over the summon";
    closePopupIfOpen();
    EXPECT_TRUE(game()->isTouchLocked) << "the summon's lock was let go while it runs";
    ASSERT_TRUE(stepUntil([&] { return summonOver(); }, 10.0)) << "status " << base()->getStatus();
    // The dropped request leaves nothing behind: the floor's next tap opens its own page.
    if (screen()->moveToBottomButton->isVisible()) press(screen()->moveToBottomButton);
    stepSeconds(2.0);
    press(addButton(floor1()));
    step(2);
    EXPECT_TRUE(popup()->isShown());
    EXPECT_EQ(popup()->page, PopUpDialogForLayer::Page::Hire);
}

// Any order of taps on what the screen offers, with trips to the background between them:
// whoever holds the lock holds it to its own end, and once everything is closed the lock is
// free and the priest summons again.
TEST_F(TouchLock, AnyOrderOfTapsLosesNoLockAndLeavesNoneHeld) {
    AppDelegate app;
    startWithTwoFloors();
    game()->casinoCooldown = 0;
    std::mt19937 pick(2);
    auto pressIfShown = [&](engine::Node* n) {
        if (n && n->isVisibleInTree()) press(n);
    };
    // What a player taps, and how often.
    const std::vector<std::pair<int, std::function<void()>>> acts = {
        {8, [&] { for (int i = 0; i < 7; ++i) tapPriest(); }},
        {2, [&] { pressIfShown(floor1()->openButton); }},
        {2, [&] { pressIfShown(addButton(floor1())); }},
        {1, [&] { pressIfShown(floor1()->itemButtons[0]); }},
        {1, [&] { pressIfShown(field()->level2->openButton); }},
        {2, [&] { pressIfShown(base()->openButton); }},
        {1, [&] { pressIfShown(base()->levelUpButton); }},
        {1, [&] { dragBasePanel(); }},
        {3, [&] { pressIfShown(popupClose()); }},
        {1, [&] { pressIfShown(popup()->purchaseButton); }},
        {1, [&] { pressIfShown(view()->casinoButton); }},
        {3, [&] { if (casinoShown()) pressIfShown(casinoExit()); }},
        {2, [&] { pressIfShown(screen()->moveToBottomButton); }},
        {1, [&] {
             app.applicationDidEnterBackground();
             app.applicationWillEnterForeground();
         }},
    };
    int total = 0;
    for (const auto& a : acts) total += a.first;
    for (int n = 0; n < 600; ++n) {
        int what = static_cast<int>(pick() % static_cast<unsigned>(total));
        size_t k = 0;
        while (what >= acts[k].first) what -= acts[k++].first;
        acts[k].second();
        step(static_cast<int>(pick() % 30));
        SCOPED_TRACE("act " + std::to_string(n) + ", kind " + std::to_string(k));
        const bool held = game()->isTouchLocked;
        ASSERT_TRUE(held || !base()->summonCircle->isVisible()) << "a summon runs unlocked";
        ASSERT_TRUE(held || !popup()->isShown()) << "the popup is open unlocked";
        ASSERT_TRUE(held || !casinoShown()) << "the casino is open unlocked";
        ASSERT_NE(base()->getStatus(), MainLayer::kEndedWithCharge) << "a summon ended with a charged gauge";
    }

    // The player closes what is open and waits.
    closePopupIfOpen();
    stepSeconds(3.0);
    if (casinoShown()) {
        press(casinoExit());
        stepSeconds(1.2);
    }
    ASSERT_TRUE(stepUntil([&] { return summonOver(); }, 10.0))
        << "left locked: status " << base()->getStatus() << ", locked " << game()->isTouchLocked;
    EXPECT_FALSE(casinoShown());
    EXPECT_FALSE(popup()->isShown());
    if (base()->isPanelOpen) {
        press(base()->openButton);
        stepSeconds(0.6);
    }
    EXPECT_TRUE(twentyTapsSummon());
}
