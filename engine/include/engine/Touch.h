// One-by-one touch dispatch.
#pragma once

#include <functional>

#include "engine/Types.h"

namespace engine {

class Node;

// Touch positions are in design coordinates, origin bottom-left.
class Touch {
public:
    Touch() = default;
    Touch(int id, const Vec2& start) : id_(id), start_(start), prev_(start), cur_(start) {}
    int getId() const { return id_; }
    Vec2 getLocation() const { return cur_; }
    Vec2 getPreviousLocation() const { return prev_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getDelta() const { return cur_ - prev_; }
    void moveTo(const Vec2& p) { prev_ = cur_; cur_ = p; }

private:
    int id_ = 0;
    Vec2 start_, prev_, cur_;
};

// Passed with every touch call; game code mostly ignores it.
struct Event {
    bool stopped = false;
    void stopPropagation() { stopped = true; }
};

// Attach with Node::addTouchListener. Listeners are asked in scene-graph order,
// frontmost first; the first whose onTouchBegan returns true claims the touch and,
// when swallowing, hides it from the rest. Moved, ended and cancelled go to claimers.
class TouchListener {
public:
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    void setSwallowTouches(bool s) { swallow_ = s; }
    bool isSwallowTouches() const { return swallow_; }
    // A cheap flag, checked at began.
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    Node* getOwner() const { return owner_; }

private:
    bool swallow_ = false;
    bool enabled_ = true;
    Node* owner_ = nullptr;
    friend class Node;
};

}  // namespace engine
