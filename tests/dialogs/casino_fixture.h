// The battle screen with the casino in reach: a bridge that says phone or tablet, every
// sound recorded, and the casino's buttons pressed by real taps.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "GameEngine/AdsManager.h"
#include "GameEngine/CommonFunction.h"
#include "battle/base_fixture.h"
#include "dialogs/consinoDialog.h"
#include "engine/Application.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Time.h"

class TabletBridge : public CommonFunction {
public:
    bool tablet = false;
    bool isTablet() override { return tablet; }
    void setAdsVideoCallback(Callback, Callback, Callback, Callback) override {}
};

class CasinoFixture : public BaseFixture {
protected:
    void SetUp() override {
        BaseFixture::SetUp();
        useBridge(&bridge_);
    }

    consinoDialog* casino() const { return screen()->casinoDialog; }
    AdsManager* ads() const { return AdsManager::getInstance(); }

    // The battle view's casino button, then the whole entrance.
    void enter() {
        view()->consinoBtnCallback(view()->casinoButton);
        stepSeconds(2.7);
        ASSERT_TRUE(casino()->rootNode->isVisible());
    }

    static engine::MenuItem* item(engine::Node* menuHolder, size_t index) {
        for (engine::Node* n : menuHolder->getChildren())
            if (auto* menu = dynamic_cast<engine::Menu*>(n))
                return static_cast<engine::MenuItem*>(menu->getChildren().at(index));
        return nullptr;
    }
    engine::MenuItem* exitButton() const { return static_cast<engine::MenuItem*>(casino()->casinoMenu->getChildren().at(0)); }
    engine::MenuItem* playButton() const { return casino()->playButton; }
    engine::MenuItem* closePopupButton() const { return item(casino()->betPopup, 0); }
    engine::MenuItem* redButton() const { return item(casino()->betPopup, 1); }
    engine::MenuItem* blackButton() const { return item(casino()->betPopup, 2); }
    engine::MenuItem* closeResultButton() const { return item(casino()->resultDialog, 0); }

    // Opens the bet popup by its button and lets it scale in.
    void openBetPopup() {
        press(playButton());
        stepSeconds(0.55);
        ASSERT_TRUE(casino()->betPopup->isVisible());
    }

    // The colour text that is showing (0 red, 1 black), or -1.
    int shownColour() const {
        for (int c = 0; c < 2; ++c)
            if (casino()->colourTexts[c]->getOpacity() > 0) return c;
        return -1;
    }

    // Frames until a colour text shows; -1 if none within the limit.
    int framesUntilColour(int limit) {
        for (int f = 1; f <= limit; ++f) {
            step(1);
            if (shownColour() >= 0) return f;
        }
        return -1;
    }

    // Seeds the generator so that its next draw names the colour (0 red, 1 black).
    static void nextDrawIs(int colour) {
        for (uint32_t s = 1;; ++s) {
            engine::srand(s);
            if (engine::rand() % 2 == colour) {
                engine::srand(s);
                return;
            }
        }
    }

    bool bannerVisible(const std::string& name) const {
        for (const AdsManager::Banner& b : ads()->banners())
            if (b.name == name) return b.visible;
        ADD_FAILURE() << "no banner " << name;
        return false;
    }

    float storedCooldown() { return DataManager::getInstance()->loadData("CASINO_SHOW_COURT", -1.f, true); }

    TabletBridge bridge_;
};
