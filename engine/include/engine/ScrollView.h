// A clipped, scrollable view over a container node.
#pragma once

#include "engine/Node.h"

namespace engine {

class Touch;
struct Event;
class TouchListener;
class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView* view) = 0;
    virtual void scrollViewDidZoom(ScrollView* view) = 0;
};

class ScrollView : public Layer {
public:
    enum class Direction { NONE, HORIZONTAL, VERTICAL, BOTH };

    // container may be null: an empty node is made.
    static ScrollView* create(const Size& viewSize, Node* container = nullptr);
    bool initWithViewSize(const Size& viewSize, Node* container);
    ~ScrollView() override;

    void setViewSize(const Size& s);
    const Size& getViewSize() const { return viewSize_; }
    void setContainer(Node* container);
    Node* getContainer() const { return container_; }
    // The content size is the container's.
    void setContentSize(const Size& s) override;
    const Size& getContentSize() const;
    void setDirection(Direction d) { direction_ = d; }
    Direction getDirection() const { return direction_; }
    void setBounceable(bool b) { bounceable_ = b; }
    bool isBounceable() const { return bounceable_; }
    void setClippingToBounds(bool c) { clipping_ = c; }
    bool isClippingToBounds() const { return clipping_; }
    void setDelegate(ScrollViewDelegate* d) { delegate_ = d; }
    ScrollViewDelegate* getDelegate() const { return delegate_; }

    // Offset of the container. Without bounce it is clamped to [minOffset, maxOffset].
    // Animated: moves over `duration` seconds without touching other actions on the view.
    void setContentOffset(const Vec2& offset, bool animated = false);
    void setContentOffsetInDuration(const Vec2& offset, float duration);
    Vec2 getContentOffset() const;
    // view size - content size (each axis capped at 0)
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;
    bool isAnimatingOffset() const { return animating_; }

    void setTouchEnabled(bool on);
    bool isTouchEnabled() const { return touchEnabled_; }
    bool isDragging() const { return dragging_; }

    // Touch phases; subclasses may extend them (and forward them elsewhere).
    virtual bool onTouchBegan(Touch* t, Event* e);
    virtual void onTouchMoved(Touch* t, Event* e);
    virtual void onTouchEnded(Touch* t, Event* e);
    virtual void onTouchCancelled(Touch* t, Event* e);

    // Deceleration and the animated offset run as the view's own timers, so they never
    // touch actions on the view; unscheduleAllCallbacks() ends both.
    void update(float dt) override;
    void visit(Renderer& renderer, const Affine& parentTransform, uint8_t parentOpacity,
               const Color3B& parentColor) override;
    void onEnter() override;

protected:
    ScrollView() = default;
    void applyOffset(Vec2 offset);
    Vec2 clampOffset(Vec2 offset) const;
    void decelerate(float dt);
    void animateOffset(float dt);
    void stopAnimatedOffset();

    Node* container_ = nullptr;  // a child
    Size viewSize_;
    Direction direction_ = Direction::BOTH;
    bool bounceable_ = true;
    bool clipping_ = true;
    bool touchEnabled_ = true;
    bool dragging_ = false;
    bool touchMoved_ = false;
    bool animating_ = false;
    Vec2 animFrom_, animTo_;
    float animDuration_ = 0, animElapsed_ = 0;
    Vec2 scrollDistance_;  // the last move, kept for deceleration
    Vec2 touchPoint_;      // last touch point in the view's space
    ScrollViewDelegate* delegate_ = nullptr;
    TouchListener* listener_ = nullptr;
};

}  // namespace engine
