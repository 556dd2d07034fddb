// The battle screen with the crystal dialog in reach: a settable wall clock for the video
// wait, a bridge whose rewarded video is ready or not on demand, and every sound recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "GameEngine/AdsManager.h"
#include "engine/Plugins.h"
#include "GameEngine/AudioManager.h"
#include "GameEngine/CommonDialog.h"
#include "GameEngine/CommonFunction.h"
#include "battle/base_fixture.h"
#include "dialogs/CrystalDialog.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Time.h"

class VideoBridge : public CommonFunction {
public:
    bool ready = false;
    void setAdsVideoCallback(Callback, Callback, Callback, Callback) override {}
    bool isAdfurikunVideoReady() override { return ready; }
    bool isSmaadVideoReady() override { return false; }
    void showAdfurikunVideo() override {}
    void showSmaadVideo() override {}
};

class CrystalFixture : public BaseFixture {
protected:
    static constexpr int64_t kLaunch = 1800000000;

    void SetUp() override {
        BaseFixture::SetUp();
        now_ = kLaunch;
        useClock(&now_);
        useBridge(&bridge_);
        // The video comes from the bridge's network alone: the kit's own video network is
        // forgotten (its stand-in always has one cached).
        AdsManager::getInstance()->initVideoAdfurikun("test");
        engine::kit::resetForTests();
    }

    CrystalDialog* dialog() const { return screen()->crystalDialog; }
    AdsManager* ads() const { return AdsManager::getInstance(); }

    // Opens the dialog as the main base's crystal button does.
    void open(int stone) {
        // The fake bridge's video network answers whatever the device language.
        ads()->initVideoAdfurikun("crystal-test");
        game()->stone = stone;
        screen()->ShowCrystalDialog();
        ASSERT_TRUE(dialog()->isShowing);
    }

    // Past the 0.3 s scale of an opening or closing.
    void settle() { stepSeconds(0.35); }

    // The receive button of the reward popup.
    engine::MenuItem* receiveButton() const {
        for (engine::Node* n : dialog()->rewardContentNode->getChildren())
            if (auto* menu = dynamic_cast<engine::Menu*>(n))
                return static_cast<engine::MenuItem*>(menu->getChildren().front());
        return nullptr;
    }

    bool rewardPopupUp() const {
        CommonDialog* r = dialog()->rewardDialog;
        return r && r->rootNode->isVisible() && !r->isClosing();
    }

    // A video from the dialog's button to its end, through the ad manager's callbacks.
    void watchVideo(bool toTheEnd) {
        dialog()->videoButton->activate();
        AdsManager::onAdsVideoStarted();
        if (toTheEnd) AdsManager::onAdsVideoReward();
        AdsManager::onAdsVideoClosed();
    }

    int64_t now_ = kLaunch;
    VideoBridge bridge_;
};
