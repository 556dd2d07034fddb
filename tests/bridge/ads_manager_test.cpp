// What the start-up, the lifecycle and the screens rely on of the ads singleton.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GameEngine/AdsManager.h"
#include "GameEngine/CommonFunction.h"
#include "core/Game.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "support/TempDir.h"

namespace {

// Checks AdsManager from both sides: requests go in through its public methods or through Game,
// and the outcome is read from this bridge's call list, from log lines or from banner state. The
// bridge also keeps the video callbacks it is handed, so a test can fire them as the Java side
// would. Manager, bridge pointer, language and log sink are shared by the whole process, which is
// why the fixture sets them before each test and puts them back afterwards.
class AdsBridge : public CommonFunction {
public:
    void setAdsVideoCallback(Callback ready, Callback started, Callback reward, Callback closed) override {
        adsVideoReadyCallback = ready;
        adsVideoStartedCallback = started;
        adsVideoRewardCallback = reward;
        adsVideoClosedCallback = closed;
        ++videoRegistrations;
    }
    void showImobileInterstitial() override { calls.push_back("showImobileInterstitial"); }
    void initImobileInterstitial(const char*, const char*, const char*) override {}
    bool isAdfurikunVideoReady() override { return videoReady; }
    bool isSmaadVideoReady() override { return false; }
    void createAdGenerationBanner(int id, const char*, float, float, float, float, float, float, float,
                                  float, const std::string&) override {
        // Only the id is recorded, which is enough to tell which banner was created and how often.
        calls.push_back("createAdGenerationBanner " + std::to_string(id));
    }

    std::vector<std::string> calls;
    int videoRegistrations = 0;
    bool videoReady = false;
};

// Keeps the events in order of arrival, so one comparison checks both their number and their
// sequence.
struct VideoListener : AdsVideoListener {
    std::vector<std::string> events;
    void onAdsVideoReady() override { events.push_back("ready"); }
    void onAdsVideoStarted() override { events.push_back("started"); }
    void onAdsVideoReward() override { events.push_back("reward"); }
    void onAdsVideoClosed() override { events.push_back("closed"); }
};

class Ads : public ::testing::Test {
protected:
    // The bridge goes in before fresh builds the manager; otherwise the registration made during
    // construction would miss it.
    void SetUp() override {
        CommonFunction::setInstanceForTesting(&bridge);
        engine::setLogSink([this](const std::string& l) { logs.push_back(l); });
        fresh(engine::LanguageType::ENGLISH);
    }
    // The manager is dropped while the bridge it talks to is still installed, and the sink is
    // removed because its lambda holds this fixture.
    void TearDown() override {
        AdsManager::resetForTesting();
        engine::setLogSink(nullptr);
        engine::Application::instance().setCurrentLanguage(engine::LanguageType::ENGLISH);
        CommonFunction::setInstanceForTesting(nullptr);
    }
    // The language is set before the manager is rebuilt, since what gets set up depends on it. The
    // counter is zeroed between the reset and getInstance, so it afterwards holds just the
    // registrations made by construction.
    AdsManager* fresh(engine::LanguageType lang) {
        engine::Application::instance().setCurrentLanguage(lang);
        AdsManager::resetForTesting();
        bridge.videoRegistrations = 0;
        return AdsManager::getInstance();
    }
    // Counts whole-line matches, so a line with any extra text does not count.
    size_t logged(const std::string& line) const {
        return static_cast<size_t>(std::count(logs.begin(), logs.end(), line));
    }

    TempDir temp;
    AdsBridge bridge;
    std::vector<std::string> logs;
};

}  // namespace

TEST_F(Ads, InterstitialsFollowTheDeviceLanguage) {
    Game game;
    // Abroad the kit's network shows on every third request; the Java side's one is not set up.
    for (int i = 0; i < 6; ++i) game.ShowInterstitial();
    // Six requests at one show in three give two shows, on the third and the sixth.
    EXPECT_EQ(logged("AdsManager: showChartboost Static-Interstitial"), 2u);
    AdsManager::getInstance()->showInterstitialImobile();
    EXPECT_EQ(logged("AdsManager: showInterstitialImobile return [NotInited]"), 1u);
    EXPECT_TRUE(bridge.calls.empty());

    // In Japan the Java side's network, once it is set up.
    AdsManager* ads = fresh(engine::LanguageType::JAPANESE);
    // The English half already logged the same NotInited line once, which would make the count
    // below 2.
    logs.clear();
    game.ShowInterstitial();
    EXPECT_EQ(logged("AdsManager: showInterstitialImobile return [NotInited]"), 1u);
    ads->initInterstitialImobile("1", "2", "3");
    game.ShowInterstitial();
    // The list holds a single call, so the request made before the set-up was refused and not
    // saved up for later.
    EXPECT_EQ(bridge.calls, std::vector<std::string>{"showImobileInterstitial"});
    ads->showChartboost("Static-Interstitial");
    EXPECT_EQ(logged("AdsManager: showChartboost return [NotInited]"), 1u);
}

TEST_F(Ads, BannersByName) {
    AdsManager* ads = AdsManager::getInstance();
    ads->createBannerAdGeneration("0", "spot", 0, 0, 0, 0, 0, 0, 0, 0, "bottom");
    ads->createBannerAdGeneration("0", "spot", 0, 0, 0, 0, 0, 0, 0, 0, "bottom");
    ads->createBannerAdmob("1");
    // Two creations under the same name both reach Java with the same id, while the Admob banner
    // does not pass through these bridge calls.
    EXPECT_EQ(bridge.calls, (std::vector<std::string>{"createAdGenerationBanner 0", "createAdGenerationBanner 0"}));
    // One digit per banner in order of creation, here "0", "0", "1"; all three start hidden.
    auto shown = [ads] {
        std::string s;
        for (const auto& b : ads->banners()) s += b.visible ? "1" : "0";
        return s;
    };
    ads->showBanner("0");
    EXPECT_EQ(shown(), "100") << "only the first of that name";
    ads->showBanner("1");
    EXPECT_EQ(shown(), "101");
    // Without a name every banner is shown, including the second "0" that a call by name does not
    // reach.
    ads->showBanner();
    EXPECT_EQ(shown(), "111");
    ads->hideBanner("0");
    EXPECT_EQ(shown(), "011") << "only the first of that name";

    ads->createWebViewAds(0, "https://ads.example/native", engine::Size(114, 114), engine::Vec2(10, 10));
    // Creating a web view ad does not show it; that takes showWebViewAds.
    EXPECT_FALSE(ads->isWebViewAdsShowing());
    EXPECT_FALSE(ads->isWebViewAdsVisible(0));
    ads->showWebViewAds(nullptr);
    EXPECT_TRUE(ads->isWebViewAdsVisible(0));
    // An id that was never created counts as not visible.
    EXPECT_FALSE(ads->isWebViewAdsVisible(7));
    ads->hideWebViewAds();
    EXPECT_FALSE(ads->isWebViewAdsShowing());
}

TEST_F(Ads, PauseAndResume) {
    AdsManager* ads = AdsManager::getInstance();
    // Drops the lines logged while the manager was built, because the whole list is compared
    // below.
    logs.clear();
    ads->pause();
    EXPECT_TRUE(ads->isPaused());
    ads->resume();
    EXPECT_FALSE(ads->isPaused());
    EXPECT_EQ(logs, (std::vector<std::string>{"AdsManager: pause", "AdsManager: pause End", "AdsManager: resume"}));
}

TEST_F(Ads, TheVideoListenerGetsTheFourEventsInOrder) {
    AdsManager* ads = AdsManager::getInstance();
    // Construction binds the four natives with nothing behind them.
    EXPECT_EQ(bridge.videoRegistrations, 1);
    // The callbacks stay null until a listener is set, so an event arriving earlier has nothing to
    // run.
    EXPECT_EQ(bridge.adsVideoReadyCallback, nullptr);

    VideoListener listener;
    // Must be true before the listener is set, since readiness is asked for at that moment.
    bridge.videoReady = true;
    ads->setAdsVideoListener(&listener);
    EXPECT_EQ(listener.events, std::vector<std::string>{"ready"}) << "a video ready now is told at once";
    listener.events.clear();
    // Calls what the manager registered, in the order of setAdsVideoCallback's parameters; two
    // swapped callbacks would show up as swapped events.
    for (CommonFunction::Callback cb : {bridge.adsVideoReadyCallback, bridge.adsVideoStartedCallback,
                                        bridge.adsVideoRewardCallback, bridge.adsVideoClosedCallback}) {
        ASSERT_NE(cb, nullptr);
        cb();
    }
    EXPECT_EQ(listener.events, (std::vector<std::string>{"ready", "started", "reward", "closed"}));

    listener.events.clear();
    ads->setAdsVideoListener(nullptr);
    // Removing the listener also takes the callbacks back from the bridge.
    EXPECT_EQ(bridge.adsVideoRewardCallback, nullptr);
    AdsManager::onAdsVideoReward();  // a late event with nobody listening
    EXPECT_TRUE(listener.events.empty());
}
