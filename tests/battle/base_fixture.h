// The battle screen with the main base and the purchase popup in reach, and every sound
// recorded.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "battle/MainLayer.h"
#include "battle/PopUpDialogForLayer.h"
#include "engine/Audio.h"
#include "engine/Menu.h"
#include "support/GameFixture.h"

class BaseFixture : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        auto rec = std::make_unique<engine::RecordingAudioBackend>();
        audio_ = rec.get();
        engine::Audio::instance().setBackend(std::move(rec));
    }

    void TearDown() override {
        GameFixture::TearDown();
        engine::Audio::instance().setBackend(engine::createSilentAudioBackend());
        audio_ = nullptr;
    }

    // A game past the tutorial, on screen and past its loading screen.
    void startPlaying(SavedGame s = SavedGame::pastTutorial()) {
        start(s);
        skipLoading();
        ASSERT_FALSE(game()->isTouchLocked);
    }

    MainLayer* base() const { return field()->mainLayer; }
    PopUpDialogForLayer* popup() const { return field()->popupDialog; }

    static engine::Vec2 worldOf(const engine::Node* n) {
        return n->getParent() ? n->getParent()->convertToWorldSpace(n->getPosition()) : n->getPosition();
    }

    // A real tap on the priest, through the screen's touch handling.
    void tapPriest() { tap(worldOf(base()->detectItem)); }

    // How many times an effect was played since the last clearSounds.
    int played(const std::string& path) const {
        return static_cast<int>(std::count_if(audio_->events.begin(), audio_->events.end(), [&](const engine::AudioEvent& e) {
            return e.op == "playEffect" && e.path == path;
        }));
    }
    int effectsPlayed() const {
        return static_cast<int>(std::count_if(audio_->events.begin(), audio_->events.end(),
                                              [](const engine::AudioEvent& e) { return e.op == "playEffect"; }));
    }
    void clearSounds() { audio_->events.clear(); }

    // Opens the popup as a floor's or the base's button does, on the next frame.
    void openPopup(int base, int item = 0, bool unlocked = true, bool bought = false) {
        game()->selectedItem = item;
        game()->selectedItemUnlocked = unlocked;
        game()->selectedItemBought = bought;
        game()->popupRequest = base;
        step(1);
    }

    // Quits as a killed process does and starts again from the same data folder.
    void relaunch() {
        engine::Director::instance().reset();
        Game::destroyInstance();
        temp_->reopenSettings();
        engine::Director& d = engine::Director::instance();
        d.setRenderer(nullptr);
        d.setFrameSize(engine::Size(640, 960));
        d.setDesignResolutionSize(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
        start();
    }

    engine::RecordingAudioBackend* audio_ = nullptr;
};
