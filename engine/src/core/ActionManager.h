// Per-node actions, timers and per-frame updates, stepped by the director.
//
// Stepping is safe against callbacks that add, stop or remove anything: the node
// being stepped is retained, the actions it loses meanwhile are released only after its
// pass (so the one stepping stays alive), removals leave holes that are closed after the
// pass, and anything added during a pass waits for the next frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Node.h"

namespace engine {

class Action;

struct Timer {
    std::string key;
    std::function<void(float)> fn;
    float interval = 0;
    float delay = 0;
    int repeat = -1;  // extra runs after the first; -1 forever
    int runs = 0;
    double elapsed = 0;
    bool useDelay = false;
    bool removed = false;
    uint64_t addedFrame = 0;
};

struct ActionSlot {
    Action* action;  // retained; null once removed during a pass
    uint64_t addedFrame;
};

struct Node::RunState {
    std::vector<ActionSlot> actions;
    std::vector<std::unique_ptr<Timer>> timers;
    int actionSlot = -1, timerSlot = -1, updateSlot = -1;
    bool actionHoles = false;  // an action slot emptied during a pass
    uint64_t updateAddedFrame = 0;
};

class ActionManager {
public:
    static ActionManager& instance();

    void addAction(Node* n, Action* a);
    void removeAction(Node* n, Action* a);
    void removeActionByTag(Node* n, int tag);
    void removeAllActions(Node* n);
    Action* getActionByTag(const Node* n, int tag) const;
    size_t actionCount(const Node* n) const;

    void schedule(Node* n, std::function<void(float)> fn, const std::string& key, float interval,
                  int repeat, float delay);
    void unschedule(Node* n, const std::string& key);
    bool isScheduled(const Node* n, const std::string& key) const;
    void unscheduleAllTimers(Node* n);

    void scheduleUpdate(Node* n);
    void unscheduleUpdate(Node* n);

    // Everything of a node that is going away.
    void nodeDestroyed(Node* n);

    // Frame steps (1) and (2).
    void stepActionsAndTimers(float dt);
    void stepUpdates(float dt);

    size_t nodesWithActions() const { return actionNodes_.size() - actionListHoles_; }

private:
    ActionManager() = default;
    Node::RunState& state(Node* n);
    void compactActions(Node* n);
    void compactTimers(Node* n);
    void dropFromActionList(Node* n);
    void dropFromTimerList(Node* n);
    void releaseLostActions();
    static void compactList(std::vector<Node*>& list, size_t& holes, int Node::RunState::*slot);

    // Not retained; a node leaving a list leaves a null hole, closed once holes are many.
    std::vector<Node*> actionNodes_, timerNodes_, updateNodes_;
    size_t actionListHoles_ = 0, timerListHoles_ = 0, updateListHoles_ = 0;  // null entries
    uint64_t frame_ = 1;
    // The node whose actions (or timers) are being stepped: its own list keeps holes.
    Node* steppingActions_ = nullptr;
    Node* steppingTimers_ = nullptr;
    // The list's references to actions that steppingActions_ lost during its pass.
    std::vector<Action*> releaseAfterPass_;
    bool inStep_ = false;     // step (1)
    bool inUpdates_ = false;  // step (2)
};

}  // namespace engine
