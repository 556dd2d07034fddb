// A new player's road through the tutorial on the whole headless game, with nothing but the
// taps a player makes: the assistant's next button, the priest, the floor's panel and hire
// button, the purchase and the fireball.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "battle/MainLayer.h"
#include "battle/PopUpDialogForLayer.h"
#include "dialogs/TutorialDialog.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "floors/JobFloor.h"
#include "support/GameFixture.h"

namespace {

class TutorialRoad : public GameFixture {
protected:
    TutorialDialog* overlay() const { return screen()->tutorialDialog; }
    PopUpDialogForLayer* popup() const { return field()->popupDialog; }

    // Steps frames until the condition holds; false when it has not after `seconds`.
    bool waitFor(const std::function<bool()>& done, double seconds) {
        for (int f = 0; f < static_cast<int>(seconds * 60.0); ++f) {
            if (done()) return true;
            step(1);
        }
        return done();
    }

    // Where a node is drawn: the centre of its content on the screen.
    static engine::Vec2 centreOf(const engine::Node* n) {
        const engine::Size s = n->getContentSize();
        return n->convertToWorldSpace(engine::Vec2(s.width / 2, s.height / 2));
    }

    void tapNode(const engine::Node* n) { tap(centreOf(n)); }

    // The visible button showing `picture` below `root`.
    static engine::MenuItem* findButton(engine::Node* root, const std::string& picture) {
        if (!root) return nullptr;
        if (auto* item = dynamic_cast<engine::MenuItemSprite*>(root)) {
            auto* normal = dynamic_cast<engine::Sprite*>(item->getNormalImage());
            if (normal && normal->getTexture() && item->isVisibleInTree() &&
                normal->getTexture()->getName().find(picture) != std::string::npos)
                return item;
        }
        for (engine::Node* child : root->getChildren())
            if (engine::MenuItem* found = findButton(child, picture)) return found;
        return nullptr;
    }

    // Reads on with the next button (a tap finishes the text, the next moves on) until the
    // overlay stands at `target`.
    void readTo(int target) {
        TutorialDialog* t = overlay();
        for (int taps = 0; taps < 2 * (target - t->step) + 2 && t->step < target; ++taps) {
            stepSeconds(0.5);
            tap(Game::SCREEN_CENTER);
        }
        ASSERT_EQ(t->step, target);
        EXPECT_EQ(game()->tutorialStatus, target);
    }

    // The driver opens the next page once the game has moved the status on.
    void expectPageOpens(int page) {
        ASSERT_TRUE(waitFor([&] { return overlay()->isShown && overlay()->step == page; }, 3.0))
            << "status " << game()->tutorialStatus << ", overlay at " << overlay()->step;
        EXPECT_TRUE(game()->isTouchLocked);
    }

    // Gets back from the victory screen with its close button.
    void closeVictory() {
        engine::Director& d = engine::Director::instance();
        ASSERT_EQ(d.getSceneCount(), 2u);
        stepSeconds(1.0);  // its popup has grown in
        engine::MenuItem* close = findButton(d.getRunningScene(), "UI/btn_close.png");
        ASSERT_NE(close, nullptr);
        tapNode(close);
        step(2);
        ASSERT_EQ(d.getSceneCount(), 1u);
    }
};

}  // namespace

TEST_F(TutorialRoad, ANewPlayerWalksThroughTheWholeTutorial) {
    start();
    skipLoading();
    expectPageOpens(0);

    // 0 to 2 are read; at 3 the heroes fight the first boss alone.
    readTo(3);
    EXPECT_EQ(storedInt("DATA_SAVE_TUTORIAL_STATUS"), 3);
    ASSERT_TRUE(waitFor([&] { return game()->tutorialStatus == 4; }, 120.0)) << "the first fight never ends";
    EXPECT_EQ(storedInt("DATA_SAVE_TUTORIAL_STATUS"), 4);
    expectPageOpens(4);

    // 4 to 6 explain the summon; at 7 the player summons from the priest.
    readTo(7);
    EXPECT_EQ(storedInt("DATA_SAVE_TUTORIAL_STATUS"), 7);
    ASSERT_TRUE(waitFor([&] { return !overlay()->isShown && !game()->isTouchLocked; }, 2.0));
    MainLayer* base = field()->mainLayer;
    for (int taps = 0; taps < 40 && base->getStatus() != MainLayer::kSummoning; ++taps) tapNode(base->detectItem);
    ASSERT_EQ(base->getStatus(), MainLayer::kSummoning) << "the priest does not summon";
    ASSERT_TRUE(waitFor([&] { return engine::Director::instance().getSceneCount() == 2; }, 10.0))
        << "the summon does not kill the boss";
    EXPECT_EQ(game()->tutorialStatus, 8);
    EXPECT_EQ(storedInt("DATA_SAVE_TUTORIAL_STATUS"), 8);
    closeVictory();
    expectPageOpens(8);

    // 9: a gift of 200 gold and the first hire, shown by the finger.
    const int64_t gold = game()->gold;
    readTo(9);
    EXPECT_EQ(game()->gold, gold + 2000);
    JobFloor* floor1 = field()->level1;
    ASSERT_TRUE(waitFor([&] { return game()->tutorialFingerShown && game()->tutorialSubStep == 2; }, 3.0));
    tapNode(floor1->openButton);
    ASSERT_TRUE(waitFor([&] { return game()->tutorialSubStep == 4; }, 3.0)) << "the floor's panel does not open";
    engine::MenuItem* hire = findButton(floor1->rootNode, "UI/btn_add.png");
    ASSERT_NE(hire, nullptr);
    tapNode(hire);
    ASSERT_TRUE(waitFor([&] { return popup()->isShown(); }, 2.0)) << "the hire button opens no popup";
    stepSeconds(0.6);
    tapNode(popup()->purchaseButton);
    ASSERT_EQ(game()->tutorialStatus, 10) << "the hire does not move the tutorial on";
    EXPECT_EQ(game()->layerLevel[1], 1);
    expectPageOpens(10);

    // 12: the boss destroys the warriors' floor.
    readTo(12);
    ASSERT_TRUE(waitFor([&] { return game()->tutorialStatus == 13; }, 10.0)) << "no fireball destroys the floor";
    EXPECT_TRUE(game()->disableCategory[1]);
    expectPageOpens(13);

    // 14: the cure.
    readTo(14);
    ASSERT_TRUE(waitFor([&] { return game()->tutorialFingerShown && game()->tutorialSubStep == 2; }, 3.0));
    tapNode(floor1->openButton);
    ASSERT_TRUE(waitFor([&] { return game()->tutorialSubStep == 4; }, 3.0));
    engine::MenuItem* cure = findButton(floor1->rootNode, "UI/btn_add.png");
    ASSERT_NE(cure, nullptr);
    tapNode(cure);
    ASSERT_TRUE(waitFor([&] { return popup()->isShown(); }, 2.0));
    stepSeconds(0.6);
    tapNode(popup()->purchaseButton);
    ASSERT_EQ(game()->tutorialStatus, 15);
    EXPECT_FALSE(game()->disableCategory[1]);
    expectPageOpens(15);

    // 16: a second fireball, which the player taps.
    readTo(16);
    BossAI* b = boss();
    int slot = -1;
    ASSERT_TRUE(waitFor(
        [&] {
            for (int i = 0; i < BossAI::kFireballSlots; ++i)
                if (b->fireballInFlight[i] && b->fireballSprites[i]) slot = i;
            return slot >= 0 && game()->tutorialFingerShown;
        },
        8.0))
        << "no second fireball";
    tapNode(b->fireballSprites[slot]);
    ASSERT_TRUE(waitFor([&] { return game()->tutorialStatus == 17; }, 8.0)) << "the tapped fireball is not stopped";
    expectPageOpens(17);

    // 17 to 23 are read; 24 hands the game over.
    readTo(24);
    ASSERT_TRUE(waitFor([&] { return game()->tutorialStatus > 24; }, 2.0));
    EXPECT_EQ(storedInt("DATA_SAVE_TUTORIAL_STATUS"), 25);
    EXPECT_FALSE(game()->isTouchLocked);
}
