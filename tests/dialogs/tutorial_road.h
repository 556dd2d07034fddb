// A new player's road through the tutorial on the whole headless game, with nothing but the
// taps a player makes: the assistant's next button, the priest, the floor's panel and hire
// button, the purchase and the fireball.
// A host drives it otherwise by overriding GameFixture's step and tap.
#pragma once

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

    // Waits for the finger to come to rest and taps where it points: the top of its picture.
    void tapWhereTheFingerPoints() {
        engine::Sprite* finger = screen()->tapFinger;
        ASSERT_TRUE(waitFor([&] { return finger->isVisible() && finger->getNumberOfRunningActions() == 0; }, 8.0))
            << "the finger does not come to rest";
        const engine::Rect r = finger->getBoundingBox();
        tap(finger->getParent()->convertToWorldSpace(engine::Vec2(r.getMidX(), r.getMaxY() - 5)));
    }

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
        const int most = 2 * (target - t->step) + 2;
        for (int taps = 0; taps < most && t->step < target; ++taps) {
            stepSeconds(0.5);
            tap(Game::SCREEN_CENTER);
        }
        ASSERT_EQ(t->step, target);
        // The last step hands over at once: the battlefield ends the tutorial in that frame.
        if (target < 24) {
            EXPECT_EQ(game()->tutorialStatus, target);
        }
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

    void tapIfShown(engine::Node* n) {
        if (n && n->isVisibleInTree()) tapNode(n);
    }

    // One decision of a player who taps what the screen shows; enough of them end the tutorial
    // from any step.
    void playerActs() {
        engine::Director& d = engine::Director::instance();
        if (d.getSceneCount() == 2) {
            stepSeconds(1.0);
            tapIfShown(findButton(d.getRunningScene(), "UI/btn_close.png"));
            return;
        }
        if (overlay()->isShown) {
            stepSeconds(0.5);
            tap(Game::SCREEN_CENTER);
            return;
        }
        if (popup()->isShown()) {
            stepSeconds(0.6);
            tapIfShown(popup()->purchaseButton);
            return;
        }
        JobFloor* floor1 = field()->level1;
        switch (game()->tutorialStatus) {
            case 7:
                tapIfShown(field()->mainLayer->detectItem);
                break;
            case 9:
                if (!floor1->isMenuOpen) {
                    tapIfShown(floor1->openButton);
                } else {
                    engine::MenuItem* hire = findButton(floor1->introPanel, "UI/btn_add.png");
                    if (!hire) hire = findButton(floor1->statusPanel, "UI/btn_add.png");
                    tapIfShown(hire);
                }
                break;
            case 14:
                tapIfShown(floor1->damagedBanner);
                break;
            case 16:
                for (int i = 0; i < BossAI::kFireballSlots; ++i)
                    if (boss()->fireballInFlight[i]) tapIfShown(boss()->fireballSprites[i]);
                break;
            default:
                break;
        }
        stepSeconds(0.3);
    }
};
