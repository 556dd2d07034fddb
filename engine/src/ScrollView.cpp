#include "engine/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Touch.h"
#include "render/Draw.h"

namespace engine {
namespace {

const char* const kDecelerateKey = "ScrollView::decelerate";
const char* const kAnimateKey = "ScrollView::animate";
// Travel below which a press counts as a tap rather than a drag (design points).
constexpr float kMoveThreshold = 7.f;
// Per 1/60 s frame: the glide keeps this share of its speed; it stops below 1 point.
constexpr float kDeceleration = 0.95f;
constexpr float kStopSpeed = 1.f;
constexpr float kAnimatedOffsetDuration = 0.15f;
constexpr float kBounceBackDuration = 0.2f;

}  // namespace

ScrollView* ScrollView::create(const Size& viewSize, Node* container) {
    auto* v = new ScrollView();
    if (!v->initWithViewSize(viewSize, container)) {
        delete v;
        return nullptr;
    }
    v->autorelease();
    return v;
}

bool ScrollView::initWithViewSize(const Size& viewSize, Node* container) {
    if (!Layer::init()) return false;
    if (!container) {
        container = Layer::create();
        container->setIgnoreAnchorPointForPosition(false);
        container->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    }
    setContainer(container);
    setViewSize(viewSize);
    // A repeated init reuses the listener, so the view is not registered for touches twice.
    if (!listener_) {
        listener_ = new TouchListener();
        listener_->setSwallowTouches(true);
        listener_->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
        listener_->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
        listener_->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
        listener_->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
        addTouchListener(listener_);
    }
    // setTouchEnabled() only stores its flag while there is no listener, so the flag is applied
    // here.
    listener_->setEnabled(touchEnabled_);
    return true;
}

ScrollView::~ScrollView() = default;

void ScrollView::setViewSize(const Size& s) {
    Size size = s;
    // One bad side discards both: -5x100 becomes 0x0. A side of exactly zero is only logged and
    // the size kept.
    if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width < 0 || size.height < 0) {
        log("ScrollView: bad view size %gx%g treated as 0x0", double(s.width), double(s.height));
        size = Size::ZERO;
    } else if (size.width == 0 || size.height == 0) {
        log("ScrollView: view size %gx%g shows nothing", double(s.width), double(s.height));
    }
    viewSize_ = size;
    // The base version is called by name because this class's setContentSize() would resize the
    // container instead.
    Node::setContentSize(size);
}

void ScrollView::setContainer(Node* container) {
    if (!container || container == container_) return;
    // A refused container leaves the current one, if any, in place. The methods that use
    // container_ therefore test it for null.
    if (container->getParent()) {
        log("ScrollView: container already has a parent");
        return;
    }
    if (container_) removeChild(container_, true);
    container_ = container;
    container_->setPosition(Vec2::ZERO);
    addChild(container_);
}

void ScrollView::setContentSize(const Size& s) {
    if (!container_) return;
    container_->setContentSize(s);
    // A smaller content may leave the old offset out of range. A bounceable view keeps it for now;
    // letting go of a touch brings it back.
    if (!bounceable_) applyOffset(clampOffset(getContentOffset()));
}

const Size& ScrollView::getContentSize() const {
    return container_ ? container_->getContentSize() : Size::ZERO;
}

Vec2 ScrollView::getContentOffset() const { return container_ ? container_->getPosition() : Vec2::ZERO; }

Vec2 ScrollView::minContainerOffset() const {
    if (!container_) return Vec2::ZERO;
    const Size c = container_->getContentSize();
    return Vec2(viewSize_.width - c.width * container_->getScaleX(),
                viewSize_.height - c.height * container_->getScaleY());
}

Vec2 ScrollView::maxContainerOffset() const { return Vec2::ZERO; }

// Content shorter than the view has its minimum above the maximum: it stands at the
// minimum, its top edge (and right edge) on the view's.
Vec2 ScrollView::clampOffset(Vec2 offset) const {
    const Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
    offset.x = std::max(lo.x, std::min(hi.x, offset.x));
    offset.y = std::max(lo.y, std::min(hi.y, offset.y));
    return offset;
}

void ScrollView::applyOffset(Vec2 offset) {
    if (!container_) return;
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) {
        log("ScrollView: non-finite offset ignored");
        return;
    }
    // An unchanged offset does not reach the delegate, so a delegate that sets the same offset
    // again from its callback does not recurse. The position is written first, so the callback
    // reads the new offset.
    if (container_->getPosition() == offset) return;
    container_->setPosition(offset);
    if (delegate_) delegate_->scrollViewDidScroll(this);
}

void ScrollView::setContentOffset(const Vec2& offset, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offset, kAnimatedOffsetDuration);
        return;
    }
    stopAnimatedOffset();
    applyOffset(bounceable_ ? offset : clampOffset(offset));
}

void ScrollView::setContentOffsetInDuration(const Vec2& offset, float duration) {
    // The target is clamped once, at the start. A bounceable view may be sent past its edges and
    // stays there when the move ends.
    const Vec2 target = bounceable_ ? offset : clampOffset(offset);
    if (!std::isfinite(duration) || duration <= 0.f || !container_) {
        stopAnimatedOffset();
        applyOffset(target);
        return;
    }
    animating_ = true;
    // A call during a running move starts over from the offset reached so far, and the timer
    // already scheduled carries on with the new values.
    animFrom_ = getContentOffset();
    animTo_ = target;
    animDuration_ = duration;
    animElapsed_ = 0;
    // A timer, not an action: actions that game code runs on the view stay untouched.
    if (!isScheduled(kAnimateKey)) schedule([this](float dt) { animateOffset(dt); }, kAnimateKey);
}

void ScrollView::animateOffset(float dt) {
    if (!animating_) {
        unschedule(kAnimateKey);
        return;
    }
    animElapsed_ += dt;
    // Linear progress, capped at 1 so that a long frame does not overshoot. With a duration of
    // 0.15 s, a step of 0.03 s covers a fifth of the way.
    const float t = animDuration_ > 0 ? std::min(1.f, animElapsed_ / animDuration_) : 1.f;
    applyOffset(animFrom_ + (animTo_ - animFrom_) * t);
    if (t >= 1.f) stopAnimatedOffset();
}

void ScrollView::stopAnimatedOffset() {
    animating_ = false;
    unschedule(kAnimateKey);
}

void ScrollView::setTouchEnabled(bool on) {
    touchEnabled_ = on;
    if (listener_) listener_->setEnabled(on);
    // Forgetting the drag makes later move and end events of the same touch return early.
    if (!on) {
        dragging_ = false;
        touchMoved_ = false;
    }
}

bool ScrollView::onTouchBegan(Touch* t, Event*) {
    if (!touchEnabled_ || !isRunning() || !isVisibleInTree() || !container_) return false;
    // The point is in the view's own space, not the container's, so scrolling does not shift the
    // coordinates under the finger.
    const Vec2 p = convertToNodeSpace(t->getLocation());
    if (!Rect(0, 0, viewSize_.width, viewSize_.height).containsPoint(p)) return false;
    // A touch catches moving content where it is, which may be past an edge. If it is let go
    // without a drag, onTouchEnded() brings the content back.
    unschedule(kDecelerateKey);
    stopAnimatedOffset();
    dragging_ = true;
    touchMoved_ = false;
    scrollDistance_ = Vec2::ZERO;
    touchPoint_ = p;
    return true;
}

void ScrollView::onTouchMoved(Touch* t, Event*) {
    if (!dragging_) return;
    const Vec2 p = convertToNodeSpace(t->getLocation());
    Vec2 move = p - touchPoint_;
    if (!touchMoved_) {
        // touchPoint_ is still the press point here, so small moves add up: 3 points and then 5
        // more the same way make 8 and start a drag. Travel across the scroll direction counts
        // too.
        if (move.length() < kMoveThreshold) return;
        // The travel that told a drag from a tap does not scroll.
        touchMoved_ = true;
        move = Vec2::ZERO;
    }
    touchPoint_ = p;
    switch (direction_) {
        case Direction::VERTICAL:
            move.x = 0;
            break;
        case Direction::HORIZONTAL:
            move.y = 0;
            break;
        case Direction::NONE:
            move = Vec2::ZERO;
            break;
        case Direction::BOTH:
            break;
    }
    // The last step is kept as the starting speed of the glide, in points per 1/60 s frame.
    scrollDistance_ = move;
    Vec2 next = getContentOffset() + move;
    if (!bounceable_) next = clampOffset(next);
    applyOffset(next);
}

void ScrollView::onTouchEnded(Touch*, Event*) {
    if (!dragging_) return;
    dragging_ = false;
    // A drag hands over to the glide even when it ended past an edge, since decelerate() makes its
    // own edge test and starts the bounce.
    if (touchMoved_) {
        schedule([this](float dt) { decelerate(dt); }, kDecelerateKey);
    } else if (bounceable_ && clampOffset(getContentOffset()) != getContentOffset()) {
        setContentOffsetInDuration(clampOffset(getContentOffset()), kBounceBackDuration);
    }
    touchMoved_ = false;
}

void ScrollView::onTouchCancelled(Touch*, Event*) {
    if (!dragging_) return;
    dragging_ = false;
    touchMoved_ = false;
    // A cancelled touch gets no glide, only the return to the nearest valid offset.
    if (bounceable_ && clampOffset(getContentOffset()) != getContentOffset()) {
        setContentOffsetInDuration(clampOffset(getContentOffset()), kBounceBackDuration);
    }
}

void ScrollView::decelerate(float dt) {
    if (dragging_ || !container_) {
        unschedule(kDecelerateKey);
        return;
    }
    // Time is counted in 1/60 s frames so that the glide hardly depends on the frame rate. A step
    // of 1/30 s is 2 frames: it moves twice the distance and leaves 0.95 * 0.95 = 0.9025 of the
    // speed. A glide starting at 20 points per frame lasts about 59 frames.
    const float frames = dt * 60.f;
    const Vec2 wanted = getContentOffset() + scrollDistance_ * frames;
    const Vec2 clamped = clampOffset(wanted);
    applyOffset(bounceable_ ? wanted : clamped);
    scrollDistance_ = scrollDistance_ * std::pow(kDeceleration, frames);
    // The glide ends when it has slowed down or run into an edge.
    const bool pastEdge = clamped != wanted;
    if (scrollDistance_.length() <= kStopSpeed || pastEdge) {
        unschedule(kDecelerateKey);
        // Without bounce the offset already sits on the edge. With bounce it has gone past, and a
        // timed move takes it back.
        if (pastEdge && bounceable_) setContentOffsetInDuration(clamped, kBounceBackDuration);
    }
}

void ScrollView::update(float dt) { Layer::update(dt); }

void ScrollView::onEnter() { Layer::onEnter(); }

void ScrollView::visit(Renderer& renderer, const Affine& parentTransform, uint8_t parentOpacity,
                       const Color3B& parentColor) {
    // Tested before the clip is pushed, so a hidden view leaves the clip stack alone.
    if (!visible_) return;
    if (!clipping_) {
        Layer::visit(renderer, parentTransform, parentOpacity, parentColor);
        return;
    }
    // Layer::visit() takes the parent's transform, so the view's own is worked out here just for
    // the clip rectangle.
    const Affine t = parentTransform * getNodeToParentTransform();
    renderer.pushClip(boundsOf(t, viewSize_.width, viewSize_.height));
    Layer::visit(renderer, parentTransform, parentOpacity, parentColor);
    renderer.popClip();
}

}  // namespace engine
