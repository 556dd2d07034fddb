/*
 * Lets AdsManager decide, one frame at a time, whether its timed dialog ad is due, and reads the
 * outcome from a recording CommonFunction. A run sets text, link and interval in minutes, turns
 * the dialog on or off, then calls processDialogAds once. The time of the last showing is kept in
 * engine::Settings under DIALOG_ADS_LAST_TIME, so it outlives resetForTesting, which stands for a
 * new launch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameEngine/AdsManager.h"
#include "GameEngine/CommonFunction.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "support/TempDir.h"

namespace {

// Keeps one "message|link" entry per dialog, so the length of the list is the number of dialogs
// shown.
struct DialogBridge : CommonFunction {
    void showDialogAds(const std::string&, const std::string& message, const std::string&,
                       const std::string&, const std::string& link) override {
        shown.push_back(message + "|" + link);
    }
    std::vector<std::string> shown;
};

class DialogAds : public ::testing::Test {
protected:
    void SetUp() override {
        CommonFunction::setInstanceForTesting(&bridge);
        engine::Settings::closeInstance();
        AdsManager::resetForTesting();
    }
    void TearDown() override {
        AdsManager::resetForTesting();
        engine::Settings::closeInstance();
        // The bridge is a member and dies with the fixture, so the pointer to it is withdrawn
        // here, after the manager has been reset.
        CommonFunction::setInstanceForTesting(nullptr);
    }
    TempDir temp;
    DialogBridge bridge;
};

TEST_F(DialogAds, TheTimedDialogHonoursItsSwitchIntervalAndContents) {
    // Ten minutes are 600 s: a dialog shown 60 s ago still blocks the next one, while exactly 600
    // s ago is already due. An interval of 0 means no dialog at all, not one on every frame.
    const int64_t now = engine::nowSeconds();
    const struct {
        bool enabled;
        const char* text;
        const char* link;
        int minutes;
        int64_t lastShown;
        bool shows;
    } cases[] = {
        {true, "New game", "https://shop.example.test/a", 10, 0, true},
        {false, "New game", "https://shop.example.test/a", 10, 0, false},
        {true, "New game", "https://shop.example.test/a", 0, 0, false},
        {true, "New game", "https://shop.example.test/a", 10, now - 60, false},
        {true, "New game", "https://shop.example.test/a", 10, now - 600, true},
        {true, "", "https://shop.example.test/a", 10, 0, false},
        {true, "New game", "ftp://shop.example.test/a", 10, 0, false},  // link not openable
    };
    for (const auto& c : cases) {
        AdsManager::resetForTesting();
        bridge.shown.clear();
        engine::Settings::instance().setInt("DIALOG_ADS_LAST_TIME", static_cast<int>(c.lastShown));
        AdsManager* ads = AdsManager::getInstance();
        ads->setDialogAds(c.text, c.link, c.minutes);
        ads->showDialogAds(c.enabled);
        ads->processDialogAds(0.016f, nullptr);
        EXPECT_EQ(bridge.shown.size(), c.shows ? 1u : 0u) << c.text << " " << c.link << " " << c.minutes;
        // The stored time moves only when a dialog was shown; a refused one must not restart the
        // wait.
        const int stored = engine::Settings::instance().getInt("DIALOG_ADS_LAST_TIME", 0);
        EXPECT_EQ(stored != static_cast<int>(c.lastShown), c.shows);
    }
}

}  // namespace

namespace {

TEST_F(DialogAds, PastTheYear2038TheTimedDialogStillWaitsItsInterval) {
    // This is above 2147483647, the largest signed 32-bit number, so a time cut down to that size
    // would come back negative and the wait would seem long over.
    int64_t now = 2177452800;  // 2039-01-01
    engine::setClockForTesting([&now] { return now; });
    const auto runOnce = [] {
        AdsManager* ads = AdsManager::getInstance();
        ads->setDialogAds("New game", "https://shop.example.test/a", 10);
        ads->showDialogAds(true);
        ads->processDialogAds(0.016f, nullptr);
    };
    runOnce();
    now += 60;
    runOnce();
    EXPECT_EQ(bridge.shown.size(), 1u);

    // Dropping both the manager and the open settings leaves only what was written to storage to
    // hold back the dialog.
    AdsManager::resetForTesting();  // the next launch
    engine::Settings::closeInstance();
    runOnce();
    EXPECT_EQ(bridge.shown.size(), 1u);
    // 660 s have now passed since the first dialog, more than the 600 s needed.
    now += 600;
    runOnce();
    EXPECT_EQ(bridge.shown.size(), 2u);

    // The dialog shown at once stores its time the same way.
    AdsManager::getInstance()->setHasDialogAds(true);
    // No time has passed since the second dialog, so this path does not wait for the interval, yet
    // it starts a new one: the timed run 60 s later stays silent.
    AdsManager::getInstance()->showDialogAdsNow();
    EXPECT_EQ(bridge.shown.size(), 3u);
    now += 60;
    runOnce();
    EXPECT_EQ(bridge.shown.size(), 3u);
    engine::setClockForTesting(nullptr);
}

}  // namespace
