// The application object: start-up, the design resolution, and background and foreground.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GameEngine/AdsManager.h"
#include "GameEngine/CommonFunction.h"
#include "GameEngine/DataManager.h"
#include "GameEngine/LocalizedString.h"
#include "GameEngine/NotificationManager.h"
#include "core/AchManager.h"
#include "core/AppDelegate.h"
#include "core/BattleRecManager.h"
#include "core/Game.h"
#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "dialogs/SplashScene.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "scene/TitleScene.h"
#include "support/SceneQuery.h"
#include "support/TempDir.h"

namespace {

// Start of the fixture's clock, in seconds. With a fixed value, saved times can be compared
// exactly: an hour earlier is kNow - 3600.
constexpr int64_t kNow = 1800000000;
// Kept as text because RecordingBridge logs calls as strings, so a reminder one day ahead reads
// "schedule 86400".
const char* const kDay1Delay = "86400";

// Records what reaches the Java side, and checks the start-up order when the social-page
// invitation is shown.
class RecordingBridge : public CommonFunction {
public:
    void initGameShare() override { calls.push_back("initGameShare"); }
    void setGameShareInfo(const char* title, const char* text, const char* link,
                          const char* image) override {
        // The link is reduced to "link" or "null", so a test sees whether one was passed without
        // depending on its address. The title, text and image are appended as they are and must
        // not be null.
        calls.push_back(std::string("setGameShareInfo ") + title + " " + text + " " + (link ? "link" : "null") +
                        " " + image);
    }
    void initGameCenter() override { calls.push_back("initGameCenter"); }
    void showDialogAds(const std::string& title, const std::string&, const std::string&,
                       const std::string&, const std::string&) override {
        calls.push_back("showDialogAds " + title);
        // Read inside the call, because a look after start-up could not tell whether the managers
        // came before or after the invitation. Each further call overwrites the answer.
        recordsExistedAtInvitation =
            AchManager::getInstance() != nullptr && BattleRecManager::getInstance() != nullptr;
    }
    void initAdGenerationBanner() override { calls.push_back("initAdGenerationBanner"); }
    void createAdGenerationBanner(int id, const char* spot, float, float, float, float, float,
                                  float, float, float, const std::string& position) override {
        calls.push_back("createAdGenerationBanner " + std::to_string(id) + " " + position);
        (void)spot;
    }
    void initImobileInterstitial(const char*, const char*, const char*) override {
        calls.push_back("initImobileInterstitial");
    }
    void initAdfurikunVideo(const char*) override { calls.push_back("initAdfurikunVideo"); }
    void scheduleNotification(const std::string& message, const std::string&, int, int delay, bool,
                              int) override {
        // Only the delay is recorded, so a count of reminders holds whatever their wording or
        // language.
        calls.push_back("schedule " + std::to_string(delay));
        (void)message;
    }
    void cancelAllNotifications() override { calls.push_back("cancelAllNotifications"); }

    // Compares whole entries, so the arguments recorded with a call must match too; indexOf() is
    // the one that takes a prefix.
    size_t count(const std::string& call) const {
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
    }
    // A call that was not made gives calls.size(), which is greater than the index of any call
    // that was. Before comparing two positions, check that the later one is below calls.size(), or
    // a missing call passes as a late one.
    size_t indexOf(const std::string& prefix) const {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].rfind(prefix, 0) == 0) return i;
        return calls.size();
    }

    // In the order the calls arrived. Tests clear it to count from a chosen moment.
    std::vector<std::string> calls;
    bool recordsExistedAtInvitation = false;
};

// Runs the real application object over a recording bridge, a settable clock, a captured log and a
// store in a temporary directory. A test may prime the store first, then calls launch(), and
// enterMainScreen() if it needs the title screen. The singletons are process-wide, so they are
// dropped before and after each test, and relaunch() drops them midway to imitate a new process.
class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        CommonFunction::setInstanceForTesting(&bridge);
        // The lambda reads the member at each call, so a test moves time by changing `now`. It
        // holds `this`, as the log sink does, which is why TearDown() must remove both before the
        // fixture goes.
        engine::setClockForTesting([this] { return now; });
        engine::Application::instance().setCurrentLanguage(engine::LanguageType::ENGLISH);
        engine::setLogSink([this](const std::string& l) { logs.push_back(l); });
        dropSingletons();
        engine::Director& d = engine::Director::instance();
        d.reset();
        d.setRenderer(nullptr);
        // A ratio of 1.5, which start-up treats as a phone with fixed width. Set after the reset
        // and before any launch, since start-up chooses its resolution policy from it.
        d.setFrameSize(engine::Size(640, 960));
        d.setViewName("Quorvex4");
        engine::FileUtils::instance().addSearchPath(QV_ARTWORKS_DIR);
    }
    // Scenes and singletons go first, while the bridge, clock and log sink they may use are still
    // in place. The language is put back because some tests switch it to Japanese and the
    // Application instance outlives them.
    void TearDown() override {
        engine::Director::instance().reset();
        dropSingletons();
        engine::setLogSink(nullptr);
        engine::setClockForTesting(nullptr);
        CommonFunction::setInstanceForTesting(nullptr);
        engine::Application::instance().setCurrentLanguage(engine::LanguageType::ENGLISH);
    }

    // A new process: nothing but the saved store survives.
    void dropSingletons() {
        // The Settings instance is not closed here; relaunch() does that itself.
        Game::destroyInstance();
        AchManager::destroyInstance();
        BattleRecManager::destroyInstance();
        AdsManager::resetForTesting();
        NotificationManager::destroyInstance();
        engine::Director::instance().reset();
    }

    // One frame is stepped so that tests find a running scene. A failed ASSERT leaves only this
    // helper, not the test that called it.
    void launch() {
        app = std::make_unique<AppDelegate>();
        ASSERT_TRUE(app->applicationDidFinishLaunching());
        engine::Director::instance().step(1.f / 60.f);
    }
    void relaunch() {
        // The old delegate must go first: the assignment in launch() would otherwise build the new
        // one while the old still exists.
        app.reset();
        dropSingletons();
        // Makes the next launch open the store again from its file, so a value counts as saved
        // only if it was really written.
        engine::Settings::closeInstance();
        launch();
    }
    // Goes straight to the title screen instead of waiting for the splash to end. Call it after
    // launch(); going to the background and returning behave differently without this screen.
    void enterMainScreen() {
        engine::Director::instance().replaceScene(TitleScene::scene());
        engine::Director::instance().step(1.f / 60.f);
        ASSERT_NE(TitleScene::getInstance(), nullptr);
    }
    bool logged(const std::string& line) const {
        return std::find(logs.begin(), logs.end(), line) != logs.end();
    }
    DataManager* store() { return DataManager::getInstance(); }

    TempDir temp;
    RecordingBridge bridge;
    int64_t now = kNow;
    std::vector<std::string> logs;
    // Declared last, so it is destroyed first, while the bridge, the log and the temporary
    // directory still exist.
    std::unique_ptr<AppDelegate> app;
};

}  // namespace

TEST_F(Lifecycle, TheFrameRatioChoosesTheDesignResolutionPolicy) {
    struct Case {
        float w, h;
        const char* line;
        float visibleW, visibleH;
    };
    // The tablet frame has a ratio of 2048 / 1536 = 1.33: height stays 960 and width becomes 960 *
    // 0.75 = 720. The second has 1.78: width stays 640 and height becomes 640 * 1920 / 1080 =
    // 1137.78. The third, at exactly 1.5, still counts as a phone and fills 640 by 960.
    const Case cases[] = {
        {1536, 2048, "Now in tablet mode, fixed height", 720, 960},
        {1080, 1920, "Now in phone mode, fixed width", 640, 1137.78f},
        {1000, 1500, "Now in phone mode, fixed width", 640, 960},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line + std::to_string(c.w));
        dropSingletons();
        // Two cases expect the same line, so one left from the case before would hide a failure.
        logs.clear();
        // Must come between the drop, which resets the director, and the launch, which reads the
        // frame size.
        engine::Director::instance().setFrameSize(engine::Size(c.w, c.h));
        launch();
        EXPECT_TRUE(logged(c.line));
        const engine::Size visible = engine::Director::instance().getVisibleSize();
        EXPECT_NEAR(visible.width, c.visibleW, 0.5);
        EXPECT_NEAR(visible.height, c.visibleH, 0.5);
        // Game's geometry was taken after the design resolution was set.
        EXPECT_NEAR(Game::SCREEN_SIZE.x, c.visibleW, 0.5);
        EXPECT_NEAR(Game::SCREEN_SIZE.y, c.visibleH, 0.5);
    }
}

TEST_F(Lifecycle, StartUpSetsModeFrameRateSearchPathAndRunsTheSplash) {
    launch();
    engine::Director& d = engine::Director::instance();
    EXPECT_EQ(Game::getInstance()->getMode(), GameMode::Release);
    EXPECT_FALSE(d.isDisplayStats());
    EXPECT_DOUBLE_EQ(d.getAnimationInterval(), 1.0 / 60.0);
    const auto& paths = engine::FileUtils::instance().getSearchPaths();
    EXPECT_NE(std::find(paths.begin(), paths.end(), "artworks/"), paths.end());
    ASSERT_NE(d.getRunningScene(), nullptr);
    EXPECT_TRUE(logged("******************** REMEMBER TO SET THE GAME MODE ********************"));
}

TEST_F(Lifecycle, RecordsAndAchievementsExistBeforeTheInvitationAndASecondInitDoesNothing) {
    launch();
    const size_t share = bridge.indexOf("initGameShare");
    const size_t info = bridge.indexOf("setGameShareInfo Title Desc");
    const size_t center = bridge.indexOf("initGameCenter");
    const size_t invitation = bridge.indexOf("showDialogAds Kestrovan Tech.");
    // Needed before the order checks: a missing invitation would have the index calls.size(), and
    // "center before invitation" would pass.
    ASSERT_LT(invitation, bridge.calls.size()) << "a first start abroad shows the invitation";
    EXPECT_LT(share, info);
    EXPECT_LT(info, center);
    EXPECT_LT(center, invitation);
    EXPECT_TRUE(bridge.recordsExistedAtInvitation);
    EXPECT_EQ(bridge.calls[info], "setGameShareInfo Title Desc link share.png");

    const std::vector<std::string> before = bridge.calls;
    const int count = Game::getInstance()->startCount;
    // Start-up has already run init() once. A repeat must reach the bridge with nothing and leave
    // the launch counter alone.
    Game::getInstance()->init();
    EXPECT_EQ(bridge.calls, before);
    EXPECT_EQ(Game::getInstance()->startCount, count);
}

TEST_F(Lifecycle, TheAdsAreSetUpByTheDeviceLanguage) {
    launch();
    {
        // Held only within this block, because relaunch() resets the ads manager; the pointer is
        // fetched again afterwards.
        const AdsManager* ads = AdsManager::getInstance();
        ASSERT_EQ(ads->banners().size(), 1u);
        EXPECT_EQ(ads->banners()[0].name, "Banner");
        EXPECT_EQ(ads->banners()[0].network, "AdMob");
        EXPECT_TRUE(ads->webViewAds().empty());
        EXPECT_FALSE(ads->isImobileInited());
        EXPECT_FALSE(ads->isAdfurikunInited());
        EXPECT_EQ(bridge.count("initAdGenerationBanner"), 0u);
    }

    // Set before the relaunch, since the ads are chosen during start-up.
    engine::Application::instance().setCurrentLanguage(engine::LanguageType::JAPANESE);
    // The first launch recorded an invitation, so without this the last check, that none is shown,
    // would fail.
    bridge.calls.clear();
    relaunch();
    const AdsManager* ads = AdsManager::getInstance();
    ASSERT_EQ(ads->banners().size(), 2u);
    EXPECT_EQ(ads->banners()[0].name, "0");
    EXPECT_EQ(ads->banners()[1].name, "1");
    ASSERT_EQ(ads->webViewAds().size(), 1u);
    EXPECT_EQ(ads->webViewAds()[0].size.width, 114);
    EXPECT_TRUE(ads->isImobileInited());
    EXPECT_TRUE(ads->isAdfurikunInited());
    EXPECT_NE(ads->videoRatioUrl().find("getVideoAdsRateAndroid.php"), std::string::npos);
    EXPECT_EQ(bridge.count("createAdGenerationBanner 0 bottom"), 1u);
    EXPECT_EQ(bridge.count("createAdGenerationBanner 1 bottom"), 1u);
    // No invitation on a Japanese device.
    EXPECT_EQ(bridge.indexOf("showDialogAds"), bridge.calls.size());
}

TEST_F(Lifecycle, TheLaunchCounterGrowsPerLaunchNotPerReturn) {
    launch();
    EXPECT_EQ(Game::getInstance()->startCount, 1);
    for (int i = 0; i < 3; ++i) {
        app->applicationDidEnterBackground();
        app->applicationWillEnterForeground();
    }
    EXPECT_EQ(Game::getInstance()->startCount, 1);
    relaunch();
    EXPECT_EQ(Game::getInstance()->startCount, 2);
    // Reads the store as well as the member: the first launch saved 1, and the second found it and
    // wrote 2.
    EXPECT_EQ(store()->loadData("KEY_START_COUNT", 0, true), 2);
}

TEST_F(Lifecycle, BackgroundThenForegroundSavesOnceAndResumesOnce) {
    store()->saveData("DATA_SAVE_TUTORIAL_STATUS", 25, true);
    launch();
    enterMainScreen();
    Game* game = Game::getInstance();
    // Set by hand so that the return has something to undo: the check below expects it false
    // again.
    game->offlineCatchUpDone = true;  // the catch-up of this launch has run

    bridge.calls.clear();
    app->applicationDidEnterBackground();
    EXPECT_TRUE(engine::Director::instance().isAnimationStopped());
    EXPECT_TRUE(AdsManager::getInstance()->isPaused());
    EXPECT_EQ(bridge.count(std::string("schedule ") + kDay1Delay), 1u) << "one full save";
    EXPECT_GE(bridge.count("cancelAllNotifications"), 1u);
    // The moment of leaving is stored as text in the clock's seconds, here "1800000000".
    EXPECT_EQ(store()->loadData("LOCAL_TIME_BY_PHONE", std::string(""), true), std::to_string(kNow));

    now += 600;
    app->applicationWillEnterForeground();
    EXPECT_FALSE(engine::Director::instance().isAnimationStopped());
    EXPECT_FALSE(AdsManager::getInstance()->isPaused());
    // The calls were not cleared after going away, so a count still at 1 means the return
    // scheduled no second reminder.
    EXPECT_EQ(bridge.count(std::string("schedule ") + kDay1Delay), 1u) << "coming back saves nothing";
    EXPECT_FALSE(game->offlineCatchUpDone) << "the return re-arms the catch-up";
    EXPECT_EQ(app->getReturnCount(), 1);

    // A return after a video or a share is not counted, and clears the flag.
    game->offlineCatchUpDone = true;
    app->applicationDidEnterBackground();
    // Set while in the background and used up by the next return: that one leaves the count at 1,
    // and the following one, with the flag cleared, brings it to 2.
    game->skipResumeCheck = true;
    app->applicationWillEnterForeground();
    EXPECT_EQ(app->getReturnCount(), 1);
    EXPECT_FALSE(game->skipResumeCheck);
    game->offlineCatchUpDone = true;
    app->applicationDidEnterBackground();
    app->applicationWillEnterForeground();
    EXPECT_EQ(app->getReturnCount(), 2);
}

TEST_F(Lifecycle, GoingAwayDuringTheSplashKeepsTheEarlierTimeAway) {
    // The last session ended in the background an hour ago; its catch-up has not run yet.
    store()->saveData("DATA_SAVE_TUTORIAL_STATUS", 25, true);
    // Primes the store as an earlier session would have left it, before launch() so that start-up
    // finds it.
    store()->saveData("LOCAL_TIME_BY_PHONE", std::to_string(kNow - 3600), true);
    store()->saveData("MY_SAVED_TIME_GAME_FLAG", false, true);
    store()->saveData("MY_SAVED_DEFENSE_ATTACK[0]", 1234, true);
    launch();
    // The rest of the test depends on the splash still running, without the title screen.
    ASSERT_EQ(TitleScene::getInstance(), nullptr);

    app->applicationDidEnterBackground();
    // Saving the current time here would shrink the hour away to nothing before the catch-up had
    // used it.
    EXPECT_EQ(store()->loadData("LOCAL_TIME_BY_PHONE", std::string(""), true), std::to_string(kNow - 3600));
    // The default is the opposite of the expected value, so a lost key fails the check. The same
    // goes for the 0 below.
    EXPECT_FALSE(store()->loadData("MY_SAVED_TIME_GAME_FLAG", true, true));
    EXPECT_EQ(store()->loadData("MY_SAVED_DEFENSE_ATTACK[0]", 0, true), 1234);
    // The player is still reminded.
    EXPECT_EQ(bridge.count(std::string("schedule ") + kDay1Delay), 1u);

    // Coming back before the main screen exists only restarts the frames.
    app->applicationWillEnterForeground();
    EXPECT_FALSE(engine::Director::instance().isAnimationStopped());
    // The ads stay paused and the return is not counted, unlike a return to the main screen.
    EXPECT_TRUE(AdsManager::getInstance()->isPaused());
    EXPECT_EQ(app->getReturnCount(), 0);
}

namespace {

// The texts of the labels the player sees under a node.
void visibleTexts(engine::Node* n, std::vector<std::string>& out) {
    // A hidden node ends its whole branch, so a label that is itself visible but sits under a
    // hidden parent is left out. The null check also covers a director with no running scene.
    if (!n || !n->isVisible()) return;
    if (auto* label = dynamic_cast<engine::Label*>(n)) out.push_back(label->getString());
    for (engine::Node* child : n->getChildren()) visibleTexts(child, out);
}

std::vector<std::string> textsOnScreen() {
    std::vector<std::string> out;
    visibleTexts(engine::Director::instance().getRunningScene(), out);
    return out;
}

// Runs about 60 frames for each second. The fixture's `now` does not move with them.
void stepSeconds(float seconds) {
    for (float t = 0; t < seconds; t += 1.f / 60.f) engine::Director::instance().step(1.f / 60.f);
}

// A notice's text: its localized sentence with `name` where it says "%s".
std::string noticeText(const char* key, const std::string& name) {
    std::string text = LocalizedString(key, "");
    // The sentence must contain "%s": if find() gives npos, replace() throws std::out_of_range.
    text.replace(text.find("%s"), 2, name);
    return text;
}

// A tap at the centre of the notice's close button, as the player closes it.
void tapTheNoticeClose() {
    engine::Director& d = engine::Director::instance();
    // The button is found by its picture, so this needs a notice on screen. The ASSERT ends only
    // this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    engine::MenuItem* close = itemWithPicture(d.getRunningScene(), "UI/btn_close.png");
    ASSERT_NE(close, nullptr);
    const engine::Vec2 at = centreOnScreen(close);
    // Both touches carry the same id and point, which makes them one tap. The second of frames
    // that follows lets the closing take effect before the caller looks.
    d.touchBegan(1, at);
    d.touchEnded(1, at);
    stepSeconds(1.f);
}

}  // namespace

// A store that SQLite calls damaged is kept aside, and the player reads where before the new
// game starts over it; closing the notice starts the game from its beginning.
TEST_F(Lifecycle, ADamagedStoreIsNamedToThePlayerBeforeTheNewGameStarts) {
    // The 16-byte header of a real SQLite file, followed by 8192 bytes that are no valid content.
    // The '\0' is added separately because a string built from a literal stops at its first null.
    std::string damaged = std::string("SQLite format 3") + '\0' + std::string(4096 * 2, '\x5a');
    ASSERT_TRUE(temp.write("settings.sqlite", damaged));
    // Closed so that start-up opens the file just written.
    engine::Settings::closeInstance();
    app = std::make_unique<AppDelegate>();
    ASSERT_TRUE(app->applicationDidFinishLaunching());
    stepSeconds(1.f);
    const std::string aside = engine::Settings::instance().setAsidePath();
    ASSERT_FALSE(aside.empty());
    std::ifstream kept(aside, std::ios::binary);
    // The file set aside must match the damaged one byte for byte. Comparing inside EXPECT_TRUE
    // keeps the binary content out of a failure message.
    EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()) == damaged);
    const std::string told = noticeText("MSG_STORE_SET_ASIDE", aside);
    // Compares the full list, so any other visible label, such as one from the game behind the
    // notice, fails the test.
    EXPECT_EQ(textsOnScreen(), std::vector<std::string>{told});
    EXPECT_TRUE(app->noticeFirst()) << "the new game started before the player was told";
    // This line is logged when the game starts, so its absence shows that start-up is held back by
    // the notice.
    EXPECT_FALSE(logged("Game mode set to Release"));

    // Running on, the notice stays; closed, the game starts.
    stepSeconds(5.f);
    EXPECT_EQ(textsOnScreen(), std::vector<std::string>{told});
    ASSERT_NO_FATAL_FAILURE(tapTheNoticeClose());
    EXPECT_FALSE(app->noticeFirst());
    EXPECT_TRUE(logged("Game mode set to Release"));
    EXPECT_NE(runningLayer<SplashScene>(), nullptr);
    EXPECT_TRUE(textsOnScreen().empty());
}

// A store the game cannot use at all: the notice says so in the device language, and
// closing it shows it again; the game never starts and nothing is saved on going away.
TEST_F(Lifecycle, AStoreThatCannotBeUsedIsToldAndTheGameNeverStarts) {
    engine::Application::instance().setCurrentLanguage(engine::LanguageType::JAPANESE);
    // Goes with the change of language, so that texts are looked up in Japanese. It is repeated at
    // the end because TearDown() restores the language but not the texts.
    LocalizedStringReset();
    // A folder at the store's own path cannot be opened as a database, and unlike a damaged file
    // it is not set aside.
    std::filesystem::create_directory(temp.file("settings.sqlite"));
    engine::Settings::closeInstance();
    app = std::make_unique<AppDelegate>();
    ASSERT_TRUE(app->applicationDidFinishLaunching());
    stepSeconds(1.f);
    const std::string told =
        noticeText("MSG_STORE_CANNOT_OPEN", "cannot use " + temp.file("settings.sqlite") + ": it is a folder");
    EXPECT_EQ(app->refusal(), told);
    EXPECT_EQ(textsOnScreen(), std::vector<std::string>{told});
    ASSERT_NO_FATAL_FAILURE(tapTheNoticeClose());
    // The close was registered, yet the same text is on screen again: here closing leads back to
    // the notice, not to the splash.
    EXPECT_TRUE(app->refusalClosed());
    EXPECT_EQ(textsOnScreen(), std::vector<std::string>{told});
    app->applicationDidEnterBackground();
    app->applicationWillEnterForeground();
    stepSeconds(1.f);
    EXPECT_TRUE(app->noticeFirst());
    EXPECT_FALSE(logged("Game mode set to Release"));
    // The folder is still there after the trip to the background, so no store was written in its
    // place.
    EXPECT_TRUE(std::filesystem::is_directory(temp.file("settings.sqlite")));
    LocalizedStringReset();
}
