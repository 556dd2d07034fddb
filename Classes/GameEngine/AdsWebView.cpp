/*
 * Runs small ad pages in native web views. Each ad object owns one view, which starts loading
 * hidden and is attached to a scene node on request. The free functions are the view's load
 * callbacks: one decides whether a URL may load in place, the others report finish or failure back
 * to the ad that owns the sender. The wish to show an ad is kept apart from the view's own
 * visibility, so a failed page can hide and reappear once a later load finishes.
 */
#include "GameEngine/AdsWebView.h"

#include <cctype>
#include <cstdio>

#include "GameEngine/AdsManager.h"
#include "core/GameConfig.h"
#include "engine/Actions.h"
#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/WebView.h"

namespace {

constexpr float kRetrySeconds = 30.0f;
// The one pending reload of a view: a newer failure replaces it instead of adding another.
constexpr int kRetryActionTag = 0x5254;

// Peeks rather than creates, so a late callback cannot bring the manager into being. Callers must
// handle null.
AdsWebView* adOf(const engine::WebView* view) {
    AdsManager* ads = AdsManager::peekInstance();
    return ads ? ads->webViewAdOf(view) : nullptr;
}

// Whether a host is `allowed` or one of its sub-domains (both lower case; never for "").
bool hostAllowed(const std::string& host, const std::string& allowed) {
    // Without this, an unset config address would match a URL that has no host, since both come
    // out as "".
    if (host.empty() || allowed.empty()) return false;
    // The dot test below keeps lookalikes out: against "ads", "x.ads" has a dot at index 5-3-1=1
    // and passes, while "xads" has 'x' at index 0 and fails.
    if (host == allowed) return true;
    // A sub-domain of the allowed host, e.g. "cdn." in front.
    return host.size() > allowed.size() && host.compare(host.size() - allowed.size(), allowed.size(), allowed) == 0 &&
           host[host.size() - allowed.size() - 1] == '.';
}

// The path of a URL ("" when it has none), without its query.
std::string urlPath(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return "";
    const size_t start = url.find_first_of("/?#", scheme + 3);
    if (start == std::string::npos || url[start] != '/') return "";
    const size_t end = url.find_first_of("?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A page the view may not load in place goes to the browser only when the player tapped a
// web link on a view he can see; a page that moves on its own never opens it.
void openIfTapped(engine::WebView* sender, const std::string& url, bool onScreen) {
    if (sender->isNavigationByTap() && onScreen && sender->getParent() && sender->isVisibleInTree() &&
        AdsManager::isOpenableLink(url))
        engine::Application::instance().openURL(url);
}

}  // namespace

std::string adsUrlHost(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return "";
    size_t start = scheme + 3;
    size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // User info goes before the port is cut, because it may hold a colon itself: "a:b@H:80"
    // becomes "H:80", then "H", then "h".
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) authority = authority.substr(at + 1);
    const size_t colon = authority.find(':');
    if (colon != std::string::npos) authority = authority.substr(0, colon);
    for (char& c : authority) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return authority;
}

AdsWebView::AdsWebView(int adId, const std::string& pageUrl, const engine::Size& size, const engine::Vec2& position)
    : id(adId) {
    webView = engine::WebView::create();
    // The ad's own reference, given back in the destructor, keeps the view alive while it is
    // detached.
    webView->retain();
    webView->setVisible(false);
    // The callbacks get only the view, so the tag carries the id they ask the manager about.
    webView->setTag(adId);
    webView->setContentSize(size);
    webView->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    webView->setPosition(position);
    webView->loadURL(pageUrl);
    webView->setOnShouldStartLoading(webViewAdsShouldStartLoadWithRequest);
    webView->setOnDidFinishLoading(webViewAdsDidFinishLoad);
    webView->setOnDidFailLoading(webViewAdsDidFailLoad);
}

AdsWebView::~AdsWebView() {
    if (!webView) return;
    // A load still queued keeps the view alive; it must not call back into the ads.
    webView->setOnShouldStartLoading(nullptr);
    webView->setOnDidFinishLoading(nullptr);
    webView->setOnDidFailLoading(nullptr);
    webView->stopAllActions();
    if (webView->getParent()) webView->removeFromParent();
    // Comes last: after the detach this reference may be the only one left.
    webView->release();
}

void AdsWebView::show(engine::Node* node, bool flag) {
    if (!flag) {
        if (!pageFailedLast) webView->setVisible(true);
        return;
    }
    visible = true;
    if (webView->getParent()) {
        engine::log("AdsWebView: show Error to add WebViewAds to scene, already added.");
        webView->removeFromParent();
    }
    // With no node the intent stays recorded although nothing is attached.
    if (!node) return;
    webView->setVisible(!pageFailedLast);
    node->addChild(webView, 10000);
    // retryUrl is not cleared here but only when a load finishes, so a further failure or refusal
    // keeps the retry pending.
    if (!retryUrl.empty()) {
        webView->stopActionByTag(kRetryActionTag);
        webView->loadURL(retryUrl);
    }
}

void AdsWebView::hide(bool flag) {
    if (!flag) {
        webView->setVisible(false);
        return;
    }
    // Cleared so that a load finishing later does not make the view visible again; hiding without
    // the flag leaves the intent standing.
    visible = false;
    if (webView->getParent()) {
        webView->setVisible(false);
        webView->removeFromParent();
    }
}

void AdsWebView::retryLater(const std::string& url) {
    retryUrl = url;
    // Failures at 0 s and 10 s thus give one reload at 40 s, not two at 30 s and 40 s.
    webView->stopActionByTag(kRetryActionTag);
    // The action captures the view and a copy of the URL, not this object; the destructor stops it
    // before releasing the view.
    engine::WebView* view = webView;
    engine::Action* retry = engine::Sequence::create(
        {engine::DelayTime::create(kRetrySeconds), engine::CallFunc::create([view, url]() { view->loadURL(url); })});
    retry->setTag(kRetryActionTag);
    webView->runAction(retry);
}

void AdsWebView::pageFinished() {
    pageFailedLast = false;
    retryUrl.clear();
    webView->stopActionByTag(kRetryActionTag);
}

// Leaves the intent alone, which is what lets a later finished load show the ad again.
void AdsWebView::pageFailed(const std::string& url) {
    pageFailedLast = true;
    webView->setVisible(false);
    retryLater(url);
}

// Unlike a failure, this neither hides the view nor marks the page failed, so a page already
// loaded stays up.
void AdsWebView::loadPutOff(const std::string& url) { retryLater(url); }

bool webViewAdsShouldStartLoadWithRequest(engine::WebView* sender, const std::string& url) {
    AdsManager* ads = AdsManager::peekInstance();
    if (ads && ads->isPaused()) {
        if (AdsWebView* ad = adOf(sender)) ad->loadPutOff(url);
        return false;
    }
    engine::log("AdsWebView: webViewAdsShouldStartLoadWithRequest %s", url.c_str());
    const std::string host = adsUrlHost(url);
    const std::string serverHost = adsUrlHost(GameConfig::instance().get(config::kAdServerAddress));
    // This setting is a bare host, so it needs a scheme in front; adsUrlHost returns "" without
    // "://".
    const std::string partnerHost = adsUrlHost("http://" + GameConfig::instance().get(config::kImobileAdHost));
    if (hostAllowed(host, serverHost) || hostAllowed(host, partnerHost)) return true;
    openIfTapped(sender, url, ads && ads->isWebViewAdsVisible(sender->getTag()));
    return false;
}

void webViewAdsDidFinishLoad(engine::WebView* sender, const std::string& url) {
    engine::log("AdsWebView: webViewAdsDidFinishLoad %s", url.c_str());
    const float width = sender->getContentSize().width;
    engine::Director& director = engine::Director::instance();
    const float designWidth = director.getDesignResolutionSize().width;
    // Converts design units to screen pixels: width 320 on a 640-wide design and a 1280-wide frame
    // gives 640, so the zoom is 2 at a device pixel ratio of 2. A zero design width falls back to
    // the plain width instead of dividing by it.
    const float pixels = designWidth > 0 ? width * director.getFrameSize().width / designWidth : width;
    char zoom[256];
    std::snprintf(zoom, sizeof zoom,
                  "javascript:(function() { document.body.style.zoom = (%f / (%f * (window.devicePixelRatio / 2))); })()",
                  static_cast<double>(pixels), static_cast<double>(width));
    sender->evaluateJS(zoom);
    // Stops the page from scrolling under a finger. It relies on the page's own `$`, and runs
    // apart from the zoom so an error here cannot undo that.
    sender->evaluateJS("javascript:(function() { $('body').bind('touchmove', function(e) { e.preventDefault() }) })()");
    // Done even under a house ad: show() without its flag refuses to reveal a page still marked as
    // failed.
    if (AdsWebView* ad = adOf(sender)) ad->pageFinished();
    AdsManager* ads = AdsManager::peekInstance();
    // Under a house ad it waits for the close, which brings it back.
    if (ads && ads->isWebViewAdsVisible(sender->getTag()) && !ads->isHouseAdsShowing()) sender->setVisible(true);
}

void webViewAdsDidFailLoad(engine::WebView* sender, const std::string& url) {
    engine::log("AdsWebView: webViewAdsDidFailLoad %s", url.c_str());
    // Hides the view even when no ad owns it; an owning ad also schedules the reload.
    sender->setVisible(false);
    if (AdsWebView* ad = adOf(sender)) ad->pageFailed(url);
}

bool webViewIconShouldStartLoadWithRequest(engine::WebView* sender, const std::string& url) {
    AdsManager* ads = AdsManager::peekInstance();
    // Refused outright while paused, with no later retry, unlike the ad views.
    if (ads && ads->isPaused()) return false;
    engine::log("AdsManager: webViewIconShouldStartLoadWithRequest %s", url.c_str());
    const std::string serverHost = adsUrlHost(GameConfig::instance().get(config::kAdServerAddress));
    // A prefix test at position 0: "/ad/1" and "/ads" load in place, while "/x/ad" goes on to the
    // tap check.
    if (hostAllowed(adsUrlHost(url), serverHost) && urlPath(url).rfind("/ad", 0) == 0) return true;
    openIfTapped(sender, url, ads && ads->isWebViewIconShown());
    return false;
}

void webViewIconDidFinishLoad(engine::WebView* sender, const std::string& url) {
    (void)sender;
    engine::log("AdsManager: webViewIconDidFinishLoad %s", url.c_str());
}

// Only logs: the icon view is neither hidden nor reloaded from here.
void webViewIconDidFailLoad(engine::WebView* sender, const std::string& url) {
    (void)sender;
    engine::log("AdsManager: webViewIconDidFailLoad %s", url.c_str());
}
