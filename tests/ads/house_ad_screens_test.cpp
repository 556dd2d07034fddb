// The house ad against the screens it covers: no network banner over it; a screen that
// leaves while it shows takes it down, so the banner and later house ads come back; a screen
// only covered by another keeps it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameEngine/AdsHouse.h"
#include "GameEngine/AdsManager.h"
#include "GameEngine/CommonFunction.h"
#include "dialogs/KillBossScene.h"
#include "engine/Plugins.h"
#include "engine/Renderer.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "render/Png.h"
#include "support/GameFixture.h"
#include "support/SceneQuery.h"
#include "engine/render_support.h"

namespace {

constexpr int64_t kNow = 1800000000;

class PhoneBridge : public CommonFunction {
public:
    bool isTablet() override { return false; }
    void setAdsVideoCallback(Callback, Callback, Callback, Callback) override {}
};

void tapCentreOf(engine::MenuItem* item) {
    const engine::Rect r = item->rect();
    engine::Director::instance().touchBegan(1, engine::Vec2(r.getMidX(), r.getMidY()));
    engine::Director::instance().touchEnded(1, engine::Vec2(r.getMidX(), r.getMidY()));
}

class HouseAdScreens : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        CommonFunction::setInstanceForTesting(&bridge);
        engine::kit::resetForTests();
        AdsManager::resetForTesting();
        engine::setClockForTesting([this] { return now; });
    }
    void TearDown() override {
        GameFixture::TearDown();
        AdsManager::resetForTesting();
        engine::kit::resetForTests();
        engine::setClockForTesting(nullptr);
        CommonFunction::setInstanceForTesting(nullptr);
    }

    // A saved house-ad picture, by default one line high, so that it covers only a thin strip
    // across the middle and leaves the screen's own buttons free.
    static void savePicture(int height = 1, uint32_t colour = 0xff0000ffu) {
        ASSERT_TRUE(engine::writePng(houseads::picturePath(), 518, height,
                                     std::vector<uint32_t>(static_cast<size_t>(518 * height), colour)));
        AdsManager::getInstance()->loadHouseAds();
        ASSERT_NE(AdsManager::getInstance()->getHouseAdsMenu(), nullptr);
    }
    // The house ad is up in the scene the player sees.
    static bool houseAdOnScreen() {
        engine::Menu* menu = AdsManager::getInstance()->getHouseAdsMenu();
        return menu && menu->isVisible() && menu->getScene() &&
               menu->getScene() == engine::Director::instance().getRunningScene();
    }
    static engine::MenuItem* houseAdCloseButton() {
        for (engine::Node* child : AdsManager::getInstance()->getHouseAdsMenu()->getChildren())
            if (child->getLocalZOrder() == 10) return dynamic_cast<engine::MenuItem*>(child);
        return nullptr;
    }
    static bool bannerOnScreen() { return engine::kit::BannerAds::isShown("Banner"); }

    PhoneBridge bridge;
    int64_t now = kNow;
};

}  // namespace

TEST_F(HouseAdScreens, NoNetworkBannerShowsOverTheHouseAdUntilItCloses) {
    start(SavedGame::pastTutorial());
    skipLoading();
    ASSERT_TRUE(bannerOnScreen());
    savePicture();
    step(1);
    ASSERT_TRUE(houseAdOnScreen());
    EXPECT_FALSE(bannerOnScreen());

    AdsManager* ads = AdsManager::getInstance();
    ads->hideBanner();
    ads->showBanner();  // as the battlefield asks at the end of the tutorial
    EXPECT_FALSE(bannerOnScreen());
    ads->adViewDidReceiveAd("Banner");  // the network's ad arrives
    EXPECT_FALSE(bannerOnScreen());

    engine::MenuItem* close = houseAdCloseButton();
    ASSERT_NE(close, nullptr);
    tapCentreOf(close);
    step(1);
    EXPECT_FALSE(houseAdOnScreen());
    EXPECT_TRUE(bannerOnScreen());
}

TEST_F(HouseAdScreens, AVictoryScreenClosedUnderTheHouseAdBringsBackTheBannerAndLaterHouseAds) {
    start(SavedGame::pastTutorial());
    skipLoading();
    engine::Director::instance().pushScene(KillBossScene::scene(nullptr));
    step(1);
    stepSeconds(1);  // the popup has scaled in
    auto* victory = runningLayer<KillBossScene>();
    ASSERT_NE(victory, nullptr);
    savePicture();
    step(1);
    ASSERT_TRUE(houseAdOnScreen());
    EXPECT_FALSE(bannerOnScreen());

    // The backdrop takes no taps: the victory screen's own close button still works.
    engine::MenuItem* close = itemWithPicture(victory, "UI/btn_close.png");
    ASSERT_NE(close, nullptr);
    tapCentreOf(close);
    step(2);
    ASSERT_EQ(runningLayer<KillBossScene>(), nullptr) << "the victory screen closed";
    EXPECT_FALSE(houseAdOnScreen());
    EXPECT_TRUE(bannerOnScreen());

    // The house ad comes back on the battle screen once its hour is over.
    now += 3600;
    step(1);
    EXPECT_TRUE(houseAdOnScreen());
    EXPECT_FALSE(bannerOnScreen());
}

// A house ad that came up on the battle screen stays there under a boss kill's victory screen
// (only its own close or a tap takes it down): the player finds it again when the victory
// screen closes, and the hour to the next one counts from when it was shown.
TEST_F(HouseAdScreens, AHouseAdOnTheBattleScreenIsStillThereWhenTheVictoryScreenCloses) {
    SavedGame s = SavedGame::pastTutorial();
    s.bossLevel = 3;
    start(s);
    skipLoading();
    // The picture in a colour that nothing on the battle screen has, across the middle.
    const engine::Color4B picture(30, 200, 90, 255);
    savePicture(200, engine::packRGBA(picture.r, picture.g, picture.b, picture.a));
    step(1);
    ASSERT_TRUE(houseAdOnScreen());
    const int64_t shownAt = now;

    now += 60;
    field()->KilledBoss();
    ASSERT_TRUE(stepToPushedScene(3)) << "no victory screen";
    KillBossScene* victory = runningLayer<KillBossScene>();
    ASSERT_NE(victory, nullptr);
    // Drawn from here on, to see what the player gets when the victory screen goes.
    auto sdl = engine::createSdlRenderer(640, 960, false, "houseads");
    ASSERT_NE(sdl, nullptr);
    engine::Renderer* renderer = sdl.get();
    engine::Director::instance().setRenderer(std::move(sdl));
    auto middle = [&] {
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        EXPECT_TRUE(renderer->readPixels(w, h, px));
        return px.empty() ? engine::Color4B() : rendertest::at(px, w, h, 320, 480);
    };
    stepSeconds(0.6);  // the popup has scaled in
    engine::MenuItem* close = itemWithPicture(victory, "UI/btn_close.png");
    ASSERT_NE(close, nullptr);
    press(close);
    step(2);
    ASSERT_EQ(runningLayer<KillBossScene>(), nullptr) << "the victory screen closed";
    EXPECT_TRUE(houseAdOnScreen());
    EXPECT_PRED2(rendertest::near, middle(), picture) << rendertest::str(middle());
    EXPECT_FALSE(bannerOnScreen());
    EXPECT_EQ(engine::Settings::instance().getInt64("HOUSE_ADS_LAST_TIME", 0), shownAt);

    // Closed, the next one waits its hour from when this one was shown.
    engine::MenuItem* adClose = houseAdCloseButton();
    ASSERT_NE(adClose, nullptr);
    tapCentreOf(adClose);
    step(1);
    EXPECT_FALSE(houseAdOnScreen());
    EXPECT_FALSE(rendertest::near(middle(), picture)) << "the battle screen again";
    EXPECT_TRUE(bannerOnScreen());
    now = shownAt + 3599;
    step(1);
    EXPECT_FALSE(houseAdOnScreen());
    now = shownAt + 3600;
    step(1);
    EXPECT_TRUE(houseAdOnScreen());
    EXPECT_PRED2(rendertest::near, middle(), picture) << rendertest::str(middle());
    engine::TextureCache::instance().removeAll();
}

// Drawn by the offscreen renderer, a house ad of the tallest picture allowed (its backdrop
// scaled to twice the screen, the picture to 518 points wide and a million tall) shows, and
// the frames after it come.
TEST_F(HouseAdScreens, ATallHouseAdIsDrawnAndTheNextFramesCome) {
    start(SavedGame::pastTutorial());
    skipLoading();
    auto owned = engine::createSdlRenderer(640, 960, false, "house ad");
    ASSERT_NE(owned, nullptr);
    engine::Renderer* renderer = owned.get();
    engine::Director::instance().setRenderer(std::move(owned));
    const uint32_t red = 0xdc1414ffu;
    ASSERT_TRUE(engine::writePng(houseads::picturePath(), 1, 2048, std::vector<uint32_t>(2048, red)));
    ASSERT_TRUE(AdsManager::getInstance()->loadHouseAds());
    step(1);
    ASSERT_TRUE(houseAdOnScreen());
    const uint64_t drawn = renderer->framesDrawn();
    step(3);
    EXPECT_EQ(renderer->framesDrawn(), drawn + 3);
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(renderer->readPixels(w, h, px));
    ASSERT_EQ(px.size(), size_t(640) * 960);
    EXPECT_EQ(px[size_t(480) * 640 + 320], red) << "the picture covers the middle of the screen";
}
