// Game's glue to the Java side and the listeners: invitation, share and click results,
// games-service events.
#include <functional>
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "GameEngine/CommonFunction.h"
#include "engine/Application.h"
#include "engine/MainQueue.h"
#include "engine/Plugins.h"

using coretest::CoreTest;
using coretest::LogLines;

namespace {

// The tests drive Game from both ends: a bridge put in place of CommonFunction records the dialogs
// and share hooks that Game hands out, and Listener records the events that Game passes on. The
// fixture resets the kit and the queue, installs the bridge and then creates Game, and takes them
// down in the opposite order. Events from the games service travel through MainQueue, so a test
// sees them only after runPending().
class RecordingBridge : public CommonFunction {
public:
    std::vector<std::string> dialogs;
    void showDialogAds(const std::string& title, const std::string& message,
                       const std::string& cancelText, const std::string& okText,
                       const std::string& link) override {
        // The five texts become one string with bars between them, so a test can check the title
        // alone by comparing a prefix.
        dialogs.push_back(title + "|" + message + "|" + cancelText + "|" + okText + "|" + link);
    }
    // The callback goes into a field inherited from CommonFunction; a test can then fire the hook
    // itself, or see that it was set back to null.
    void setShareCallback(Callback cb) override { shareCallback = cb; }
    void setShareFailCallback(Callback cb) override { shareFailCallback = cb; }
};

// One list serves all three interfaces, so a test checks the order and the number of events in a
// single comparison.
struct Listener : SocialShareListener, ClickAdsListener, GameCenterListener {
    std::vector<std::string> events;
    void onSocialShareSuccess() override { events.push_back("share ok"); }
    void onSocialShareFail() override { events.push_back("share fail"); }
    void onClickAdsOK() override { events.push_back("click ok"); }
    void onClickAdsNG() override { events.push_back("click ng"); }
    void onGameCenterConnectionStatusChanged(int s) override { events.push_back("status " + std::to_string(s)); }
    void onGameCenterScoreSubmitted(const std::string& b, int s, bool a, bool w, bool d) override {
        // The three flags are printed as digits with no space between them: true, false, true ends
        // the line with "101".
        events.push_back("submitted " + b + " " + std::to_string(s) + " " + std::to_string(a) +
                         std::to_string(w) + std::to_string(d));
    }
    void onGameCenterScoreRetrieved(const std::string& b, int t, int c, long s) override {
        events.push_back("retrieved " + b + " " + std::to_string(t) + " " + std::to_string(c) + " " +
                         std::to_string(s));
    }
    void onGameCenterIncrementalAchievementUnlocked(const std::string& n) override { events.push_back("inc " + n); }
    void onGameCenterIncrementalAchievementStep(const std::string& n, int s) override {
        events.push_back("step " + n + " " + std::to_string(s));
    }
    void onGameCenterAchievementUnlocked(const std::string& n, bool b) override {
        events.push_back("ach " + n + " " + std::to_string(b));
    }
};

class CorePlatformTest : public CoreTest {
protected:
    // The base fixture comes first, and the bridge is in place before Game is constructed, so Game
    // never meets a bridge left by another test.
    void SetUp() override {
        CoreTest::SetUp();
        engine::kit::resetForTests();
        engine::MainQueue::instance().clear();
        CommonFunction::setInstanceForTesting(&bridge);
        game = new Game();
        // The object is made with new, so the singleton pointer is set by hand; code that goes
        // through the singleton then works on the same Game the test holds.
        Game::_instance = game;
    }
    void TearDown() override {
        // Game goes while the bridge is still installed. A test that has already deleted it sets
        // the pointer to null, which makes this line do nothing.
        delete game;
        // The bridge is a member of the fixture and dies with it, so the global pointer to it has
        // to be dropped here.
        CommonFunction::setInstanceForTesting(nullptr);
        engine::MainQueue::instance().clear();
        engine::kit::resetForTests();
        // The language lives in the Application singleton and would otherwise carry over into the
        // next test.
        engine::Application::instance().setCurrentLanguage(engine::LanguageType::ENGLISH);
        CoreTest::TearDown();
    }
    RecordingBridge bridge;
    Game* game = nullptr;
};

}  // namespace

// A week is 7 * 86400 = 604800 seconds and the limit is inclusive: 604799 shows nothing, 604800
// shows the dialog. On a Japanese device even 9000000 seconds, about 104 days, show nothing.
TEST_F(CorePlatformTest, WeeklyInvitationAtSevenDaysOnNonJapaneseDevices) {
    struct Case {
        engine::LanguageType lang;
        int64_t sinceLast;
        bool shown;
    } cases[] = {
        {engine::LanguageType::ENGLISH, 604799, false},
        {engine::LanguageType::ENGLISH, 604800, true},
        {engine::LanguageType::OTHER, 9000000, true},
        {engine::LanguageType::JAPANESE, 9000000, false},
    };
    for (const Case& c : cases) {
        engine::Application::instance().setCurrentLanguage(c.lang);
        store().setInt("DIALOG_FB_LAST_TIME", static_cast<int>(now - c.sinceLast));
        bridge.dialogs.clear();
        game->showFBPromoteDialog();
        EXPECT_EQ(bridge.dialogs.size(), c.shown ? 1u : 0u) << c.sinceLast;
        // The stored time moves to now only when the dialog was shown. If a refused call moved it
        // too, a player who starts the game daily would never reach the seven days.
        EXPECT_EQ(store().getInt("DIALOG_FB_LAST_TIME", 0), c.shown ? now : now - c.sinceLast);
    }
    // Missing texts show as "ERROR"; a fresh install shows it at once.
    engine::Application::instance().setCurrentLanguage(engine::LanguageType::ENGLISH);
    store().remove("DIALOG_FB_LAST_TIME");
    bridge.dialogs.clear();
    game->showFBPromoteDialog();
    ASSERT_EQ(bridge.dialogs.size(), 1u);
    // The title has 15 characters, so 16 also takes in the bar after it and a longer title would
    // fail.
    EXPECT_EQ(bridge.dialogs[0].substr(0, 16), "Kestrovan Tech.|");
}

TEST_F(CorePlatformTest, TheWeeklyInvitationKeepsItsWeekPast2038) {
    engine::Application::instance().setCurrentLanguage(engine::LanguageType::ENGLISH);
    // This is 2147484648, above the int32 maximum of 2147483647, so a time kept as a 32-bit int
    // would turn negative.
    now = (int64_t{1} << 31) + 1000;
    // Shown once, then not again until a week has passed.
    struct Step {
        int64_t later;
        bool shown;
    } steps[] = {{0, true}, {3600, false}, {86400, false}, {604799, false}, {604800, true}};
    store().remove("DIALOG_FB_LAST_TIME");
    const int64_t first = now;
    int64_t lastShown = 0;
    for (const Step& st : steps) {
        SCOPED_TRACE(st.later);
        // Each step counts from the last time the dialog was shown, not from the step before, so
        // 604799 and 604800 sit on either side of the same limit.
        now = st.later == 0 ? first : lastShown + st.later;
        bridge.dialogs.clear();
        game->showFBPromoteDialog();
        EXPECT_EQ(bridge.dialogs.size(), st.shown ? 1u : 0u);
        if (st.shown) lastShown = now;
        // The entry is read as decimal text, which holds the full 64-bit time; after a refused
        // step it must still be the earlier value.
        EXPECT_EQ(store().getString("DIALOG_FB_LAST_TIME", ""), std::to_string(lastShown));
    }

    // An entry that an earlier build wrote as a plain int reads as it did; one it wrapped
    // past 2038 shows the invitation and is written right.
    now = 1462611780;
    store().setInt("DIALOG_FB_LAST_TIME", static_cast<int>(now - 86400));
    bridge.dialogs.clear();
    game->showFBPromoteDialog();
    EXPECT_TRUE(bridge.dialogs.empty());
    now = (int64_t{1} << 31) + 5000;
    // Unwrapped, this would be 2147487296, only 1352 seconds before now. The invitation still
    // appears, because the negative value is taken as it stands and counts as long ago.
    store().setInt("DIALOG_FB_LAST_TIME", -2147480000);
    // The list was empty after the previous call and isn't cleared here, so the one dialog comes
    // from this call.
    game->showFBPromoteDialog();
    EXPECT_EQ(bridge.dialogs.size(), 1u);
    EXPECT_EQ(store().getString("DIALOG_FB_LAST_TIME", ""), std::to_string(now));
}

TEST_F(CorePlatformTest, ShareResultsReachTheListenerOnlyWhileHooked) {
    Listener l;
    Game::onSocialShareSuccess();  // nobody listens
    // Setting a listener is what installs both hooks on the bridge; setting null removes both.
    game->setSocialShareListener(&l);
    ASSERT_NE(bridge.shareCallback, nullptr);
    ASSERT_NE(bridge.shareFailCallback, nullptr);
    bridge.shareCallback();
    bridge.shareFailCallback();
    game->setSocialShareListener(nullptr);
    EXPECT_EQ(bridge.shareCallback, nullptr);
    EXPECT_EQ(bridge.shareFailCallback, nullptr);
    // A late result that arrives after unhooking must add nothing, so the list keeps just two
    // events.
    Game::onSocialShareFail();
    EXPECT_EQ(l.events, (std::vector<std::string>{"share ok", "share fail"}));
}

// Both "ClickAds" and "onClickAdsDone" carry a click result. Of the values tried, "1" means OK,
// while "0" and "yes" mean NG. An unknown key reaches no listener and is only logged, so four
// calls give three events.
TEST_F(CorePlatformTest, ClickResultsByKeyAndValue) {
    Listener l;
    Game::onCommonCallback("ClickAds", "1");  // no listener yet
    game->setClickListener(&l);
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {{"ClickAds", "1"}, {"onClickAdsDone", "0"}, {"ClickAds", "yes"}, {"Other", "1"}};
    LogLines log;
    for (const Case& c : cases) Game::onCommonCallback(c.key, c.value);
    EXPECT_EQ(l.events, (std::vector<std::string>{"click ok", "click ng", "click ng"}));
    EXPECT_TRUE(log.contains("Game: onCommonCallback Other 1"));
}

TEST_F(CorePlatformTest, GamesServiceEventsPassThroughUnchanged) {
    game->onConnectionStatusChanged(1000);  // no listener: dropped
    Listener l;
    game->setGameCenterListener(&l);
    game->onConnectionStatusChanged(1002);
    game->onScoreSubmitted("board", 77, true, false, true);
    // The score doesn't fit in 32 bits, so a narrowing on the way would change the printed number.
    game->onMyScore("board", 2, 1, 123456789012L);
    game->onIncrementalAchievementUnlocked("a1");
    game->onIncrementalAchievementStep("a2", 3);
    game->onAchievementUnlocked("bh2_ach_001", true);
    EXPECT_EQ(l.events, (std::vector<std::string>{"status 1002", "submitted board 77 101",
                                                  "retrieved board 2 1 123456789012", "inc a1",
                                                  "step a2 3", "ach bh2_ach_001 1"}));
}

// The autosave submits the power saturated to the int32 range, not its low 32 bits.
TEST_F(CorePlatformTest, AutosaveSubmitsTheSaturatedPowerAndAchievementsReachTheService) {
    GameConfig::instance().set(config::kLeaderboardId, "board-id");
    // This test registers the Game made by the fixture itself; a Game started through
    // getInstance() is expected to be registered already.
    engine::kit::GamesService::setListener(game);
    game->signInGameCenter();
    // Whatever sign-in has queued is delivered before the Listener is attached, so it can't add to
    // the counts below.
    engine::MainQueue::instance().runPending();
    Listener l;
    game->setGameCenterListener(&l);
    // The low 32 bits of the first power are 5, so plain truncation would submit 5 instead of
    // 2147483647. The space that ends each expected text stops 123 from matching 1234, and the
    // flags after it are left open.
    struct Case {
        int64_t power;
        const char* event;
    } cases[] = {
        {(int64_t{1} << 32) + 5, "submitted board-id 2147483647 "},
        {123, "submitted board-id 123 "},
    };
    for (const Case& c : cases) {
        l.events.clear();
        game->battlePower = c.power;
        game->SaveProcess();
        engine::MainQueue::instance().runPending();
        ASSERT_EQ(l.events.size(), 1u);
        EXPECT_EQ(l.events[0].rfind(c.event, 0), 0u) << l.events[0];
    }
    l.events.clear();
    // Index 0 comes back as "bh2_ach_001": the unlock goes from AchManager to the service, and
    // through the queue to Game and its listener.
    AchManager::getInstance()->UnlockAch(0);
    engine::MainQueue::instance().runPending();
    EXPECT_EQ(l.events, (std::vector<std::string>{"ach bh2_ach_001 1"}));
}

TEST_F(CorePlatformTest, StartUpRegistersWithTheKitAndSignsIn) {
    // The fixture's Game must go first, so that getInstance() builds one and runs the start-up
    // under test.
    delete game;
    game = nullptr;
    Game* started = Game::getInstance();
    EXPECT_EQ(engine::kit::GamesService::getListener(), started);
    EXPECT_EQ(engine::kit::StoreReview::getListener(), started);
    EXPECT_EQ(engine::kit::SocialNetwork::getListener(), nullptr);
    EXPECT_TRUE(engine::kit::GamesService::isSignedIn());
    // Destroying Game has to unregister it, or the kit would keep a pointer to a deleted object.
    Game::destroyInstance();
    EXPECT_EQ(engine::kit::GamesService::getListener(), nullptr);
}

// A request to the games service while signed out only signs in; signed in it goes through.
TEST_F(CorePlatformTest, GamesServiceRequestsSignInFirst) {
    struct Case {
        const char* what;
        std::function<void(Game&)> request;
        const char* signedInLine;  // what reaches the service when signed in
    };
    const Case cases[] = {
        {"all boards", [](Game& g) { g.showLeaderboard("board", true); }, "GamesService: show leaderboard (all)"},
        {"one board", [](Game& g) { g.showLeaderboard("board", false); }, "GamesService: show leaderboard board"},
        {"achievements", [](Game& g) { g.showAchievements(); }, "GamesService: show achievements"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each request leaves the service signed in, so every case has to sign out again first.
        game->signOutGameCenter();
        {
            LogLines log;
            c.request(*game);
            // The signed-out request is spent on signing in and isn't repeated afterwards; the
            // caller has to ask again.
            EXPECT_TRUE(log.contains("GamesService: sign in"));
            EXPECT_FALSE(log.contains(c.signedInLine));
        }
        EXPECT_TRUE(game->isSignedInGameCenter());
        // A new log starts here, so the sign-in line of the first request can't fail the last
        // check.
        LogLines log;
        c.request(*game);
        EXPECT_TRUE(log.contains(c.signedInLine));
        EXPECT_FALSE(log.contains("GamesService: sign in"));
    }
}

TEST_F(CorePlatformTest, ReviewOpensTheStorePageOfThisApp) {
    struct PackageBridge : RecordingBridge {
        std::string getPackageName() override { return "com.example.tower"; }
    } packaged;
    CommonFunction::setInstanceForTesting(&packaged);
    GameConfig::instance().set(config::kStoreAppPage, "https://store.example");
    game->review();
    EXPECT_EQ(engine::Application::instance().lastOpenedURL(),
              "https://store.example/store/apps/details?id=com.example.tower");
    // The packaged bridge is local to this test, while TearDown still deletes Game after it is
    // gone, so the fixture's bridge goes back in.
    CommonFunction::setInstanceForTesting(&bridge);
}
