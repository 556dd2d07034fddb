// The battle screen past its tutorial with a recording bridge, a settable wall clock and
// every sound recorded: for the rewarded video, the house-ad icon and sharing.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GameEngine/AdsManager.h"
#include "GameEngine/AudioManager.h"
#include "GameEngine/CommonDialog.h"
#include "GameEngine/CommonFunction.h"
#include "engine/Application.h"
#include "engine/Audio.h"
#include "engine/Menu.h"
#include "engine/Plugins.h"
#include "engine/Time.h"
#include "support/GameFixture.h"

// Stands in for the platform: calls are counted or recorded, and answers come from fields that a
// test sets. It reports nothing back on its own, so tests hand video and share results to the
// screen themselves.
class ScreenBridge : public CommonFunction {
public:
    bool videoReady = false;
    int videosShown = 0;
    int rank = 0;
    // One entry for each setGameShareInfo call, in the order title, text, link, image.
    std::vector<std::vector<std::string>> shares;
    int sheetsShown = 0;
    std::vector<std::string> rankRefreshes;
    std::vector<std::string> opened;

    void setAdsVideoCallback(Callback, Callback, Callback, Callback) override {}
    bool isAdfurikunVideoReady() override { return videoReady; }
    bool isSmaadVideoReady() override { return false; }
    void showAdfurikunVideo() override { ++videosShown; }
    void showSmaadVideo() override {}
    void setGameShareInfo(const char* title, const char* text, const char* link, const char* image) override {
        // The strings are copied, so entries outlive the caller's buffers; none of the four
        // pointers may be null.
        shares.push_back({title, text, link, image});
    }
    void showGameShareTwitter() override { ++sheetsShown; }
    void refreshRank(const char* id, int) override { rankRefreshes.push_back(id); }
    int getRank() override { return rank; }
    void openUrl(const char* url) override { opened.push_back(url); }
};

class ScreenAdsFixture : public GameFixture {
protected:
    static constexpr int64_t kLaunch = 1800000000;

    void SetUp() override {
        GameFixture::SetUp();
        audio_ = recordSounds();
        engine::Application::instance().setOpenURLEnabled(false);
        now_ = kLaunch;
        // Passed by address: changing now_ in a test moves the game's clock without another call.
        useClock(&now_);
        useBridge(&bridge_);
        // Videos come from the bridge alone: the kit's stand-in network is forgotten.
        AdsManager::getInstance()->initVideoAdfurikun("test");
        engine::kit::resetForTests();
    }

    // Start-up's own calls on the bridge are forgotten.
    void startPlaying() {
        start(SavedGame::pastTutorial());
        skipLoading();
        // Cleared only after loading, so that index 0 and the counts belong to the test's own
        // actions. The fields videoReady, rank and videosShown keep their values.
        bridge_.shares.clear();
        bridge_.sheetsShown = 0;
        bridge_.rankRefreshes.clear();
        bridge_.opened.clear();
    }

    // A popup that is scaling out is still visible, so isClosing is needed to count it as gone.
    // The dialog may also be null, as it is before the first offer or reward.
    bool rewardPopupUp() const {
        CommonDialog* r = screen()->rewardDialog;
        return r && r->rootNode->isVisible() && !r->isClosing();
    }

    engine::RecordingAudioBackend* audio_ = nullptr;
    ScreenBridge bridge_;
    int64_t now_ = kLaunch;
};
