// Ads: banners, interstitials, rewarded video, house ads and web-view ads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Listeners.h"
#include "engine/Types.h"

namespace engine {
class Node;
}

class AdsManager {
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
    void showChartboost(const std::string& location);

    void showBanner();
    void showBanner(const std::string& name);
    void hideBanner(const std::string& name);

    void showWebViewAds(engine::Node* node);
    void hideWebViewAds();
    bool isWebViewAdsShowing() const;
    bool isWebViewAdsVisible(int id) const;

    void showHouseAds(bool on);
    void update(float dt, engine::Node* layer);
    void showDialogAdsNow();
    // The dialog ad the maker's ad server supplied (its login answer sets it).
    void setDialogAd(const std::string& message, const std::string& link);
    bool hasDialogAd() const { return !dialogAdLink_.empty(); }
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

    // Seconds since 1970 of the last rewarded video (the main screen's video clock).
    int64_t lastMovieTime = 0;
    // Seconds since 1970 of the last video closed in the crystal dialog (its own clock).
    int64_t lastVideoTime = 0;

    // What the start-up set up (read by tests and by the ads themselves).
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
    const std::vector<Banner>& banners() const { return banners_; }
    const std::vector<WebViewAd>& webViewAds() const { return webViews_; }
    bool isImobileInited() const { return imobileInited_; }
    bool isAdfurikunInited() const { return adfurikunInited_; }
    const std::string& videoRatioUrl() const { return videoRatioUrl_; }
    bool isHouseAdsOn() const { return houseAdsOn_; }

    // Tests: forget everything set up so far.
    static void resetForTesting();

private:
    AdsManager();
    void initialize();

    static AdsManager* instance_;
    AdsVideoListener* videoListener_ = nullptr;
    std::vector<Banner> banners_;
    std::vector<WebViewAd> webViews_;
    bool paused_ = false;
    bool imobileInited_ = false;
    bool adfurikunInited_ = false;
    bool chartboostInited_ = false;
    int chartboostRequests_ = 0;
    bool houseAdsOn_ = false;
    std::string videoRatioUrl_;
    std::string dialogAdMessage_;
    std::string dialogAdLink_;
};
