// The scene graph: nodes, scenes, layers.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {

class Action;
class Renderer;
class Scene;
class Sprite;
class TouchListener;

class Node : public Ref {
public:
    static Node* create();
    virtual bool init() { return true; }
    ~Node() override;

    // --- hierarchy -------------------------------------------------------------
    // Equal z keeps the order of arrival: later draws on top and is touched first.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    // cleanup=true stops every action and schedule of the child's subtree.
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren();
    void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParent();
    void removeFromParentAndCleanup(bool cleanup);
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    const std::vector<Node*>& getChildren() const {
        compactChildren();
        return children_;
    }
    size_t getChildrenCount() const { return children_.size() - childHoles_; }
    Node* getParent() const { return parent_; }
    // Only the arrival order of a re-ordered child is kept; sorting happens once per frame.
    void reorderChild(Node* child, int localZOrder);
    void setLocalZOrder(int z) {
        if (z == localZOrder_) return;
        localZOrder_ = z;
        if (parent_) parent_->childrenDirty_ = true;
    }
    int getLocalZOrder() const { return localZOrder_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }
    // Sorts children by (z, arrival) if a z changed since the last sort.
    void sortAllChildren();

    // --- geometry --------------------------------------------------------------
    virtual void setPosition(const Vec2& p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    virtual void setAnchorPoint(const Vec2& a);
    const Vec2& getAnchorPoint() const { return anchor_; }
    // Layers and scenes place their origin at the position, whatever the anchor.
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }
    virtual void setContentSize(const Size& s);
    const Size& getContentSize() const {
        if (contentPending_) settleContent();
        return contentSize_;
    }
    virtual void setScale(float s);
    void setScale(float sx, float sy);
    void setScaleX(float sx);
    void setScaleY(float sy);
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    void setRotation(float degrees);  // clockwise, as on screen
    float getRotation() const { return rotation_; }
    virtual void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    // True when this node and every ancestor are visible.
    bool isVisibleInTree() const;

    // Opacity and colour; with cascade on, children multiply by this node's values.
    virtual void setOpacity(uint8_t o);
    uint8_t getOpacity() const { return own_.opacity; }
    uint8_t getDisplayedOpacity() const { return shown_.opacity; }
    void setCascadeOpacityEnabled(bool on);
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    virtual void setColor(const Color3B& c);
    const Color3B& getColor() const { return own_.color; }
    const Color3B& getDisplayedColor() const { return shown_.color; }
    void setCascadeColorEnabled(bool on);
    bool isCascadeColorEnabled() const { return cascadeColor_; }

    // Box of the content in the parent's space.
    Rect getBoundingBox() const;
    // Kept until the next change of this node's geometry.
    const Affine& getNodeToParentTransform() const {
        if (contentPending_) settleContent();
        return localTransform();
    }
    Affine getNodeToWorldTransform() const;
    Affine getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // Relative to the anchor point rather than the bottom-left corner.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;

    // --- actions ---------------------------------------------------------------
    // Actions and schedules advance only while the node is inside the running scene
    // and not paused. Actions added while paused stay paused. A new action takes its first
    // step, with the full dt, in the next frame's step (1): a chain re-armed from its own
    // callback starts from zero.
    Action* runAction(Action* action);
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActions();
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;
    // Pauses/resumes this node's actions, schedules and update (not its children's).
    virtual void pause();
    virtual void resume();
    bool isPaused() const { return paused_; }

    // --- schedules -------------------------------------------------------------
    // update(dt) runs every frame in step (2) while scheduled.
    void scheduleUpdate();
    void unscheduleUpdate();
    bool isUpdateScheduled() const { return updateScheduled_; }
    virtual void update(float dt);
    // A timer with an interval (0: every frame); `repeat` extra runs (-1 forever), after `delay`.
    void schedule(std::function<void(float)> fn, const std::string& key, float interval = 0.f,
                  int repeat = -1, float delay = 0.f);
    void scheduleOnce(std::function<void(float)> fn, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    // Every timer and the per-frame update.
    void unscheduleAllCallbacks();

    // --- lifecycle -------------------------------------------------------------
    // onEnter runs when the node enters the running scene (and, for a scene, each
    // time it is uncovered); onExit when it leaves it (or the scene is covered).
    virtual void onEnter();
    virtual void onExit();
    // Stops all actions and schedules of the subtree.
    virtual void cleanup();
    bool isRunning() const { return running_; }
    // The scene this node is in, or null.
    Scene* getScene() const;

    // --- touch -----------------------------------------------------------------
    // Registers a listener at this node's place in the scene graph (owned by the node).
    void addTouchListener(TouchListener* listener);
    void removeTouchListener(TouchListener* listener);
    const std::vector<TouchListener*>& getTouchListeners() const { return touchListeners_; }

    // --- drawing ---------------------------------------------------------------
    // Sorts children if needed, draws those with z < 0, self, then the rest.
    virtual void visit(Renderer& renderer, const Affine& parentTransform, uint8_t parentOpacity,
                       const Color3B& parentColor);
    virtual void draw(Renderer& renderer, const Affine& transform);
    // The node as a sprite, or null: cheaper than a dynamic_cast where actions ask.
    virtual Sprite* asSprite() { return nullptr; }

    // Internal: arrival counter used for stable z ordering.
    uint64_t getOrderOfArrival() const { return orderOfArrival_; }

protected:
    Node();
    void updateDisplayedOpacity(uint8_t parentOpacity);
    void updateDisplayedColor(const Color3B& parentColor);
    void markTransformDirty() { transformDirty_ = worldDirty_ = linearDirty_ = worldLinearDirty_ = true; }
    // A move changes only the translations of the kept transforms.
    void markMoved() { transformDirty_ = worldDirty_ = true; }
    // For a size worked out only when first asked for (a label measures its text then, so
    // text on screens nobody has opened yet costs nothing). The override sets the size.
    void markContentPending() {
        contentPending_ = true;
        markTransformDirty();
    }
    virtual void settleContentSize() {}
    void settleContent() const;
    // A removed child leaves a null hole; holes are closed in one pass before the list is
    // read again, so many removals in a frame cost one pass, not one each.
    void compactChildren() const {
        if (childHoles_ != 0) closeChildHoles();
    }

    mutable std::vector<Node*> children_;  // each retained; holes (hole()) only inside Node
    Node* parent_ = nullptr;
    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1.f, scaleY_ = 1.f;
    float rotation_ = 0.f;
    int localZOrder_ = 0;
    int tag_ = -1;
    std::string name_;
    bool visible_ = true;
    bool ignoreAnchor_ = false;
    bool running_ = false;
    bool paused_ = false;
    bool updateScheduled_ = false;
    bool childrenDirty_ = false;
    mutable bool contentPending_ = false;
    mutable bool transformDirty_ = true;
    mutable Affine cachedTransform_;
    // The last draw's parent and world transforms, kept while neither changes.
    bool worldDirty_ = true;
    Affine parentWorld_, world_;
    // More than the position changed since the kept local (and world) transform: their
    // rotation and scale part must be worked out again, not only their translation.
    mutable bool linearDirty_ = true;
    bool worldLinearDirty_ = true;
    // Of the kept local transform: the anchor point in the node and where the linear part
    // carries it.
    mutable Vec2 anchorInNode_, anchorShift_;
    // Colour then opacity, in one word: a visit copies the pair at once, a draw reads it as
    // one Color4B.
    struct Paint {
        Color3B color;
        uint8_t opacity = 255;
    };
    static_assert(sizeof(Paint) == sizeof(Color4B) && std::is_trivially_copyable_v<Color4B>,
                  "a Paint is laid out as a Color4B");
    Paint own_, shown_;  // as set, and as shown (times the parents' when they cascade)
    Color4B shownColor4B() const {
        Color4B c;
        std::memcpy(static_cast<void*>(&c), &shown_, sizeof c);
        return c;
    }
    bool cascadeOpacity_ = false, cascadeColor_ = false;
    uint64_t orderOfArrival_ = 0;
    mutable size_t childHoles_ = 0;
    mutable size_t firstHole_ = 0;  // the lowest null slot while childHoles_ > 0
    mutable size_t slot_ = 0;  // this node's place in its parent's children_
    std::vector<TouchListener*> touchListeners_;
    // Actions, timers and update registration; made on first use.
    struct RunState;
    RunState* run_ = nullptr;

    friend class Director;
    friend class ActionManager;

private:
    void closeChildHoles() const;
    // What a removed child leaves in its slot until the list is closed up: a node that is
    // never drawn (hidden, below z 0), so the children's visit needs no test for it.
    static Node* hole();
    void computeNodeToParentTransform() const;
    // The visit's own: a node whose size waits to be worked out settles it in its visit first.
    const Affine& localTransform() const {
        if (transformDirty_) computeNodeToParentTransform();
        return cachedTransform_;
    }
    __attribute__((noinline)) void visitChildren(Renderer& renderer);
};

// A node filling the screen, its origin at the position whatever the anchor.
class Layer : public Node {
public:
    static Layer* create();
    bool init() override;
};

// A layer filled with one colour (blackouts, backgrounds).
class LayerColor : public Layer {
public:
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);
    bool initWithColor(const Color4B& color, float width, float height);
    void draw(Renderer& renderer, const Affine& transform) override;
};

class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
};

}  // namespace engine
