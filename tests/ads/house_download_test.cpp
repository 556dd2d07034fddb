/*
 * Follows a house ad from its address to the screen: AdsManager fetches the picture from a local
 * server, saves it with its settings, and builds a menu that update() attaches to a layer when the
 * ad is due. Transfers run in the background and their replies wait in the main queue, so
 * LocalAdServer::settle must come between setHouseAds and any check of a downloaded result. The
 * saved picture and the settings outlive resetForTesting, which lets a test play a second launch.
 */
#include <gtest/gtest.h>

#include <string>

#include "GameEngine/AdsHouse.h"
#include "GameEngine/AdsManager.h"
#include "ads/local_ad_server.h"
#include "engine/Application.h"
#include "engine/FileUtils.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Time.h"
#include "engine/WebView.h"
#include "engine/Settings.h"
#include "support/TempDir.h"

namespace {

// A 2x1 RGBA picture.
const unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4, 0x22, 0x7f,
    0x8a, 0x00, 0x00, 0x00, 0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0,
    0x1f, 0x84, 0x01, 0x11, 0xf7, 0x03, 0xfd, 0xe3, 0xc5, 0xf5, 0xef, 0x00, 0x00, 0x00, 0x00, 0x49,
    0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// The length is passed because the array holds zero bytes, at which a plain C string would end.
std::string pngBytes() { return std::string(reinterpret_cast<const char*>(kPng), sizeof kPng); }

class HouseAdsDownload : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Settings::closeInstance();
        AdsManager::resetForTesting();
    }
    void TearDown() override {
        AdsManager::resetForTesting();
        engine::Settings::closeInstance();
    }
    // Address without scheme of a picture on the local server.
    std::string address(const std::string& path) const {
        return server.address().substr(std::string("http://").size()) + path;
    }
    bool pictureSaved() const {
        return engine::FileUtils::instance().isFileExist(houseads::picturePath());
    }

    TempDir temp;
    LocalAdServer server;
};

// An address without ".png" gets "-hd.png" at its end. The search covers the whole address, not
// just the end: "a.png/banner" has ".png" in a folder name and therefore gets the scheme but no
// suffix.
TEST(HouseAdsPicture, UrlGetsSchemeAndSuffixOnlyWithoutPng) {
    const struct {
        const char* address;
        const char* url;
    } cases[] = {
        {"ads.example.test/pic/banner", "http://ads.example.test/pic/banner-hd.png"},
        {"ads.example.test/pic/banner.png", "http://ads.example.test/pic/banner.png"},
        {"ads.example.test/a.png/banner", "http://ads.example.test/a.png/banner"},
    };
    for (const auto& c : cases) EXPECT_EQ(houseads::pictureUrl(c.address), c.url) << c.address;
}

TEST_F(HouseAdsDownload, APictureIsSavedAndKnownAtTheNextLogin) {
    // The reply is set for "/pic/a-hd.png" although the ad is given as "/pic/a", because the
    // request goes to the completed URL.
    server.answer("/pic/a-hd.png", "200 OK", pngBytes());
    AdsManager::getInstance()->setHouseAds(address("/pic/a"), "shop.example.test/a", 30);
    // Still true even if the transfer has already ended, since the reply is handled only when
    // settle runs the main queue.
    EXPECT_TRUE(AdsManager::getInstance()->isHouseAdsDownloading());
    LocalAdServer::settle();

    EXPECT_TRUE(pictureSaved());
    EXPECT_FALSE(AdsManager::getInstance()->isHouseAdsDownloading());
    engine::Settings& store = engine::Settings::instance();
    EXPECT_TRUE(store.getBool("HOUSE_ADS_DOWNLOAD_FLAG", false));
    // The address is stored as it was given, without scheme or suffix, so that the next login can
    // be compared with it directly.
    EXPECT_EQ(store.getString("HOUSE_ADS_IMAGE_LINK"), address("/pic/a"));
    EXPECT_EQ(store.getString("HOUSE_ADS_LINK"), "shop.example.test/a");
    EXPECT_EQ(store.getInt("HOUSE_ADS_FREQ", -1), 30);

    // Next launch, same picture and link: no second download.
    AdsManager::resetForTesting();
    // The server keeps its list across the reset, so an unchanged length after settle proves that
    // no request went out.
    const size_t before = server.received().size();
    EXPECT_TRUE(AdsManager::getInstance()->loadedHouseAds(address("/pic/a"), "shop.example.test/a"));
    AdsManager::getInstance()->setHouseAds(address("/pic/a"), "shop.example.test/a", 30);
    LocalAdServer::settle();
    EXPECT_EQ(server.received().size(), before);
    // Picture and link must both match; a new link alone makes the ad count as not loaded.
    EXPECT_FALSE(AdsManager::getInstance()->loadedHouseAds(address("/pic/a"), "shop.example.test/b"));
}

// Status and body are both judged. The third row keeps 20 of the picture's 71 bytes, and the last
// one sends a whole picture under a 404; neither may leave a file or set the download flag.
TEST_F(HouseAdsDownload, ABadReplyIsDroppedAndNotRetriedInThisRun) {
    const struct {
        const char* status;
        std::string body;
    } cases[] = {
        {"200 OK", "<html>not found</html>"},  // not a picture
        {"200 OK", ""},
        {"200 OK", pngBytes().substr(0, 20)},  // cut short
        {"404 Not Found", pngBytes()},
    };
    for (const auto& c : cases) {
        // Each row starts as a new run, because the failed attempt is remembered for the length of
        // a run.
        AdsManager::resetForTesting();
        server.answer("/pic/b.png", c.status, c.body);
        AdsManager::getInstance()->setHouseAds(address("/pic/b.png"), "shop.example.test/b", 60);
        LocalAdServer::settle();
        EXPECT_FALSE(pictureSaved()) << c.status << " " << c.body.size();
        EXPECT_FALSE(engine::Settings::instance().getBool("HOUSE_ADS_DOWNLOAD_FLAG", false));
        EXPECT_FALSE(AdsManager::getInstance()->loadedHouseAds(address("/pic/b.png"), "shop.example.test/b"));

        // Counted after the first attempt has settled, so any growth comes from the second
        // setHouseAds.
        const size_t before = server.received().size();
        AdsManager::getInstance()->setHouseAds(address("/pic/b.png"), "shop.example.test/b", 60);
        LocalAdServer::settle();
        EXPECT_EQ(server.received().size(), before) << "retried in the same run";
    }
}

TEST_F(HouseAdsDownload, AMissingReplyObjectChangesNothing) {
    AdsManager::getInstance()->onHouseAdsHttpRequestCompleted(nullptr);
    EXPECT_FALSE(pictureSaved());
}

TEST_F(HouseAdsDownload, TheMenuShowsWhenDueAndCloseOrTapRestoresTheScreen) {
    // The link is still recorded in lastOpenedURL, but no browser starts on the test machine.
    engine::Application::instance().setOpenURLEnabled(false);
    server.answer("/pic/c.png", "200 OK", pngBytes());
    AdsManager* ads = AdsManager::getInstance();
    // A web view ad is put on the layer first, so that the test can see it give way to the house
    // ad and return.
    ads->createWebViewAds(0, "https://ads.maker.test/page.php", engine::Size(114, 114), engine::Vec2(10, 10));
    engine::RefPtr<engine::Node> layer(engine::Node::create());
    ads->showWebViewAds(layer.get());
    ads->setHouseAds(address("/pic/c.png"), "shop.example.test/c", 60);
    LocalAdServer::settle();
    ASSERT_NE(ads->getHouseAdsMenu(), nullptr);
    ASSERT_NE(ads->getHouseAdsItem(), nullptr);
    // The picture is 2 points wide and is stretched to 518, which makes the scale 259.
    EXPECT_FLOAT_EQ(ads->getHouseAdsItem()->getScaleX(), 518.0f / 2);
    EXPECT_FALSE(ads->getHouseAdsMenu()->isVisible());

    ads->update(0.016f, layer.get());  // not enabled yet
    EXPECT_EQ(ads->getHouseAdsMenu()->getParent(), nullptr);

    ads->showHouseAds(true);
    ads->update(0.016f, layer.get());
    EXPECT_EQ(ads->getHouseAdsMenu()->getParent(), layer.get());
    // One above the web view ads, which are attached at 10000.
    EXPECT_EQ(ads->getHouseAdsMenu()->getLocalZOrder(), 10001);
    EXPECT_TRUE(ads->getHouseAdsMenu()->isVisible());
    // The web view is off the screen while the ad still counts as meant to be visible; closing the
    // house ad relies on that difference to know what to bring back.
    EXPECT_FALSE(ads->webViewAdList().front()->getWebView()->isVisible());
    EXPECT_TRUE(ads->isWebViewAdsVisible(0));

    ads->houseAdsCloseClicked();
    EXPECT_FALSE(ads->getHouseAdsMenu()->isVisible());
    EXPECT_TRUE(ads->webViewAdList().front()->getWebView()->isVisible());

    ads->update(0.016f, layer.get());  // shown a moment ago, due again in an hour
    EXPECT_FALSE(ads->getHouseAdsMenu()->isVisible());

    // The interval is 60 minutes, so moving the stored time back by 3600 s makes the ad due. The
    // same manager notices it without a reset.
    engine::Settings::instance().setInt("HOUSE_ADS_LAST_TIME", static_cast<int>(engine::nowSeconds()) - 3600);
    ads->update(0.016f, layer.get());
    EXPECT_TRUE(ads->getHouseAdsMenu()->isVisible());
    ads->houseAdsClicked();
    EXPECT_EQ(engine::Application::instance().lastOpenedURL(), "http://shop.example.test/c");
    EXPECT_FALSE(ads->getHouseAdsMenu()->isVisible());
}

// The file exists, so its presence alone must not be taken for a usable picture: loading has to
// decode it before an item is built.
TEST_F(HouseAdsDownload, AStoredFileThatIsNotAPictureBuildsNoMenu) {
    engine::FileUtils::instance().writeStringToFile("GIF89a broken", houseads::picturePath());
    AdsManager::getInstance()->loadHouseAds();
    EXPECT_EQ(AdsManager::getInstance()->getHouseAdsItem(), nullptr);
}

}  // namespace

namespace {

TEST_F(HouseAdsDownload, PastTheYear2038TheHouseAdStillWaitsItsHourAcrossLaunches) {
    int64_t now = 2177452800;  // 2039-01-01
    engine::setClockForTesting([&now] { return now; });
    server.answer("/pic/d.png", "200 OK", pngBytes());
    engine::RefPtr<engine::Node> layer(engine::Node::create());
    AdsManager* ads = AdsManager::getInstance();
    ads->setHouseAds(address("/pic/d.png"), "shop.example.test/d", 60);
    LocalAdServer::settle();
    ads->showHouseAds(true);
    ads->update(0.016f, layer.get());
    ASSERT_TRUE(ads->getHouseAdsMenu()->isVisible());
    ads->houseAdsCloseClicked();
    // 60 s of the 3600 s have passed, so the closed ad has to stay away.
    now += 60;
    ads->update(0.016f, layer.get());
    EXPECT_FALSE(ads->getHouseAdsMenu()->isVisible()) << "shown again a minute after the close";

    // The next launch reads the time back.
    AdsManager::resetForTesting();
    engine::Settings::closeInstance();
    ads = AdsManager::getInstance();
    // No settle is needed this time: the picture saved by the first launch gives the menu at once.
    ads->setHouseAds(address("/pic/d.png"), "shop.example.test/d", 60);
    ads->showHouseAds(true);
    ads->update(0.016f, layer.get());
    EXPECT_FALSE(ads->getHouseAdsMenu()->isVisible());
    // 3660 s after the showing the ad is due again.
    now += 3600;
    ads->update(0.016f, layer.get());
    EXPECT_TRUE(ads->getHouseAdsMenu()->isVisible());
    engine::setClockForTesting(nullptr);
}

}  // namespace
