// The battle screen on a calendar the test sets, with every sound recorded and the browser off.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "engine/Application.h"
#include "support/GameFixture.h"

class BonusFixture : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        audio_ = recordSounds();
        engine::Application::instance().setOpenURLEnabled(false);
        useClock(&now_);
        setDate(2026, 3, 10);
    }

    // Local noon of a calendar date, so the day does not depend on the time zone.
    static int64_t localNoon(int year, int month, int day, int hour = 12, int minute = 0) {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_isdst = -1;
        return static_cast<int64_t>(std::mktime(&t));
    }
    void setDate(int year, int month, int day, int hour = 12, int minute = 0) {
        now_ = localNoon(year, month, day, hour, minute);
    }
    void nextDay() { now_ += 24 * 3600; }

    // Stores the ten day states and the last granted day as the game keeps them.
    void saveBonus(const std::string& states, int yearsSince1900, int dayOfYear) {
        DataManager* store = DataManager::getInstance();
        store->saveData("KEY_DAILY_REWARDS", states, true);
        store->saveData("KEY_SAVE_DATE", std::to_string(yearsSince1900) + "," + std::to_string(dayOfYear), true);
    }

    // A game past the tutorial, on screen and past its loading screen.
    void startPlaying(SavedGame s = SavedGame::pastTutorial()) {
        s.dailyBonusDue = true;
        start(s);
        skipLoading();
    }

    engine::Node* bonusWindow() const {
        return screen()->dailyRewardNode ? screen()->dailyRewardNode->getChildByTag(999) : nullptr;
    }
    engine::Node* dayButton(int day) const {
        engine::Node* w = bonusWindow();
        return w ? w->getChildByTag(100 + day) : nullptr;
    }
    void tapDay(int day) {
        engine::Node* b = dayButton(day);
        ASSERT_NE(b, nullptr);
        tap(worldOf(b));
    }

    std::string states() const {
        std::string s;
        for (int d = 0; d < 10; ++d) s += std::to_string(game()->dailyRewardStatus[d]) + (d < 9 ? "," : "");
        return s;
    }

    int64_t now_ = 0;
    engine::RecordingAudioBackend* audio_ = nullptr;
};
