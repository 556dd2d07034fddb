// A scripted session from a fresh game past the tutorial: heroes hired, a weapon bought, the
// gauge filled and three bosses killed by summons; then the process dies and the game starts
// again from storage.
#include <gtest/gtest.h>

#include "battle/base_fixture.h"
#include "floors/JobFloor.h"

class SummonRoad : public BaseFixture {
protected:
    void buyWith(int64_t tenths) {
        game()->gold = tenths;
        popup()->ItemBtnCallback(popup()->purchaseButton);
    }

    void closePopup() {
        if (popup()->isShown() && !popup()->closing) popup()->cancelBtnCallback(nullptr);
        stepSeconds(0.6);
        ASSERT_FALSE(popup()->isShown());
    }

    // Back at the main base, 20 real taps, and the boss at HP 0 dies to the spirit's hit.
    void summonAKill() {
        const int level = game()->bossLevel;
        game()->scrollResetRequest = true;
        step(1);
        boss()->getAttack(INT64_MAX);
        for (int i = 0; i < 20; ++i) tapPriest();
        ASSERT_EQ(base()->getStatus(), MainLayer::kSummoning) << "level " << level;
        for (int f = 0; f < 60 * 5 && game()->bossLevel == level; ++f) step(1);
        ASSERT_EQ(game()->bossLevel, level + 1);
        // The victory screen comes a second later; closing it pops back.
        ASSERT_TRUE(stepToPushedScene(2));
        engine::Director& d = engine::Director::instance();
        ASSERT_EQ(d.getSceneCount(), 2u);
        d.popScene();
        step(1);
        for (int f = 0; f < 60 * 5 && (game()->isTouchLocked || base()->getStatus() != MainLayer::kIdle); ++f) step(1);
        ASSERT_FALSE(game()->isTouchLocked);
    }
};

TEST_F(SummonRoad, ASessionComesBackFromStorageAsLastSaved) {
    SavedGame s = SavedGame::pastTutorial();
    s.gold = 20000000;  // 2,000,000 shown
    startPlaying(s);

    // Twenty-five warriors: the first hire closes the popup, the others keep it open.
    openPopup(1);
    buyWith(game()->gold);
    ASSERT_EQ(game()->layerLevel[1], 1);
    closePopup();
    openPopup(1);
    for (int i = 0; i < 24; ++i) buyWith(game()->gold);
    ASSERT_EQ(game()->layerLevel[1], 25);
    closePopup();

    // The floor now sells its first weapon; its own button asks for the popup.
    step(1);
    field()->level1->ItemBtnCallback(nullptr, 0);
    ASSERT_TRUE(game()->selectedItemUnlocked);
    step(1);
    ASSERT_EQ(popup()->page, PopUpDialogForLayer::Page::Weapon);
    buyWith(game()->gold);
    ASSERT_TRUE(game()->itemBought[1][0]);
    closePopup();

    // Two magicians and a summon level.
    openPopup(2);
    buyWith(game()->gold);
    closePopup();
    openPopup(2);
    buyWith(game()->gold);
    closePopup();
    openPopup(0);
    buyWith(game()->gold);
    ASSERT_EQ(game()->layerLevel[0], 1);
    closePopup();

    for (int kill = 0; kill < 3; ++kill) {
        SCOPED_TRACE(kill);
        summonAKill();
    }
    EXPECT_EQ(game()->enabledLayers, 4);

    // The last thing before the process dies: a hire, which stores the gold it spent.
    openPopup(1);
    buyWith(game()->gold);
    const int64_t goldAfterHire = game()->gold;

    const int heroes1 = game()->layerLevel[1], heroes2 = game()->layerLevel[2];
    const int summonLevel = game()->layerLevel[0];
    const int bossLevel = game()->bossLevel, bossType = game()->bossType, floors = game()->enabledLayers;
    const int summonType = base()->summonType;
    ASSERT_EQ(heroes1, 26);
    ASSERT_EQ(bossLevel, 4);

    relaunch();
    EXPECT_EQ(game()->gold, goldAfterHire);
    EXPECT_EQ(game()->layerLevel[1], heroes1);
    EXPECT_EQ(game()->layerLevel[2], heroes2);
    EXPECT_EQ(game()->layerLevel[0], summonLevel);
    EXPECT_TRUE(game()->itemBought[1][0]);
    EXPECT_FALSE(game()->itemBought[1][1]);
    EXPECT_EQ(game()->bossLevel, bossLevel);
    EXPECT_EQ(game()->bossType, bossType);
    EXPECT_EQ(game()->enabledLayers, floors);
    EXPECT_EQ(boss()->level, bossLevel);
    EXPECT_EQ(base()->summonType, summonType);
    EXPECT_EQ(game()->cannonAttacksInBattle, 3);
}
