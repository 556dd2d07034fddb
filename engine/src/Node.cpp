#include "engine/Node.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ActionManager.h"
#include "core/DirectorAccess.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Touch.h"
#include "render/Draw.h"

namespace engine {
namespace {

// Source of orderOfArrival_, which settles ties between children of equal z. It is a plain
// integer, so nodes must be created and added on one thread.
uint64_t g_arrival = 0;
constexpr float kDegToRad = 3.14159265358979323846f / 180.f;

template <class T>
T* finishCreate(T* n) {
    // Ownership: a node that initialises goes to the autorelease pool, so the caller must retain
    // it or add it to a parent. One that fails is deleted and the caller gets null.
    if (n->init()) {
        n->autorelease();
        return n;
    }
    delete n;
    return nullptr;
}

// Arrival numbers are unique, so two different nodes never compare equal and the draw order is
// fully determined.
inline bool zLess(const Node* a, const Node* b) {
    if (a->getLocalZOrder() != b->getLocalZOrder()) return a->getLocalZOrder() < b->getLocalZOrder();
    return a->getOrderOfArrival() < b->getOrderOfArrival();
}

// As function objects, so the sorts below inline the comparison.
struct ZLess {
    bool operator()(const Node* a, const Node* b) const { return zLess(a, b); }
};
struct ZGreater {
    bool operator()(const Node* a, const Node* b) const { return zLess(b, a); }
};

// Moves each out-of-order entry back to its place: a few steps, or a binary search when it
// goes far. Holes of removed children are dropped on the way and `n` becomes
// the count left. Stops with false (the list still a permutation, without holes) once more
// than `farMoves` entries had to go far.
// `moved(k)` hears of each place k whose entry changed.
template <class Less, class Moved>
bool insertionPass(Node** c, size_t& n, Less less, size_t farMoves, Moved moved, const Node* hole) {
    size_t w = 0;  // c[0, w) is sorted and has no holes
    for (size_t i = 0; i < n; ++i) {
        Node* x = c[i];
        if (x == hole) continue;
        if (w == 0 || !less(x, c[w - 1])) {
            if (w != i) {
                c[w] = x;
                moved(w);
            }
            ++w;
            continue;
        }
        size_t j = w - 1;
        for (int step = 0; step < 4 && j > 0 && less(x, c[j - 1]); ++step) --j;
        if (j > 0 && less(x, c[j - 1])) {
            if (farMoves == 0) {
                for (; i < n; ++i)
                    if (c[i] != hole) c[w++] = c[i];
                n = w;
                return false;
            }
            --farMoves;
            j = static_cast<size_t>(std::upper_bound(c, c + j, x, less) - c);
            std::memmove(c + j + 1, c + j, (w - j) * sizeof(Node*));
        } else {
            for (size_t k = w; k > j; --k) c[k] = c[k - 1];
        }
        c[j] = x;
        for (size_t k = j; k <= w; ++k) moved(k);
        ++w;
    }
    n = w;
    return true;
}

// Multiplies two values where 255 stands for one, rounding down: 255 with x gives x, and 128 with
// 128 gives 16384 / 255 = 64.
inline uint8_t mul8(uint8_t a, uint8_t b) { return static_cast<uint8_t>(unsigned(a) * unsigned(b) / 255u); }

}  // namespace

Node* Node::create() { return finishCreate(new Node()); }

Node::Node() : orderOfArrival_(++g_arrival) {}

Node::~Node() {
    if (run_) ActionManager::instance().nodeDestroyed(this);
    for (TouchListener* l : touchListeners_) {
        l->owner_ = nullptr;
        DirectorAccess::listenerGone(l);
    }
    touchListeners_.clear();
    for (Node* c : children_) {
        if (c == hole()) continue;
        c->parent_ = nullptr;
        c->release();
    }
    children_.clear();
}

Node* Node::hole() {
    static Node* const mark = [] {
        auto* n = new Node();  // kept for the whole run
        n->visible_ = false;
        n->localZOrder_ = -1;
        return n;
    }();
    return mark;
}

void Node::closeChildHoles() const {
    // Those before the first hole keep their places.
    size_t k = std::min(firstHole_, children_.size());
    for (size_t i = k; i < children_.size(); ++i) {
        Node* c = children_[i];
        if (c == hole()) continue;
        c->slot_ = k;
        children_[k++] = c;
    }
    children_.resize(k);
    childHoles_ = 0;
}

// --- hierarchy -------------------------------------------------------------------

void Node::addChild(Node* child) {
    if (!child) {
        log("Node: addChild with a null child");
        return;
    }
    addChild(child, child->localZOrder_, child->tag_);
}

void Node::addChild(Node* child, int localZOrder) {
    if (!child) {
        log("Node: addChild with a null child");
        return;
    }
    addChild(child, localZOrder, child->tag_);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!child) {
        log("Node: addChild with a null child");
        return;
    }
    // A child is not moved over from its old parent; the caller has to remove it there first.
    if (child == this || child->parent_) {
        log("Node: addChild of a node that already has a parent ignored");
        return;
    }
    // Adding an ancestor would close a loop, and the walks along parent_ would never end.
    for (Node* p = parent_; p; p = p->parent_) {
        if (p == child) {
            log("Node: addChild of an ancestor ignored");
            return;
        }
    }
    child->retain();
    child->parent_ = this;
    child->localZOrder_ = localZOrder;
    child->tag_ = tag;
    child->orderOfArrival_ = ++g_arrival;
    // With holes the last entry may be one; the sort before the next draw closes them.
    if (childHoles_ != 0 || (!children_.empty() && !zLess(children_.back(), child))) childrenDirty_ = true;
    // slot_ is the child's index in children_, which lets removeChild find it without a search.
    child->slot_ = children_.size();
    children_.push_back(child);
    // The child takes on the inherited values now, so its displayed colour and opacity are right
    // even before the first draw.
    child->updateDisplayedOpacity(cascadeOpacity_ ? shown_.opacity : 255);
    child->updateDisplayedColor(cascadeColor_ ? shown_.color : Color3B::WHITE);
    // Comes last, when the child is fully linked, because onEnter may run code that looks at the
    // tree or removes the child again.
    if (running_) child->onEnter();
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->parent_ != this) return;
    child->retain();  // kept alive through its own exit handlers
    if (child->running_) child->onExit();
    if (cleanup) child->cleanup();
    if (child->parent_ == this) {
        size_t at = child->slot_;
        if (at >= children_.size() || children_[at] != child) {
            // Only if a slot went stale; the list is still the truth.
            auto it = std::find(children_.begin(), children_.end(), child);
            at = static_cast<size_t>(it - children_.begin());
        }
        if (at < children_.size()) {
            children_[at] = hole();
            if (childHoles_++ == 0 || at < firstHole_) firstHole_ = at;
            child->parent_ = nullptr;
            child->release();  // the parent's reference
        }
    }
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
}

void Node::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    compactChildren();
    std::vector<Node*> gone;
    // The handlers below see a node without children, and a child they add goes into the new list
    // and is not removed by this call.
    gone.swap(children_);
    childrenDirty_ = false;
    for (Node* c : gone) {
        if (c->running_) c->onExit();
        if (cleanup) c->cleanup();
        c->parent_ = nullptr;
    }
    // Released only after each of them has left, so a handler can still reach a sibling that is
    // being removed in the same call.
    for (Node* c : gone) c->release();
}

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

// Looks at direct children only. When several share the tag, the first in list order is returned.
Node* Node::getChildByTag(int tag) const {
    compactChildren();
    for (Node* c : children_) {
        if (c->tag_ == tag) return c;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    compactChildren();
    for (Node* c : children_) {
        if (c->name_ == name) return c;
    }
    return nullptr;
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!child || child->parent_ != this) return;
    child->setLocalZOrder(localZOrder);
}

void Node::sortAllChildren() {
    if (!childrenDirty_) {
        compactChildren();
        return;
    }
    childrenDirty_ = false;
    // (z, arrival) is a total order, so any sort gives the same list. Between frames the
    // order changes little: an insertion pass costs about one comparison per child. A few
    // children carried far down (new ones) are found by binary search; a few carried far up
    // cost little in the same pass over the reversed list. A list shuffled at once is sorted.
    Node** c = children_.data();
    size_t n = children_.size();
    const size_t farMoves = n / 32 + 8;
    // Only the children that changed place get a new slot. The same pass closes the holes.
    const bool sortedInPass = insertionPass(c, n, ZLess(), farMoves, [c](size_t k) { c[k]->slot_ = k; }, hole());
    children_.resize(n);
    childHoles_ = 0;
    if (!sortedInPass) {
        std::reverse(c, c + n);
        const bool sorted = insertionPass(c, n, ZGreater(), farMoves, [](size_t) {}, hole());
        std::reverse(c, c + n);
        if (!sorted) std::sort(c, c + n, ZLess());
        for (size_t k = 0; k < n; ++k) c[k]->slot_ = k;
    }
}

// --- geometry ----------------------------------------------------------------------

void Node::setPosition(const Vec2& p) {
    // A NaN or infinity let in here would spread through the matrices to the whole subtree, so the
    // old position stays. The other geometry setters keep the same rule.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        log("Node: non-finite position (%g, %g) ignored", double(p.x), double(p.y));
        return;
    }
    if (p == position_) return;  // set again every frame by some: the kept transforms stay good
    position_ = p;
    markMoved();
}

void Node::setAnchorPoint(const Vec2& a) {
    if (!std::isfinite(a.x) || !std::isfinite(a.y)) {
        log("Node: non-finite anchor ignored");
        return;
    }
    anchor_ = a;
    markTransformDirty();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    ignoreAnchor_ = ignore;
    markTransformDirty();
}

void Node::setContentSize(const Size& s) {
    if (!std::isfinite(s.width) || !std::isfinite(s.height)) {
        log("Node: non-finite content size ignored");
        return;
    }
    // A size still to be worked out (a label's new text) is worked out first, so that it
    // does not later overwrite the size set here.
    if (contentPending_) settleContent();
    // Set again with each new picture of an animation: the same size keeps the transforms.
    if (std::memcmp(&s, &contentSize_, sizeof s) == 0) return;
    contentSize_ = s;
    markTransformDirty();
}

void Node::setScale(float s) { setScale(s, s); }

void Node::setScale(float sx, float sy) {
    if (!std::isfinite(sx) || !std::isfinite(sy)) {
        log("Node: non-finite scale ignored");
        return;
    }
    scaleX_ = sx;
    scaleY_ = sy;
    markTransformDirty();
}

void Node::setScaleX(float sx) { setScale(sx, scaleY_); }
void Node::setScaleY(float sy) { setScale(scaleX_, sy); }

void Node::setRotation(float degrees) {
    if (!std::isfinite(degrees)) {
        log("Node: non-finite rotation ignored");
        return;
    }
    rotation_ = degrees;
    markTransformDirty();
}

bool Node::isVisibleInTree() const {
    for (const Node* n = this; n; n = n->parent_) {
        if (!n->visible_) return false;
    }
    return true;
}

void Node::setOpacity(uint8_t o) {
    // own_ is what was asked for, shown_ is that multiplied by what the parent passes down. A
    // parent that does not cascade counts as 255, or as white for colour.
    own_.opacity = o;
    updateDisplayedOpacity(parent_ && parent_->cascadeOpacity_ ? parent_->shown_.opacity : 255);
}

void Node::setCascadeOpacityEnabled(bool on) {
    cascadeOpacity_ = on;
    // The node's own shown value does not change here; the call is needed to send the new factor
    // down to the descendants.
    updateDisplayedOpacity(parent_ && parent_->cascadeOpacity_ ? parent_->shown_.opacity : 255);
}

void Node::setColor(const Color3B& c) {
    own_.color = c;
    updateDisplayedColor(parent_ && parent_->cascadeColor_ ? parent_->shown_.color : Color3B::WHITE);
}

void Node::setCascadeColorEnabled(bool on) {
    cascadeColor_ = on;
    updateDisplayedColor(parent_ && parent_->cascadeColor_ ? parent_->shown_.color : Color3B::WHITE);
}

// With own opacity 128 under a parent passing 128, shown_ becomes 64. The children then get 64 if
// this node cascades and 255 if not, so switching the cascade off shields them from the ancestors
// too.
void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    shown_.opacity = mul8(own_.opacity, parentOpacity);
    const uint8_t down = cascadeOpacity_ ? shown_.opacity : 255;
    compactChildren();
    for (Node* c : children_) c->updateDisplayedOpacity(down);
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    shown_.color = Color3B(mul8(own_.color.r, parentColor.r), mul8(own_.color.g, parentColor.g),
                           mul8(own_.color.b, parentColor.b));
    const Color3B down = cascadeColor_ ? shown_.color : Color3B::WHITE;
    compactChildren();
    for (Node* c : children_) c->updateDisplayedColor(down);
}

void Node::settleContent() const {
    Node* self = const_cast<Node*>(this);
    // The flag drops before the work starts, so code reached from settleContentSize already sees
    // it cleared.
    self->contentPending_ = false;
    self->settleContentSize();
}

void Node::computeNodeToParentTransform() const {
    Affine& t = cachedTransform_;
    if (linearDirty_) {
        // Rebuilds what rotation, scale, anchor and size determine. At 90 degrees and scale 1 this
        // gives a = 0, b = -1, c = 1, d = 0, which takes the point (1, 0) to (0, -1).
        const float rad = rotation_ * kDegToRad;
        const float cs = rotation_ == 0.f ? 1.f : std::cos(rad);
        const float sn = rotation_ == 0.f ? 0.f : std::sin(rad);
        // Clockwise on screen with y up.
        t.a = cs * scaleX_;
        t.b = -sn * scaleX_;
        t.c = sn * scaleY_;
        t.d = cs * scaleY_;
        // The anchor in node units, and below it the same point after rotation and scale. Both are
        // kept so that a move needs only additions and subtractions.
        const Vec2 ap(anchor_.x * contentSize_.width, anchor_.y * contentSize_.height);
        anchorInNode_ = ap;
        anchorShift_ = Vec2(t.a * ap.x + t.c * ap.y, t.b * ap.x + t.d * ap.y);
        linearDirty_ = false;
    }
    // A move alone gets here with the rest kept: the same sums as a full computation.
    Vec2 pos = position_;
    if (ignoreAnchor_) pos += anchorInNode_;
    // A 100 by 50 node with a middle anchor, unrotated at scale 1 and position (200, 100), gets
    // translation (150, 75), which puts its centre at the position. With the anchor ignored it
    // gets (200, 100), its lower left corner; rotation and scale still turn about the anchor.
    t.tx = pos.x - anchorShift_.x;
    t.ty = pos.y - anchorShift_.y;
    transformDirty_ = false;
}

// Multiplies up the parent chain instead of using world_, which visit refreshes only while drawing
// and which may be out of date in between.
Affine Node::getNodeToWorldTransform() const {
    Affine t = getNodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
    return t;
}

Affine Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

// Measures from the anchor point: in a 100 by 50 node with a middle anchor, the node point (60,
// 25) comes back as (10, 0).
Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    const Vec2 p = convertToNodeSpace(worldPoint);
    const Size& cs = getContentSize();
    return p - Vec2(anchor_.x * cs.width, anchor_.y * cs.height);
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    const Size& cs = getContentSize();
    return convertToWorldSpace(nodePoint + Vec2(anchor_.x * cs.width, anchor_.y * cs.height));
}

Rect Node::getBoundingBox() const {
    const Size& cs = getContentSize();
    return boundsOf(getNodeToParentTransform(), cs.width, cs.height);
}

// --- actions -----------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!action) {
        log("Node: runAction with a null action");
        return nullptr;
    }
    if (action->getTarget() && action->getTarget() != this) {
        // One action object cannot drive two nodes at once.
        log("Node: action already running on another node; running a copy");
        action = action->clone();
    }
    ActionManager::instance().addAction(this, action);
    // This may be the copy, so a caller who wants to stop the action later must keep the returned
    // pointer, not the one passed in.
    return action;
}

void Node::stopAction(Action* action) { ActionManager::instance().removeAction(this, action); }
void Node::stopActionByTag(int tag) { ActionManager::instance().removeActionByTag(this, tag); }
void Node::stopAllActions() { ActionManager::instance().removeAllActions(this); }
Action* Node::getActionByTag(int tag) const { return ActionManager::instance().getActionByTag(this, tag); }
size_t Node::getNumberOfRunningActions() const { return ActionManager::instance().actionCount(this); }

void Node::pause() { paused_ = true; }
void Node::resume() { paused_ = false; }

// --- schedules ----------------------------------------------------------------------

void Node::scheduleUpdate() {
    updateScheduled_ = true;
    ActionManager::instance().scheduleUpdate(this);
}

void Node::unscheduleUpdate() {
    updateScheduled_ = false;
    ActionManager::instance().unscheduleUpdate(this);
}

void Node::update(float) {}

void Node::schedule(std::function<void(float)> fn, const std::string& key, float interval, int repeat,
                    float delay) {
    ActionManager::instance().schedule(this, std::move(fn), key, interval, repeat, delay);
}

void Node::scheduleOnce(std::function<void(float)> fn, float delay, const std::string& key) {
    ActionManager::instance().schedule(this, std::move(fn), key, 0.f, 0, delay);
}

void Node::unschedule(const std::string& key) { ActionManager::instance().unschedule(this, key); }

bool Node::isScheduled(const std::string& key) const {
    return ActionManager::instance().isScheduled(this, key);
}

// The per-frame update is dropped as well, not just the keyed timers.
void Node::unscheduleAllCallbacks() {
    ActionManager::instance().unscheduleAllTimers(this);
    unscheduleUpdate();
}

// --- lifecycle -------------------------------------------------------------------------

void Node::onEnter() {
    // Set before the children enter: a child added by one of their handlers is then entered by
    // addChild itself, and is not in the copy taken below.
    running_ = true;
    compactChildren();
    if (children_.empty()) return;
    // A copy: an entering child may add or remove its siblings.
    std::vector<Node*> kids(children_);
    for (Node* c : kids) c->retain();
    // The checks are made again for each child, since an earlier one may have removed it, already
    // entered it, or taken this whole node out of the scene.
    for (Node* c : kids) {
        if (c->parent_ == this && !c->running_ && running_) c->onEnter();
    }
    for (Node* c : kids) c->release();
}

void Node::onExit() {
    // Cleared first, so a child added by an exit handler is not entered under a node that is
    // leaving.
    running_ = false;
    compactChildren();
    if (children_.empty()) return;
    std::vector<Node*> kids(children_);
    for (Node* c : kids) c->retain();
    for (Node* c : kids) {
        if (c->parent_ == this && c->running_) c->onExit();
    }
    for (Node* c : kids) c->release();
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    compactChildren();
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i] != hole()) children_[i]->cleanup();
}

// Climbs to the root and returns null when that is not a Scene, as in a tree that has not been
// attached to one yet.
Scene* Node::getScene() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

// --- touch ------------------------------------------------------------------------------

void Node::addTouchListener(TouchListener* listener) {
    if (!listener) return;
    // A listener has one owner at a time, so it leaves its former node before joining this one.
    // Adding it twice to the same node has no effect.
    if (listener->owner_ && listener->owner_ != this) listener->owner_->removeTouchListener(listener);
    if (std::find(touchListeners_.begin(), touchListeners_.end(), listener) != touchListeners_.end()) return;
    listener->owner_ = this;
    touchListeners_.push_back(listener);
}

void Node::removeTouchListener(TouchListener* listener) {
    auto it = std::find(touchListeners_.begin(), touchListeners_.end(), listener);
    if (it == touchListeners_.end()) return;
    touchListeners_.erase(it);
    listener->owner_ = nullptr;
    DirectorAccess::listenerGone(listener);
}

// --- drawing ----------------------------------------------------------------------------

void Node::visit(Renderer& renderer, const Affine& parentTransform, uint8_t parentOpacity,
                 const Color3B& parentColor) {
    // A hidden node skips its subtree and keeps its dirty flags. Once shown again it catches up,
    // and a parent that moved meanwhile is noticed by the comparison with parentWorld_.
    if (!visible_) return;
    // Holes are closed by the sort in visitChildren (a list of holes alone is not empty).
    const bool sameParent = sameBits(parentTransform, parentWorld_);
    if (worldDirty_ || !sameParent) {
        const Affine& local = localTransform();
        if (sameParent && !worldLinearDirty_) {
            // Only this node moved: the translation of the product, as operator* sums it.
            const Affine& p = parentTransform;
            world_.tx = p.a * local.tx + p.c * local.ty + p.tx;
            world_.ty = p.b * local.tx + p.d * local.ty + p.ty;
        } else {
            // Remembered for the next visit: while the parent passes the same matrix and this node
            // stays clean, world_ is reused without any multiplication.
            parentWorld_ = parentTransform;
            world_ = parentTransform * local;
            worldLinearDirty_ = false;
        }
        worldDirty_ = false;
    }
    // Most parents pass full opacity and white (the shared white, from a parent that does not
    // cascade): the products are this node's own values, copied in one move.
    if (parentOpacity == 255 && (&parentColor == &Color3B::WHITE || parentColor == Color3B::WHITE)) {
        shown_ = own_;
    } else {
        shown_.opacity = mul8(own_.opacity, parentOpacity);
        shown_.color = Color3B(mul8(own_.color.r, parentColor.r), mul8(own_.color.g, parentColor.g),
                               mul8(own_.color.b, parentColor.b));
    }
    // Most visits are leaves: the children's loop is kept apart so a leaf's visit stays light.
    if (children_.empty()) {
        draw(renderer, world_);
        return;
    }
    visitChildren(renderer);
}

void Node::visitChildren(Renderer& renderer) {
    sortAllChildren();
    const Affine& t = world_;
    const uint8_t op = cascadeOpacity_ ? shown_.opacity : 255;
    // A copy: a child's visit may change this node's colour.
    const Color3B cascaded = shown_.color;
    const Color3B& col = cascadeColor_ ? cascaded : Color3B::WHITE;
    // A child's draw may remove a later sibling (a hole) or add children: the list is read
    // afresh at each step. A hidden child draws nothing, whatever it overrides: skip the call.
    // (Compared as slot addresses: one load of the list's end a step.) A hole is hidden.
    auto more = [this](size_t i) { return children_.data() + i < children_.data() + children_.size(); };
    size_t i = 0;
    for (; more(i) && children_[i]->localZOrder_ < 0; ++i)
        if (children_[i]->visible_) children_[i]->visit(renderer, t, op, col);
    draw(renderer, t);
    for (; more(i); ++i)
        if (children_[i]->visible_) children_[i]->visit(renderer, t, op, col);
}

void Node::draw(Renderer&, const Affine&) {}

// --- Layer, LayerColor, Scene --------------------------------------------------------------

Layer* Layer::create() { return finishCreate(new Layer()); }

bool Layer::init() {
    setIgnoreAnchorPointForPosition(true);
    // The anchor does not affect placement while it is ignored, but it remains the point the layer
    // scales and rotates about, here its middle.
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setContentSize(Director::instance().getWinSize());
    return true;
}

LayerColor* LayerColor::create(const Color4B& color) {
    const Size win = Director::instance().getWinSize();
    return create(color, win.width, win.height);
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* l = new LayerColor();
    if (l->initWithColor(color, width, height)) {
        l->autorelease();
        return l;
    }
    delete l;
    return nullptr;
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    if (!Layer::init()) return false;
    // Replaces the window size that Layer::init has just set.
    setContentSize(Size(width, height));
    own_.color = Color3B(color.r, color.g, color.b);
    shown_.color = own_.color;
    // The colour's alpha becomes the node's opacity, so later fades and the parent's cascade act
    // on it. shown_ is set along with it, giving right values before the first visit.
    own_.opacity = shown_.opacity = color.a;
    return true;
}

void LayerColor::draw(Renderer& renderer, const Affine& transform) {
    // Nothing would be visible, so no quad is sent. Negative sizes count as empty.
    if (shown_.opacity == 0 || contentSize_.width <= 0 || contentSize_.height <= 0) return;
    const Quad q = quadForSize(transform, contentSize_.width, contentSize_.height);
    // The setters accept only finite numbers, but large scales multiplied down the tree can still
    // overflow to infinity, and such a quad is not drawn.
    if (!isFinite(q)) return;
    renderer.drawSolid(q, shownColor4B());
}

Scene* Scene::create() { return finishCreate(new Scene()); }

bool Scene::init() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setContentSize(Director::instance().getWinSize());
    return true;
}

}  // namespace engine
