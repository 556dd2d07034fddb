/*
 * Stands in for a browser view: a load is played out as callbacks on the main queue, and the page
 * as a labelled rectangle. Starting or stopping a load moves loadSerial_ on, and a queued load
 * goes ahead only while its own number is current. Visiting gathers rectangles in one list shared
 * by all views and tagged with renderer and frame. drawOverlays paints that list and empties it,
 * so it has to run after the visits and before framesDrawn() changes.
 */
#include "engine/WebView.h"

#include "engine/Log.h"
#include "engine/MainQueue.h"
#include "engine/Renderer.h"

namespace engine {

namespace {

struct Overlay {
    Quad quad;
    std::string label;
};

// The placeholders of the frame being drawn; a new frame starts a new list.
struct Overlays {
    std::vector<Overlay> items;
    uint64_t frame = 0;
    const Renderer* renderer = nullptr;
};

Overlays& overlays() {
    static Overlays o;
    return o;
}

}  // namespace

WebView* WebView::create() {
    auto* w = new WebView();
    if (!w->init()) {
        delete w;
        return nullptr;
    }
    // As a native view: hidden until the game shows it, so it never flashes on screen.
    w->setVisible(false);
    w->autorelease();
    return w;
}

WebView::~WebView() = default;

void WebView::loadURL(const std::string& url) { startLoad(url); }

void WebView::reload() {
    if (!url_.empty()) startLoad(url_);
}

void WebView::stopLoading() {
    ++loadSerial_;
    loading_ = false;
}

void WebView::startLoad(const std::string& url) {
    url_ = url;
    loading_ = true;
    unsigned serial = ++loadSerial_;
    // The queued task holds a reference, so the view outlives a release by its owner until the
    // task has run.
    RefPtr<WebView> self(this);
    MainQueue::instance().post([self, serial, url]() {
        WebView* w = self.get();
        // If load 5 is followed by load 6 before the queue runs, the first task finds 6 here and
        // leaves without a callback.
        if (w->loadSerial_ != serial) return;  // replaced or stopped meanwhile
        if (!w->deliverShouldStartLoading(url)) {
            // The callback may have started another load before refusing this one; loading_ then
            // belongs to the newer load and stays true.
            if (w->loadSerial_ == serial) w->loading_ = false;
            return;
        }
        // Checked again because the callback can allow the load and still call stopLoading() or
        // loadURL().
        if (w->loadSerial_ != serial) return;
        w->loading_ = false;
        log("WebView: %s shown as a placeholder (no browser engine on the desktop)", url.c_str());
        w->deliverDidFinishLoading(url);
    });
}

void WebView::evaluateJS(const std::string& js) {
    scripts_.push_back(js);
    log("WebView: evaluate script of %zu bytes", js.size());
}

bool WebView::deliverShouldStartLoading(const std::string& url, bool byTap) {
    if (!shouldStart_) return true;
    RefPtr<WebView> keep(this);  // the callback may release the view
    // Saved and put back so that a nested call from inside the callback does not change what the
    // outer one sees.
    const bool outer = navigationByTap_;
    navigationByTap_ = byTap;
    const bool allowed = shouldStart_(this, url);
    navigationByTap_ = outer;
    return allowed;
}

void WebView::deliverDidFinishLoading(const std::string& url) {
    if (!didFinish_) return;
    RefPtr<WebView> keep(this);
    didFinish_(this, url);
}

void WebView::deliverDidFailLoading(const std::string& url) {
    if (!didFail_) return;
    RefPtr<WebView> keep(this);
    didFail_(this, url);
}

void WebView::visit(Renderer& renderer, const Affine& parentTransform, uint8_t parentOpacity,
                    const Color3B& parentColor) {
    if (!visible_) return;
    Overlays& o = overlays();
    if (o.renderer != &renderer || o.frame != renderer.framesDrawn()) {
        o.items.clear();
        o.renderer = &renderer;
        o.frame = renderer.framesDrawn();
    }
    // Drawn later, above the scene: a native view ignores the scene's z-order.
    const Affine t = parentTransform * getNodeToParentTransform();
    const float w = contentSize_.width, h = contentSize_.height;
    Overlay item;
    // Each corner is transformed by itself, going round the rectangle from the origin, so a
    // rotated or skewed view keeps its shape.
    item.quad = Quad{t.apply(Vec2(0, 0)), t.apply(Vec2(w, 0)), t.apply(Vec2(w, h)), t.apply(Vec2(0, h))};
    item.label = url_.empty() ? std::string("web view") : url_;
    o.items.push_back(std::move(item));
}

void WebView::drawOverlays(Renderer& renderer) {
    Overlays& o = overlays();
    if (o.renderer == &renderer && o.frame == renderer.framesDrawn())
        for (const Overlay& item : o.items)
            renderer.drawPlaceholder(item.quad, item.label, Color4B(230, 230, 240, 255));
    // Emptied even when the tag did not match, so rectangles of an older frame are dropped
    // undrawn.
    o.items.clear();
}

size_t WebView::overlaysPending() { return overlays().items.size(); }

}  // namespace engine
