#include "GameEngine/AdsManager.h"

#include <cctype>
#include <cstdlib>

#include "GameEngine/CommonFunction.h"
#include "GameEngine/LocalizedString.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/Time.h"

AdsManager* AdsManager::instance_ = nullptr;

AdsManager* AdsManager::getInstance() {
    if (!instance_) {
        instance_ = new AdsManager();
        instance_->initialize();
    }
    return instance_;
}

void AdsManager::resetForTesting() {
    delete instance_;
    instance_ = nullptr;
}

AdsManager::AdsManager() {
    // Binds the four video natives; they do nothing until a listener is set.
    CommonFunction::getInstance()->setAdsVideoCallback(nullptr, nullptr, nullptr, nullptr);
}

void AdsManager::initialize() {
    lastMovieTime = engine::nowSeconds();
    lastVideoTime = lastMovieTime;
    // Devices outside Japan use the kit's interstitial and video network.
    chartboostInited_ =
        engine::Application::instance().getCurrentLanguage() != engine::LanguageType::JAPANESE;
}

void AdsManager::initBannerAdGeneration() { CommonFunction::getInstance()->initAdGenerationBanner(); }

void AdsManager::createBannerAdGeneration(const std::string& tag, const std::string& spotId,
                                          float f1, float f2, float f3, float f4, float f5,
                                          float f6, float f7, float f8,
                                          const std::string& position) {
    int id = std::atoi(tag.c_str());
    CommonFunction::getInstance()->createAdGenerationBanner(id, spotId.c_str(), f1, f2, f3, f4, f5,
                                                            f6, f7, f8, position);
    Banner b;
    b.name = tag;
    b.network = "AdGeneration";
    b.spotId = spotId;
    b.position = position;
    banners_.push_back(b);
}

void AdsManager::createBannerAdmob(const std::string& adUnitName) {
    Banner b;
    b.name = adUnitName;
    b.network = "AdMob";
    banners_.push_back(b);
}

void AdsManager::createWebViewAds(int index, const std::string& pageUrl, const engine::Size& size,
                                  const engine::Vec2& position) {
    WebViewAd w;
    w.id = index;
    w.url = pageUrl;
    w.size = size;
    w.position = position;
    webViews_.push_back(w);
}

void AdsManager::initInterstitialImobile(const std::string& publisherId,
                                         const std::string& mediaId, const std::string& spotId) {
    CommonFunction::getInstance()->initImobileInterstitial(publisherId.c_str(), mediaId.c_str(),
                                                           spotId.c_str());
    imobileInited_ = true;
}

void AdsManager::setVideoRatio(const std::string& url) { videoRatioUrl_ = url; }

void AdsManager::initVideoAdfurikun(const std::string& appId) {
    CommonFunction::getInstance()->initAdfurikunVideo(appId.c_str());
    adfurikunInited_ = true;
}

void AdsManager::pause() {
    engine::log("AdsManager: pause");
    paused_ = true;
    CommonFunction::getInstance()->pauseImobileInterstitial();
    engine::log("AdsManager: pause End");
}

void AdsManager::resume() {
    engine::log("AdsManager: resume");
    paused_ = false;
    CommonFunction::getInstance()->resumeImobileInterstitial();
}

void AdsManager::showInterstitialImobile() {
    if (!imobileInited_) {
        engine::log("AdsManager: showInterstitialImobile return [NotInited]");
        return;
    }
    CommonFunction::getInstance()->showImobileInterstitial();
}

void AdsManager::showChartboost(const std::string& location) {
    if (!chartboostInited_) {
        engine::log("AdsManager: showChartboost return [NotInited]");
        return;
    }
    ++chartboostRequests_;
    if (chartboostRequests_ % 3 == 0) engine::log("AdsManager: showChartboost %s", location.c_str());
}

void AdsManager::showBanner() {
    for (auto& b : banners_) b.visible = true;
}

void AdsManager::showBanner(const std::string& name) {
    for (auto& b : banners_) {
        if (b.name == name) {
            b.visible = true;
            return;
        }
    }
}

void AdsManager::hideBanner(const std::string& name) {
    for (auto& b : banners_)
        if (b.name == name) b.visible = false;
}

void AdsManager::showWebViewAds(engine::Node* node) {
    (void)node;
    for (auto& w : webViews_) w.visible = true;
}

void AdsManager::hideWebViewAds() {
    for (auto& w : webViews_) w.visible = false;
}

bool AdsManager::isWebViewAdsShowing() const {
    for (const auto& w : webViews_)
        if (w.visible) return true;
    return false;
}

bool AdsManager::isWebViewAdsVisible(int id) const {
    for (const auto& w : webViews_)
        if (w.id == id) return w.visible;
    return false;
}

void AdsManager::showHouseAds(bool on) { houseAdsOn_ = on; }

void AdsManager::update(float dt, engine::Node* layer) {
    (void)dt;
    (void)layer;
}

bool AdsManager::isOpenableLink(const std::string& url) {
    std::string head;
    for (char c : url.substr(0, 8)) head += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool http = head.rfind("http://", 0) == 0 && url.size() > 7;
    const bool https = head.rfind("https://", 0) == 0 && url.size() > 8;
    return http || https;
}

void AdsManager::setDialogAd(const std::string& message, const std::string& link) {
    if (!isOpenableLink(link)) {
        engine::log("AdsManager: dialog ad dropped, its link is not http or https");
        dialogAdMessage_.clear();
        dialogAdLink_.clear();
        return;
    }
    dialogAdMessage_ = message;
    dialogAdLink_ = link;
}

void AdsManager::showDialogAdsNow() {
    if (!hasDialogAd()) return;
    CommonFunction::getInstance()->showDialogAds(LocalizedString("NOTICE_TEXT", "ERROR"), dialogAdMessage_,
                                                 LocalizedString("CANCEL_TEXT", "Cancel"),
                                                 LocalizedString("INSTALL_TEXT", "Install"), dialogAdLink_);
    engine::Settings::instance().setInt("DIALOG_ADS_LAST_TIME", static_cast<int>(engine::nowSeconds()));
}

void AdsManager::setAdsVideoListener(AdsVideoListener* listener) {
    videoListener_ = listener;
    CommonFunction* cf = CommonFunction::getInstance();
    if (listener) {
        cf->setAdsVideoCallback(&AdsManager::onAdsVideoReady, &AdsManager::onAdsVideoStarted,
                                &AdsManager::onAdsVideoReward, &AdsManager::onAdsVideoClosed);
        if (isVideoReady()) listener->onAdsVideoReady();
    } else {
        cf->setAdsVideoCallback(nullptr, nullptr, nullptr, nullptr);
    }
}

void AdsManager::onAdsVideoReady() {
    if (instance_ && instance_->videoListener_) instance_->videoListener_->onAdsVideoReady();
}
void AdsManager::onAdsVideoStarted() {
    if (instance_ && instance_->videoListener_) instance_->videoListener_->onAdsVideoStarted();
}
void AdsManager::onAdsVideoReward() {
    if (instance_ && instance_->videoListener_) instance_->videoListener_->onAdsVideoReward();
}
void AdsManager::onAdsVideoClosed() {
    if (instance_ && instance_->videoListener_) instance_->videoListener_->onAdsVideoClosed();
}

bool AdsManager::isVideoReady() {
    CommonFunction* cf = CommonFunction::getInstance();
    return cf->isAdfurikunVideoReady() || cf->isSmaadVideoReady();
}

void AdsManager::showVideo() {
    CommonFunction* cf = CommonFunction::getInstance();
    if (engine::Application::instance().getCurrentLanguage() == engine::LanguageType::JAPANESE) {
        if (cf->isAdfurikunVideoReady())
            cf->showAdfurikunVideo();
        else if (cf->isSmaadVideoReady())
            cf->showSmaadVideo();
    } else {
        engine::log("AdsManager: showVideo Rewarded-Video");
    }
}
