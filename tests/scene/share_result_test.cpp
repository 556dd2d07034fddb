/*
 * Drives the title scene's share flow against a recording bridge and checks the texts sent, the
 * gold paid, the touch lock and the share flags. A share has three steps here: a button starts a
 * capture, the capture result opens the sheet, and the share result pays or clears what is
 * pending. Most cases hand in the capture and share results by hand, so each step can be checked
 * alone. The full-disk case installs a real renderer and lets the frame loop produce the picture.
 */
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

#include "GameEngine/DataManager.h"
#include "core/GameTables.h"
#include "dialogs/RecordDialog.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "scene/video_fixture.h"
#include "support/NoRoomOnDisk.h"

namespace {

class ShareResult : public ScreenAdsFixture {
protected:
    // No frame is drawn here, so the platform's capture result is handed in directly.
    void captured() { screen()->saveFileComplete(true, "/data/screenshot.png"); }

    // A share from the HUD's button up to the opened share sheet.
    void shareFromHud() {
        screen()->captureBtnCallback(nullptr);
        EXPECT_TRUE(game()->isTouchLocked);
        captured();
        // ASSERT leaves this helper alone, so after a failure here the calling test still runs its
        // next line.
        ASSERT_EQ(bridge_.sheetsShown, 1);
        EXPECT_FALSE(game()->isTouchLocked);
    }
};

TEST(ShareBonus, IsAHundredSecondsOfIncomeAtTheMoraleInTensAndSaturates) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    struct Case {
        int64_t power;
        int morale;
        int64_t tenths;
    };
    // The morale is cut to whole tens before multiplying: 1000 at 105 gives 10 * 1000 * 100 =
    // 1000000 tenths, and 7 at 150 gives 15 * 7 * 100 = 10500. Below 10 the factor is 0, a
    // negative power pays 0 and not a debt, and a product past the 64-bit limit stays at that
    // limit.
    for (const Case& c : {Case{1000, 105, 1000000}, Case{1000, 9, 0}, Case{0, 150, 0}, Case{7, 150, 10500},
                          Case{kMax, 150, kMax}, Case{-5, 100, 0}}) {
        EXPECT_EQ(TitleScene::shareBonus(c.power, c.morale), c.tenths) << c.power << " at " << c.morale;
    }
}

TEST_F(ShareResult, AHudShareSendsTheCasualtiesAndTheLocalizedLink) {
    startPlaying();
    game()->casualtiesInBattle = 1234;
    shareFromHud();
    const std::vector<std::string>& s = bridge_.shares.at(0);
    // rfind with position 0 tests for a prefix. The trailing space ends the number, so a text
    // starting with 12340 would not pass.
    EXPECT_EQ(s[1].rfind("1234 ", 0), 0u) << s[1];
    EXPECT_EQ(s[2].rfind("http://", 0), 0u) << s[2];
    // This value would pass the prefix check above, so it is ruled out on its own.
    EXPECT_NE(s[2], "http://ERROR");
    EXPECT_NE(s[3].find("screenshot.png"), std::string::npos);
    EXPECT_TRUE(screen()->isScreenshotShare);
}

TEST_F(ShareResult, ARecordShareNamesTheBossShownInTheBook) {
    startPlaying();
    // A number the record text must not contain: finding 99 would mean the battle's casualty text
    // was sent in place of the boss text.
    game()->casualtiesInBattle = 99;
    // Boss types count from 1 and the name table from 0, so type 1 is expected as
    // myBossNameStr[0].
    screen()->recordDialog->showingBossType = 1;
    screen()->ReocrdShare();
    captured();
    ASSERT_EQ(bridge_.shares.size(), 1u);
    const std::string& text = bridge_.shares[0][1];
    EXPECT_EQ(text.rfind(myBossNameStr[0], 0), 0u) << text;
    EXPECT_EQ(text.find("99"), std::string::npos);
}

// The screenshot bonus is paid only while its badge is up, and stamps the share time.
TEST_F(ShareResult, TheScreenshotBonusNeedsTheBadge) {
    for (bool badgeUp : {true, false}) {
        SCOPED_TRACE(badgeUp);
        startPlaying();
        // A share an hour ago brings the badge up and one ten seconds ago keeps it down. The step
        // that follows lets the scene work this out from shareTime.
        game()->shareTime = badgeUp ? now_ - 3600 : now_ - 10;
        step(1);
        ASSERT_EQ(screen()->screenshotBonusBadge->isVisible(), badgeUp);
        const std::string storedBefore = storedText("KEY_SHARE_TIME");
        game()->battlePower = 1000;
        game()->morale = 105;
        shareFromHud();
        // Read after the sheet has opened, so the difference below is what the success callback
        // pays and not something the capture paid.
        const int64_t goldBefore = game()->gold;
        // Moving the clock between the sheet and its result shows that the stamp is the time of
        // the success, not of the button press.
        now_ += 5;
        screen()->onSocialShareSuccess();
        EXPECT_EQ(game()->gold - goldBefore, badgeUp ? 1000000 : 0);
        if (badgeUp) {
            EXPECT_EQ(game()->shareTime, now_);
            EXPECT_EQ(storedText("KEY_SHARE_TIME"), std::to_string(now_));
            EXPECT_FALSE(screen()->screenshotBonusBadge->isVisible());
        } else {
            EXPECT_EQ(storedText("KEY_SHARE_TIME"), storedBefore);
        }
        EXPECT_FALSE(screen()->isScreenshotShare);
        EXPECT_TRUE(game()->skipResumeCheck);
        // Both the scenes and the game object are dropped, so the next round does not inherit this
        // one's gold, flags or share time.
        engine::Director::instance().reset();
        Game::destroyInstance();
    }
}

TEST_F(ShareResult, TheResultPaysTheVictoryShareBonusOnlyOnSuccess) {
    for (bool succeeded : {true, false}) {
        SCOPED_TRACE(succeeded);
        startPlaying();
        game()->battlePower = 1000;
        game()->morale = 105;
        game()->isShareBonusPending = true;
        const int64_t goldBefore = game()->gold;
        if (succeeded)
            screen()->onSocialShareSuccess();
        else
            screen()->onSocialShareFail();
        EXPECT_EQ(game()->gold - goldBefore, succeeded ? 1000000 : 0);
        // Cleared on failure too, so a bonus that was not earned is not left for a later share to
        // collect.
        EXPECT_FALSE(game()->isShareBonusPending);
        EXPECT_TRUE(game()->skipResumeCheck);
        engine::Director::instance().reset();
        Game::destroyInstance();
    }
}

// A capture that fails opens no sheet, so its flags must not wait for a result that never
// comes: a later share result cannot pay for it.
TEST_F(ShareResult, AFailedCaptureReleasesTheScreenAndClearsTheShare) {
    startPlaying();
    // With the badge up, a screenshot flag left behind would pay on the later success, which gives
    // the zero gold difference below its meaning.
    game()->shareTime = now_ - 3600;
    step(1);
    screen()->isRecordShare = true;
    screen()->captureBtnCallback(nullptr);
    ASSERT_TRUE(game()->isTouchLocked);
    step(2);  // the capture fails: no frame is drawn here
    EXPECT_FALSE(game()->isTouchLocked);
    EXPECT_EQ(bridge_.sheetsShown, 0);
    EXPECT_FALSE(screen()->isScreenshotShare);
    EXPECT_FALSE(screen()->isRecordShare);
    const int64_t goldBefore = game()->gold;
    screen()->onSocialShareSuccess();
    EXPECT_EQ(game()->gold, goldBefore);
    EXPECT_TRUE(screen()->screenshotBonusBadge->isVisible());
}

TEST_F(ShareResult, ANameWithoutAPictureExtensionCapturesNothing) {
    startPlaying();
    // The extension has to end the name: "capture.png.txt" contains ".png" and is still refused. A
    // refused name must not take the touch lock, as no capture result would follow to release it.
    for (const char* name : {"capture", "capture.gif", "capture.png.txt"}) {
        screen()->saveScreenshot(name);
        EXPECT_FALSE(game()->isTouchLocked) << name;
    }
    step(3);
    EXPECT_EQ(bridge_.sheetsShown, 0);
}

TEST_F(ShareResult, TheRankingButtonShowsAtTheFirstRankAndStays) {
    startPlaying();
    // Both 0 and -1 count as unranked for the button, while the label prints the number as it is.
    for (int r : {0, -1}) {
        bridge_.rank = r;
        step(1);
        EXPECT_FALSE(screen()->rankingButton->isVisible()) << r;
        EXPECT_EQ(screen()->rankingLabel->getString(), std::to_string(r));
    }
    bridge_.rank = 3;
    step(1);
    EXPECT_TRUE(screen()->rankingButton->isVisible());
    // The rank falls back to 0 after the button has appeared, and the button must not follow it.
    bridge_.rank = 0;
    step(1);
    EXPECT_TRUE(screen()->rankingButton->isVisible());
}

TEST_F(ShareResult, OnlySigningInAndAScoreAskForARankRefresh) {
    startPlaying();
    // None of these three statuses may ask for a refresh; the two requests counted below come from
    // status 1000 and the submitted score.
    for (int status : {1001, 1002, 7}) screen()->onGameCenterConnectionStatusChanged(status);
    EXPECT_TRUE(bridge_.rankRefreshes.empty());
    screen()->onGameCenterConnectionStatusChanged(1000);
    screen()->onGameCenterScoreSubmitted("board", 5, true, false, false);
    ASSERT_EQ(bridge_.rankRefreshes.size(), 2u);
    EXPECT_FALSE(bridge_.rankRefreshes[0].empty());
}

}  // namespace

// A capture the disk cannot hold fails, as the game's callback hears: no sheet opens and no
// cut-off picture is left to share. The same capture with room opens the sheet.
TEST_F(ShareResult, ACaptureToAFullDiskFailsAndSharesNothing) {
    startPlaying();
    // Frames with real pixels from here on, as the desktop program and the phone draw them.
    auto drawn = engine::createSdlRenderer(640, 960, false, "capture");
    if (!drawn) GTEST_SKIP() << "SDL cannot start here";
    engine::Director::instance().setRenderer(std::move(drawn));
    const std::string picture = engine::FileUtils::instance().getWritablePath() + "screenshot.png";
    // The full disk comes first, so the second round also shows that a failed capture does not
    // block the next one.
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full disk" : "room");
        // Without this, a picture from an earlier run or round could satisfy or break the exists
        // check.
        std::filesystem::remove(picture);
        bridge_.sheetsShown = 0;
        {
            // The optional holds the full disk for the capture only. It ends with this block,
            // before the folder is examined.
            std::optional<NoRoomOnDisk> noRoom;
            if (full) noRoom.emplace();
            screen()->captureBtnCallback(nullptr);
            step(3);
        }
        EXPECT_FALSE(game()->isTouchLocked);
        EXPECT_EQ(bridge_.sheetsShown, full ? 0 : 1);
        EXPECT_EQ(std::filesystem::exists(picture), !full);
        for (const auto& e : std::filesystem::directory_iterator(engine::FileUtils::instance().getWritablePath()))
            EXPECT_EQ(e.path().filename().string().find("screenshot.png.tmp"), std::string::npos) << e.path();
    }
    // The scenes are released while the renderer they were drawn with is still installed, and only
    // then is the renderer removed.
    engine::Director::instance().reset();
    engine::Director::instance().setRenderer(nullptr);
}
