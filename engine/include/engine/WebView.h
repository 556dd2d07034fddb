// A web view: on a phone a native overlay; on the desktop a framed placeholder showing its URL.
// Either way it draws above the whole scene whatever its z-order (the director draws the
// overlays after the scene). Loads are answered on the main thread in the next frame's
// callback step: should-start-loading first; if allowed, the desktop reports the page loaded.
// Tests drive the callbacks directly through the deliver* operations.
#pragma once

#include "engine/Node.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

class Renderer;

class WebView : public Node {
public:
    using ShouldStartLoading = std::function<bool(WebView* sender, const std::string& url)>;
    using LoadEvent = std::function<void(WebView* sender, const std::string& url)>;

    // Created hidden.
    static WebView* create();
    ~WebView() override;

    void loadURL(const std::string& url);
    void reload();
    void stopLoading();
    const std::string& getURL() const { return url_; }
    bool isLoading() const { return loading_; }

    void evaluateJS(const std::string& js);
    // Every script evaluated on this view, in order (tests).
    const std::vector<std::string>& getEvaluatedScripts() const { return scripts_; }

    void setOnShouldStartLoading(ShouldStartLoading cb) { shouldStart_ = std::move(cb); }
    void setOnDidFinishLoading(LoadEvent cb) { didFinish_ = std::move(cb); }
    void setOnDidFailLoading(LoadEvent cb) { didFail_ = std::move(cb); }
    void setScalesPageToFit(bool on) { scalesPageToFit_ = on; }
    bool getScalesPageToFit() const { return scalesPageToFit_; }
    // A view without focus never takes the keyboard (no effect on the desktop).
    void setFocusEnabled(bool on) { focusEnabled_ = on; }
    bool isFocusEnabled() const { return focusEnabled_; }

    // What the native view would report; each runs the callback that is set, at once.
    // deliverShouldStartLoading answers true when no callback is set; byTap says that the
    // player's tap on the page started the navigation (the view's own loads, scripts and
    // redirects are not taps).
    bool deliverShouldStartLoading(const std::string& url, bool byTap = false);
    // Inside the should-start-loading callback: whether that navigation came from a tap.
    bool isNavigationByTap() const { return navigationByTap_; }
    void deliverDidFinishLoading(const std::string& url);
    void deliverDidFailLoading(const std::string& url);

    // Draws the placeholders of the web views visited this frame, above everything, and forgets
    // them; the director calls it after drawing the scene.
    static void drawOverlays(Renderer& renderer);
    // Web views drawn in the last visited frame (tests).
    static size_t overlaysPending();

    void visit(Renderer& renderer, const Affine& parentTransform, uint8_t parentOpacity,
               const Color3B& parentColor) override;

protected:
    WebView() = default;

private:
    void startLoad(const std::string& url);

    std::string url_;
    bool loading_ = false;
    bool scalesPageToFit_ = false;
    bool focusEnabled_ = true;
    unsigned loadSerial_ = 0;  // a newer load or a stop makes older answers stale
    bool navigationByTap_ = false;
    std::vector<std::string> scripts_;
    ShouldStartLoading shouldStart_;
    LoadEvent didFinish_, didFail_;
};

}  // namespace engine
