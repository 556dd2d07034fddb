// Purchases through the popup on the battle screen: charges, refusals, saved keys, pages.
#include <gtest/gtest.h>

#include <climits>

#include "battle/base_fixture.h"
#include "engine/Label.h"
#include "engine/Sprite.h"

using Page = PopUpDialogForLayer::Page;

// Opens the popup in a running game, buys through it and compares live gold, levels and flags with
// what reached the saved data. Gold is held in tenths while labels show whole units, so a price of
// 200 takes 2000 from the balance. Because the gold loop goes on paying while frames run, exact
// balances are set and read with no frame between. A typical test loads a save, opens a page, lets
// the opening animation end, buys, then checks the result before stepping further.
class PopupPurchase : public BaseFixture {
protected:
    void startWithGold(int64_t tenths, SavedGame s = SavedGame::pastTutorial()) {
        // The balance is set twice: in the save that the game starts from, and again after
        // start-up, so that income paid while the game was loading does not shift the starting
        // amount.
        s.gold = tenths;
        startPlaying(s);
        game()->gold = tenths;
    }
    // Calls the button's callback directly, past the touch handling, so a refusal seen after it
    // comes from the popup's own logic and not from a tap that missed.
    void buy() { popup()->ItemBtnCallback(popup()->purchaseButton); }
    // The gold loop pays every 0.1 s, so the gold is set in the same instant as the tap.
    void buyWith(int64_t tenths) {
        game()->gold = tenths;
        buy();
    }
    // Counts whatever action runs on the panel, not the shake alone. Let the opening animation
    // finish first where a true result must mean a refused purchase.
    bool shaking() const { return popup()->panel->getNumberOfRunningActions() > 0; }
    // 0.6 s outlasts the 0.5 s scale-out. The gold loop runs during these frames too, so set the
    // gold again before an exact check.
    void finishAnimations() { stepSeconds(0.6); }
    // The default of -1 tells a missing key apart from a saved balance of 0. The text is parsed as
    // 64 bits because balances here exceed an int.
    int64_t storedGold() { return std::stoll(storedText("DATA_SAVE_SCORE", "-1")); }
};

TEST_F(PopupPurchase, ATenthShortOfThePriceShakesAndChargesNothing) {
    startWithGold(1999);
    openPopup(1);
    ASSERT_TRUE(popup()->isShown());
    ASSERT_EQ(popup()->page, Page::Hire);
    ASSERT_EQ(popup()->priceLabel->getString(), "200");
    finishAnimations();
    clearSounds();
    // 1999 tenths is 199.9 units, or 199 after whole division, which is below the price of 200.
    // This is the closest balance that must still be refused.
    buyWith(1999);
    EXPECT_EQ(game()->gold, 1999);
    EXPECT_EQ(game()->layerLevel[1], 0);
    EXPECT_EQ(played("sounds/SFX/purchase_fail.mp3"), 1);
    EXPECT_TRUE(shaking());
    // The shake needs a frame to move the panel. Right after the tap the action is running but the
    // position may still be the centre.
    step(1);
    EXPECT_NE(popup()->panel->getPosition(), Game::SCREEN_CENTER);
    stepSeconds(0.3);
    EXPECT_EQ(popup()->panel->getPosition(), Game::SCREEN_CENTER) << "the shake ends where it began";
    EXPECT_TRUE(popup()->isShown());
    // Getting the default of -1 back shows that the refused purchase wrote no level at all, not
    // even the old one.
    EXPECT_EQ(storedInt("DATA_SAVE_USER_LATER_LEVEL_[1]", -1), -1);
}

// The hire is charged ten times its price and saved with the gold it spent.
TEST_F(PopupPurchase, EnoughGoldBuysTheHireAndSavesItWithTheGold) {
    startWithGold(2000);
    openPopup(1);
    finishAnimations();
    clearSounds();
    game()->gold = 2000;
    // Began and ended share one touch id and one point, so the tap passes through the director and
    // the menu, unlike buy().
    engine::Director::instance().touchBegan(1, worldOf(popup()->purchaseButton));  // a real tap
    engine::Director::instance().touchEnded(1, worldOf(popup()->purchaseButton));
    // Read before the next frame, while no income can have been added to the balance.
    EXPECT_EQ(game()->gold, 0);
    step(1);
    EXPECT_EQ(game()->layerLevel[1], 1);
    EXPECT_EQ(storedInt("DATA_SAVE_USER_LATER_LEVEL_[1]"), 1);
    EXPECT_EQ(storedGold(), 0) << "gold saved with the purchase, not 5 s later";
    // The default passed is true, so a false result means the purchase really stored the floor as
    // undamaged.
    EXPECT_FALSE(DataManager::getInstance()->loadData("DATA_SAVE_USER_DISABLE_CATEGORY_[1]", true, true));
    EXPECT_EQ(played("sounds/SFX/S232-62.mp3"), 1);
    EXPECT_EQ(played("sounds/SFX/magic-cure4.mp3"), 1) << "the first hire closes the popup";
    EXPECT_TRUE(popup()->purchaseLocked);
    finishAnimations();
    EXPECT_FALSE(popup()->isShown());
    EXPECT_FALSE(game()->isTouchLocked);
}

TEST_F(PopupPurchase, LaterHiresKeepThePopupOpenWithTheNextPrice) {
    SavedGame s = SavedGame::pastTutorial();
    s.heroes = {{1, 1}};
    startWithGold(100000, s);
    openPopup(1);
    ASSERT_EQ(popup()->priceLabel->getString(), "40");
    buyWith(100000);
    // The label says 40, so 400 tenths go. The second purchase costs the new price of 46: 1000 -
    // 460 leaves 540, which must also be the saved balance.
    EXPECT_EQ(game()->gold, 100000 - 400);
    EXPECT_TRUE(popup()->isShown());
    EXPECT_FALSE(popup()->closing);
    EXPECT_EQ(popup()->priceLabel->getString(), "46");
    EXPECT_EQ(popup()->textLineA[1]->getString(), "仲間の数: 2");
    buyWith(1000);
    EXPECT_EQ(game()->layerLevel[1], 3);
    EXPECT_EQ(popup()->priceLabel->getString(), "52");
    EXPECT_EQ(storedGold(), 1000 - 460);
}

// A tap during the 0.5 s scale-out after a closing purchase buys nothing more.
struct ClosingBuy {
    // One purchase that closes the popup: the base and item to open, and a starting balance in
    // tenths. The name becomes part of the test's name, so it must keep to letters, digits and
    // underscores.
    const char* name;
    int base, item;
    int64_t gold;
};

class PopupClosingBuy : public PopupPurchase, public ::testing::WithParamInterface<ClosingBuy> {};

TEST_P(PopupClosingBuy, NoSecondBuyDuringTheScaleOut) {
    const ClosingBuy c = GetParam();
    SavedGame s = SavedGame::pastTutorial();
    // Twenty heroes on floor 1 serve the weapon row. Floor 2 stays empty, so the hire bought there
    // is the first, the kind that closes the popup.
    s.heroes = {{1, 20}};
    startWithGold(c.gold, s);
    openPopup(c.base, c.item);
    finishAnimations();
    buy();
    const int64_t afterOne = game()->gold;
    ASSERT_LT(afterOne, c.gold);
    ASSERT_TRUE(popup()->closing);
    // Five frames put the next attempts inside the scale-out, when the button is still on screen.
    // One attempt goes straight to the callback and the other through the screen.
    step(5);
    buy();
    tap(worldOf(popup()->purchaseButton));
    EXPECT_GE(game()->gold, afterOne) << "only the gold loop's income since";
    // These limits catch a second summon level or a second hire. For the weapon row the proof is
    // the balance, live and saved.
    EXPECT_LE(game()->layerLevel[0], 1);
    EXPECT_LE(game()->layerLevel[2], 1);
    EXPECT_EQ(std::stoll(storedText("DATA_SAVE_SCORE", "-1")), afterOne);
    finishAnimations();
    EXPECT_FALSE(popup()->isShown());
}

// The balances leave money over after the first purchase. The summon level costs 200,000, or
// 2000000 tenths, so 8000000 of the 10000000 remain.
INSTANTIATE_TEST_SUITE_P(Kinds, PopupClosingBuy,
                         ::testing::Values(ClosingBuy{"weapon", 1, 1, 100000}, ClosingBuy{"first_hire", 2, 0, 100000},
                                           ClosingBuy{"summon_level", 0, 0, 10000000}),
                         [](const ::testing::TestParamInfo<ClosingBuy>& i) { return std::string(i.param.name); });

TEST_F(PopupPurchase, WeaponsSaveUnderJobAndIndex) {
    SavedGame s = SavedGame::pastTutorial();
    s.heroes = {{5, 60}};
    // The price of 349,867,847 is 3498678470 tenths, more than a signed 32-bit int can hold, so
    // the charge has to be computed in 64 bits.
    startWithGold(3498678470, s);
    openPopup(5, 2);
    ASSERT_EQ(popup()->page, Page::Weapon);
    ASSERT_EQ(popup()->priceLabel->getString(), "349,867,847");
    buyWith(3498678470);
    EXPECT_EQ(game()->gold, 0);
    // Items count from 1 on the popup, where 0 is the hire, but from 0 in the bought list and the
    // saved key. Item 2 of floor 5 is therefore [5][1].
    EXPECT_TRUE(game()->itemBought[5][1]);
    EXPECT_TRUE(DataManager::getInstance()->loadData("DATA_UNLOCK_LIST_[5]_[1]", false, true));
    EXPECT_FALSE(popup()->purchaseButton->isEnabled());
    EXPECT_EQ(played("sounds/SFX/coin06.wav"), 1);
}

TEST_F(PopupPurchase, TheTenthKnightFillsTheStandbyAndThenOnlyShakes) {
    SavedGame s = SavedGame::pastTutorial();
    startWithGold(INT64_MAX, s);
    game()->standbyKnights = 9;
    // The request must be set before opening, because it is what turns base 0's page from the
    // summon level into the knights.
    game()->knightPageRequest = true;
    openPopup(0);
    ASSERT_EQ(popup()->page, Page::Knight);
    EXPECT_EQ(popup()->priceLabel->getString(), "10,000,000,000");
    finishAnimations();
    buy();
    EXPECT_EQ(game()->gold, INT64_MAX - 100000000000);
    EXPECT_EQ(game()->standbyKnights, 10);
    EXPECT_EQ(storedInt("DEFENSE_LEVEL"), 10);
    EXPECT_EQ(popup()->priceLabel->getString(), "これ以上待機できません");
    EXPECT_EQ(popup()->unitLabel->getString(), "");
    // The shake does not by itself mean a refusal: this purchase was charged and counted. The
    // later attempt is told apart by its unchanged gold and the failure sound.
    EXPECT_TRUE(shaking()) << "the tenth shakes once";
    EXPECT_TRUE(popup()->isShown());
    finishAnimations();
    clearSounds();
    const int64_t gold = game()->gold;
    buy();
    EXPECT_EQ(game()->gold, gold);
    EXPECT_EQ(game()->standbyKnights, 10);
    EXPECT_EQ(played("sounds/SFX/purchase_fail.mp3"), 1);
    // The colour is that of a refused price although the gold is ample, since a full standby
    // blocks the purchase as well.
    EXPECT_EQ(popup()->changePriceColor(), 1);
}

TEST_F(PopupPurchase, ASummonLevelUpChargesRaisesTheLevelAndTheType) {
    startWithGold(200000000000);
    game()->layerLevel[0] = 2;
    openPopup(0);
    ASSERT_EQ(popup()->page, Page::SummonLevel);
    EXPECT_EQ(popup()->priceLabel->getString(), "20,000,000,000");
    buyWith(200000000000);
    EXPECT_EQ(game()->gold, 0);
    EXPECT_EQ(game()->layerLevel[0], 3);
    EXPECT_EQ(storedInt("DATA_SAVE_USER_LATER_LEVEL_[0]"), 3);
    // The summon type runs one ahead of the level here: level 3 gives type 4, and both are saved.
    EXPECT_EQ(base()->summonType, 4);
    EXPECT_EQ(storedInt("DATA_SAVE_USER_CANNON_TYPE"), 4);
    EXPECT_FALSE(base()->levelUpButton->isVisible());
    finishAnimations();

    // At the top level nothing more is charged.
    openPopup(0);
    buyWith(60000000000000);
    EXPECT_EQ(game()->gold, 60000000000000);
    EXPECT_EQ(game()->layerLevel[0], 3);
    EXPECT_TRUE(popup()->closing);
}

TEST_F(PopupPurchase, ACureChargesTheCurePriceAndRepairsTheFloor) {
    SavedGame s = SavedGame::pastTutorial();
    s.heroes = {{2, 5}};
    startWithGold(100000000, s);
    game()->disableCategory[2] = true;
    step(1);  // the floor takes its damage and sets its cure price
    const int64_t price = game()->needPower[2];
    ASSERT_GT(price, 0);
    openPopup(2);
    ASSERT_EQ(popup()->page, Page::Cure);
    EXPECT_EQ(popup()->checkItemType(), PopUpDialogForLayer::kCure);
    EXPECT_EQ(popup()->priceLabel->getString(), PopUpDialogForLayer::GetStringByScore(price));
    // The 7 extra tenths must survive, which shows that exactly ten times the price is taken and
    // the balance is not simply emptied.
    buyWith(price * 10 + 7);
    EXPECT_EQ(game()->gold, 7);
    EXPECT_FALSE(game()->disableCategory[2]);
    EXPECT_EQ(game()->layerLevel[2], 5) << "a cure hires nobody";
    EXPECT_FALSE(DataManager::getInstance()->loadData("DATA_SAVE_USER_DISABLE_CATEGORY_[2]", true, true));
    EXPECT_TRUE(popup()->closing);
}

struct PageCase {
    const char* name;
    int base;
    int item;
    bool unlocked, bought, destroyed, knight;
    Page page;
};

// Base 0 is decided by the knight flag alone. Elsewhere item 0 gives the cure on a destroyed floor
// and the hire otherwise, while a weapon item depends on its unlock, even on a destroyed floor.
TEST(PopupPages, PageFollowsBaseItemAndFlags) {
    const PageCase cases[] = {
        {"base_summon", 0, 0, false, false, false, false, Page::SummonLevel},
        {"base_knight", 0, 0, false, false, false, true, Page::Knight},
        {"base_ignores_item", 0, 2, true, false, false, false, Page::SummonLevel},
        {"hire", 3, 0, false, false, false, false, Page::Hire},
        {"hire_ignores_knight_flag", 3, 0, false, false, false, true, Page::Hire},
        {"cure", 3, 0, false, false, true, false, Page::Cure},
        {"weapon", 4, 1, true, false, false, false, Page::Weapon},
        {"weapon_bought", 4, 3, true, true, false, false, Page::Weapon},
        {"weapon_locked", 4, 2, false, false, false, false, Page::LockedWeapon},
        {"weapon_on_destroyed_floor", 4, 2, true, false, true, false, Page::Weapon},
    };
    for (const PageCase& c : cases)
        EXPECT_EQ(PopUpDialogForLayer::pageFor(c.base, c.knight, c.item, c.unlocked, c.destroyed), c.page) << c.name;
}

TEST_F(PopupPurchase, PagesShowTheirPicturesTextsAndButtons) {
    startWithGold(0);
    openPopup(1, 2, false);
    EXPECT_EQ(popup()->page, Page::LockedWeapon);
    EXPECT_FALSE(popup()->buttonMenu->isVisible());
    EXPECT_TRUE(popup()->closeOnlyMenu->isVisible());
    EXPECT_FALSE(popup()->itemImage->isVisible());
    EXPECT_FALSE(popup()->titleImage->isVisible());
    EXPECT_EQ(popup()->centerLine2->getString(), "戦士を50人仲間にすると、\nロックが解除されます。");
    for (int i = 0; i < 6; ++i) EXPECT_EQ(popup()->textLineB[i]->getString(), "");
    popup()->hide();

    openPopup(1, 1, true, true);
    EXPECT_EQ(popup()->page, Page::Weapon);
    EXPECT_TRUE(popup()->itemImage->isVisible());
    EXPECT_FALSE(popup()->priceLabel->isVisible());
    EXPECT_FALSE(popup()->unitLabel->isVisible());
    EXPECT_FALSE(popup()->purchaseButton->isVisible());
    EXPECT_EQ(popup()->textLineB[3]->getString(), "扱いやすい片手剣。訓練用にも使われる。");
    // The same popup object showed the locked page just before, so its unlock text has to be
    // cleared when the next page is filled.
    EXPECT_EQ(popup()->centerLine2->getString(), "");
    popup()->hide();

    openPopup(0);
    EXPECT_EQ(popup()->page, Page::SummonLevel);
    // At summon level 0 the page describes the level to be bought next, with its price and the
    // pictures numbered 02.
    EXPECT_EQ(popup()->priceLabel->getString(), "200,000");
    EXPECT_EQ(popup()->textLineB[3]->getString(), "神々に災いをもたらす狼の精霊。");
    EXPECT_EQ(popup()->textLineB[5]->getString(), "必殺技「狼牙地裂斬」");
    EXPECT_NE(popup()->itemImage->getTexture()->getName().find("popup_img_02.png"), std::string::npos);
    EXPECT_NE(popup()->titleImage->getTexture()->getName().find("ttl_summon_02.png"), std::string::npos);
}

// The knight request is cleared by every close, so a later base popup is the summon page.
TEST_F(PopupPurchase, NoStaleKnightPageAfterAnyClose) {
    startWithGold(100000000);
    game()->knightPageRequest = true;
    openPopup(0);
    ASSERT_EQ(popup()->page, Page::Knight);
    buy();  // a knight keeps the popup open
    popup()->hide();  // closed by a destroyed floor
    EXPECT_FALSE(game()->knightPageRequest);
    openPopup(0);
    EXPECT_EQ(popup()->page, Page::SummonLevel);
    EXPECT_EQ(popup()->checkItemType(), PopUpDialogForLayer::kSummonLevel);

    // And after the knight page, a weapon page has the purchase pictures on its button.
    popup()->hide();
    game()->knightPageRequest = true;
    openPopup(0);
    // This time the popup closes through its cancel button and animation, not through hide(), so
    // both ways of closing are shown to drop the request.
    popup()->cancelBtnCallback(nullptr);
    finishAnimations();
    EXPECT_FALSE(game()->knightPageRequest);
    openPopup(1, 1, true);
    EXPECT_NE(popup()->purchaseButton->getNormalImage(), nullptr);
    auto* normal = dynamic_cast<engine::Sprite*>(popup()->purchaseButton->getNormalImage());
    ASSERT_NE(normal, nullptr);
    EXPECT_NE(normal->getTexture()->getName().find("btn_purchase.png"), std::string::npos);
}

// A fireball's hide of a popup that is not open leaves a lock someone else holds.
TEST_F(PopupPurchase, HidingAClosedPopupChangesNoLock) {
    startWithGold(0);
    game()->isTouchLocked = true;  // held by a summon, say
    game()->knightPageRequest = true;
    popup()->hide();
    EXPECT_TRUE(game()->isTouchLocked);
    EXPECT_TRUE(game()->knightPageRequest) << "a request made this frame survives";

    game()->isTouchLocked = false;
    game()->knightPageRequest = false;
    openPopup(1);
    EXPECT_TRUE(game()->isTouchLocked);
    popup()->hide();
    EXPECT_FALSE(game()->isTouchLocked);
    EXPECT_FALSE(screen()->isLayerPopupShown);
}

// Opened under a lock another holds (the tutorial's lessons open it so), the popup leaves
// that lock to its holder when its close button shuts it; opened with the lock free, it
// frees what it took.
TEST_F(PopupPurchase, ClosingFreesOnlyALockThePopupTook) {
    startWithGold(0);
    for (const bool heldBefore : {true, false}) {
        SCOPED_TRACE(heldBefore ? "lock held before" : "lock free before");
        game()->isTouchLocked = heldBefore;
        popup()->show(1);
        finishAnimations();
        // While the popup is open the lock is set in both cases. The difference shows after
        // closing, when it must be back to what it was before.
        ASSERT_TRUE(game()->isTouchLocked);
        press(popup()->closeButtons[0]);
        finishAnimations();
        ASSERT_FALSE(popup()->isShown());
        EXPECT_EQ(game()->isTouchLocked, heldBefore);
    }
}

TEST_F(PopupPurchase, CloseIsIgnoredDuringTheTutorialsHireAndCureSteps) {
    startWithGold(0);
    openPopup(1);
    // The popup ignores both calls and so stays open, which lets the same one serve for step 25,
    // where closing works.
    for (int step : {9, 14}) {
        game()->tutorialStatus = step;
        popup()->cancelBtnCallback(nullptr);
        EXPECT_FALSE(popup()->closing) << step;
    }
    game()->tutorialStatus = 25;
    popup()->cancelBtnCallback(nullptr);
    EXPECT_TRUE(popup()->closing);
    finishAnimations();
    EXPECT_FALSE(popup()->isShown());
}

TEST_F(PopupPurchase, ThePriceTurnsRedWithinAFrameWhenGoldFallsShort) {
    startWithGold(2000);
    openPopup(1);
    game()->gold = 2000;
    EXPECT_EQ(popup()->changePriceColor(), 0);
    // A single tenth decides: 2000 is payable, 1999 is not. No frame runs between setting the gold
    // and asking, so income cannot hide the shortfall.
    game()->gold = 1999;
    EXPECT_EQ(popup()->changePriceColor(), 1);
    game()->gold = 2000;
    EXPECT_EQ(popup()->changePriceColor(), 0);
}

// Damaged counts and huge gold: every page opens and every purchase stays in range.
TEST_F(PopupPurchase, OutOfRangeStateKeepsThePopupUsable) {
    startWithGold(INT64_MAX);
    game()->standbyKnights = 50;
    game()->knightPageRequest = true;
    openPopup(0);
    EXPECT_EQ(popup()->checkItemType(), PopUpDialogForLayer::kKnightsFull);
    buy();
    EXPECT_EQ(game()->gold, INT64_MAX);
    EXPECT_EQ(game()->standbyKnights, 50);
    popup()->hide();

    // One level below the range and one above the top level of 3. The checks set bounds rather
    // than exact results: gold never negative or increased, level within 0 to 9.
    for (int level : {-4, 9}) {
        game()->layerLevel[0] = level;
        openPopup(0);
        EXPECT_EQ(popup()->page, Page::SummonLevel);
        const int64_t before = game()->gold;
        buy();
        EXPECT_GE(game()->gold, 0);
        EXPECT_LE(game()->gold, before);
        EXPECT_GE(game()->layerLevel[0], 0);
        EXPECT_LE(game()->layerLevel[0], 9);
        popup()->hide();
    }

    game()->layerLevel[3] = INT_MAX;
    openPopup(3);
    // At this level the price is held at INT64_MAX. Ten times that would overflow, so the gold is
    // divided by ten for the comparison instead.
    EXPECT_EQ(popup()->priceLabel->getString(), PopUpDialogForLayer::GetStringByScore(INT64_MAX));
    buyWith(INT64_MAX);  // INT64_MAX / 10 < INT64_MAX: not payable
    EXPECT_EQ(game()->gold, INT64_MAX);
    EXPECT_EQ(game()->layerLevel[3], INT_MAX);

    popup()->show(12);  // no such base
    popup()->show(-3);
    // The refused purchase left the popup open on base 3, and neither bad index may replace it.
    EXPECT_EQ(popup()->currentBase, 3);
}
