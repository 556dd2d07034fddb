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
    // Without: only makes the view visible again.
    void show(engine::Node* node, bool flag);
    // With flag: clears the intent and detaches the view. Without: only hides it.
    void hide(bool flag);
    bool isVisible() const { return visible; }
    int getId() const { return id; }
    engine::WebView* getWebView() const { return webView; }

private:
    bool visible = false;
    int id = 0;
    engine::WebView* webView = nullptr;
};

// The host name of a URL, lower case ("" when it has none).
std::string adsUrlHost(const std::string& url);

bool webViewAdsShouldStartLoadWithRequest(engine::WebView* sender, const std::string& url);
void webViewAdsDidFinishLoad(engine::WebView* sender, const std::string& url);
void webViewAdsDidFailLoad(engine::WebView* sender, const std::string& url);
