/*
 * Follows the rewarded video from the offer to the payout, and covers the game's sound during a
 * video and the house-ad icon. A test opens the offer and then plays the ad network's part by
 * calling the screen's started, reward and closed callbacks; the popup's receive button pays into
 * the game's stone count. Starting and closing a video both stamp lastMovieTime in AdsManager, and
 * the offer button waits on that stamp. Managers reached through getInstance are shared state, so
 * tests set the values they depend on before they act.
 */
#include <string>

#include "GameEngine/DataManager.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "scene/video_fixture.h"

namespace {

class VideoReward : public ScreenAdsFixture {};

TEST_F(VideoReward, TheButtonWaitsForAVideoAndTheClockAndStartsItsIntro) {
    startPlaying();
    // The wait counts from here and must be exceeded: at exactly 420 seconds the button is still
    // hidden, at 421 it may show.
    AdsManager::getInstance()->lastMovieTime = now_;
    bridge_.videoReady = true;
    now_ += 420;
    step(1);
    EXPECT_FALSE(screen()->videoButton->isVisible());
    // Now the wait is over and only the video is lacking, so each of the two conditions is seen to
    // block alone.
    bridge_.videoReady = false;
    now_ += 1;
    step(1);
    EXPECT_FALSE(screen()->videoButton->isVisible()) << "no video ready";
    bridge_.videoReady = true;
    step(1);
    ASSERT_TRUE(screen()->videoButton->isVisible());
    EXPECT_GT(screen()->videoButtonSprite->getNumberOfRunningActions(), 0u);
}

// A watched video: the popup opens at the reward and again at the close, and however often
// its receive button is tapped the video pays 8 crystals once.
TEST_F(VideoReward, AWatchedVideoPaysEightCrystalsOnce) {
    struct Case {
        const char* name;
        bool rewarded;
        int crystals;
    };
    for (const Case& c : {Case{"rewarded", true, 8}, Case{"closed_early", false, 0}}) {
        SCOPED_TRACE(c.name);
        startPlaying();
        game()->stone = 10;
        screen()->ShowVideoDialog();
        ASSERT_TRUE(screen()->isVideoDialogShown);
        screen()->btnPlayMovieCallBack(nullptr);
        EXPECT_EQ(AdsManager::getInstance()->lastMovieTime, now_);
        // The shown flag stays set while the offer scales out, so it can be expected to be false
        // only after these steps.
        stepSeconds(0.4);
        EXPECT_FALSE(screen()->isVideoDialogShown);
        screen()->onAdsVideoStarted();
        if (c.rewarded) {
            screen()->onAdsVideoReward();
            EXPECT_TRUE(rewardPopupUp());
            screen()->btnRewardCallBack(nullptr);
        }
        // Moves the clock so that the stamp made at the close differs from the one made at the
        // play tap.
        now_ += 30;
        screen()->onAdsVideoClosed();
        EXPECT_EQ(AdsManager::getInstance()->lastMovieTime, now_);
        EXPECT_EQ(rewardPopupUp(), c.rewarded);
        // With the tap before the close, the rewarded round makes three taps and must end at 10 +
        // 8 = 18. In the other round no popup is up, and the same calls must leave 10.
        screen()->btnRewardCallBack(nullptr);
        screen()->btnRewardCallBack(nullptr);
        EXPECT_EQ(game()->stone, 10 + c.crystals);
        stepSeconds(0.5);
        EXPECT_FALSE(screen()->isRewardDialogShown);
        engine::Director::instance().reset();
        Game::destroyInstance();
    }
}

// The offer's play button starts one video, also when it is tapped again while the offer
// scales out.
TEST_F(VideoReward, APlayTapDuringTheScaleOutStartsNoSecondVideo) {
    startPlaying();
    engine::Application::instance().setCurrentLanguage(engine::LanguageType::JAPANESE);
    bridge_.videoReady = true;
    screen()->ShowVideoDialog();
    stepSeconds(0.4);
    engine::Node* play = nullptr;
    // The play button is picked out by its type and its z-order of 511; if several children
    // matched, the last would be taken.
    for (engine::Node* n : screen()->videoDialogWindow->getChildren())
        if (dynamic_cast<engine::Button*>(n) && n->getLocalZOrder() == 511) play = n;
    ASSERT_NE(play, nullptr);
    const engine::Size s = play->getContentSize();
    // The centre is worked out once, before the offer starts to shrink, so both taps land on the
    // same point of the screen.
    const engine::Vec2 p = play->convertToWorldSpace(engine::Vec2(s.width / 2, s.height / 2));
    tap(p);
    ASSERT_EQ(bridge_.videosShown, 1) << "the tap on the play button started no video";
    // Short enough to stay inside the scale-out: the window still takes taps, which is the moment
    // the second one has to hit.
    stepSeconds(0.1);
    ASSERT_TRUE(screen()->isVideoDialogShown) << "still scaling out";
    tap(p);
    stepSeconds(0.4);
    EXPECT_EQ(bridge_.videosShown, 1);
    EXPECT_FALSE(screen()->isVideoDialogShown);
    // The language belongs to the Application singleton and would otherwise carry over into later
    // tests.
    engine::Application::instance().setCurrentLanguage(engine::LanguageType::ENGLISH);
}

TEST_F(VideoReward, ClosingThePopupWithItsCloseButtonPaysNothing) {
    startPlaying();
    game()->stone = 3;
    screen()->ShowVideoDialog();
    screen()->onAdsVideoReward();
    // Closing gives up the reward that the popup was offering, so the count stays at 3.
    screen()->rewardDialog->btnCloseCallBack(nullptr);
    stepSeconds(0.5);
    EXPECT_EQ(game()->stone, 3);
    EXPECT_FALSE(screen()->isRewardDialogShown);
}

TEST_F(VideoReward, ARewardBeforeTheOfferWasEverOpenedStillPays) {
    startPlaying();
    // The popup does not exist until it is needed, so the reward callback has to create it here.
    ASSERT_EQ(screen()->rewardDialog, nullptr);
    game()->stone = 0;
    screen()->onAdsVideoReward();
    ASSERT_TRUE(rewardPopupUp());
    screen()->btnRewardCallBack(nullptr);
    EXPECT_EQ(game()->stone, 8);
}

// The video silences the game without touching the saved switch, and the end follows the
// switch as it stands then.
TEST_F(VideoReward, TheVideoMuteIsNotSavedAndTheEndFollowsTheSwitch) {
    for (bool switchAtEnd : {true, false}) {
        SCOPED_TRACE(switchAtEnd);
        // A known start: with the switch on, any silence during the video must come from the video
        // mute.
        AudioManager::getInstance()->setAudio(true);
        startPlaying();
        AudioManager* audio = AudioManager::getInstance();
        const std::string savedSwitch = storedText("KEY_AUDIO");
        screen()->onAdsVideoStarted();
        EXPECT_TRUE(audio->isVideoMuted());
        EXPECT_TRUE(audio->getAudio());
        EXPECT_EQ(storedText("KEY_AUDIO"), savedSwitch);
        // The player turns sound off during the video. Putting back the state from before the
        // video would wrongly restart the music.
        if (!switchAtEnd) audio->setAudio(false);
        // Counted after the switch has changed, so that only music started by the close is
        // measured.
        const int before = musicStarts();
        screen()->onAdsVideoClosed();
        EXPECT_FALSE(audio->isVideoMuted());
        EXPECT_EQ(audio->getAudio(), switchAtEnd);
        EXPECT_EQ(musicStarts() > before, switchAtEnd);
        engine::Director::instance().reset();
        Game::destroyInstance();
    }
}

TEST_F(VideoReward, TheCrystalDialogHandsTheListenerBack) {
    startPlaying();
    AdsManager* ads = AdsManager::getInstance();
    EXPECT_EQ(ads->getAdsVideoListener(), screen());
    // Drops the listener, as when another owner has taken it, so the call below has something to
    // restore.
    ads->setAdsVideoListener(nullptr);
    screen()->resetMovieListener();
    EXPECT_EQ(ads->getAdsVideoListener(), screen());
    EXPECT_EQ(game()->clickAdsListener, screen());
}

TEST_F(VideoReward, TheHouseAdIconShowsOnEveryFourthLaunchUntilTapped) {
    startPlaying();
    // The icon needs a web-view ad on screen as well as the right launch count, so one is set up
    // first.
    AdsManager::getInstance()->createWebViewAds(0, "https://ads.example/native", engine::Size(114, 114),
                                                engine::Vec2(10, 10));
    step(2);
    ASSERT_TRUE(AdsManager::getInstance()->isWebViewAdsShowing());
    // Only 4, 8 and 12 divide by four. The list ends on 12 so that the icon is up for the dialog
    // steps that follow.
    for (int launches : {4, 5, 6, 7, 8, 12}) {
        game()->startCount = launches;
        step(1);
        EXPECT_EQ(screen()->houseAdIcon->isVisible(), launches % 4 == 0) << launches;
    }
    screen()->isRecordShown = true;  // a dialog takes the web-view ads away
    step(2);
    EXPECT_FALSE(screen()->houseAdIcon->isVisible());
    screen()->isRecordShown = false;
    step(2);
    ASSERT_TRUE(screen()->houseAdIcon->isVisible());

    screen()->btnKvnCallBack(nullptr);
    ASSERT_EQ(bridge_.opened.size(), 1u);
    EXPECT_NE(bridge_.opened[0].find("/store/apps/details?id=com.kestrovan.brackenhold2"), std::string::npos);
    // The launch count is still 12, so only the stored click can hide the icon now.
    step(1);
    EXPECT_FALSE(screen()->houseAdIcon->isVisible());
    EXPECT_NE(storedInt("KEY_KVNADS_CLICK"), 0);
}

}  // namespace
