// The web views over the battle screen of a Japanese device: the web-view ad across the record
// book's hide and show, and the more-apps page and house-icon strip that load at start and
// show only when asked. On the desktop each draws as a framed box with its address.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameEngine/AdsHouse.h"
#include "GameEngine/AdsManager.h"
#include "GameEngine/AdsWebView.h"
#include "ads/local_ad_server.h"
#include "ads/webview_boxes.h"
#include "core/GameConfig.h"
#include "dialogs/record_fixture.h"
#include "engine/Log.h"
#include "engine/WebView.h"
#include "render/Png.h"

namespace {

constexpr const char* kPackage = "com.kestrovan.brackenhold2";

class PageBridge : public RecordBridge {
public:
    // Both page addresses carry this name in their pn parameter, so the second test can build the
    // exact URLs it expects.
    std::string getPackageName() override { return kPackage; }
};

// Two records serve as evidence here: the boxes drawn in the last frame tell what is visible, and
// the log lines tell which callbacks ran. A change to a view shows in the boxes only after another
// step().
class WebViewScreens : public RecordFixture {
protected:
    // The server address has to be set before startBattle(), since the views take their pages from
    // it at start; the test binary otherwise runs with that setting empty.
    void SetUp() override {
        RecordFixture::SetUp();
        useBridge(&pages);
        // Nothing is really opened, yet lastOpenedURL() still tells which address was asked for,
        // and the link checks rely on that.
        engine::Application::instance().setOpenURLEnabled(false);
        engine::setLogSink([this](const std::string& l) { logs.push_back(l); });
        GameConfig::instance().set(config::kAdServerAddress, server.address());
        auto recorder = std::make_unique<WebViewBoxes>();
        // The raw pointer is taken before the move hands the recorder to the director, so it is
        // valid only while the director keeps this renderer.
        boxes = recorder.get();
        engine::Director::instance().setRenderer(std::move(recorder));
    }
    void TearDown() override {
        RecordFixture::TearDown();
        // The sink captures this fixture, so it must be gone before the logs are destroyed.
        // Clearing it last still records what the base class logs while tearing down.
        engine::setLogSink(nullptr);
    }

    static AdsManager* ads() { return AdsManager::getInstance(); }
    // A view is recognised by its address alone, so two views with the same URL could not be told
    // apart.
    bool onScreen(const engine::WebView* view) const { return boxes->find(view->getURL()) != nullptr; }
    bool logged(const std::string& line) const {
        for (const std::string& l : logs)
            if (l == line) return true;
        return false;
    }
    // Counts since SetUp, as the logs are never emptied; a caller compares it with an earlier
    // count to notice a new load.
    size_t adPagesLoaded() const {
        size_t n = 0;
        for (const std::string& l : logs)
            if (l.rfind("AdsWebView: webViewAdsDidFinishLoad ", 0) == 0) ++n;
        return n;
    }
    static void expectBox(const WebViewBoxes::Box* box, float left, float bottom, float right, float top) {
        // In a helper, ASSERT leaves only the helper: it guards the reads below, while the calling
        // test goes on.
        ASSERT_NE(box, nullptr);
        EXPECT_FLOAT_EQ(box->quad.bl.x, left);
        EXPECT_FLOAT_EQ(box->quad.bl.y, bottom);
        EXPECT_FLOAT_EQ(box->quad.tr.x, right);
        EXPECT_FLOAT_EQ(box->quad.tr.y, top);
    }

    LocalAdServer server;
    PageBridge pages;
    WebViewBoxes* boxes = nullptr;
    std::vector<std::string> logs;
};

}  // namespace

TEST_F(WebViewScreens, AFailedAdWithTheRecordBookOpenedAndClosedInItsWaitLoadsAgainAndIsNeverBlank) {
    startBattle();
    step(2);
    ASSERT_EQ(ads()->webViewAdList().size(), 1u);
    engine::WebView* view = ads()->webViewAdList().front()->getWebView();
    const std::string page = server.address() + "/ad/ios/Brackenhold2/android_native.php";
    EXPECT_EQ(view->getURL(), page);
    ASSERT_TRUE(onScreen(view)) << "the ad's page shows on the battle screen";

    // Taken before the failure, so that the load at start is not mistaken for the retry.
    const size_t before = adPagesLoaded();
    view->deliverDidFailLoading(page);
    double loadedAt = -1;
    // Time runs at 60 frames a second: the book opens at frame 300 (5 s), is checked at 600 (10 s)
    // and closes at 900 (15 s). The loop ends at 1860 (31 s), just past the latest load allowed.
    for (int f = 1; f <= 31 * 60; ++f) {
        if (f == 5 * 60) press(screen()->recordButton);
        if (f == 15 * 60) closeButton()->activate();
        step(1);
        if (f == 10 * 60) {
            EXPECT_TRUE(screen()->isRecordShown);
        }
        const bool loaded = adPagesLoaded() > before;
        if (loaded && loadedAt < 0) loadedAt = f / 60.0;
        // Checked after every frame until a new load is counted, so even one blank frame fails the
        // test.
        if (!loaded) {
            ASSERT_FALSE(onScreen(view)) << "shown blank " << f / 60.0 << " s after the failure";
        }
    }
    EXPECT_FALSE(screen()->isRecordShown);
    EXPECT_GT(loadedAt, 15) << "loaded while the book hid it";
    // 30 s plus three frames of slack: 30.05 x 60 = 1803.
    EXPECT_LE(loadedAt, 30.05) << "never loaded again in time";
    EXPECT_TRUE(onScreen(view));
}

TEST_F(WebViewScreens, TheMoreAppsPageAndTheHouseIconStripLoadAtStartAndShowOnlyWhenAsked) {
    startBattle();
    step(2);
    engine::WebView* moreApps = ads()->getMoreApp();
    engine::WebView* strip = ads()->getWebViewIcon();
    ASSERT_NE(moreApps, nullptr);
    ASSERT_NE(strip, nullptr);
    const std::string moreUrl = server.address() + "/app/apps2.php?l=ja&os=android&pn=" + kPackage;
    const std::string stripUrl = server.address() + "/ad/android/house_top/?pn=" + std::string(kPackage) + "&l=ja";
    EXPECT_EQ(moreApps->getURL(), moreUrl);
    EXPECT_EQ(strip->getURL(), stripUrl);
    EXPECT_FALSE(moreApps->isLoading());
    EXPECT_TRUE(logged("AdsManager: webViewIconDidFinishLoad " + stripUrl)) << "the strip's page loaded at start";
    EXPECT_FALSE(strip->isFocusEnabled());
    EXPECT_FALSE(onScreen(moreApps));
    EXPECT_FALSE(onScreen(strip));
    EXPECT_FALSE(ads()->isWebViewIconShown());

    // More apps: the screen less a 50 units band at the top, over everything.
    ads()->showMoreApp(screen());
    step(1);
    // The top edge is 960 - 50 = 910.
    expectBox(boxes->find(moreUrl), 0, 0, 640, 910);
    EXPECT_EQ(moreApps->getParent(), screen());
    EXPECT_EQ(moreApps->getLocalZOrder(), 10000);
    // A second show is refused with a log line and leaves the page where it was.
    ads()->showMoreApp(screen());
    EXPECT_TRUE(logged("AdsManager: showMoreApp Error to add _moreApp to scene, already added."));
    EXPECT_EQ(moreApps->getParent(), screen());
    // Its page goes where it likes, in place; nothing reaches the browser.
    EXPECT_TRUE(moreApps->deliverShouldStartLoading("https://elsewhere.example/more", true));
    EXPECT_NE(engine::Application::instance().lastOpenedURL(), "https://elsewhere.example/more");
    ads()->hideMoreApp();
    step(1);
    EXPECT_FALSE(onScreen(moreApps));
    EXPECT_EQ(moreApps->getParent(), nullptr);

    // The strip: 100 units high along the bottom (gravity 1) or the top edge.
    ads()->showWebViewIcon(screen(), 1);
    step(1);
    expectBox(boxes->find(stripUrl), 0, 0, 640, 100);
    EXPECT_TRUE(ads()->isWebViewIconShown());
    // Unlike the more-apps page, a strip already shown can be shown again, which moves it: 960 -
    // 100 = 860 is its new lower edge.
    ads()->showWebViewIcon(screen(), 0);
    step(1);
    expectBox(boxes->find(stripUrl), 0, 860, 640, 960);
    EXPECT_EQ(strip->getLocalZOrder(), 10000);

    // Its callbacks reach the game: the ad server's "/ad" pages load in place, a link the
    // player taps to another page opens the browser, the page moving on its own does not.
    const struct {
        std::string url;
        bool tapped;
        bool loadsInPlace;
        bool opensBrowser;
    } links[] = {
        {server.address() + "/ad/android/house_top/next", false, true, false},
        {"https://shop.other.test/app?id=1", true, false, true},
        {"https://shop.other.test/app?id=2", false, false, false},
        {server.address() + "/app/apps2.php", true, false, true},
        {"https://shop.other.test/?u=" + server.address() + "/ad", true, false, true},
        {"market://details?id=x", true, false, false},
    };
    // Each row has its own address because lastOpenedURL() keeps its value between rows. The fifth
    // row has the server's "/ad" address only inside a query, which must not count as the server's
    // own page.
    for (const auto& c : links) {
        EXPECT_EQ(strip->deliverShouldStartLoading(c.url, c.tapped), c.loadsInPlace) << c.url;
        EXPECT_EQ(engine::Application::instance().lastOpenedURL() == c.url, c.opensBrowser) << c.url;
    }
    ads()->pause();
    // The first row's address again, which loaded in place a moment ago, so the refusal comes from
    // the pause.
    EXPECT_FALSE(strip->deliverShouldStartLoading(server.address() + "/ad/android/house_top/next"));
    ads()->resume();
    strip->deliverDidFailLoading(stripUrl);
    EXPECT_TRUE(logged("AdsManager: webViewIconDidFailLoad " + stripUrl));

    // A house ad covers it and its close brings it back.
    std::vector<uint32_t> red(518, 0xff0000ffu);
    // The picture has to be on disk before loadHouseAds(), and the pixel count must equal width
    // times height, 518 x 1.
    ASSERT_TRUE(engine::writePng(houseads::picturePath(), 518, 1, red));
    ASSERT_TRUE(ads()->loadHouseAds());
    step(1);
    ASSERT_TRUE(ads()->isHouseAdsShowing());
    // The strip is not drawn at all while the house ad shows, rather than drawn beneath it.
    EXPECT_FALSE(onScreen(strip));
    ads()->houseAdsCloseClicked();
    step(1);
    EXPECT_TRUE(onScreen(strip));

    ads()->hideWebViewIcon();
    step(1);
    EXPECT_FALSE(onScreen(strip));
    EXPECT_FALSE(ads()->isWebViewIconShown());
    EXPECT_EQ(strip->getParent(), nullptr);
    // A tapped link like this one opened the browser while the strip was shown; once hidden, the
    // strip neither loads it nor passes it on.
    EXPECT_FALSE(strip->deliverShouldStartLoading("https://shop.other.test/hidden", true));
    EXPECT_NE(engine::Application::instance().lastOpenedURL(), "https://shop.other.test/hidden");
}
