// The record book over the running battle screen: a fixed clock in UTC, recorded sounds, a
// bridge that counts interstitials, and taps on the book's own buttons.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "GameEngine/AdsManager.h"
#include "GameEngine/AudioManager.h"
#include "GameEngine/CommonFunction.h"
#include "core/AchManager.h"
#include "core/BattleRecManager.h"
#include "dialogs/RecordDialog.h"
#include "engine/Application.h"
#include "engine/Audio.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "support/GameFixture.h"

class RecordBridge : public CommonFunction {
public:
    void setAdsVideoCallback(Callback, Callback, Callback, Callback) override {}
    void showImobileInterstitial() override { ++interstitials; }
    int interstitials = 0;
};

class RecordFixture : public GameFixture {
protected:
    // 2015/03/07 09:05:00 UTC.
    static constexpr int64_t kFirstStart = 1425719100;
    static constexpr int64_t kNow = kFirstStart + 450305;

    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        GameFixture::SetUp();
        useBridge(&bridge);
        // Japanese devices show the book's interstitial through the bridge.
        engine::Application::instance().setCurrentLanguage(engine::LanguageType::JAPANESE);
        useClock(&now);
        audio = recordSounds();
    }

    void TearDown() override {
        GameFixture::TearDown();
        unsetenv("TZ");
        tzset();
    }

    // The battle screen past the tutorial and its loading screen.
    RecordDialog* startBattle() {
        start(SavedGame::pastTutorial());
        skipLoading();
        game()->firstStartTime = kFirstStart;
        audio->events.clear();
        return book();
    }

    RecordDialog* book() const { return screen()->recordDialog; }

    // The book's shell buttons overlap where pictures are missing (every picture is a
    // placeholder of the same size), so they are fired as their menu fires them.
    void tapItem(engine::MenuItem* item) {
        item->activate();
        step(1);
    }

    // Opens the book with the main screen's record button.
    void openWithRecordButton() {
        press(screen()->recordButton);
        stepSeconds(0.6);  // past the scale-in
    }

    void closeWithButton() {
        tapItem(closeButton());
        stepSeconds(0.6);
    }

    engine::MenuItem* closeButton() const {
        for (engine::Node* child : book()->menu->getChildren()) {
            auto* item = dynamic_cast<engine::MenuItemImage*>(child);
            if (item && picture(item) == "UI/btn_close.png") return item;
        }
        return nullptr;
    }

    static std::string picture(engine::MenuItemSprite* item) {
        auto* s = dynamic_cast<engine::Sprite*>(item->getNormalImage());
        return s && s->getTexture() ? s->getTexture()->getName() : "";
    }

    // Marks a boss type defeated at a time, as a kill does.
    static void defeat(int type, int64_t at) { BattleRecManager::getInstance()->AddRec(type, at); }

    RecordBridge bridge;
    engine::RecordingAudioBackend* audio = nullptr;
    int64_t now = kNow;
};
