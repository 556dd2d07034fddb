// The battle screen with the main base and the purchase popup in reach, and every sound
// recorded.
#pragma once

#include <gtest/gtest.h>

#include "battle/MainLayer.h"
#include "battle/PopUpDialogForLayer.h"
#include "engine/Audio.h"
#include "engine/Menu.h"
#include "support/GameFixture.h"

class BaseFixture : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        audio_ = recordSounds();
    }

    // A game past the tutorial, on screen and past its loading screen.
    void startPlaying(SavedGame s = SavedGame::pastTutorial()) {
        start(s);
        skipLoading();
        ASSERT_FALSE(game()->isTouchLocked);
    }

    MainLayer* base() const { return field()->mainLayer; }
    PopUpDialogForLayer* popup() const { return field()->popupDialog; }

    // A real tap on the priest, through the screen's touch handling.
    void tapPriest() { tap(worldOf(base()->detectItem)); }

    // Opens the popup as a floor's or the base's button does, on the next frame.
    void openPopup(int base, int item = 0, bool unlocked = true, bool bought = false) {
        game()->selectedItem = item;
        game()->selectedItemUnlocked = unlocked;
        game()->selectedItemBought = bought;
        game()->popupRequest = base;
        step(1);
    }

    engine::RecordingAudioBackend* audio_ = nullptr;
};
