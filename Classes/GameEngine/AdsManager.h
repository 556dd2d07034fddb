// Ads: banners, interstitials, rewarded video, house ads and web-view ads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GameEngine/AdsBanner.h"
#include "GameEngine/AdsWebView.h"
#include "core/Listeners.h"
#include "engine/Plugins.h"
#include "engine/Types.h"

namespace engine {
class Node;
class WebView;
class Menu;
class MenuItem;
struct HttpResponse;
}

class AdsManager : public engine::kit::BannerAdsListener, public engine::kit::InterstitialListener {
public:
    static AdsManager* getInstance();
    // The singleton if it exists; never creates it.
    static AdsManager* peekInstance() { return instance_; }

    void initBannerAdGeneration();
    void createBannerAdGeneration(const std::string& tag, const std::string& spotId, float f1,
                                  float f2, float f3, float f4, float f5, float f6, float f7,
                                  float f8, const std::string& position);
    void createBannerAdmob(const std::string& adUnitName);
    void createWebViewAds(int index, const std::string& pageUrl, const engine::Size& size,
                          const engine::Vec2& position);
    void initInterstitialImobile(const std::string& publisherId, const std::string& mediaId,
                                 const std::string& spotId);
    void setVideoRatio(const std::string& url);
    void initVideoAdfurikun(const std::string& appId);

    void pause();
    void resume();
    bool isPaused() const { return paused_; }

    void showInterstitialImobile();
    bool isInterstitialImobileShowing();
    void showChartboost(const std::string& location);
    bool isChartboostAvailable(const std::string& location);
    bool isChartboostVisible();
    void hideChartboost();
    void showInterstitial();

    void initBannerAdstir(const std::string& id);
    void createBannerAdstir(const std::string& name, float f1, float f2, float f3, float f4,
                            float f5, float f6, float f7, float f8, const std::string& position);
    void initInterstitialAdstir(const std::string& id, const std::vector<int>& spots);
    void createInterstitialAdstir(const std::string& number);
    void showInterstitialAdstir(const std::string& number);
    void initInterstitialNend(const std::string& apiKey, const std::string& spotId);
    void showInterstitialNend();
    void initVideoSmaad(const std::string& zoneId, const std::string& userId);
    void initOtherAID(const std::string& id);
    void showOtherAID();

    void showBanner();
    void showBanner(const std::string& name);
    void hideBanner(const std::string& name);
    void hideBanner();

    void showWebViewAds(engine::Node* node);
    void hideWebViewAds();
    bool isWebViewAdsShowing() const;
    bool isWebViewAdsVisible(int id) const;
    // By id: the first web-view ad with that id.
    void showWebViewAds(engine::Node* node, int id);
    void hideWebViewAds(int id);
    bool isWebViewAdsShowing(int id) const;
    // The web-view ad objects, in creation order.
    const std::vector<std::unique_ptr<AdsWebView>>& webViewAdList() const { return webViewAdList_; }
    // The web-view ad that owns the view; null when none does.
    AdsWebView* webViewAdOf(const engine::WebView* view) const;

    // The more-apps page and the house-icon strip: loaded at start, shown only when asked.
    void createMoreApp(const std::string& url);
    void showMoreApp(engine::Node* node);
    void hideMoreApp();
    void createWebViewIcon(const std::string& url);
    // Gravity 1: along the bottom edge; otherwise along the top edge.
    void showWebViewIcon(engine::Node* node, int gravity);
    void hideWebViewIcon();
    bool isWebViewIconShown() const { return webViewIconShown; }
    engine::WebView* getMoreApp() const { return moreApp_; }
    engine::WebView* getWebViewIcon() const { return webViewIcon; }

    void showHouseAds(bool on);
    void update(float dt, engine::Node* layer);
    void showDialogAdsNow();
    // The dialog ad at its interval, once enabled.
    void showDialogAds(bool on) { dialogAdsEnabled = on; }
    void processDialogAds(float dt, engine::Node* layer);
    // The ad server's house ad and dialog ad (its login answer sets them).
    void setHouseAds(const std::string& imageAddress, const std::string& link, int minutes);
    void setDialogAds(const std::string& text, const std::string& link, int minutes);
    void setHasDialogAds(bool on) { hasDialogAds = on; }
    bool getHasDialogAds() const { return hasDialogAds; }
    const std::string& getDialogAdsText() const { return dialogAdsText; }
    const std::string& getDialogAdsLink() const { return dialogAdsLink; }
    int getDialogAdsFrequency() const { return dialogAdsFrequency; }
    const std::string& getHouseAdsImage() const { return houseAdsImage; }
    const std::string& getHouseAdsLink() const { return houseAdsLink; }
    int getHouseAdsFrequency() const { return houseAdsFrequency; }
    // True when the saved picture belongs to this address and link.
    bool loadedHouseAds(const std::string& imageAddress, const std::string& link);
    void onHouseAdsHttpRequestCompleted(const engine::HttpResponse* response);
    bool isHouseAdsDownloading() const { return houseAdsDownloading; }
    // Builds the house-ad menu from the saved picture; false when there is none to show.
    bool loadHouseAds();
    void processHouseAds(float dt, engine::Node* layer);
    void houseAdsClicked();
    void houseAdsCloseClicked();
    // True while the house ad is up in the scene on screen.
    bool isHouseAdsShowing() const;
    // The layer leaves the screen: a house ad shown on it comes down as if closed.
    void removeHouseAdsFrom(engine::Node* layer);
    engine::Menu* getHouseAdsMenu() const { return houseAdsMenu; }
    engine::MenuItem* getHouseAdsItem() const { return houseAdsItem; }
    // Links from the ad server open only with the http or https scheme.
    static bool isOpenableLink(const std::string& url);

    void setAdsVideoListener(AdsVideoListener* listener);
    AdsVideoListener* getAdsVideoListener() const { return videoListener_; }
    static void onAdsVideoReady();
    static void onAdsVideoStarted();
    static void onAdsVideoReward();
    static void onAdsVideoClosed();
    bool isVideoReady();
    void showVideo();
    bool isVideoAdfurikunReady();
    void showVideoAdfurikun();
    bool isVideoSmaadReady();
    void showVideoSmaad();
    void onVideoRatioHttpRequestCompleted(const engine::HttpResponse& response);
    int getAdfurikunRatio() const { return adfurikunRatio; }
    int getSmaadRatio() const { return smaadRatio; }
    int getChartboostShowCount() const { return chartboostShowCount; }

    // The kit's banner listener.
    void adViewDidReceiveAd(const std::string& name) override;
    void adViewDidFailToReceiveAdWithError(const std::string& name, const std::string& error) override;
    void adViewWillPresentScreen(const std::string& name) override;
    void adViewDidDismissScreen(const std::string& name) override;
    void adViewWillDismissScreen(const std::string& name) override;
    void adViewWillLeaveApplication(const std::string& name) override;
    // The kit's interstitial and video listener.
    void onChartboostCached(const std::string& location) override;
    bool onChartboostShouldDisplay(const std::string& location) override;
    void onChartboostDisplay(const std::string& location) override;
    void onChartboostDismiss(const std::string& location) override;
    void onChartboostClose(const std::string& location) override;
    void onChartboostClick(const std::string& location) override;
    void onChartboostReward(const std::string& location, int reward) override;
    void onChartboostFailedToLoad(const std::string& location, unsigned error) override;
    void onChartboostFailToRecordClick(const std::string& location, unsigned error) override;
    void onChartboostConfirmation() override;
    void onChartboostCompleteStore() override;

    // Seconds since 1970 of the last rewarded video (the main screen's video clock).
    int64_t lastMovieTime = 0;
    // Seconds since 1970 of the last video closed in the crystal dialog (its own clock).
    int64_t lastVideoTime = 0;

    // A copy of one banner's state (read by tests and by the screens).
    struct Banner {
        std::string name;
        std::string network;  // "AdGeneration" or "AdMob"
        std::string spotId;
        std::string position;
        bool visible = false;
    };
    struct WebViewAd {
        int id = 0;
        std::string url;
        engine::Size size;
        engine::Vec2 position;
        bool visible = false;
    };
    std::vector<Banner> banners() const;
    // The banner objects, in creation order.
    const std::vector<std::unique_ptr<AdsBanner>>& bannerList() const { return banners_; }
    const std::vector<WebViewAd>& webViewAds() const { return webViews_; }
    bool isImobileInited() const { return imobileInited_; }
    bool isAdfurikunInited() const { return adfurikunInited_; }
    bool isChartboostInited() const { return chartboostInited_; }
    const std::string& videoRatioUrl() const { return videoRatioUrl_; }
    bool isHouseAdsOn() const { return houseAdsOn_; }

    // Tests: forget everything set up so far.
    static void resetForTesting();

private:
    AdsManager();
    ~AdsManager() override;
    void initialize();
    AdsBanner* findBanner(const std::string& name) const;
    void showMeantVisible(AdsBanner& banner);

    static AdsManager* instance_;
    int chartboostShowCount = 0;
    bool paused_ = false;
    bool adstirInterstitialInited_ = false;
    bool nendInterstitialInited_ = false;
    bool imobileInited_ = false;
    bool adfurikunInited_ = false;
    bool smaadInited_ = false;
    bool chartboostInited_ = false;
    engine::WebView* moreApp_ = nullptr;  // retained
    bool webViewIconShown = false;
    engine::WebView* webViewIcon = nullptr;  // retained
    std::vector<WebViewAd> webViews_;
    std::vector<std::unique_ptr<AdsWebView>> webViewAdList_;  // parallel to webViews_
    std::string houseAdsImage;
    std::string houseAdsLink;
    int houseAdsFrequency = 60;
    bool houseAdsOn_ = false;
    bool houseAdsDownloading = false;
    engine::Menu* houseAdsMenu = nullptr;      // retained once built
    engine::MenuItem* houseAdsItem = nullptr;  // a child of the menu
    void restoreAfterHouseAds();
    bool hasDialogAds = false;
    bool dialogAdsEnabled = false;
    std::string dialogAdsText;
    std::string dialogAdsLink;
    int dialogAdsFrequency = 0;
    std::vector<std::unique_ptr<AdsBanner>> banners_;
    int adfurikunRatio = 50;
    int smaadRatio = 50;
    AdsVideoListener* videoListener_ = nullptr;
    std::string videoRatioUrl_;
};
