/*
 * Drives a single web view ad through AdsManager and plays the page's part by delivering load
 * events to the engine's WebView by hand. Two states are kept apart throughout: whether the ad is
 * meant to be visible, which AdsWebView::isVisible tells, and whether the view is on screen right
 * now. Showing and hiding through the manager change the first; failed and finished loads change
 * only the second. Links are judged by host, by that on-screen state and by whether the player
 * tapped.
 */
#include <gtest/gtest.h>

#include <string>

#include "GameEngine/AdsManager.h"
#include "GameEngine/AdsWebView.h"
#include "core/GameConfig.h"
#include "engine/Application.h"
#include "engine/MainQueue.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/WebView.h"

namespace {

class WebViewAds : public ::testing::Test {
protected:
    void SetUp() override {
        // Opened links are only recorded in lastOpenedURL, which the link tests read.
        engine::Application::instance().setOpenURLEnabled(false);
        GameConfig::instance().set(config::kAdServerAddress, "https://ads.maker.test");
        GameConfig::instance().set("imobile_ad_host", "net.partner.test");
        AdsManager::resetForTesting();
        scene = engine::RefPtr<engine::Node>(engine::Node::create());
        ads()->createWebViewAds(0, "https://ads.maker.test/page.php", engine::Size(114, 114),
                                engine::Vec2(563, 670));
    }
    void TearDown() override {
        AdsManager::resetForTesting();
        GameConfig::instance().set(config::kAdServerAddress, "");
        GameConfig::instance().set("imobile_ad_host", "");
    }
    static AdsManager* ads() { return AdsManager::getInstance(); }
    // SetUp creates exactly one ad, so the front of the list is that ad; the list must not be
    // empty here.
    static AdsWebView& ad() { return *ads()->webViewAdList().front(); }
    static engine::WebView* view() { return ad().getWebView(); }

    engine::RefPtr<engine::Node> scene;
};

TEST_F(WebViewAds, ShowAttachesOnceAndHideDetaches) {
    EXPECT_FALSE(view()->isVisible());
    EXPECT_EQ(view()->getTag(), 0);
    ads()->showWebViewAds(scene.get());
    EXPECT_EQ(view()->getParent(), scene.get());
    EXPECT_EQ(view()->getLocalZOrder(), 10000);
    EXPECT_TRUE(view()->isVisible());
    EXPECT_TRUE(ads()->isWebViewAdsVisible(0));
    ads()->showWebViewAds(scene.get());  // already meant visible: left alone
    EXPECT_EQ(scene->getChildrenCount(), 1u);

    ads()->hideWebViewAds();
    EXPECT_EQ(view()->getParent(), nullptr);
    EXPECT_FALSE(ads()->isWebViewAdsShowing());
    // No ad has the id 7; an unknown id answers false.
    EXPECT_FALSE(ads()->isWebViewAdsVisible(7));

    // The wish to be visible is kept even without a parent, so the two states differ here.
    ad().show(nullptr, true);  // meant visible but nowhere to show
    EXPECT_TRUE(ad().isVisible());
    EXPECT_EQ(view()->getParent(), nullptr);
}

TEST_F(WebViewAds, LinksAreJudgedByHostName) {
    ads()->showWebViewAds(scene.get());
    const struct {
        const char* url;
        bool loadsInPlace;
        bool opensBrowser;
    } cases[] = {
        {"https://ads.maker.test/next.php", true, false},
        {"http://ADS.maker.test:8080/x", true, false},
        {"https://cdn.ads.maker.test/pic", true, false},
        {"http://net.partner.test/click?id=1", true, false},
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

// A foreign link opens the browser only if it was tapped and the ad is really on screen; either
// condition alone is not enough. The link is refused inside the view in all six rows.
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
        // Hiding first gives each row the same start, since showing an ad that is already meant
        // visible does nothing.
        ads()->hideWebViewAds();
        if (c.screen != kNotShown) ads()->showWebViewAds(scene.get());
        // Takes the view off the screen as a house ad above it does.
        if (c.screen == kCoveredByHouseAd) ad().hide(false);
        // lastOpenedURL keeps its value between rows, so each row needs an address of its own to
        // tell a new opening from an old one.
        const std::string url = "https://shop.other.test/" + std::to_string(++n);
        EXPECT_FALSE(view()->deliverShouldStartLoading(url, c.tapped)) << url;
        EXPECT_EQ(engine::Application::instance().lastOpenedURL() == url, c.opens)
            << "screen " << c.screen << ", tapped " << c.tapped;
        // The ad's own pages load in place however the navigation came.
        EXPECT_TRUE(view()->deliverShouldStartLoading("https://ads.maker.test/next.php", c.tapped));
    }

    // A page loaded from a redirect or retried later is judged the same way: never a tap.
    ads()->hideWebViewAds();
    ads()->showWebViewAds(scene.get());
    view()->loadURL("https://shop.other.test/redirected");
    // The navigation begun by loadURL waits in the main queue and is judged only when that runs.
    engine::MainQueue::instance().runPending();
    EXPECT_NE(engine::Application::instance().lastOpenedURL(), "https://shop.other.test/redirected");
}

TEST_F(WebViewAds, WhilePausedEveryLoadIsRefusedAndRetried) {
    ads()->showWebViewAds(scene.get());
    ads()->pause();
    EXPECT_FALSE(view()->deliverShouldStartLoading("https://ads.maker.test/next.php"));
    // The one running action is the waiting retry; without it a load refused during the pause
    // would be lost.
    EXPECT_EQ(view()->getNumberOfRunningActions(), 1u);
    ads()->resume();
}

TEST_F(WebViewAds, AFailedLoadHidesAndRetriesAndAFinishedLoadShowsAgain) {
    ads()->showWebViewAds(scene.get());
    view()->deliverDidFailLoading("https://ads.maker.test/page.php");
    // A failure takes the view off the screen but leaves the wish to show it, and that wish lets
    // the later finished load bring it back.
    EXPECT_FALSE(view()->isVisible());
    EXPECT_TRUE(ad().isVisible());
    EXPECT_EQ(view()->getNumberOfRunningActions(), 1u);

    view()->deliverDidFinishLoading("https://ads.maker.test/page.php");
    EXPECT_TRUE(view()->isVisible());
    // A finished load runs two scripts in this order: first the page zoom, then the touchmove
    // handling.
    ASSERT_EQ(view()->getEvaluatedScripts().size(), 2u);
    EXPECT_NE(view()->getEvaluatedScripts()[0].find("document.body.style.zoom"), std::string::npos);
    EXPECT_NE(view()->getEvaluatedScripts()[1].find("touchmove"), std::string::npos);

    // Not meant visible: a finished load does not bring it on screen.
    ads()->hideWebViewAds();
    // Cleared by hand so that only the finished load could turn it on again.
    view()->setVisible(false);
    view()->deliverDidFinishLoading("https://ads.maker.test/page.php");
    EXPECT_FALSE(view()->isVisible());
}

}  // namespace
