// The record book's monster book (stepping through the fifteen bosses, "No Data" for those
// never defeated) and its achievements page (receive buttons that pay each reward once).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "GameEngine/PagedScrollView.h"
#include "core/AchManager.h"
#include "core/Game.h"
#include "core/GameTables.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "record_fixture.h"

namespace {

const engine::Color3B kRed(237, 30, 25);

// Gives an empty string for a null node, a node that is not a sprite, or a sprite without a
// texture, so a missing picture shows up as a failed comparison instead of a crash.
std::string spritePicture(engine::Node* n) {
    auto* s = dynamic_cast<engine::Sprite*>(n);
    return s && s->getTexture() ? s->getTexture()->getName() : "";
}

// The picture a receive button shows now.
std::string shownPicture(engine::Button* b) {
    // Takes the first visible child sprite at z-order 0, skipping hidden sprites and any drawn at
    // another z. With no such sprite the result is empty, which matches none of the expected
    // picture names.
    for (engine::Node* child : b->getChildren()) {
        auto* s = dynamic_cast<engine::Sprite*>(child);
        if (s && s->isVisible() && s->getLocalZOrder() == 0) return spritePicture(s);
    }
    return "";
}

}  // namespace

class RecordPages : public RecordFixture {
protected:
    // Looks the button up by its tag inside the row's item. Rows count from 0 and use the same
    // index as the achievement passed to UnlockAch and btnAchCallBack.
    engine::Button* receive(int row) const {
        return dynamic_cast<engine::Button*>(book()->achItems[row]->getChildByTag(RecordDialog::kAchButtonTag));
    }
    engine::Label* achName(int row) const {
        return dynamic_cast<engine::Label*>(book()->achItems[row]->getChildByTag(RecordDialog::kAchNameTag));
    }
};

// Boss types run from 1 to 15, and the callback's second argument picks the direction: true for
// next, false for previous. One step back from 1 must land on 15 and one step forward must return
// to 1; the loop then makes fourteen steps to cover 2 to 15.
TEST_F(RecordPages, TheArrowsStepThroughAllFifteenBossesAndWrapAround) {
    RecordDialog* b = startBattle();
    b->show();
    ASSERT_EQ(b->getShowingBossType(), 1);
    b->nextBossBtnCallback(nullptr, false);
    EXPECT_EQ(b->getShowingBossType(), 15) << "previous from the first";
    EXPECT_EQ(b->bossValueLabels[0]->getString(), "#015");
    b->nextBossBtnCallback(nullptr, true);
    EXPECT_EQ(b->getShowingBossType(), 1) << "next from the last";
    for (int type = 2; type <= 15; ++type) {
        b->nextBossBtnCallback(nullptr, true);
        char expected[8];
        // Pads to three digits, so type 7 is expected as "#007". That takes five bytes with the
        // terminator, within the buffer's eight.
        std::snprintf(expected, sizeof expected, "#%03d", type);
        EXPECT_EQ(b->bossValueLabels[0]->getString(), expected);
    }
}

// Only boss 2 is defeated, so stepping 1, 2, 3 goes from an empty page to a filled one and back to
// an empty one. The same labels serve each page, so text, colour and visibility have to be set
// again in both directions.
TEST_F(RecordPages, AnUndefeatedBossShowsNoDataAndTheNextDefeatedOneRestoresThePage) {
    RecordDialog* b = startBattle();
    defeat(2, kNow - 10);
    b->show();
    ASSERT_EQ(b->getShowingBossType(), 1);

    // Boss 1 has never been defeated.
    for (engine::Label* l : {b->bossNameLabel, b->bossValueLabels[1], b->bossValueLabels[2]}) {
        EXPECT_EQ(l->getString(), "No Data");
        EXPECT_EQ(l->getColor(), kRed);
    }
    // The number is shown even for an undefeated boss; only the name and the other two values give
    // way to "No Data".
    EXPECT_EQ(b->bossValueLabels[0]->getString(), "#001");
    for (engine::Label* l : b->bossDescLabels) EXPECT_EQ(l->getString(), "");
    EXPECT_TRUE(b->noRecordSprite->isVisible());
    EXPECT_EQ(b->bossSpriteHolder->getChildrenCount(), 0u) << "no boss picture";
    EXPECT_FALSE(b->shareButton->isVisible());

    b->nextBossBtnCallback(nullptr, true);
    for (engine::Label* l : {b->bossNameLabel, b->bossValueLabels[1], b->bossValueLabels[2]})
        EXPECT_EQ(l->getColor(), engine::Color3B::WHITE);
    // Types start at 1 but the tables start at 0, so boss 2 reads entry 1 of each.
    EXPECT_EQ(b->bossNameLabel->getString(), myBossNameStr[1]);
    EXPECT_EQ(b->bossValueLabels[1]->getString(), Game::GetStringByComment(MaxHpByLevel[1]));
    EXPECT_EQ(b->bossValueLabels[2]->getString(), Game::GetStringByComment(myRecoverHPTime[1]));
    EXPECT_EQ(b->bossDescLabels[0]->getString(), "巨大な金棒を持った、若い鬼の娘。本人は勇者たちとじゃれて");
    EXPECT_EQ(b->bossDescLabels[3]->getString(), "");
    EXPECT_FALSE(b->noRecordSprite->isVisible());
    ASSERT_EQ(b->bossSpriteHolder->getChildrenCount(), 1u);
    EXPECT_EQ(spritePicture(b->bossSpriteHolder->getChildren()[0]), "Boss/02/02_idle01.png");
    EXPECT_EQ(b->bossScrollView->getContentOffset(), engine::Vec2(-35, 16));
    EXPECT_TRUE(b->shareButton->isVisible());

    // Back to an undefeated boss: the picture goes and the offset stays.
    b->nextBossBtnCallback(nullptr, true);
    EXPECT_EQ(b->bossSpriteHolder->getChildrenCount(), 0u);
    // Boss 3 has its own offset, (10, 0), when defeated, so finding boss 2's (-35, 16) here proves
    // that an empty page leaves the scroll position alone.
    EXPECT_EQ(b->bossScrollView->getContentOffset(), engine::Vec2(-35, 16));
    EXPECT_EQ(b->bossNameLabel->getColor(), kRed);
}

// The expected values are literals, not table lookups as for boss 2, so a change to the first
// boss's figures or to their formatting fails here.
TEST_F(RecordPages, TheFirstBossShowsItsTableValuesAsStored) {
    RecordDialog* b = startBattle();
    defeat(1, kNow - 10);
    b->show();
    EXPECT_EQ(b->bossValueLabels[1]->getString(), "3");
    EXPECT_EQ(b->bossValueLabels[2]->getString(), "0");
    EXPECT_EQ(b->bossNameLabel->getString(), myBossNameStr[0]);
}

TEST_F(RecordPages, TheMonsterTabRefreshesTheSameBossWithItsArrowsOnTheBook) {
    RecordDialog* b = startBattle();
    defeat(3, kNow - 10);
    openWithRecordButton();
    tapItem(b->monsterTabButton);
    EXPECT_EQ(b->getShowingBossType(), 1);
    // The arrows are real buttons on the page.
    engine::Menu* arrows = nullptr;
    for (engine::Node* child : b->monsterPage->getChildren())
        if (auto* m = dynamic_cast<engine::Menu*>(child)) arrows = m;
    ASSERT_NE(arrows, nullptr);
    // The search above accepts whichever menu comes last on the page, so the count confirms it is
    // the pair of arrows before index 1 is taken as "next".
    ASSERT_EQ(arrows->getChildrenCount(), 2u);
    auto* next = dynamic_cast<engine::MenuItem*>(arrows->getChildren()[1]);
    press(next);
    press(next);
    EXPECT_EQ(b->getShowingBossType(), 3);
    EXPECT_EQ(b->bossNameLabel->getString(), myBossNameStr[2]);
    EXPECT_EQ(b->bossScrollView->getContentOffset(), engine::Vec2(10, 0));
}

// The flags are set before show(), and the rows cover the three states: unlocked and unpaid,
// unlocked and paid, and still locked. Only the first may be pressed.
TEST_F(RecordPages, ReceiveButtonsFollowTheAchievementState) {
    AchManager* ach = nullptr;
    RecordDialog* b = startBattle();
    ach = AchManager::getInstance();
    ach->UnlockAch(0);
    ach->UnlockAch(1);
    ach->setGotAchReward(1);
    b->show();
    const struct {
        int row;
        const char* picture;
        bool enabled;
    } cases[] = {
        {0, "UI/btn_receive_off.png", true},
        {1, "UI/btn_receive_completion.png", false},
        {2, "UI/btn_receive_notpress.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(shownPicture(receive(c.row)), c.picture);
        EXPECT_EQ(receive(c.row)->isEnabled(), c.enabled);
    }
    ASSERT_EQ(b->achItems.size(), 12u);
    EXPECT_EQ(achName(0)->getString(), ACH_NAME[0]);
}

TEST_F(RecordPages, CollectingARewardPaysOnceSavesAtOnceAndSurvivesARestart) {
    RecordDialog* b = startBattle();
    AchManager::getInstance()->UnlockAch(11);
    game()->stone = 7;
    b->show();
    tapItem(b->achTabButton);
    stepSeconds(0.6);
    // Drops the sounds made by opening the book and switching tabs, so the count below covers the
    // collection alone.
    audio->events.clear();

    b->btnAchCallBack(receive(11), 11);
    // The reward for achievement 11 is 100 stones: 7 + 100 = 107.
    EXPECT_EQ(game()->stone, 107);
    EXPECT_EQ(played("sounds/mp3/decision16.mp3"), 1);
    EXPECT_EQ(shownPicture(receive(11)), "UI/btn_receive_completion.png");
    EXPECT_FALSE(receive(11)->isEnabled());
    EXPECT_EQ(storedInt("KEY_STONE"), 107) << "saved at once";

    // A second call (a tap landing while the button is a frame behind) pays nothing.
    b->btnAchCallBack(receive(11), 11);
    EXPECT_EQ(game()->stone, 107);

    restart();
    EXPECT_EQ(game()->stone, 107);
    EXPECT_TRUE(AchManager::getInstance()->isAchRewardGot(11));
    // The book is fetched again because b was taken from the screen that existed before the
    // restart.
    book()->show();
    EXPECT_EQ(shownPicture(receive(11)), "UI/btn_receive_completion.png");
    book()->btnAchCallBack(receive(11), 11);
    EXPECT_EQ(game()->stone, 107);
}

// The receive callback re-checks the flags: a locked or already taken reward is not paid,
// whatever state the button was left in.
TEST_F(RecordPages, ALockedOrTakenRewardIsNeverPaid) {
    const struct {
        const char* name;
        bool unlocked;
        bool taken;
    } cases[] = {
        {"locked", false, false},
        {"taken", true, true},
        {"locked with a stray taken flag", false, true},
    };
    RecordDialog* b = startBattle();
    b->show();
    AchManager* ach = AchManager::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The flags are written directly so that each case sets both, including putting the row
        // back to locked after the "taken" case had unlocked it.
        ach->unlocked[4] = c.unlocked;
        ach->rewardGot[4] = c.taken;
        receive(4)->setEnabled(true);  // a button left enabled
        game()->stone = 10;
        b->btnAchCallBack(receive(4), 4);
        EXPECT_EQ(game()->stone, 10);
        // Besides refusing to pay, the callback must switch the wrongly enabled button off again.
        EXPECT_FALSE(receive(4)->isEnabled());
    }
}

// Achievement 11 itself stays locked throughout; unlocking 10 is enough to replace the question
// marks. The frame stepped with the book closed must leave them in place, and the name is expected
// only after show() and one more frame.
TEST_F(RecordPages, TheLastAchievementsNameIsRevealedOnceTheOneBeforeIsUnlocked) {
    RecordDialog* b = startBattle();
    EXPECT_EQ(achName(11)->getString(), "？？？？？？？？？？");
    AchManager::getInstance()->UnlockAch(10);
    step(1);
    EXPECT_EQ(achName(11)->getString(), "？？？？？？？？？？") << "the book is closed";
    b->show();
    step(1);
    EXPECT_EQ(achName(11)->getString(), ACH_NAME[11]);
}

TEST_F(RecordPages, TheAchievementListStartsAtItsFirstRow) {
    RecordDialog* b = startBattle();
    // The rows sit in a container inside the scroll view, hence two parents up.
    auto* list = dynamic_cast<PagedScrollView*>(b->achItems[0]->getParent()->getParent());
    ASSERT_NE(list, nullptr);
    EXPECT_FLOAT_EQ(list->getContentSize().height, 1440.f);
    // Y grows upwards, so an offset of view height minus content height lines up the top of the
    // content with the top of the view. A view 500 high would need 500 - 1440 = -940, while an
    // offset of 0 would show the bottom of the list.
    EXPECT_FLOAT_EQ(list->getContentOffset().y, list->getViewSize().height - 1440.f);
    EXPECT_GT(b->achItems[0]->getPositionY(), b->achItems[11]->getPositionY());
}
