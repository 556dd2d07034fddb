// The crystal dialog on the battle screen: opening and closing, the legendary summon and its
// price, and the wait before the next video.
#include "dialogs/crystal_fixture.h"

#include <string>

namespace {
const engine::Color3B kGrey(80, 80, 80);
}  // namespace

TEST_F(CrystalFixture, OpensAsTheVideoListenerAndHandsItBackWhenClosed) {
    startPlaying();
    open(40);
    EXPECT_TRUE(screen()->isCrystalDialogShown);
    EXPECT_EQ(ads()->getAdsVideoListener(), static_cast<AdsVideoListener*>(dialog()));
    EXPECT_EQ(dialog()->frameNode->getScale(), 0.f) << "scales in from nothing";
    settle();
    EXPECT_EQ(dialog()->frameNode->getScale(), 1.f);
    const size_t built = dialog()->rootNode->getChildrenCount();

    clearSounds();
    dialog()->btnCloseCallBack(nullptr);
    EXPECT_EQ(played("sounds/SFX/cursor18.wav"), 1);
    EXPECT_EQ(ads()->getAdsVideoListener(), static_cast<AdsVideoListener*>(screen()))
        << "the screen is the listener again before the scale-out ends";
    EXPECT_TRUE(dialog()->isShowing);
    EXPECT_TRUE(screen()->isCrystalDialogShown);
    dialog()->hide(true);  // a second close during the scale-out
    step(1);
    settle();
    EXPECT_FALSE(dialog()->isShowing);
    EXPECT_FALSE(screen()->isCrystalDialogShown);
    EXPECT_EQ(dialog()->rootNode->getChildrenCount(), 0u);
    EXPECT_EQ(dialog()->videoButton, nullptr) << "no pointer outlives the content";
    EXPECT_EQ(dialog()->rewardDialog, nullptr);

    // Every frame of the closed dialog and every late video event leave it closed.
    dialog()->updateVideoTime();
    dialog()->checkAdsVideo(0);
    dialog()->onAdsVideoReady();
    EXPECT_EQ(dialog()->rootNode->getChildrenCount(), 0u);

    open(40);
    dialog()->show(true);  // a second opening while open builds nothing more
    EXPECT_EQ(dialog()->rootNode->getChildrenCount(), built);
}

TEST_F(CrystalFixture, ARealTapOnTheCloseButtonClosesTheDialog) {
    startPlaying();
    open(40);
    settle();
    engine::Node* close = nullptr;
    for (engine::Node* n : dialog()->frameNode->getChildren())
        if (auto* menu = dynamic_cast<engine::Menu*>(n); menu && menu->getLocalZOrder() == 4)
            close = menu->getChildren().front();
    ASSERT_NE(close, nullptr);
    tap(worldOf(close));
    settle();
    EXPECT_FALSE(dialog()->isShowing);
}

struct PriceCase {
    int stone;
    bool summons;
    const char* shown;
};

TEST_F(CrystalFixture, TheLegendarySummonCostsThirtyAndIsStoredAtOnce) {
    const PriceCase cases[] = {{29, false, "29"}, {30, true, "30"}, {1234, true, "1,234"}, {0, false, "0"}};
    startPlaying();
    for (const PriceCase& c : cases) {
        SCOPED_TRACE(c.stone);
        game()->isSpecialSummon = false;
        game()->isTouchLocked = false;
        DataManager::getInstance()->saveData("KEY_STONE", c.stone, true);
        open(c.stone);
        EXPECT_EQ(dialog()->crystalCountLabel->getString(), c.shown);
        EXPECT_EQ(dialog()->summonButton->isEnabled(), c.summons);
        EXPECT_EQ(dialog()->summonButton->getColor(), c.summons ? engine::Color3B::WHITE : kGrey);

        clearSounds();
        dialog()->summonButton->activate();
        // Too few: the price is checked again, not only by the disabled button.
        if (!c.summons) dialog()->btnSummonCallBack(nullptr);
        const int left = c.summons ? c.stone - 30 : c.stone;
        EXPECT_EQ(game()->stone, left);
        EXPECT_EQ(storedInt("KEY_STONE", -1), left);
        EXPECT_EQ(game()->isSpecialSummon, c.summons);
        EXPECT_EQ(game()->isTouchLocked, c.summons);
        EXPECT_EQ(played("sounds/SFX/power37.wav"), c.summons ? 1 : 0);
        // A summon closes the dialog at once, without the scale-out.
        EXPECT_EQ(dialog()->isShowing, !c.summons);
        EXPECT_EQ(screen()->isCrystalDialogShown, !c.summons);
        if (dialog()->isShowing) {
            dialog()->hide(false);
            EXPECT_EQ(game()->stone, c.stone) << "opening and closing change nothing";
        }
        EXPECT_EQ(dialog()->rootNode->getChildrenCount(), 0u);
        EXPECT_EQ(ads()->getAdsVideoListener(), static_cast<AdsVideoListener*>(screen()));
        stepSeconds(12);  // the legendary strike runs out
    }
}

TEST_F(CrystalFixture, CrystalsSpentOnASummonStaySpentAfterAKilledProcess) {
    startPlaying();
    open(75);
    dialog()->btnSummonCallBack(nullptr);
    relaunch();
    EXPECT_EQ(game()->stone, 45);
}

struct ClockCase {
    int64_t sinceLaunch;
    const char* label;
    bool labelShown;
};

TEST_F(CrystalFixture, TheLabelCountsDownTheWaitAndHidesOnceItIsOver) {
    const ClockCase cases[] = {{0, "7:00", true},  {1, "6:59", true},  {361, "0:59", true},
                               {419, "0:01", true}, {420, "0:00", true}, {421, "", false}};
    startPlaying();
    open(0);
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.sinceLaunch);
        now_ = kLaunch + c.sinceLaunch;
        step(1);
        EXPECT_EQ(dialog()->videoTimeLabel->isVisible(), c.labelShown);
        if (c.labelShown) {
            EXPECT_EQ(dialog()->videoTimeLabel->getString(), c.label);
        }
    }
}

TEST_F(CrystalFixture, AClockSetBackNeverMakesTheWaitLongerThanItsLength) {
    startPlaying();
    now_ = kLaunch - 86400;
    open(0);
    step(1);
    EXPECT_EQ(dialog()->videoTimeLabel->getString(), "7:00");
    now_ += 421;
    step(1);
    EXPECT_FALSE(dialog()->videoTimeLabel->isVisible());
}

struct OfferCase {
    bool knownReady;  // the game already heard that a video is ready
    bool adsReady;    // the ad manager has one now
    int64_t sinceLaunch;
    bool atOpening;
    bool afterFirstFrame;
};

TEST_F(CrystalFixture, TheVideoButtonIsOfferedOnlyWithAVideoAndAfterTheWait) {
    const OfferCase cases[] = {
        {false, false, 0, false, false},   // right after launch
        {true, true, 0, false, false},     // a video, but the wait has just begun
        {true, true, 419, false, false},
        {true, true, 420, true, true},     // the wait is over at opening
        {false, true, 500, false, true},   // not known yet: the first frame's check finds it
        {true, false, 500, true, false},   // known, but gone: the check takes it back
    };
    startPlaying();
    for (const OfferCase& c : cases) {
        SCOPED_TRACE(c.sinceLaunch);
        now_ = kLaunch + c.sinceLaunch;
        game()->isVideoReady = c.knownReady;
        bridge_.ready = c.adsReady;
        open(0);
        EXPECT_EQ(dialog()->videoButton->isEnabled(), c.atOpening);
        EXPECT_EQ(dialog()->videoButton->getColor(), c.atOpening ? engine::Color3B::WHITE : kGrey);
        step(1);
        step(1);
        EXPECT_EQ(dialog()->videoButton->isEnabled(), c.afterFirstFrame);
        EXPECT_EQ(game()->isVideoReady, c.adsReady) << "registration and the check note the video";
        dialog()->hide(false);
    }
}

// A summon bought with the view up at the boss brings the view down to the main base, where
// the legendary summon plays.
TEST_F(CrystalFixture, TheLegendarySummonPlaysAtTheMainBaseInView) {
    SavedGame s = SavedGame::pastTutorial();
    s.enabledLayers = 6;
    startPlaying(s);
    view()->moveToTop();
    stepSeconds(0.6);
    auto baseOnScreen = [&] {
        const float y = worldOf(base()->detectItem).y;
        return y > 0 && y < Game::SCREEN_SIZE.y;
    };
    ASSERT_FALSE(baseOnScreen()) << "the view is not up at the boss";
    open(40);
    settle();
    tap(worldOf(dialog()->summonButton));
    ASSERT_TRUE(game()->isSpecialSummon) << "the tap did not buy the summon";
    stepSeconds(0.6);
    EXPECT_TRUE(baseOnScreen());
}
