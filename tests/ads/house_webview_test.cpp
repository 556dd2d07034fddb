// The web-view ad on its own scene: what it loads in place, what it hands to the browser, and
// how a page that failed or was put off comes back, with time stepped frame by frame.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GameEngine/AdsHouse.h"
#include "GameEngine/AdsManager.h"
#include "GameEngine/AdsWebView.h"
#include "ads/local_ad_server.h"
#include "ads/webview_boxes.h"
#include "core/GameConfig.h"
#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/MainQueue.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "engine/WebView.h"
#include "render/Png.h"
#include "support/TempDir.h"

namespace {

constexpr const char* kPage = "https://ads.maker.test/page.php";

class WebViewAds : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Application::instance().setOpenURLEnabled(false);
        engine::setLogSink([this](const std::string& l) { logs.push_back(l); });
        GameConfig::instance().set(config::kAdServerAddress, "https://ads.maker.test");
        engine::Director& d = engine::Director::instance();
        auto boxes = std::make_unique<WebViewBoxes>();
        screen = boxes.get();
        d.setRenderer(std::move(boxes));
        d.setFrameSize(engine::Size(640, 960));
        d.setDesignResolutionSize(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
        scene = engine::Scene::create();
        d.runWithScene(scene);
        ads()->createWebViewAds(0, kPage, engine::Size(114, 114), engine::Vec2(563, 670));
        frame();  // the scene runs and the ad's page has loaded
    }
    void TearDown() override {
        AdsManager::resetForTesting();
        engine::Director::instance().reset();
        engine::Director::instance().setRenderer(nullptr);
        engine::setLogSink(nullptr);
        engine::setClockForTesting(nullptr);
    }
    static AdsManager* ads() { return AdsManager::getInstance(); }
    static AdsWebView& ad() { return *ads()->webViewAdList().front(); }
    static engine::WebView* view() { return ad().getWebView(); }
    static void frame() { engine::Director::instance().step(1.0f / 60.0f); }
    static void frames(double seconds) {
        for (int n = static_cast<int>(seconds * 60 + 0.5); n > 0; --n) frame();
    }
    // The ad's box was drawn in the last frame.
    bool adOnScreen() const { return screen->find(view()->getURL()) != nullptr; }
    // Pages the ad has finished loading so far.
    size_t pagesLoaded(const std::string& url = "") const {
        size_t n = 0;
        for (const std::string& l : logs)
            if (l.rfind("AdsWebView: webViewAdsDidFinishLoad " + url, 0) == 0) ++n;
        return n;
    }

    TempDir temp;
    engine::Scene* scene = nullptr;
    WebViewBoxes* screen = nullptr;
    std::vector<std::string> logs;
};

TEST_F(WebViewAds, ShowAttachesOnceAndHideDetaches) {
    EXPECT_FALSE(view()->isVisible());
    EXPECT_EQ(view()->getTag(), 0);
    ads()->showWebViewAds(scene);
    EXPECT_EQ(view()->getParent(), scene);
    EXPECT_EQ(view()->getLocalZOrder(), 10000);
    EXPECT_TRUE(view()->isVisible());
    EXPECT_TRUE(ads()->isWebViewAdsVisible(0));
    ads()->showWebViewAds(scene);  // already meant visible: left alone
    EXPECT_EQ(scene->getChildrenCount(), 1u);

    ads()->hideWebViewAds();
    EXPECT_EQ(view()->getParent(), nullptr);
    EXPECT_FALSE(ads()->isWebViewAdsShowing());
    EXPECT_FALSE(ads()->isWebViewAdsVisible(7));

    ad().show(nullptr, true);  // meant visible but nowhere to show
    EXPECT_TRUE(ad().isVisible());
    EXPECT_EQ(view()->getParent(), nullptr);
}

TEST_F(WebViewAds, LinksAreJudgedByHostName) {
    ads()->showWebViewAds(scene);
    const std::string partner = GameConfig::instance().get(config::kImobileAdHost);
    const struct {
        std::string url;
        bool loadsInPlace;
        bool opensBrowser;
    } cases[] = {
        {"https://ads.maker.test/next.php", true, false},
        {"http://ADS.maker.test:8080/x", true, false},
        {"https://cdn.ads.maker.test/pic", true, false},
        {"http://" + partner + "/click?id=1", true, false},
        {"https://shop.other.test/?ref=ads.maker.test", false, true},
        {"https://ads.maker.test.other.test/app", false, true},
        {"https://evilads.maker.test/app", false, true},
        {"https://ads.maker.test@other.test/app", false, true},
        {"market://details?ads.maker.test", false, false},
        {"javascript:alert('ads.maker.test')", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(view()->deliverShouldStartLoading(c.url, true), c.loadsInPlace) << c.url;
        EXPECT_EQ(engine::Application::instance().lastOpenedURL() == c.url, c.opensBrowser) << c.url;
    }
}

TEST_F(WebViewAds, OnlyALinkThePlayerTapsOnAShownAdOpensTheBrowser) {
    enum Screen { kNotShown, kShown, kCoveredByHouseAd };
    const struct {
        Screen screen;
        bool tapped;
        bool opens;
    } cases[] = {
        {kShown, true, true},
        {kShown, false, false},  // a script, a refresh or a redirect of the page itself
        {kNotShown, true, false},
        {kNotShown, false, false},
        {kCoveredByHouseAd, true, false},
        {kCoveredByHouseAd, false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        ads()->hideWebViewAds();
        if (c.screen != kNotShown) ads()->showWebViewAds(scene);
        if (c.screen == kCoveredByHouseAd) ad().hide(false);
        const std::string url = "https://shop.other.test/" + std::to_string(++n);
        EXPECT_FALSE(view()->deliverShouldStartLoading(url, c.tapped)) << url;
        EXPECT_EQ(engine::Application::instance().lastOpenedURL() == url, c.opens)
            << "screen " << c.screen << ", tapped " << c.tapped;
        // The ad's own pages load in place however the navigation came.
        EXPECT_TRUE(view()->deliverShouldStartLoading("https://ads.maker.test/next.php", c.tapped));
    }

    // A page loaded from a redirect or retried later is judged the same way: never a tap.
    ads()->hideWebViewAds();
    ads()->showWebViewAds(scene);
    view()->loadURL("https://shop.other.test/redirected");
    engine::MainQueue::instance().runPending();
    EXPECT_NE(engine::Application::instance().lastOpenedURL(), "https://shop.other.test/redirected");
}

// The pages the ad may show come from the ad server (here the local one, with its port) and
// from the partner host that the shipped configuration names; any other host is refused.
TEST_F(WebViewAds, PagesOfTheAdServerAndOfTheShippedPartnerHostLoadOthersAreRefused) {
    LocalAdServer server;
    GameConfig::instance().set(config::kAdServerAddress, server.address());
    ASSERT_TRUE(GameConfig::instance().found());
    const std::string partner = GameConfig::instance().get(config::kImobileAdHost);
    ASSERT_FALSE(partner.empty()) << "the shipped " << GameConfig::instance().path() << " names no partner ad host";
    const std::string port = server.address().substr(server.address().rfind(':'));
    const struct {
        std::string url;
        bool loads;
    } cases[] = {
        {server.address() + "/ad/ios/Brackenhold2/android_native.php", true},
        {"http://" + partner + "/ad/spot.php?id=3", true},
        {"https://img." + partner + "/b.html", true},
        {"http://127.0.0.2" + port + "/ad/ios/Brackenhold2/android_native.php", false},
        {"http://localhost" + port + "/ad/page.php", false},
        {"http://" + partner + ".other.example/ad", false},
        {"http://other.example/ad?via=" + partner, false},
    };
    ads()->showWebViewAds(scene);
    for (const auto& c : cases) {
        view()->loadURL(c.url);
        frame();
        EXPECT_EQ(pagesLoaded(c.url) > 0, c.loads) << c.url;
        EXPECT_NE(engine::Application::instance().lastOpenedURL(), c.url) << "the page asked, not the player";
    }
}

// A failed page is hidden and loaded again 30 s later. Whatever hides the ad meanwhile (a
// dialog detaching it, a house ad over it), it is never on screen without a page, and it
// is loaded again by then, or at once when shown again after that.
TEST_F(WebViewAds, AFailedPageIsLoadedAgainAndNeverShownBlankAcrossHides) {
    enum Between { kNothing, kDialog, kHouseAd };
    const struct {
        const char* name;
        Between between;
        double hideAt, showAt;  // seconds after the failure
        double loadedBy;
    } cases[] = {
        {"nothing in between", kNothing, 0, 0, 30},
        {"a dialog opened and closed in the wait", kDialog, 5, 12, 12},
        {"a dialog open past the wait", kDialog, 5, 40, 40},
        {"a dialog opened at once, closed just before the retry", kDialog, 0.1, 29.5, 29.5},
        {"a house ad over it", kHouseAd, 5, 12, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ads()->hideWebViewAds();
        ads()->showWebViewAds(scene);
        frame();
        ASSERT_TRUE(adOnScreen());
        const size_t before = pagesLoaded();
        view()->deliverDidFailLoading(kPage);
        double loadedAt = -1;
        for (int f = 1; f <= 45 * 60; ++f) {
            if (c.between == kHouseAd && f == static_cast<int>(c.hideAt * 60)) ad().hide(false);
            if (c.between == kHouseAd && f == static_cast<int>(c.showAt * 60)) ad().show(nullptr, false);
            if (c.between == kDialog && f == static_cast<int>(c.hideAt * 60)) ads()->hideWebViewAds();
            if (c.between == kDialog && f == static_cast<int>(c.showAt * 60)) ads()->showWebViewAds(scene);
            frame();
            const bool loaded = pagesLoaded() > before;
            if (loaded && loadedAt < 0) loadedAt = f / 60.0;
            if (!loaded) {
                ASSERT_FALSE(adOnScreen()) << "shown blank " << f / 60.0 << " s after the failure";
            }
        }
        EXPECT_GT(loadedAt, 0) << "never loaded again";
        EXPECT_LE(loadedAt, c.loadedBy + 0.05);
        EXPECT_TRUE(adOnScreen());
    }
}

TEST_F(WebViewAds, WhilePausedALoadIsRefusedAndMadeAgainThirtySecondsLater) {
    const std::string next = "https://ads.maker.test/next.php";
    ads()->showWebViewAds(scene);
    ads()->pause();
    view()->loadURL(next);
    frame();
    EXPECT_EQ(pagesLoaded(next), 0u);
    frames(10);
    ads()->resume();
    frames(19.8);
    EXPECT_EQ(pagesLoaded(next), 0u) << "too early";
    frames(0.3);
    EXPECT_EQ(pagesLoaded(next), 1u);
    EXPECT_TRUE(adOnScreen());

    // Hidden in the wait and shown again: the load is made at once.
    ads()->pause();
    view()->loadURL(next + "?2");
    frame();
    ads()->resume();
    ads()->hideWebViewAds();
    frames(3);
    ads()->showWebViewAds(scene);
    frame();
    EXPECT_EQ(pagesLoaded(next + "?2"), 1u);
}

TEST_F(WebViewAds, AFinishedLoadBringsTheAdBackOnlyWhenItIsMeantToShow) {
    ads()->showWebViewAds(scene);
    view()->deliverDidFailLoading(kPage);
    frame();
    EXPECT_FALSE(adOnScreen());
    EXPECT_TRUE(ad().isVisible());

    view()->deliverDidFinishLoading(kPage);
    frame();
    EXPECT_TRUE(adOnScreen());
    const std::vector<std::string>& scripts = view()->getEvaluatedScripts();
    ASSERT_GE(scripts.size(), 2u);
    EXPECT_NE(scripts[scripts.size() - 2].find("document.body.style.zoom"), std::string::npos);
    EXPECT_NE(scripts.back().find("touchmove"), std::string::npos);

    // Not meant visible: a finished load does not bring it on screen.
    ads()->hideWebViewAds();
    view()->deliverDidFinishLoading(kPage);
    EXPECT_FALSE(view()->isVisible());
}

// Pages that are empty, huge or move on their own while a house ad is up: nothing opens that
// the player did not tap, the ad stays under the house ad, and the house ad keeps its time.
TEST_F(WebViewAds, EmptyHugeOrSelfMovingPagesOpenNothingAndLeaveTheHouseAdUp) {
    constexpr int64_t kShownAt = 1800000000;
    engine::setClockForTesting([] { return kShownAt; });
    ads()->showWebViewAds(scene);
    ASSERT_TRUE(engine::writePng(houseads::picturePath(), 518, 1, std::vector<uint32_t>(518, 0xff0000ffu)));
    ASSERT_TRUE(ads()->loadHouseAds());
    ads()->showHouseAds(true);
    ads()->update(1.0f / 60.0f, scene);
    frame();
    ASSERT_TRUE(ads()->isHouseAdsShowing());
    ASSERT_FALSE(adOnScreen());
    const std::string opened = engine::Application::instance().lastOpenedURL();
    const std::string huge = "https://ads.maker.test/" + std::string(1 << 20, 'a');
    const struct {
        const char* name;
        std::function<void()> page;
    } cases[] = {
        {"an empty address", [] { view()->loadURL(""); }},
        {"an empty page finished", [] { view()->deliverDidFinishLoading(""); }},
        {"an empty page failed", [] { view()->deliverDidFailLoading(""); }},
        {"a huge address", [&] { view()->loadURL(huge); }},
        {"a huge page failed", [&] { view()->deliverDidFailLoading(huge); }},
        {"its own page again", [] { view()->loadURL(kPage); }},
        {"to another host", [] { view()->deliverShouldStartLoading("https://shop.other.test/auto", false); }},
        {"to other hosts without end",
         [] {
             for (int i = 0; i < 200; ++i) view()->loadURL("https://shop.other.test/" + std::to_string(i));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.page();
        for (int f = 0; f < 31 * 60; ++f) {
            ads()->update(1.0f / 60.0f, scene);
            frame();
            if (adOnScreen()) break;
        }
        EXPECT_EQ(engine::Application::instance().lastOpenedURL(), opened);
        EXPECT_TRUE(ads()->isHouseAdsShowing());
        EXPECT_FALSE(adOnScreen()) << "over the house ad";
        EXPECT_EQ(engine::Settings::instance().getInt64("HOUSE_ADS_LAST_TIME", 0), kShownAt);
    }
    // With the house ad closed, its own page shows again.
    ads()->houseAdsCloseClicked();
    view()->loadURL(kPage);
    frame();
    frame();
    EXPECT_TRUE(adOnScreen());
}

}  // namespace
