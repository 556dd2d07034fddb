/*
 * Keeps one web view per ad and decides which pages it may load. The constructor builds a hidden
 * view tagged with the ad's id and hooks the three free functions at the end to it as load
 * callbacks. show and hide record whether the ad is meant to be seen and attach or detach the
 * view. The callbacks know only the view, so they use its tag to ask AdsManager about the ad.
 * Loads that fail, or that start while ads are paused, are tried again after a delay.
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
// Host of the other ad network whose pages the ad view may load.
constexpr const char* kImobileAdHostKey = "imobile_ad_host";

// The wait runs as an action on the view itself, so stopAllActions in the destructor cancels it
// before the raw view pointer can go stale. The address is captured by copy because the caller's
// string may be gone when the delay ends.
void reloadLater(engine::WebView* view, const std::string& url) {
    view->runAction(engine::Sequence::create(
        {engine::DelayTime::create(kRetrySeconds), engine::CallFunc::create([view, url]() { view->loadURL(url); })}));
}

// An empty name on either side matches nothing, so an unset config entry admits no host. The dot
// test rejects names that merely end alike: with "b.c" allowed, "a.b.c" passes, but "ab.c" has 'a'
// before the suffix and fails.
bool hostAllowed(const std::string& host, const std::string& allowed) {
    if (host.empty() || allowed.empty()) return false;
    if (host == allowed) return true;
    // A sub-domain of the allowed host, e.g. "cdn." in front.
    return host.size() > allowed.size() && host.compare(host.size() - allowed.size(), allowed.size(), allowed) == 0 &&
           host[host.size() - allowed.size() - 1] == '.';
}

}  // namespace

std::string adsUrlHost(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return "";
    size_t start = scheme + 3;
    size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The user part must go before the port is cut, since it may hold a colon itself:
    // "u:p@Host:80" becomes "Host:80", then "Host", then "host". Cutting at the colon first would
    // give "u".
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) authority = authority.substr(at + 1);
    const size_t colon = authority.find(':');
    if (colon != std::string::npos) authority = authority.substr(0, colon);
    // tolower is undefined for negative values, hence the cast to unsigned char first.
    for (char& c : authority) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return authority;
}

AdsWebView::AdsWebView(int adId, const std::string& pageUrl, const engine::Size& size, const engine::Vec2& position)
    : id(adId) {
    webView = engine::WebView::create();
    // This reference keeps the view alive while it is detached between hide and the next show; the
    // destructor gives it back.
    webView->retain();
    webView->setVisible(false);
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
    webView->stopAllActions();
    if (webView->getParent()) webView->removeFromParent();
    webView->release();
}

void AdsWebView::show(engine::Node* node, bool flag) {
    if (!flag) {
        webView->setVisible(true);
        return;
    }
    // Set before the node check, so with a null node the ad counts as visible although its view
    // stays detached.
    visible = true;
    if (webView->getParent()) {
        engine::log("AdsWebView: show Error to add WebViewAds to scene, already added.");
        webView->removeFromParent();
    }
    if (!node) return;
    webView->setVisible(true);
    node->addChild(webView, 10000);
}

void AdsWebView::hide(bool flag) {
    if (!flag) {
        webView->setVisible(false);
        return;
    }
    visible = false;
    if (webView->getParent()) {
        webView->setVisible(false);
        webView->removeFromParent();
    }
}

bool webViewAdsShouldStartLoadWithRequest(engine::WebView* sender, const std::string& url) {
    AdsManager* ads = AdsManager::peekInstance();
    // A load refused here is asked for again after kRetrySeconds; if ads are still paused then,
    // the wait starts over.
    if (ads && ads->isPaused()) {
        reloadLater(sender, url);
        return false;
    }
    engine::log("AdsWebView: webViewAdsShouldStartLoadWithRequest %s", url.c_str());
    const std::string host = adsUrlHost(url);
    const std::string serverHost = adsUrlHost(GameConfig::instance().get(config::kAdServerAddress));
    // The server entry is a full address and is reduced to its host, while the other entry is
    // compared as it stands and so must be a bare lower-case host name.
    if (hostAllowed(host, serverHost) || hostAllowed(host, GameConfig::instance().get(kImobileAdHostKey)))
        return true;
    // Only a link the player tapped, in an ad he can see, gets the browser. A page that moves
    // on its own (a script, a refresh, a redirect) never does, shown or not.
    const bool onScreen = sender->getParent() && sender->isVisibleInTree() && ads &&
                          ads->isWebViewAdsVisible(sender->getTag());
    if (sender->isNavigationByTap() && onScreen && AdsManager::isOpenableLink(url))
        engine::Application::instance().openURL(url);
    return false;
}

void webViewAdsDidFinishLoad(engine::WebView* sender, const std::string& url) {
    engine::log("AdsWebView: webViewAdsDidFinishLoad %s", url.c_str());
    const float width = sender->getContentSize().width;
    engine::Director& director = engine::Director::instance();
    const float designWidth = director.getDesignResolutionSize().width;
    // Converts the view's width from design units to screen pixels. With width 320, design width
    // 640 and frame width 1280 this gives 640; at a devicePixelRatio of 2 the script then sets a
    // zoom of 640 / (320 * 1) = 2.
    const float pixels = designWidth > 0 ? width * director.getFrameSize().width / designWidth : width;
    char zoom[256];
    std::snprintf(zoom, sizeof zoom,
                  "javascript:(function() { document.body.style.zoom = (%f / (%f * (window.devicePixelRatio / 2))); })()",
                  static_cast<double>(pixels), static_cast<double>(width));
    sender->evaluateJS(zoom);
    sender->evaluateJS("javascript:(function() { $('body').bind('touchmove', function(e) { e.preventDefault() }) })()");
    AdsManager* ads = AdsManager::peekInstance();
    // Brings the view back when a retry succeeds after a failed load had hidden it, but only if
    // the ad is still meant to be seen.
    if (ads && ads->isWebViewAdsVisible(sender->getTag())) sender->setVisible(true);
}

void webViewAdsDidFailLoad(engine::WebView* sender, const std::string& url) {
    engine::log("AdsWebView: webViewAdsDidFailLoad %s", url.c_str());
    sender->setVisible(false);
    reloadLater(sender, url);
}
