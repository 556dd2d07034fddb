// The ads singleton: banner intent, the kit's interstitial and video network, the video
// split fetched from the ad server, and the video events that reach one listener.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GameEngine/AdsManager.h"
#include "GameEngine/CommonFunction.h"
#include "ads/local_ad_server.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/MainQueue.h"
#include "engine/Plugins.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "support/TempDir.h"

namespace {

// Takes the place of the game's platform bridge and writes each call that matters into `shows` as
// a short text, so a test can compare both the order of calls and their ids.
class VideoBridge : public CommonFunction {
public:
    // The callbacks are dropped, so this bridge never reports a video event of its own.
    void setAdsVideoCallback(Callback, Callback, Callback, Callback) override {}
    void initAdfurikunVideo(const char*) override {}
    bool isAdfurikunVideoReady() override { return adfurikunReady; }
    void showAdfurikunVideo() override { shows.push_back("adfurikun"); }
    // Smaad has a video at all times; only adfurikun's answer can be switched by a test.
    bool isSmaadVideoReady() override { return true; }
    void showSmaadVideo() override { shows.push_back("smaad"); }
    void createAdGenerationBanner(int id, const char*, float, float, float, float, float, float, float,
                                  float, const std::string&) override {
        // Only the id is kept; the spot, the eight floats and the last string leave no trace in
        // the record.
        shows.push_back("create " + std::to_string(id));
    }
    void showAdGenerationBanner(int id) override { shows.push_back("show " + std::to_string(id)); }
    void hideAdGenerationBanner(int id) override { shows.push_back("hide " + std::to_string(id)); }

    void showDialogAds(const std::string&, const std::string& message, const std::string&,
                       const std::string&, const std::string& link) override {
        shows.push_back("dialog " + message + " " + link);
    }

    bool adfurikunReady = false;
    std::vector<std::string> shows;
};

// Notes the listener calls in the order they arrive, so a missing, doubled or misplaced event
// makes the comparison fail.
struct Events : AdsVideoListener {
    std::vector<std::string> got;
    void onAdsVideoReady() override { got.push_back("ready"); }
    void onAdsVideoStarted() override { got.push_back("started"); }
    void onAdsVideoReward() override { got.push_back("reward"); }
    void onAdsVideoClosed() override { got.push_back("closed"); }
};

class AdManager : public ::testing::Test {
protected:
    void SetUp() override {
        CommonFunction::setInstanceForTesting(&bridge);
        // The sink captures the fixture, so TearDown has to remove it before `logs` is destroyed.
        engine::setLogSink([this](const std::string& l) { logs.push_back(l); });
        engine::kit::resetForTests();
    }
    void TearDown() override {
        AdsManager::resetForTesting();
        // Tasks still queued run here, while the bridge and the log sink are in place, so none is
        // left over for the next test.
        engine::MainQueue::instance().runPending();
        engine::kit::resetForTests();
        engine::setLogSink(nullptr);
        // The application object outlives the fixture, and the tests that switch to Japanese would
        // otherwise pass that on.
        engine::Application::instance().setCurrentLanguage(engine::LanguageType::ENGLISH);
        CommonFunction::setInstanceForTesting(nullptr);
    }
    // Sets the language before the new manager is made, because the set-up depends on it: a
    // Japanese manager does not count kit requests, an English one does.
    AdsManager* fresh(engine::LanguageType lang) {
        engine::Application::instance().setCurrentLanguage(lang);
        AdsManager::resetForTesting();
        return AdsManager::getInstance();
    }
    // Counts lines equal to the whole text; a line that merely contains it does not count.
    size_t logged(const std::string& line) const {
        return static_cast<size_t>(std::count(logs.begin(), logs.end(), line));
    }

    TempDir temp;
    VideoBridge bridge;
    std::vector<std::string> logs;
};

}  // namespace

TEST_F(AdManager, EveryThirdKitRequestShowsAndVideosShareTheCount) {
    AdsManager* ads = fresh(engine::LanguageType::ENGLISH);
    engine::MainQueue::instance().runPending();
    ads->showChartboost("Static-Interstitial");
    ads->showChartboost("Static-Interstitial");
    EXPECT_EQ(logged("InterstitialAds: show Static-Interstitial"), 0u);
    ads->showVideo();  // the third request
    EXPECT_EQ(logged("InterstitialAds: show Rewarded-Video"), 1u);
    // Requests four, five and six: only the sixth shows, which gives one Static-Interstitial line
    // in the log and a total of 6.
    for (int i = 0; i < 3; ++i) ads->showChartboost("Static-Interstitial");
    EXPECT_EQ(logged("InterstitialAds: show Static-Interstitial"), 1u);
    EXPECT_EQ(ads->getChartboostShowCount(), 6);

    ads = fresh(engine::LanguageType::JAPANESE);
    ads->showChartboost("Static-Interstitial");
    EXPECT_EQ(ads->getChartboostShowCount(), 0) << "not set up on Japanese devices";
}

// Five callbacks give a video location four events, since dismiss and close together report a
// single "closed". At the interstitial location only the reward gets through.
TEST_F(AdManager, KitEventsReachTheListenerOnlyForVideoLocations) {
    struct Case {
        const char* location;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"Rewarded-Video", {"ready", "started", "reward", "closed"}},
        {"Static-Interstitial", {"reward"}},
    };
    AdsManager* ads = fresh(engine::LanguageType::ENGLISH);
    Events listener;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        ads->setAdsVideoListener(&listener);
        // Cleared after registering, because setting a listener can itself bring a "ready" that is
        // not part of the sequence under test.
        listener.got.clear();
        ads->onChartboostCached(c.location);
        ads->onChartboostDisplay(c.location);
        ads->onChartboostReward(c.location, 1);
        ads->onChartboostDismiss(c.location);
        ads->onChartboostClose(c.location);
        EXPECT_EQ(listener.got, c.events);
    }
    // With a video cached, a new listener hears of it at once.
    engine::MainQueue::instance().runPending();
    // Here the clearing comes before registering, since the immediate "ready" is the very event
    // checked.
    listener.got.clear();
    ads->setAdsVideoListener(&listener);
    EXPECT_EQ(listener.got, std::vector<std::string>{"ready"});
}

// Compares two states: `visible`, which is what the manager intends, and `isShown`, which is what
// the kit has on screen. After a failure only another showBanner brings both back.
TEST_F(AdManager, BannerIntentFollowsTheKitAnswers) {
    AdsManager* ads = fresh(engine::LanguageType::ENGLISH);
    ads->createBannerAdmob("Banner");
    ads->showBanner();
    EXPECT_TRUE(engine::kit::BannerAds::isShown("Banner"));
    ads->adViewDidFailToReceiveAdWithError("Banner", "no fill");
    EXPECT_FALSE(ads->banners()[0].visible) << "a failure clears the intent";
    EXPECT_FALSE(engine::kit::BannerAds::isShown("Banner"));
    ads->adViewDidReceiveAd("Banner");
    EXPECT_FALSE(engine::kit::BannerAds::isShown("Banner")) << "an ad arriving for a hidden banner stays hidden";
    ads->showBanner();
    EXPECT_TRUE(ads->banners()[0].visible);
    EXPECT_TRUE(engine::kit::BannerAds::isShown("Banner"));

    // A bridge banner is known by the number in its name.
    ads->createBannerAdGeneration("1", "spot", 0, 0, 0, 0, 0, 0, 0, 0, "bottom");
    ads->showBanner("1");
    ads->showBanner("1");  // already meant visible
    ads->hideBanner("1");
    ads->hideBanner("1");
    // Five calls leave three records: the repeated show and the repeated hide stop in the manager
    // and never reach the bridge.
    EXPECT_EQ(bridge.shows, (std::vector<std::string>{"create 1", "show 1", "hide 1"}));
}

TEST_F(AdManager, BannerNumbersAreReadFromTheStartOfTheName) {
    struct Case {
        const char* name;
        int number;
    };
    // Leading blanks are skipped and reading stops at the first non-digit, so " 7" gives 7 and
    // "3x" gives 3. A name that does not start with a number gives -1, while "-2" keeps its sign.
    const Case cases[] = {{"0", 0}, {"12", 12}, {" 7", 7}, {"3x", 3}, {"x3", -1}, {"", -1}, {"-2", -2}};
    for (const Case& c : cases) EXPECT_EQ(AdsBannerAdGeneration::stoi(c.name), c.number) << c.name;
}

TEST_F(AdManager, TheFetchedRatioPicksTheVideoNetwork) {
    LocalAdServer server;
    struct Case {
        const char* name;
        const char* status;
        const char* body;
        int ratio;          // adfurikun's share afterwards
        bool ready;         // adfurikun has a video
        const char* shown;  // what every showVideo call plays ("" for nothing)
    };
    // The kept rows expect 50, the ratio a new manager starts with. In the zero row adfurikun
    // plays although it reports no video; at 100 the same report means nothing plays, and 250
    // behaves like 100.
    const Case cases[] = {
        {"zero: always adfurikun", "200 OK", R"({"adfurikun": 0, "smaad": 100})", 0, false, "adfurikun"},
        {"hundred and ready", "200 OK", R"({"adfurikun": 100, "smaad": 0})", 100, true, "adfurikun"},
        {"hundred, not ready: nothing", "200 OK", R"({"adfurikun": 100})", 100, false, ""},
        {"member missing: half", "200 OK", R"({"smaad": 30})", 50, true, "adfurikun"},
        {"refused: kept", "404 Not Found", R"({"adfurikun": 0})", 50, true, "adfurikun"},
        {"not JSON: kept", "200 OK", "oops", 50, true, "adfurikun"},
        {"out of range: held to 100", "200 OK", R"({"adfurikun": 250})", 100, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsManager* ads = fresh(engine::LanguageType::JAPANESE);
        // Only adfurikun is set up, so smaad must not turn up even at a ratio of 50, although the
        // bridge calls it ready.
        ads->initVideoAdfurikun("app");
        server.answer("/ratio", c.status, c.body);
        ads->setVideoRatio(server.address() + "/ratio");
        // The ratio arrives with the server's reply, so the fetch has to finish before anything is
        // checked.
        LocalAdServer::settle();
        EXPECT_EQ(ads->getAdfurikunRatio(), c.ratio);
        bridge.adfurikunReady = c.ready;
        bridge.shows.clear();
        // Twenty calls make a wrong random choice show up: an even split would miss smaad by
        // chance only about once in a million runs.
        for (int i = 0; i < 20; ++i) ads->showVideo();
        for (const std::string& s : bridge.shows) EXPECT_EQ(s, c.shown);
        // The loop above passes when nothing was recorded, so the number of calls is checked as
        // well.
        EXPECT_EQ(bridge.shows.size(), std::string(c.shown).empty() ? 0u : 20u);
    }
}

// With both networks ready, the half-and-half split draws from the game's one generator: the
// same seed makes the same choices, and both networks get their share.
TEST_F(AdManager, TheVideoSplitFollowsTheGamesSeed) {
    AdsManager* ads = fresh(engine::LanguageType::JAPANESE);
    ads->initVideoAdfurikun("app");
    // With smaad set up too, a ratio of 50 becomes a real draw between the two networks.
    ads->initVideoSmaad("zone", "user");
    bridge.adfurikunReady = true;
    ASSERT_EQ(ads->getAdfurikunRatio(), 50);
    std::vector<std::string> runs[2];
    for (auto& run : runs) {
        // Seeding again before each run restarts the generator; without it the second run would
        // continue the first one's sequence.
        engine::srand(2024);
        bridge.shows.clear();
        for (int i = 0; i < 40; ++i) ads->showVideo();
        run = bridge.shows;
    }
    EXPECT_EQ(runs[0], runs[1]);
    const auto adfurikun = std::count(runs[0].begin(), runs[0].end(), "adfurikun");
    // An even split of 40 calls gives about 20 each; 6 to 34 is accepted, so the check catches a
    // lopsided split and not ordinary chance.
    EXPECT_GT(adfurikun, 5);
    EXPECT_LT(adfurikun, 35);
}

TEST_F(AdManager, TheDialogAdShowsOnlyWhenTurnedOnWithAnIntervalTextAndLink) {
    struct Case {
        const char* name;
        bool on;
        const char* text;
        const char* link;
        int minutes;
        bool shown;
    };
    // Each row after the first spoils one condition of the complete one, so a failure points to
    // that condition.
    const Case cases[] = {
        {"complete", true, "Try", "https://s.example/a", 30, true},
        {"turned off", false, "Try", "https://s.example/a", 30, false},
        {"zero minutes", true, "Try", "https://s.example/a", 0, false},
        {"no text", true, "", "https://s.example/a", 30, false},
        {"no link", true, "Try", "", 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsManager* ads = fresh(engine::LanguageType::JAPANESE);
        // The first row stores this time. Left in place, it would make the key check fail in the
        // rows that expect no dialog.
        engine::Settings::instance().remove("DIALOG_ADS_LAST_TIME");
        bridge.shows.clear();
        ads->setHasDialogAds(c.on);
        ads->setDialogAds(c.text, c.link, c.minutes);
        ads->showDialogAdsNow();
        EXPECT_EQ(bridge.shows.size(), c.shown ? 1u : 0u);
        EXPECT_EQ(engine::Settings::instance().hasKey("DIALOG_ADS_LAST_TIME"), c.shown)
            << "the time is stored only for a dialog shown";
    }
}
