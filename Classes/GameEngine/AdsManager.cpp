/*
 * Runs the game's advertising: banners, full-screen ads, rewarded videos, web view ads, a
 * home-made picture ad and a text dialog. Calls from the game go to the kit's plug-ins or through
 * CommonFunction, and events come back through listener methods and static handlers that find the
 * one manager by its static pointer. Each network has a flag set by its init call, and show
 * requests made before that do nothing. Banners and web views keep the intent to be visible apart
 * from what is on screen, so the house ad can cover them and restoreAfterHouseAds() can bring them
 * back. The house ad needs update() to be called with the current layer, and its picture and last
 * show time are kept between runs.
 */
#include "GameEngine/AdsManager.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "GameEngine/AdsHouse.h"
#include "GameEngine/CommonFunction.h"
#include "GameEngine/LocalizedString.h"
#include "core/Game.h"
#include "core/GameConfig.h"
#include "engine/Application.h"
#include "engine/FileUtils.h"
#include "engine/Director.h"
#include "engine/Http.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "engine/WebView.h"

namespace {

// The language is read anew at each call. It decides whether the kit's interstitials are set up at
// all, and which network showInterstitial() and showVideo() turn to.
bool isJapanese() {
    return engine::Application::instance().getCurrentLanguage() == engine::LanguageType::JAPANESE;
}

// The match is case-sensitive and finds the word at any position: "Rewarded-Video" counts as a
// video, "Static-Interstitial" does not.
bool hasVideo(const std::string& location) { return location.find("Video") != std::string::npos; }

// The comparison is made on the wide type, so the cast only ever sees 0 to 100: -5 gives 0, 150
// gives 100.
int clampPercent(long long v) { return v < 0 ? 0 : (v > 100 ? 100 : static_cast<int>(v)); }

// The most a reply may hold: a house-ad picture, and the small JSON texts of the ad server.
constexpr size_t kMaxPictureBytes = 4u * 1024u * 1024u;
// 65536 bytes; this bounds the video ratio reply.
constexpr size_t kMaxJsonReplyBytes = 64u * 1024u;

// Whether `minutes` have passed since `last` (seconds since 1970). A stored time in the future
// (the clock set back) is not due; a damaged one cannot overflow the difference.
bool intervalPassed(int64_t now, int64_t last, int minutes) {
    if (last > now) return false;
    // Subtracting as unsigned gives the true distance even for a hugely negative stored time,
    // where a signed subtraction would overflow.
    const uint64_t elapsed = static_cast<uint64_t>(now) - static_cast<uint64_t>(last);
    // With 30 minutes the limit is 1800 seconds: 1799 is too early, 1800 is due. Zero or negative
    // minutes are due at once, and so is a stored time of 0 for any ordinary interval.
    return elapsed >= static_cast<uint64_t>(minutes < 0 ? 0 : minutes) * 60u;
}

}  // namespace

// Null until the first getInstance() and again after resetForTesting(); the static handlers test
// it before each use.
AdsManager* AdsManager::instance_ = nullptr;

// The pointer is set before initialize() runs, so an event or a nested getInstance() call during
// set-up finds this object instead of building a second one.
AdsManager* AdsManager::getInstance() {
    if (!instance_) {
        instance_ = new AdsManager();
        instance_->initialize();
    }
    return instance_;
}

// The pointer has to be cleared after the delete, or getInstance() would hand out the dead object.
void AdsManager::resetForTesting() {
    delete instance_;
    instance_ = nullptr;
}

AdsManager::AdsManager() {
    // Binds the four video natives; they do nothing until a listener is set.
    CommonFunction::getInstance()->setAdsVideoCallback(nullptr, nullptr, nullptr, nullptr);
}

AdsManager::~AdsManager() {
    // Only in tests: the kit must not call into a deleted listener.
    if (engine::kit::BannerAds::getListener() == this) engine::kit::BannerAds::removeListener();
    // The listener is compared first, so that a listener set by someone else is left in place.
    if (engine::kit::InterstitialAds::getListener() == this)
        engine::kit::InterstitialAds::removeListener();
    // Balances the retain() in loadHouseAds(). The menu may still hang on a layer, which holds it
    // as a child, so it is detached before the release.
    if (houseAdsMenu) {
        if (houseAdsMenu->getParent()) houseAdsMenu->removeFromParent();
        houseAdsMenu->release();
    }
    // Both views were retained when created. Their handlers are cleared before the detach and
    // release, so a page still loading has nothing left to call.
    for (engine::WebView* view : {moreApp_, webViewIcon}) {
        if (!view) continue;
        view->setOnShouldStartLoading(nullptr);
        view->setOnDidFinishLoading(nullptr);
        view->setOnDidFailLoading(nullptr);
        if (view->getParent()) view->removeFromParent();
        view->release();
    }
}

// Runs once for each manager, from getInstance(). The two web views start loading their pages here
// while still hidden and without a parent.
void AdsManager::initialize() {
    lastMovieTime = engine::nowSeconds();
    lastVideoTime = lastMovieTime;

    const std::string server = GameConfig::instance().get(config::kAdServerAddress);
    const std::string lang = Game::getLanguage();
    const std::string package = CommonFunction::getInstance()->getPackageName();
    const std::string moreAppUrl = server + "/app/apps2.php?l=" + lang + "&os=android&pn=" + package;
    const std::string iconUrl = server + "/ad/android/house_top/?pn=" + package + "&l=" + lang;
    engine::log("AdsManager: moreAppUrl %s", moreAppUrl.c_str());
    engine::log("AdsManager: webViewIconUrl %s", iconUrl.c_str());
    createMoreApp(moreAppUrl);
    createWebViewIcon(iconUrl);

    // On a Japanese device the kit's plug-ins are left alone and chartboostInited_ stays false,
    // which makes the chartboost methods below return early or answer false.
    if (!isJapanese()) {
        engine::log("AdsManager: init banner plug-in");
        engine::kit::BannerAds::init();
        engine::kit::BannerAds::setListener(this);
        engine::log("AdsManager: init interstitial plug-in");
        engine::kit::InterstitialAds::init();
        // The listener is in place before the first cache request, so that onChartboostCached()
        // can report the video as soon as it is ready.
        engine::kit::InterstitialAds::setListener(this);
        engine::kit::InterstitialAds::setAutoCacheAds(true);
        engine::kit::InterstitialAds::cache("Rewarded-Video");
        chartboostInited_ = true;
    }
}

// --- banners ---------------------------------------------------------------------------

AdsBanner* AdsManager::findBanner(const std::string& name) const {
    // Searches in the order of creation, so of two banners with the same name only the first is
    // reached by name. The pointer is not owned by the caller, but it survives later additions:
    // the vector moves its unique_ptrs, not the banners.
    for (const auto& b : banners_)
        if (b->getName() == name) return b.get();
    return nullptr;
}

// Returns copies, so changing them has no effect on the banners.
std::vector<AdsManager::Banner> AdsManager::banners() const {
    std::vector<Banner> out;
    for (const auto& b : banners_) {
        Banner copy;
        copy.name = b->getName();
        // The network is read from the object's class; whatever is neither of the first two is
        // reported as Adstir.
        if (dynamic_cast<const AdsBannerAdmob*>(b.get()))
            copy.network = "AdMob";
        else if (dynamic_cast<const AdsBannerAdGeneration*>(b.get()))
            copy.network = "AdGeneration";
        else
            copy.network = "Adstir";
        // This is the intent, so a banner covered by a house ad still reads as visible.
        copy.visible = b->isVisible();
        out.push_back(copy);
    }
    return out;
}

void AdsManager::initBannerAdGeneration() { CommonFunction::getInstance()->initAdGenerationBanner(); }

// The banner is added to the end of the list, which owns it. The tag is not checked against
// banners already there, and the eight numbers and the position text pass through unchanged.
void AdsManager::createBannerAdGeneration(const std::string& tag, const std::string& spotId,
                                          float f1, float f2, float f3, float f4, float f5,
                                          float f6, float f7, float f8,
                                          const std::string& position) {
    banners_.push_back(std::make_unique<AdsBannerAdGeneration>(tag, spotId, f1, f2, f3, f4, f5, f6,
                                                               f7, f8, position));
}

void AdsManager::createBannerAdmob(const std::string& adUnitName) {
    banners_.push_back(std::make_unique<AdsBannerAdmob>(adUnitName));
}

void AdsManager::initBannerAdstir(const std::string& id) {
    CommonFunction::getInstance()->initAdstirBanner(id.c_str());
}

void AdsManager::createBannerAdstir(const std::string& name, float f1, float f2, float f3,
                                    float f4, float f5, float f6, float f7, float f8,
                                    const std::string& position) {
    engine::log("AdsManager: createBannerAdstir %s", position.c_str());
    banners_.push_back(
        std::make_unique<AdsBannerAdstir>(name, f1, f2, f3, f4, f5, f6, f7, f8, position));
}

// Banners already meant to be visible are skipped, so a repeated call does not show them twice.
void AdsManager::showBanner() {
    for (auto& b : banners_)
        if (!b->isVisible()) showMeantVisible(*b);
}

void AdsManager::showBanner(const std::string& name) {
    AdsBanner* b = findBanner(name);
    if (b && !b->isVisible()) showMeantVisible(*b);
}

void AdsManager::showMeantVisible(AdsBanner& banner) {
    // Over a house ad only the intent changes; closing the house ad brings the banner up.
    if (isHouseAdsShowing())
        banner.setVisible(true);
    else
        banner.show(true);
}

// This also works while a house ad covers the banner: hide(true) ends the intent, so
// restoreAfterHouseAds() will not bring it back.
void AdsManager::hideBanner(const std::string& name) {
    AdsBanner* b = findBanner(name);
    if (b && b->isVisible()) b->hide(true);
}

void AdsManager::hideBanner() {
    for (auto& b : banners_)
        if (b->isVisible()) b->hide(true);
}

// An ad can finish loading long after it was asked for, so the present state decides. One that
// arrives under a house ad is left for restoreAfterHouseAds(), and one whose banner has since been
// hidden, or whose name is unknown, is ignored.
void AdsManager::adViewDidReceiveAd(const std::string& name) {
    engine::log("AdsManager::adViewDidReceiveAd %s", name.c_str());
    if (isHouseAdsShowing()) return;
    AdsBanner* b = findBanner(name);
    if (b && b->isVisible()) engine::kit::BannerAds::show(name);
}

// A failed banner loses its intent as well. It stays away after a house ad closes, and a later
// adViewDidReceiveAd() does not show it, until showBanner() asks for it again.
void AdsManager::adViewDidFailToReceiveAdWithError(const std::string& name, const std::string& error) {
    engine::log("AdsManager::adViewDidFailToReceiveAdWithError %s %s", name.c_str(), error.c_str());
    AdsBanner* b = findBanner(name);
    if (b && b->isVisible()) b->hide(true);
}

void AdsManager::adViewWillPresentScreen(const std::string& name) {
    engine::log("AdsManager::adViewWillPresentScreen %s", name.c_str());
}
void AdsManager::adViewDidDismissScreen(const std::string& name) {
    engine::log("AdsManager::adViewDidDismissScreen %s", name.c_str());
}
void AdsManager::adViewWillDismissScreen(const std::string& name) {
    engine::log("AdsManager::adViewWillDismissScreen %s", name.c_str());
}
void AdsManager::adViewWillLeaveApplication(const std::string& name) {
    engine::log("AdsManager::adViewWillLeaveApplication %s", name.c_str());
}

// --- interstitials ---------------------------------------------------------------------

void AdsManager::initInterstitialImobile(const std::string& publisherId,
                                         const std::string& mediaId, const std::string& spotId) {
    CommonFunction::getInstance()->initImobileInterstitial(publisherId.c_str(), mediaId.c_str(),
                                                           spotId.c_str());
    // showInterstitialImobile() and isInterstitialImobileShowing() rest on this flag; without it
    // neither calls the native side.
    imobileInited_ = true;
}

void AdsManager::showInterstitialImobile() {
    if (!imobileInited_) {
        engine::log("AdsManager: showInterstitialImobile return [NotInited]");
        return;
    }
    CommonFunction::getInstance()->showImobileInterstitial();
}

bool AdsManager::isInterstitialImobileShowing() {
    // The flag is tested first, so the native side is not asked before it has been set up.
    return imobileInited_ && CommonFunction::getInstance()->isImobileInterstitialShowing();
}

void AdsManager::showChartboost(const std::string& location) {
    if (!chartboostInited_) {
        engine::log("AdsManager: showChartboost return [NotInited]");
        return;
    }
    // One count for interstitials and videos: only every third request shows.
    ++chartboostShowCount;
    // Requests 1 and 2 return here, 3 shows, 4 and 5 return, 6 shows. Locations are not told
    // apart, so two interstitial requests followed by a video request show the video. Requests
    // made before the set-up are not counted.
    if (chartboostShowCount % 3 != 0) return;
    engine::log("AdsManager: showChartboost %s", location.c_str());
    engine::kit::InterstitialAds::show(location);
}

// Asking does not advance the request count kept by showChartboost().
bool AdsManager::isChartboostAvailable(const std::string& location) {
    return chartboostInited_ && engine::kit::InterstitialAds::isAvailable(location);
}

bool AdsManager::isChartboostVisible() {
    return chartboostInited_ && engine::kit::InterstitialAds::isAnyViewVisible();
}

void AdsManager::hideChartboost() {
    if (chartboostInited_) engine::kit::InterstitialAds::closeImpression();
}

// Both branches may end without an ad: the Japanese one needs initInterstitialAdstir() first, the
// other goes through the one-in-three count.
void AdsManager::showInterstitial() {
    if (isJapanese())
        showInterstitialAdstir("2");
    else
        showChartboost("Static-Interstitial");
}

void AdsManager::initInterstitialAdstir(const std::string& id, const std::vector<int>& spots) {
    CommonFunction::getInstance()->initAdstirInterstitial(id.c_str(), spots);
    adstirInterstitialInited_ = true;
}

void AdsManager::createInterstitialAdstir(const std::string& number) {
    // The text is turned into a number by reading its leading integer; text without one is passed
    // on as -1.
    CommonFunction::getInstance()->createAdstirInterstitial(AdsBannerAdGeneration::stoi(number));
}

// Before initInterstitialAdstir() the request is dropped without a log line.
void AdsManager::showInterstitialAdstir(const std::string& number) {
    if (adstirInterstitialInited_)
        CommonFunction::getInstance()->showAdstirInterstitial(AdsBannerAdGeneration::stoi(number));
}

void AdsManager::initInterstitialNend(const std::string& apiKey, const std::string& spotId) {
    CommonFunction::getInstance()->initNendInterstitial(apiKey.c_str(), spotId.c_str());
    nendInterstitialInited_ = true;
}

void AdsManager::showInterstitialNend() {
    if (nendInterstitialInited_) CommonFunction::getInstance()->showNendInterstitial();
}

void AdsManager::initOtherAID(const std::string& id) { CommonFunction::getInstance()->initAID(id.c_str()); }

void AdsManager::showOtherAID() { CommonFunction::getInstance()->showAIDDialog(); }

// The kit reports interstitials and videos through the same events. The location name separates
// them, and only videos are passed on to the game's video listener.
void AdsManager::onChartboostCached(const std::string& location) {
    engine::log("AdsManager::onChartboostCached %s", location.c_str());
    if (hasVideo(location)) onAdsVideoReady();
}
// The answer is the same for every location; the one-in-three choice was already made in
// showChartboost().
bool AdsManager::onChartboostShouldDisplay(const std::string& location) {
    engine::log("AdsManager::onChartboostShouldDisplay %s", location.c_str());
    return true;
}
void AdsManager::onChartboostDisplay(const std::string& location) {
    engine::log("AdsManager::onChartboostDisplay %s", location.c_str());
    if (hasVideo(location)) onAdsVideoStarted();
}
void AdsManager::onChartboostDismiss(const std::string& location) {
    engine::log("AdsManager::onChartboostDismiss %s", location.c_str());
}
void AdsManager::onChartboostClose(const std::string& location) {
    engine::log("AdsManager::onChartboostClose %s", location.c_str());
    if (hasVideo(location)) onAdsVideoClosed();
}
void AdsManager::onChartboostClick(const std::string& location) {
    engine::log("AdsManager::onChartboostClick %s", location.c_str());
}
// There is no location test here, unlike the other events passed on. The amount is only logged,
// because the game's listener takes no argument.
void AdsManager::onChartboostReward(const std::string& location, int reward) {
    engine::log("AdsManager::onChartboostReward %s %d", location.c_str(), reward);
    onAdsVideoReward();
}
void AdsManager::onChartboostFailedToLoad(const std::string& location, unsigned error) {
    engine::log("AdsManager::onChartboostFailedToLoad %s %u", location.c_str(), error);
}
void AdsManager::onChartboostFailToRecordClick(const std::string& location, unsigned error) {
    engine::log("AdsManager::onChartboostFailToRecordClick %s %u", location.c_str(), error);
}
void AdsManager::onChartboostConfirmation() { engine::log("AdsManager::onChartboostConfirmation"); }
void AdsManager::onChartboostCompleteStore() { engine::log("AdsManager::onChartboostCompleteStore"); }

// --- rewarded video --------------------------------------------------------------------

void AdsManager::setVideoRatio(const std::string& url) {
    // The address is kept even when it is not one that can be requested.
    videoRatioUrl_ = url;
    // Without the maker's server (the desktop build) the split stays as it is.
    if (!isOpenableLink(url)) {
        engine::log("AdsManager: no video ratio address set up");
        return;
    }
    engine::HttpRequest request;
    request.method = engine::HttpRequest::Method::GET;
    request.url = url;
    request.tag = "VideoRatio";
    // Bounds the reply, which is read as one small JSON object.
    request.maxBodyBytes = kMaxJsonReplyBytes;
    request.callback = [](const engine::HttpResponse& response) {
        // The manager outlives every request in the game; tests may have replaced it.
        if (instance_) instance_->onVideoRatioHttpRequestCompleted(response);
    };
    // The request is moved into the client, so it must be filled in completely before this line.
    engine::HttpClient::instance().send(std::move(request));
}

// The split is changed only by a reply with status 200 whose body parses to a JSON object; in all
// other cases the earlier values stay.
void AdsManager::onVideoRatioHttpRequestCompleted(const engine::HttpResponse& response) {
    engine::log("HTTP GET Video ratio success!");
    engine::log("HTTP GET Video ratio Status Code: %ld, tag = %s", response.statusCode,
                response.tag.c_str());
    if (response.statusCode != 200) {
        engine::log("HTTP GET Video ratio response failed, error buffer: %s",
                    response.errorText.c_str());
        return;
    }
    const std::string body = response.bodyText();
    engine::log("HTTP GET Video ratio json: %s", body.c_str());
    const engine::JsonValue json = engine::JsonValue::parse(body);
    if (!json.isObject()) return;
    // Percentages: a value outside 0..100 from the server is held to the range.
    adfurikunRatio = clampPercent(json.getInt("adfurikun", 50));
    // A reply that lacks a key gives 50 for it, not the value held before.
    smaadRatio = clampPercent(json.getInt("smaad", 50));
}

void AdsManager::initVideoAdfurikun(const std::string& appId) {
    CommonFunction::getInstance()->initAdfurikunVideo(appId.c_str());
    // Until this is set, isVideoAdfurikunReady() answers false and showVideoAdfurikun() returns
    // without calling the native side.
    adfurikunInited_ = true;
}

void AdsManager::initVideoSmaad(const std::string& zoneId, const std::string& userId) {
    CommonFunction::getInstance()->initSmaadVideo(zoneId.c_str(), userId.c_str());
    smaadInited_ = true;
}

bool AdsManager::isVideoAdfurikunReady() {
    if (!adfurikunInited_) {
        engine::log("AdsManager: isVideoAdfurikunReady return [NotInited]");
        return false;
    }
    return CommonFunction::getInstance()->isAdfurikunVideoReady();
}

void AdsManager::showVideoAdfurikun() {
    if (!adfurikunInited_) {
        engine::log("AdsManager: showVideoAdfurikun return [NotInited]");
        return;
    }
    CommonFunction::getInstance()->showAdfurikunVideo();
}

// Answers false before initVideoSmaad(), without asking the native side.
bool AdsManager::isVideoSmaadReady() {
    return smaadInited_ && CommonFunction::getInstance()->isSmaadVideoReady();
}

void AdsManager::showVideoSmaad() {
    if (!smaadInited_) {
        engine::log("AdsManager: showVideoSmaad return [NotInited]");
        return;
    }
    CommonFunction::getInstance()->showSmaadVideo();
}

// The networks are asked in turn and the first yes ends the search. The kit's video can only count
// where initialize() set the kit up.
bool AdsManager::isVideoReady() {
    return isVideoAdfurikunReady() || isVideoSmaadReady() || isChartboostAvailable("Rewarded-Video");
}

void AdsManager::showVideo() {
    if (!isJapanese()) {
        // This path shares the request count with the interstitials, so a call may return without
        // showing a video.
        showChartboost("Rewarded-Video");
        return;
    }
    // The draw is compared with adfurikunRatio: at 70, values 0 to 69 prefer adfurikun and 70 to
    // 99 prefer smaad. A ratio of 0 always prefers smaad and 100 always prefers adfurikun.
    const int r = engine::rand() % 100;
    if (r < adfurikunRatio) {
        // The draw only sets the preference. If the preferred network has no video ready, the
        // other is tried without a ready check of its own; it still returns with a log line when
        // it was not set up.
        if (isVideoAdfurikunReady())
            showVideoAdfurikun();
        else
            showVideoSmaad();
    } else {
        // The mirror image of the branch above: smaad first, adfurikun as the fallback.
        if (isVideoSmaadReady())
            showVideoSmaad();
        else
            showVideoAdfurikun();
    }
}

// Of the networks only imobile is told about the pause; resume() is its counterpart.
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

// Adds one entry to each of two lists. The show and hide methods use one index for both, so the
// lists must grow together and keep the same order.
void AdsManager::createWebViewAds(int index, const std::string& pageUrl, const engine::Size& size,
                                  const engine::Vec2& position) {
    WebViewAd w;
    w.id = index;
    w.url = pageUrl;
    w.size = size;
    w.position = position;
    webViews_.push_back(w);
    webViewAdList_.push_back(std::make_unique<AdsWebView>(index, pageUrl, size, position));
}

// Finds the ad that owns a given native view by comparing pointers; null when the view belongs to
// none of them.
AdsWebView* AdsManager::webViewAdOf(const engine::WebView* view) const {
    for (const auto& w : webViewAdList_)
        if (w->getWebView() == view) return w.get();
    return nullptr;
}

void AdsManager::createMoreApp(const std::string& url) {
    // A later call changes nothing, even with another address.
    if (moreApp_) return;
    moreApp_ = engine::WebView::create();
    // The view spends most of its life without a parent, so the manager holds its own reference
    // until the destructor.
    moreApp_->retain();
    moreApp_->setVisible(false);
    // The view is anchored at y 0 and is 50 shorter than the screen: on a screen 960 high it
    // covers 0 to 910 and leaves the last 50 free.
    moreApp_->setContentSize(engine::Size(Game::SCREEN_SIZE.x, Game::SCREEN_SIZE.y - 50));
    moreApp_->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
    moreApp_->setPosition(engine::Vec2(Game::SCREEN_CENTER.x, 0));
    moreApp_->loadURL(url);
}

void AdsManager::showMoreApp(engine::Node* node) {
    if (!moreApp_) return;
    // A node can have only one parent, so the view leaves its old scene before it is added to the
    // new one.
    if (moreApp_->getParent()) {
        engine::log("AdsManager: showMoreApp Error to add _moreApp to scene, already added.");
        moreApp_->removeFromParent();
    }
    // With a null node the call therefore amounts to detaching the view.
    if (!node) return;
    node->addChild(moreApp_, 10000);
    moreApp_->setVisible(true);
}

void AdsManager::hideMoreApp() {
    // A view that is already hidden is left as it is.
    if (!moreApp_ || !moreApp_->isVisible()) return;
    moreApp_->setVisible(false);
    // The manager's own reference keeps the view alive after the detach, and the next
    // showMoreApp() adds the same view without loading the address again.
    if (moreApp_->getParent()) moreApp_->removeFromParent();
}

void AdsManager::createWebViewIcon(const std::string& url) {
    // Like the other view it is made once; later addresses are ignored.
    if (webViewIcon) return;
    webViewIconShown = false;
    webViewIcon = engine::WebView::create();
    webViewIcon->retain();
    webViewIcon->setVisible(false);
    webViewIcon->setFocusEnabled(false);
    webViewIcon->setContentSize(engine::Size(Game::SCREEN_SIZE.x, 100));
    webViewIcon->loadURL(url);
    webViewIcon->setOnShouldStartLoading(webViewIconShouldStartLoadWithRequest);
    webViewIcon->setOnDidFinishLoading(webViewIconDidFinishLoad);
    webViewIcon->setOnDidFailLoading(webViewIconDidFailLoad);
}

// Can be called again to move the view to another node or to the other edge, since it is detached
// first. Gravity 1 puts it against y 0, any other value against the opposite edge.
void AdsManager::showWebViewIcon(engine::Node* node, int gravity) {
    if (!webViewIcon) return;
    if (webViewIcon->getParent()) webViewIcon->removeFromParent();
    if (!node) return;
    // Records the intent apart from the view's own visibility. It is set only after the null check
    // above, so code that finds it true may use webViewIcon without testing it.
    webViewIconShown = true;
    if (gravity == 1) {
        webViewIcon->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
        webViewIcon->setPosition(engine::Vec2(Game::SCREEN_CENTER.x, 0));
    } else {
        webViewIcon->setAnchorPoint(engine::Vec2(0.5f, 1.0f));
        webViewIcon->setPosition(engine::Vec2(Game::SCREEN_CENTER.x, Game::SCREEN_SIZE.y));
    }
    node->addChild(webViewIcon, 10000);
    // A native view would draw over the house ad: it waits for the close.
    webViewIcon->setVisible(!isHouseAdsShowing());
}

void AdsManager::hideWebViewIcon() {
    // Cleared first, so that closing a house ad later does not bring the view back.
    webViewIconShown = false;
    if (!webViewIcon) return;
    webViewIcon->setVisible(false);
    if (webViewIcon->getParent()) webViewIcon->removeFromParent();
}

void AdsManager::showWebViewAds(engine::Node* node) {
    for (size_t i = 0; i < webViewAdList_.size(); ++i) {
        if (webViewAdList_[i]->isVisible()) continue;
        // The node has to be given here even under a house ad, because restoreAfterHouseAds()
        // shows the view again with a null node.
        webViewAdList_[i]->show(node, true);
        // Mirrors the intent in the plain list. Covering the ad with hide(false) does not touch
        // it, so isWebViewAdsShowing() stays true beneath a house ad.
        webViews_[i].visible = true;
        // A native view would draw over the house ad: it waits for the close.
        if (isHouseAdsShowing()) webViewAdList_[i]->hide(false);
    }
}

void AdsManager::hideWebViewAds() {
    for (size_t i = 0; i < webViewAdList_.size(); ++i) {
        if (!webViewAdList_[i]->isVisible()) continue;
        // With true the intent ends as well, so closing a house ad leaves this view hidden.
        webViewAdList_[i]->hide(true);
        webViews_[i].visible = false;
    }
}

void AdsManager::showWebViewAds(engine::Node* node, int id) {
    for (size_t i = 0; i < webViewAdList_.size(); ++i) {
        // Ids are not checked for duplicates when ads are created; the first match is handled and
        // the loop ends, so a later ad with the same id is not reached.
        if (webViewAdList_[i]->getId() != id) continue;
        if (!webViewAdList_[i]->isVisible()) {
            webViewAdList_[i]->show(node, true);
            webViews_[i].visible = true;
            if (isHouseAdsShowing()) webViewAdList_[i]->hide(false);
        }
        return;
    }
}

// An unknown id, or an ad that is already hidden, leaves everything unchanged.
void AdsManager::hideWebViewAds(int id) {
    for (size_t i = 0; i < webViewAdList_.size(); ++i) {
        if (webViewAdList_[i]->getId() != id) continue;
        if (webViewAdList_[i]->isVisible()) {
            webViewAdList_[i]->hide(true);
            webViews_[i].visible = false;
        }
        return;
    }
}

bool AdsManager::isWebViewAdsShowing(int id) const { return isWebViewAdsVisible(id); }

bool AdsManager::isWebViewAdsShowing() const {
    for (const auto& w : webViews_)
        if (w.visible) return true;
    return false;
}

// Answers from the intent, not from the screen; an unknown id gives false.
bool AdsManager::isWebViewAdsVisible(int id) const {
    for (const auto& w : webViews_)
        if (w.id == id) return w.visible;
    return false;
}

// Only allows or forbids future shows. An ad comes up at the next due update(), and switching off
// does not take down one that is already up.
void AdsManager::showHouseAds(bool on) { houseAdsOn_ = on; }

// Meant to be called repeatedly with the layer now in use: each call cleans up after a vanished
// scene and then checks whether an ad is due. The dialog ad is not handled here;
// processDialogAds() needs its own call.
void AdsManager::update(float dt, engine::Node* layer) { processHouseAds(dt, layer); }

// Builds the menu, still hidden, from the saved picture; processHouseAds() shows it later. Both
// failure returns come before the menu is touched, so an earlier menu survives a bad file.
bool AdsManager::loadHouseAds() {
    const std::string path = houseads::picturePath();
    if (!engine::FileUtils::instance().isFileExist(path)) {
        engine::log("AdsManager: House ads image not exist, %s", path.c_str());
        return false;
    }
    // The engine sizes a picture from the writable folder before decoding it, and refuses one
    // that is not a PNG or too large.
    engine::Texture* texture = engine::Texture::createFromFile(path);
    // The width is a divisor in the scale below, so it must be above zero.
    if (texture->isPlaceholder() || texture->getPixelsWide() <= 0 || texture->getContentSize().height <= 0) {
        engine::log("AdsManager: House ads image is not a picture, %s", path.c_str());
        return false;
    }
    // The menu is created once and reused. The extra reference keeps it alive between layers; only
    // its children are replaced.
    if (!houseAdsMenu) {
        houseAdsMenu = engine::Menu::create();
        houseAdsMenu->setPosition(engine::Vec2(0, 0));
        houseAdsMenu->retain();
    }
    houseAdsMenu->setVisible(false);
    houseAdsMenu->removeAllChildren();
    // This points to a child without owning it, so it must not outlive removeAllChildren(). Null
    // also tells processHouseAds() that there is nothing to show.
    houseAdsItem = nullptr;

    engine::Director& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    const engine::Vec2 origin = director.getVisibleOrigin();
    const engine::Vec2 centre(origin.x + visible.width / 2, origin.y + visible.height / 2);

    auto* backdrop = engine::MenuItemImage::create("Ads/none.png", "Ads/none.png", [](engine::Node*) {});
    backdrop->setPosition(centre);
    backdrop->setScale(visible.width * 2, visible.height * 2);
    backdrop->setEnabled(false);

    // The normal and the pressed state each need a sprite of their own, though both draw the same
    // texture.
    auto* picture = engine::MenuItemSprite::create(engine::Sprite::createWithTexture(texture),
                                                   engine::Sprite::createWithTexture(texture),
                                                   [this](engine::Node*) { houseAdsClicked(); });
    // Brings every picture to a width of 518 and keeps its proportions: 1036 by 800 gets scale 0.5
    // and appears as 518 by 400.
    const float scale = 518.0f / texture->getContentSize().width;
    picture->setPosition(centre);
    picture->setScale(scale);

    auto* close = engine::MenuItemImage::create("Ads/btn_close_off.png", "Ads/btn_close_on.png",
                                                [this](engine::Node*) { houseAdsCloseClicked(); });
    // Centres the button on the picture's corner, half the scaled size from the centre: 259 and
    // 200 for a picture shown at 518 by 400.
    close->setPosition(engine::Vec2(centre.x + texture->getContentSize().width * scale / 2,
                                    centre.y + texture->getContentSize().height * scale / 2));

    houseAdsMenu->addChild(backdrop, 0);
    houseAdsMenu->addChild(picture, 1);
    houseAdsMenu->addChild(close, 10);
    // Set last, when the menu is complete; from here on processHouseAds() may show it.
    houseAdsItem = picture;
    engine::log("AdsManager: loading house ads %s", path.c_str());
    return true;
}

// Visible alone is not enough. A menu on a scene covered by a pushed one is visible but not
// running, so ads on the covering scene behave as if there were no house ad.
bool AdsManager::isHouseAdsShowing() const {
    return houseAdsMenu && houseAdsMenu->isVisible() && houseAdsMenu->isRunning();
}

// For a layer that is about to go. A menu on another layer is left alone. A closed menu is still
// attached to its layer, so this detaches that one too.
void AdsManager::removeHouseAdsFrom(engine::Node* layer) {
    if (!houseAdsMenu || !layer || houseAdsMenu->getParent() != layer) return;
    houseAdsMenu->removeFromParent();
    restoreAfterHouseAds();
}

void AdsManager::processHouseAds(float dt, engine::Node* layer) {
    (void)dt;
    // Shown on a scene that has left the scene stack without a close: take it down, so that
    // what it covered comes back and it can show again. A scene only covered by a pushed one
    // keeps it: the player finds it again when that scene returns.
    if (houseAdsMenu && houseAdsMenu->isVisible() &&
        !engine::Director::instance().isInSceneStack(houseAdsMenu->getScene())) {
        // The manager's reference keeps the menu alive here, ready for the next show.
        if (houseAdsMenu->getParent()) houseAdsMenu->removeFromParent();
        restoreAfterHouseAds();
    }
    // An ad already up is not shown a second time, and without a loaded picture there is nothing
    // to show.
    if (!houseAdsOn_ || !houseAdsItem || !houseAdsMenu || houseAdsMenu->isVisible() || !layer) return;
    const int64_t now = engine::nowSeconds();
    const int64_t last = engine::Settings::instance().getInt64("HOUSE_ADS_LAST_TIME", 0);
    // With no stored time the default 0 makes the first ad due as soon as its picture is loaded.
    if (!intervalPassed(now, last, houseAdsFrequency)) return;
    // Closing only hides the menu, so it may still hang on the layer of its last show.
    if (houseAdsMenu->getParent()) houseAdsMenu->removeFromParent();
    // One above the 10000 used for the web views. That order does not hold back native views,
    // which is why they are hidden below.
    layer->addChild(houseAdsMenu, 10001);
    houseAdsMenu->setVisible(true);
    // Passing false takes the banner off the screen but keeps isVisible() true, and that is how
    // restoreAfterHouseAds() knows which ones to bring back.
    for (auto& b : banners_)
        if (b->isVisible()) b->hide(false);
    if (webViewIconShown) webViewIcon->setVisible(false);
    for (auto& w : webViewAdList_)
        if (w->isVisible()) w->hide(false);
    // The interval runs from the moment of showing, not of closing, and is kept in the settings,
    // so it carries over to the next run.
    engine::Settings::instance().setInt64("HOUSE_ADS_LAST_TIME", now);
}

void AdsManager::houseAdsClicked() {
    const std::string url = "http://" + houseAdsLink;
    if (isOpenableLink(url)) engine::Application::instance().openURL(url);
    restoreAfterHouseAds();
}

void AdsManager::houseAdsCloseClicked() {
    engine::log("AdsManager: House ads closed.");
    restoreAfterHouseAds();
}

void AdsManager::restoreAfterHouseAds() {
    // Hidden before anything is shown again, so that isHouseAdsShowing() is already false if a
    // banner event arrives meanwhile. The menu keeps its parent; the next show or
    // removeHouseAdsFrom() detaches it.
    if (houseAdsMenu) houseAdsMenu->setVisible(false);
    // False leaves the intent alone. Banners hidden or failed while the ad was up have lost theirs
    // and are skipped.
    for (auto& b : banners_)
        if (b->isVisible()) b->show(false);
    if (webViewIconShown) webViewIcon->setVisible(true);
    // The null node means no new parent is given; the view was given its node when it was first
    // shown.
    for (auto& w : webViewAdList_)
        if (w->isVisible()) w->show(nullptr, false);
}

bool AdsManager::isOpenableLink(const std::string& url) {
    std::string head;
    for (char c : url.substr(0, 8)) head += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool http = head.rfind("http://", 0) == 0 && url.size() > 7;
    const bool https = head.rfind("https://", 0) == 0 && url.size() > 8;
    return http || https;
}


void AdsManager::setHouseAds(const std::string& imageAddress, const std::string& link, int minutes) {
    houseAdsFrequency = minutes;
    houseAdsLink = link;
    houseAdsImage = imageAddress;
    // The same ad was already downloaded and decoded, perhaps in an earlier run. Its menu is built
    // from the saved file unless this run has one, and no request is sent.
    if (loadedHouseAds(imageAddress, link)) {
        if (!houseAdsItem) loadHouseAds();
        return;
    }
    // Only one picture request is started at a time.
    if (!houseAdsDownloading) {
        engine::HttpRequest request;
        request.url = houseads::pictureUrl(imageAddress);
        request.tag = "HOUSEADS";
        request.maxBodyBytes = kMaxPictureBytes;
        // Captures nothing and looks the manager up when the reply arrives, so a manager deleted
        // meanwhile is not called.
        request.callback = [](const engine::HttpResponse& r) {
            if (AdsManager* m = AdsManager::peekInstance()) m->onHouseAdsHttpRequestCompleted(&r);
        };
        engine::HttpClient::instance().send(std::move(request));
        houseAdsDownloading = true;
    }
    engine::Settings& store = engine::Settings::instance();
    store.setString("HOUSE_ADS_IMAGE_LINK", imageAddress);
    store.setString("HOUSE_ADS_LINK", link);
    store.setInt("HOUSE_ADS_FREQ", minutes);
    // Stays false until the picture is saved and decoded. If the game ends during the download,
    // the next run finds false and fetches the picture again.
    store.setBool("HOUSE_ADS_DOWNLOAD_FLAG", false);
    store.flush();
}

// True only when a finished download matches both texts, so a changed link alone is enough to
// cause a new download.
bool AdsManager::loadedHouseAds(const std::string& imageAddress, const std::string& link) {
    engine::Settings& store = engine::Settings::instance();
    return store.getBool("HOUSE_ADS_DOWNLOAD_FLAG", false) &&
           store.getString("HOUSE_ADS_IMAGE_LINK") == imageAddress &&
           store.getString("HOUSE_ADS_LINK") == link;
}

// The order is check, save, decode, mark as done. Each failure returns before the mark, so an
// unfinished picture is never taken for a loaded one.
void AdsManager::onHouseAdsHttpRequestCompleted(const engine::HttpResponse* response) {
    if (!response) return;
    if (!response->succeeded) {
        // No retry in this run: the flag stays set.
        engine::log("AdsManager: House ads image download response failed, error buffer: %s",
                    response->errorText.c_str());
        return;
    }
    // Judged by its header before anything is stored or decoded: a small reply may declare a
    // picture that would take gigabytes once decoded.
    const std::string refusal = engine::Texture::outsidePictureRefusal(
        reinterpret_cast<const unsigned char*>(response->body.data()), response->body.size());
    if (!refusal.empty()) {
        engine::log("AdsManager: House ads image refused, nothing saved: %s", refusal.c_str());
        return;
    }
    const std::string path = houseads::picturePath();
    std::vector<unsigned char> bytes(response->body.begin(), response->body.end());
    if (!engine::FileUtils::instance().writeDataToFile(bytes, path)) {
        engine::log("AdsManager: House ads image could not be saved, %s", path.c_str());
        return;
    }
    // Decoded once, into the menu; a file that does not decode is dropped.
    if (!loadHouseAds()) {
        // Removes the rejected file, so that a later loadHouseAds() does not find it.
        std::remove(path.c_str());
        engine::log("AdsManager: House ads image is not a picture, dropped.");
        return;
    }
    // Set only after loadHouseAds() succeeded. loadedHouseAds() takes it as proof that the file on
    // disk can be used.
    engine::Settings::instance().setBool("HOUSE_ADS_DOWNLOAD_FLAG", true);
    engine::Settings::instance().flush();
    houseAdsDownloading = false;
    engine::log("AdsManager: Save house ads image success.");
}

void AdsManager::setDialogAds(const std::string& text, const std::string& link, int minutes) {
    // The Java side opens the link as it stands: only web links are kept.
    dialogAdsText = text;
    // A refused link becomes empty, and both methods that show the dialog return when the link is
    // empty.
    dialogAdsLink = isOpenableLink(link) ? link : std::string();
    dialogAdsFrequency = minutes;
    if (dialogAdsLink.empty() && !link.empty())
        engine::log("AdsManager: dialog ad dropped, its link is not http or https");
    engine::log("haha AdsManager: setDialogAds %s, %s, %d", dialogAdsText.c_str(),
                dialogAdsLink.c_str(), dialogAdsFrequency);
}

// Shows the dialog without waiting for the interval, though a frequency of zero or less still
// switches it off.
void AdsManager::showDialogAdsNow() {
    if (!hasDialogAds || dialogAdsFrequency <= 0) return;
    engine::log("haha Show Dialog ?? %s ", dialogAdsText.c_str());
    if (dialogAdsText.empty() || dialogAdsLink.empty()) return;
    CommonFunction::getInstance()->showDialogAds(LocalizedString("NOTICE_TEXT", "ERROR"), dialogAdsText,
                                                 LocalizedString("CANCEL_TEXT", "Cancel"),
                                                 LocalizedString("INSTALL_TEXT", "Install"), dialogAdsLink);
    // Stored here too, so the timed dialog waits a full interval after this one.
    engine::Settings::instance().setInt64("DIALOG_ADS_LAST_TIME", engine::nowSeconds());
}

void AdsManager::processDialogAds(float dt, engine::Node* layer) {
    (void)dt;
    (void)layer;
    // Zero or less means off here, whereas for the house ad it means due at once.
    if (!dialogAdsEnabled || dialogAdsFrequency <= 0) return;
    const int64_t now = engine::nowSeconds();
    if (!intervalPassed(now, engine::Settings::instance().getInt64("DIALOG_ADS_LAST_TIME", 0), dialogAdsFrequency))
        return;
    // Without a message or link there is nothing to show.
    if (dialogAdsText.empty() || dialogAdsLink.empty()) return;
    CommonFunction::getInstance()->showDialogAds(LocalizedString("NOTICE_TEXT", "ERROR"), dialogAdsText,
                                                 LocalizedString("CANCEL_TEXT", "Cancel"),
                                                 LocalizedString("INSTALL_TEXT", "Install"), dialogAdsLink);
    // Reached only when a dialog was requested. Being due without a text or link does not use up
    // the interval, so a text that arrives later appears at the next call.
    engine::Settings::instance().setInt64("DIALOG_ADS_LAST_TIME", now);
}

// The listener is kept as a plain pointer and never deleted here, so its owner must pass null
// before destroying it.
void AdsManager::setAdsVideoListener(AdsVideoListener* listener) {
    // Stored before the natives are bound, because the static handlers read it and drop the event
    // when it is null.
    videoListener_ = listener;
    CommonFunction* cf = CommonFunction::getInstance();
    if (listener) {
        cf->setAdsVideoCallback(&AdsManager::onAdsVideoReady, &AdsManager::onAdsVideoStarted,
                                &AdsManager::onAdsVideoReward, &AdsManager::onAdsVideoClosed);
        // A video may have become ready before anyone listened; that event is gone, so it is
        // reported now.
        if (isVideoReady()) listener->onAdsVideoReady();
    } else {
        // Unbinds the natives. Events from the kit still reach the static handlers, which stop at
        // the null listener.
        cf->setAdsVideoCallback(nullptr, nullptr, nullptr, nullptr);
    }
}

// Static, so it can be bound as a plain function; it finds the listener through instance_. Both
// the natives and the kit's events end here, so the game sees one kind of event whichever network
// played the video.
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


