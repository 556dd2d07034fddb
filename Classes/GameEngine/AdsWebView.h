// One web-view ad: a small page in a native web view over the game.
#pragma once

#include <string>

#include "engine/Types.h"

namespace engine {
class Node;
class WebView;
}

class AdsWebView {
public:
    AdsWebView(int id, const std::string& pageUrl, const engine::Size& size, const engine::Vec2& position);
    ~AdsWebView();
    AdsWebView(const AdsWebView&) = delete;
    AdsWebView& operator=(const AdsWebView&) = delete;

    // With flag: records the intent and attaches the view to node (none: detached only).
    // Without: only makes the view visible again. A view whose page failed stays hidden until
    // a load finishes, and one shown again on a node while a load waits to be retried makes
    // that load at once (the detach took the timer along).
    void show(engine::Node* node, bool flag);
    // With flag: clears the intent and detaches the view. Without: only hides it.
    void hide(bool flag);
    bool isVisible() const { return visible; }
    int getId() const { return id; }
    engine::WebView* getWebView() const { return webView; }

    // What the view's callbacks report.
    void pageFinished();
    // The page failed: hidden, and loaded again 30 s later.
    void pageFailed(const std::string& url);
    // A load refused for now (the app in the background): made again 30 s later.
    void loadPutOff(const std::string& url);
    // Whether a load waits to be made again.
    bool isRetryPending() const { return !retryUrl.empty(); }

private:
    void retryLater(const std::string& url);

    bool visible = false;
    int id = 0;
    engine::WebView* webView = nullptr;
    bool pageFailedLast = false;  // the last load failed and none finished since
    std::string retryUrl;         // the load to make again; empty when none waits
};

// The host name of a URL, lower case ("" when it has none).
std::string adsUrlHost(const std::string& url);

bool webViewAdsShouldStartLoadWithRequest(engine::WebView* sender, const std::string& url);
void webViewAdsDidFinishLoad(engine::WebView* sender, const std::string& url);
void webViewAdsDidFailLoad(engine::WebView* sender, const std::string& url);

bool webViewIconShouldStartLoadWithRequest(engine::WebView* sender, const std::string& url);
void webViewIconDidFinishLoad(engine::WebView* sender, const std::string& url);
void webViewIconDidFailLoad(engine::WebView* sender, const std::string& url);
