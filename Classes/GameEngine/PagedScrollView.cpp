/*
 * Adds paging to a scroll view and passes its touches on to the listeners of registered layers. A
 * touch goes to the base view first, then to the layers, and its end also picks a page from the
 * last movement or the whole drag and animates the container there. The page count is worked out
 * only when a horizontal or vertical direction is set, so the container needs its size before that
 * call. A hidden link node in each registered layer ties the lifetimes together, whichever of view
 * and layer is destroyed first.
 */
#include "GameEngine/PagedScrollView.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/Touch.h"

// An invisible child of a registered layer: it goes when the layer goes, and then takes
// the layer out of the view's list, so the view never calls a destroyed layer.
class PagedScrollViewLink : public engine::Node {
public:
    static PagedScrollViewLink* create(PagedScrollView* view, engine::Layer* layer) {
        auto* link = new (std::nothrow) PagedScrollViewLink();
        if (!link) return nullptr;
        link->view_ = view;
        link->layer_ = layer;
        link->setVisible(false);
        link->setName(kName);
        link->autorelease();
        return link;
    }
    ~PagedScrollViewLink() override {
        // The layer may already be in destruction here, so forget only compares its address and
        // does not call it.
        if (view_) view_->forget(layer_);
    }
    void detach() { view_ = nullptr; }
    PagedScrollView* view() const { return view_; }

    static constexpr const char* kName = "PagedScrollViewLink";

private:
    PagedScrollView* view_ = nullptr;
    engine::Layer* layer_ = nullptr;
};

namespace {

// The name is compared before the cast, since a layer also has children of other classes. The view
// is compared too, because one layer can be registered with several views and then carries a link
// for each.
PagedScrollViewLink* findLink(engine::Layer* layer, PagedScrollView* view) {
    for (engine::Node* child : layer->getChildren()) {
        if (child->getName() != PagedScrollViewLink::kName) continue;
        auto* link = static_cast<PagedScrollViewLink*>(child);
        if (link->view() == view) return link;
    }
    return nullptr;
}

template <class Fn>
void forEachListener(const std::vector<engine::Layer*>& layers, Fn fn) {
    // A copy: a listener may register or unregister layers, or destroy one (which leaves the
    // live list at once), so each layer is looked up again before it is called.
    const std::vector<engine::Layer*> copy = layers;
    auto registered = [&layers](engine::Layer* layer) {
        return std::find(layers.begin(), layers.end(), layer) != layers.end();
    };
    for (engine::Layer* layer : copy) {
        if (!registered(layer)) continue;
        const std::vector<engine::TouchListener*> listeners = layer->getTouchListeners();
        for (engine::TouchListener* l : listeners) {
            // An earlier listener may have removed or destroyed this layer, and then the rest of
            // the copied listener pointers must not be used.
            if (!registered(layer)) break;
            fn(*l);
        }
    }
}

}  // namespace

PagedScrollView* PagedScrollView::create() {
    auto* v = new (std::nothrow) PagedScrollView();
    if (!v) return nullptr;
    if (!v->init()) {
        delete v;
        return nullptr;
    }
    v->autorelease();
    return v;
}

PagedScrollView* PagedScrollView::create(const engine::Size& viewSize, engine::Node* container) {
    auto* v = new (std::nothrow) PagedScrollView();
    if (!v) return nullptr;
    if (!v->initWithViewSize(viewSize, container)) {
        delete v;
        return nullptr;
    }
    v->setTouchEnabled(true);
    v->setBounceable(true);
    v->setClippingToBounds(true);
    // The base setter is called by name, so no pages are counted yet. Paging starts with a later
    // call of this class's own setDirection.
    v->ScrollView::setDirection(Direction::BOTH);
    v->autorelease();
    return v;
}

bool PagedScrollView::init() {
    if (!initWithViewSize(engine::Size(200, 200), nullptr)) return false;
    setTouchEnabled(true);
    setBounceable(true);
    setClippingToBounds(true);
    ScrollView::setDirection(Direction::BOTH);
    return true;
}

// Layers can outlive the view. Detaching their links keeps a link destroyed later from calling a
// view that is gone.
PagedScrollView::~PagedScrollView() {
    for (engine::Layer* layer : touchableLayers)
        if (PagedScrollViewLink* link = findLink(layer, this)) link->detach();
}

void PagedScrollView::addTouchableLayer(engine::Layer* layer) {
    if (!layer) return;
    // A layer added twice is listed twice and gets each touch twice, but it still carries a single
    // link.
    touchableLayers.push_back(layer);
    if (!findLink(layer, this)) {
        if (PagedScrollViewLink* link = PagedScrollViewLink::create(this, layer)) layer->addChild(link);
    }
}

void PagedScrollView::removeTouchableLayer(engine::Layer* layer) {
    // Checked by address before anything reads the layer, so a layer that has already left the
    // list is not dereferenced.
    if (std::find(touchableLayers.begin(), touchableLayers.end(), layer) == touchableLayers.end())
        return;
    forget(layer);
    if (PagedScrollViewLink* link = findLink(layer, this)) {
        // Detached first, because removal from the parent can destroy the link, whose destructor
        // would otherwise call back into the view.
        link->detach();
        link->removeFromParent();
    }
}

void PagedScrollView::forget(engine::Layer* layer) {
    // Takes out every entry of the layer, including repeated registrations.
    touchableLayers.erase(std::remove(touchableLayers.begin(), touchableLayers.end(), layer),
                          touchableLayers.end());
}

void PagedScrollView::setDirection(Direction d) {
    ScrollView::setDirection(d);
    if (d == Direction::HORIZONTAL || d == Direction::VERTICAL) {
        touchStartPoint = engine::Vec2();
        page = 0;
        updatePageCount();
    }
}

void PagedScrollView::updatePageCount() {
    const engine::Size content = container_ ? container_->getContentSize() : engine::Size();
    const bool horizontal = getDirection() == Direction::HORIZONTAL;
    const float view = horizontal ? viewSize_.width : viewSize_.height;
    const float length = horizontal ? content.width : content.height;
    // A view of no size holds the whole content on one page.
    if (!(view > 0.f)) {
        pageCount = 1;
        return;
    }
    // A part page counts as a whole one: content 900 long in a view of 400 gives 2.25, so 3 pages,
    // numbered 0 to 2. The limits on the next line keep empty content at one page and stop a huge
    // quotient from overflowing the int.
    const double pages = std::ceil(static_cast<double>(length) / static_cast<double>(view));
    pageCount = pages < 1.0 ? 1 : (pages > 1e6 ? 1000000 : static_cast<int>(pages));
}

bool PagedScrollView::onTouchBegan(engine::Touch* touch, engine::Event* event) {
    // A touch the base view refuses is not shown to the layers. For an accepted one, what their
    // listeners return is ignored.
    if (!ScrollView::onTouchBegan(touch, event)) return false;
    touchStartPoint = convertToNodeSpace(touch->getLocation());
    forEachListener(touchableLayers, [&](engine::TouchListener& l) {
        if (l.onTouchBegan) l.onTouchBegan(touch, event);
    });
    return true;
}

void PagedScrollView::onTouchMoved(engine::Touch* touch, engine::Event* event) {
    ScrollView::onTouchMoved(touch, event);
    forEachListener(touchableLayers, [&](engine::TouchListener& l) {
        if (l.onTouchMoved) l.onTouchMoved(touch, event);
    });
}

void PagedScrollView::onTouchEnded(engine::Touch* touch, engine::Event* event) {
    // Copied before the base handler runs, so the flick test uses the movement as it stood at
    // release, whatever that handler does to it.
    const engine::Vec2 lastMove = scrollDistance_;
    ScrollView::onTouchEnded(touch, event);
    const engine::Vec2 delta = convertToNodeSpace(touch->getLocation()) - touchStartPoint;
    float drag = 0.f, half = 0.f, flick = 0.f;
    switch (getDirection()) {
        case Direction::HORIZONTAL:
            drag = delta.x;
            half = viewSize_.width / 2.f;
            flick = lastMove.x;
            break;
        case Direction::VERTICAL:
            drag = delta.y;
            half = viewSize_.height / 2.f;
            flick = lastMove.y;
            break;
        default:
            break;
    }
    // A last movement of more than 5 turns the page however short the drag was. Otherwise the drag
    // must pass half the view: in a view 400 wide, a drag of -250 from page 0 of 3 leads to page 1
    // and offset -400, while -150 returns to page 0.
    if (std::fabs(flick) > 5.f)
        pageStep(flick);
    else if (std::fabs(drag) <= half)
        snapPage();
    else
        pageStep(drag);
    forEachListener(touchableLayers, [&](engine::TouchListener& l) {
        if (l.onTouchEnded) l.onTouchEnded(touch, event);
    });
}

void PagedScrollView::onTouchCancelled(engine::Touch* touch, engine::Event* event) {
    ScrollView::onTouchCancelled(touch, event);
    snapPage();
    forEachListener(touchableLayers, [&](engine::TouchListener& l) {
        if (l.onTouchCancelled) l.onTouchCancelled(touch, event);
    });
}

void PagedScrollView::pageStep(float v) {
    // Positive movement goes to the page before, negative to the one after. At the first or last
    // page nothing is changed and no snap is started here.
    if (v > 0.f && page > 0) {
        --page;
        snapPage();
    } else if (v <= 0.f && page < pageCount - 1) {
        ++page;
        snapPage();
    }
}

void PagedScrollView::snapPage() {
    if (!snapEnable) return;
    // Stops the callbacks scheduled on this view, so that none keeps moving the container against
    // the animation started below.
    unscheduleAllCallbacks();
    engine::Vec2 target;
    switch (getDirection()) {
        case Direction::HORIZONTAL:
            target = engine::Vec2(-viewSize_.width * static_cast<float>(page), 0.f);
            break;
        case Direction::VERTICAL:
            target = engine::Vec2(0.f, -viewSize_.height * static_cast<float>(page));
            break;
        default:
            break;
    }
    setContentOffset(target, true);
}
