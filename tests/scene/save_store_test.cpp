// What the main screen's saves cost the disk, and what the player gets when they fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include "GameEngine/DataEncryptor.h"
#include "GameEngine/LocalizedString.h"
#include "core/GameConfig.h"
#include "engine/Label.h"
#include "engine/Settings.h"
#include "support/GameFixture.h"
#include "support/NoRoomOnDisk.h"
#include "support/StoreLocker.h"

namespace {

int visibleLabelsWithText(engine::Node* root, const std::string& text) {
    if (!root || !root->isVisible()) return 0;
    int n = 0;
    if (auto* label = dynamic_cast<engine::Label*>(root); label && label->getString() == text) ++n;
    for (engine::Node* child : root->getChildren()) n += visibleLabelsWithText(child, text);
    return n;
}

class SaveStoreTest : public GameFixture {
protected:
    // A game past the tutorial with heroes earning gold.
    void startEarning() {
        SavedGame s = SavedGame::pastTutorial();
        s.gold = 5000;
        s.heroes = {{1, 30}, {2, 10}};
        s.enabledLayers = 3;
        start(s);
        skipLoading();
    }
    int64_t storedGold() { return std::stoll(storedText("DATA_SAVE_SCORE", "0")); }
    // The gold in the file itself, read past the store's memory.
    int64_t goldInFile() {
        sqlite3* db = nullptr;
        std::string stored;
        if (sqlite3_open_v2(temp_->file("settings.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT value FROM entries WHERE key = 'DATA_SAVE_SCORE'", -1, &st,
                                   nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                stored = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        const std::string text =
            DataEncryptor::getInstance()->decrypt(stored, GameConfig::instance().get(config::kSettingsKey));
        return text.empty() ? -1 : std::stoll(text);
    }
};

}  // namespace

// Both cool-downs count down and are saved every frame; 20 s of that costs a few disk syncs
// (the autosaves), not one per frame, and the file holds the last frame's values.
TEST_F(SaveStoreTest, TwentySecondsWithBothCooldownsRunningMakeAFewDiskSyncs) {
    DataManager::getInstance()->saveData("CASINO_SHOW_COURT", 3600.f, true);
    DataManager::getInstance()->saveData("SCREEN_CAPTURE_COURT", 3600.f, true);
    startEarning();
    const long long before = engine::Settings::syncCount();
    stepSeconds(20);
    const long long syncs = engine::Settings::syncCount() - before;
    EXPECT_LE(syncs, 15) << "four autosaves, three syncs each";
    const float casino = game()->casinoCooldown;
    ASSERT_LT(casino, 3600.f - 20.f);
    engine::Director::instance().reset();
    temp_->reopenSettings();
    EXPECT_FLOAT_EQ(DataManager::getInstance()->loadData("CASINO_SHOW_COURT", 0.f, true), casino);
    EXPECT_LT(DataManager::getInstance()->loadData("SCREEN_CAPTURE_COURT", 0.f, true), 3600.f - 25.f);
}

// A full disk during play: the player is told once, what was saved before stays, and what the
// session earned is written once there is room again.
TEST_F(SaveStoreTest, FullDiskShowsOneMessageKeepsTheSaveAndWritesTheGoldOnceThereIsRoom) {
    startEarning();
    const std::string message = LocalizedString("MSG_CANNOT_SAVE", "");
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(visibleLabelsWithText(screen(), message), 0);
    stepSeconds(6);
    const int64_t savedBefore = goldInFile();
    ASSERT_EQ(savedBefore, storedGold());
    ASSERT_GT(savedBefore, 5000);
    {
        NoRoomOnDisk full;
        stepSeconds(12);
        EXPECT_EQ(visibleLabelsWithText(screen(), message), 1) << "told once, not per failed save";
        EXPECT_FALSE(DataManager::getInstance()->isSaving());
        // The file still holds what was saved before the disk filled up.
        EXPECT_EQ(goldInFile(), savedBefore);
        full.roomAgain();
        const int64_t earned = game()->gold;
        ASSERT_GT(earned, savedBefore);
        stepSeconds(6);  // the next autosave
        EXPECT_TRUE(DataManager::getInstance()->isSaving());
        EXPECT_EQ(visibleLabelsWithText(screen(), message), 1);
        engine::Director::instance().reset();
        temp_->reopenSettings();
        EXPECT_GE(storedGold(), earned);
        EXPECT_EQ(storedInt("DATA_SAVE_USER_LATER_LEVEL_[1]"), 30);
    }
}
