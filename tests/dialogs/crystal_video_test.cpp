// The crystal dialog's rewarded video: sound around the video, the wait that follows it and
// the 8 crystals of a watched video.
#include "dialogs/crystal_fixture.h"

#include <climits>
#include <string>

#include "engine/Settings.h"

// Drives the crystal dialog through a rewarded video as the ad manager reports it: started,
// optionally rewarded, then closed. The reward callback only records what is due. The close
// callback restarts the wait and brings up the popup, whose receive button adds the crystals and
// stores them. Most tests enter through openWithVideo and move now_ by hand, because the wait is
// measured on that clock and not in stepped frames. The sound tests use the same callbacks to
// follow the mute from the start of a video to its end.
class CrystalVideo : public CrystalFixture {
protected:
    // The dialog open with a video on offer.
    void openWithVideo(int stone) {
        startPlaying();
        bridge_.ready = true;
        now_ = kLaunch + 500;
        open(stone);
        step(1);
        ASSERT_TRUE(dialog()->videoButton->isEnabled());
    }
};

TEST_F(CrystalVideo, AWatchedVideoPaysEightCrystalsOnceAndRestartsTheWait) {
    openWithVideo(25);
    dialog()->videoButton->activate();
    EXPECT_FALSE(game()->isVideoReady);
    EXPECT_FALSE(dialog()->videoButton->isEnabled()) << "no second video while one plays";
    AdsManager::onAdsVideoStarted();
    AdsManager::onAdsVideoReward();
    EXPECT_TRUE(game()->skipResumeCheck);
    EXPECT_FALSE(rewardPopupUp()) << "the popup waits for the video to close";
    // The clock moves between start and close, so lastVideoTime matching now_ shows that the wait
    // is counted from the close.
    now_ += 30;
    AdsManager::onAdsVideoClosed();
    EXPECT_EQ(ads()->lastVideoTime, now_);
    EXPECT_TRUE(rewardPopupUp());
    EXPECT_FALSE(dialog()->videoButton->isEnabled()) << "the next video waits its 420 s";
    step(1);
    // 420 s is 7 minutes 0 seconds: now_ has not moved since the close, so the label shows the
    // full wait.
    EXPECT_EQ(dialog()->videoTimeLabel->getString(), "7:00");
    EXPECT_FALSE(dialog()->videoButton->isEnabled());

    clearSounds();
    engine::MenuItem* receive = receiveButton();
    ASSERT_NE(receive, nullptr);
    receive->activate();
    EXPECT_EQ(game()->stone, 33);
    EXPECT_EQ(storedInt("KEY_STONE", -1), 33) << "a collected reward is stored at once";
    EXPECT_EQ(played("sounds/mp3/decision16.mp3"), 1);
    EXPECT_EQ(dialog()->crystalCountLabel->getString(), "33");
    EXPECT_TRUE(dialog()->summonButton->isEnabled()) << "now enough for a summon";
    // The first tap took the total from 25 to 33; a second payment would make it 41.
    receive->activate();  // tapped again while the popup scales out
    EXPECT_EQ(game()->stone, 33);
    settle();
    EXPECT_FALSE(dialog()->rewardDialog->rootNode->isVisible());
    receive->activate();
    EXPECT_EQ(game()->stone, 33);
}

struct EndCase {
    const char* name;
    bool watched;
    bool closeInsteadOfReceive;
    int crystals;
};

TEST_F(CrystalVideo, OnlyAWatchedVideoCollectedWithTheReceiveButtonPays) {
    const EndCase cases[] = {
        {"watched, received", true, false, 8},
        {"watched, popup closed", true, true, 0},
        {"closed before its end", false, false, 0},
    };
    openWithVideo(0);
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Crystals carry over between rows, so each row compares the gain: the second starts from
        // the 8 the first one paid.
        const int before = game()->stone;
        // 1000 s is longer than the 420 s wait the previous row started, so the button is enabled
        // again.
        now_ += 1000;
        step(1);
        watchVideo(c.watched);
        EXPECT_EQ(ads()->lastVideoTime, now_) << "the wait restarts either way";
        EXPECT_EQ(rewardPopupUp(), c.watched);
        if (c.watched && c.closeInsteadOfReceive) dialog()->rewardDialog->btnCloseCallBack(nullptr);
        if (c.watched && !c.closeInsteadOfReceive) receiveButton()->activate();
        settle();
        EXPECT_EQ(game()->stone - before, c.crystals);
        EXPECT_FALSE(rewardPopupUp());
    }
}

// A reward that reaches the dialog with no popup to show it (never opened, or closed) does not
// crash and is not lost.
struct LateCase {
    int stone;
    int after;
};

TEST_F(CrystalVideo, ARewardWithNoPopupToShowItIsPaidStraightAway) {
    // Near the top of the int range the sum has to stop at the limit: INT_MAX - 3 plus 8 would
    // pass it by 5.
    const LateCase cases[] = {{0, 8}, {INT_MAX - 3, INT_MAX}};
    startPlaying();
    for (const LateCase& c : cases) {
        SCOPED_TRACE(c.stone);
        game()->stone = c.stone;
        dialog()->onAdsVideoStarted();
        dialog()->onAdsVideoReward();
        dialog()->onAdsVideoClosed();
        dialog()->onAdsVideoClosed();  // a doubled close pays nothing more
        EXPECT_EQ(game()->stone, c.after);
        EXPECT_EQ(storedInt("KEY_STONE", -1), c.after);
        EXPECT_EQ(dialog()->rootNode->getChildrenCount(), 0u);
    }
}

struct SoundCase {
    bool onWhenBuilt;  // the switch as the screen found it
    bool onAtClose;    // the switch as it stands when the video ends
};

TEST_F(CrystalVideo, SoundComesBackFromTheSwitchAsItStandsWhenTheVideoEnds) {
    const SoundCase cases[] = {{true, true}, {true, false}, {false, false}, {false, true}};
    openWithVideo(0);
    const std::string stage = TitleScene::stageMusicFor(game()->bossType);
    AudioManager* audio = AudioManager::getInstance();
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.onWhenBuilt) + std::to_string(c.onAtClose));
        // Sets the screen's own flag apart from the audio manager's switch. In {false, true} the
        // screen says off, yet the music must start at the close.
        screen()->isSoundOn = c.onWhenBuilt;
        audio->setAudio(true);
        AdsManager::onAdsVideoStarted();
        EXPECT_TRUE(audio->isVideoMuted());
        EXPECT_TRUE(engine::Settings::instance().getBool("KEY_AUDIO", true))
            << "the muting is never stored";
        clearSounds();
        audio->playSfx("sounds/SFX/cursor18.wav", false);
        EXPECT_EQ(played("sounds/SFX/cursor18.wav"), 0) << "silent during the video";
        // The switch changes while the video still mutes the sound, so the close must read it
        // afresh and not restore a value saved at the start.
        audio->setAudio(c.onAtClose);
        AdsManager::onAdsVideoClosed();
        EXPECT_FALSE(audio->isVideoMuted());
        EXPECT_EQ(audio->getAudio(), c.onAtClose);
        EXPECT_EQ(musicStarts(stage), c.onAtClose ? 1 : 0);
    }
}

TEST_F(CrystalVideo, AProcessKilledDuringTheVideoStartsWithSound) {
    openWithVideo(0);
    dialog()->videoButton->activate();
    AdsManager::onAdsVideoStarted();
    // No close callback arrives in this run, so nothing lifts the mute; the next launch has sound
    // only if the mute stayed out of the store.
    delete AudioManager::getInstance();  // the process ends during the video
    relaunch();
    AudioManager* audio = AudioManager::getInstance();
    EXPECT_TRUE(audio->getAudio());
    EXPECT_FALSE(audio->isVideoMuted());
    EXPECT_TRUE(screen()->isSoundOn);
}
