#include "core/ActionManager.h"

#include <algorithm>
#include <cmath>

#include "engine/Actions.h"
#include "engine/Log.h"

namespace engine {
namespace {
// Float frame times add up to a hair under an exact total (six 1/60 s frames
// against 0.1 s): a timer that is this close has come due.
constexpr double kTimeEpsilon = 1e-5;
// Bounds the catch-up of one schedule in one frame (a frame after a long stall).
constexpr int kMaxTimerRunsPerFrame = 100;
}  // namespace

ActionManager& ActionManager::instance() {
    static ActionManager* m = new ActionManager();
    return *m;
}

Node::RunState& ActionManager::state(Node* n) {
    if (!n->run_) n->run_ = new Node::RunState();
    return *n->run_;
}

void ActionManager::compactList(std::vector<Node*>& list, size_t& holes, int Node::RunState::*slot) {
    // The passes skip holes: a few nodes leaving each frame need not move all the others.
    if (holes == 0 || holes * 8 < list.size()) return;
    size_t k = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        Node* n = list[i];
        if (!n) continue;
        n->run_->*slot = static_cast<int>(k);
        list[k++] = n;
    }
    list.resize(k);
    holes = 0;
}

void ActionManager::dropFromActionList(Node* n) {
    Node::RunState& st = *n->run_;
    if (st.actionSlot < 0) return;
    actionNodes_[static_cast<size_t>(st.actionSlot)] = nullptr;
    st.actionSlot = -1;
    ++actionListHoles_;
}

void ActionManager::dropFromTimerList(Node* n) {
    Node::RunState& st = *n->run_;
    if (st.timerSlot < 0) return;
    timerNodes_[static_cast<size_t>(st.timerSlot)] = nullptr;
    st.timerSlot = -1;
    ++timerListHoles_;
}

void ActionManager::compactActions(Node* n) {
    if (!n->run_->actionHoles) return;
    n->run_->actionHoles = false;
    auto& acts = n->run_->actions;
    acts.erase(std::remove_if(acts.begin(), acts.end(),
                              [](const ActionSlot& s) { return s.action == nullptr; }),
               acts.end());
    if (acts.empty()) dropFromActionList(n);
}

void ActionManager::compactTimers(Node* n) {
    auto& timers = n->run_->timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [](const std::unique_ptr<Timer>& t) { return t->removed; }),
                 timers.end());
    if (timers.empty()) dropFromTimerList(n);
}

// --- actions ------------------------------------------------------------------

void ActionManager::addAction(Node* n, Action* a) {
    Node::RunState& st = state(n);
    a->retain();
    // The same action run again on its node restarts rather than stepping twice.
    for (auto& s : st.actions) {
        if (s.action == a) {
            removeAction(n, a);
            break;
        }
    }
    st.actions.push_back(ActionSlot{a, inStep_ ? frame_ : 0});
    if (st.actionSlot < 0) {
        st.actionSlot = static_cast<int>(actionNodes_.size());
        actionNodes_.push_back(n);
    }
    a->startWithTarget(n);
}

void ActionManager::removeAction(Node* n, Action* a) {
    if (!n->run_ || !a) return;
    auto& acts = n->run_->actions;
    for (size_t i = 0; i < acts.size(); ++i) {
        if (acts[i].action != a) continue;
        if (steppingActions_ == n) {
            acts[i].action = nullptr;
            n->run_->actionHoles = true;
            a->stop();
            releaseAfterPass_.push_back(a);  // it may be the one stepping now
            return;
        }
        acts.erase(acts.begin() + static_cast<std::ptrdiff_t>(i));
        if (acts.empty()) dropFromActionList(n);
        a->stop();
        a->release();
        return;
    }
}

void ActionManager::removeActionByTag(Node* n, int tag) {
    if (!n->run_) return;
    for (auto& s : n->run_->actions) {
        if (s.action && s.action->getTag() == tag) {
            removeAction(n, s.action);
            return;
        }
    }
}

void ActionManager::removeAllActions(Node* n) {
    if (!n->run_) return;
    auto& acts = n->run_->actions;
    std::vector<Action*> gone;
    gone.reserve(acts.size());
    if (steppingActions_ == n) {
        for (auto& s : acts) {
            if (s.action) gone.push_back(s.action);
            s.action = nullptr;
        }
        n->run_->actionHoles = true;
    } else {
        for (auto& s : acts) {
            if (s.action) gone.push_back(s.action);
        }
        acts.clear();
        dropFromActionList(n);
    }
    // Stopped and released only once the list is consistent: a release may destroy
    // nodes that call back into the manager.
    for (Action* a : gone) a->stop();
    if (steppingActions_ == n) {
        releaseAfterPass_.insert(releaseAfterPass_.end(), gone.begin(), gone.end());
        return;
    }
    for (Action* a : gone) a->release();
}

Action* ActionManager::getActionByTag(const Node* n, int tag) const {
    if (!n->run_) return nullptr;
    for (const auto& s : n->run_->actions) {
        if (s.action && s.action->getTag() == tag) return s.action;
    }
    return nullptr;
}

size_t ActionManager::actionCount(const Node* n) const {
    if (!n->run_) return 0;
    size_t c = 0;
    for (const auto& s : n->run_->actions) {
        if (s.action) ++c;
    }
    return c;
}

// --- timers -------------------------------------------------------------------

void ActionManager::schedule(Node* n, std::function<void(float)> fn, const std::string& key,
                             float interval, int repeat, float delay) {
    if (!fn) {
        log("Node: schedule '%s' without a callback ignored", key.c_str());
        return;
    }
    if (!std::isfinite(interval) || interval < 0) {
        log("Node: schedule '%s' with a bad interval %g runs every frame", key.c_str(), double(interval));
        interval = 0;
    }
    if (!std::isfinite(delay) || delay < 0) {
        log("Node: schedule '%s' with a bad delay %g starts at once", key.c_str(), double(delay));
        delay = 0;
    }
    Node::RunState& st = state(n);
    for (auto& t : st.timers) {
        if (!t->removed && t->key == key) {
            // Already scheduled: only the interval changes (the running callback stays valid).
            t->interval = interval;
            return;
        }
    }
    auto t = std::make_unique<Timer>();
    t->key = key;
    t->fn = std::move(fn);
    t->interval = interval;
    t->repeat = repeat;
    t->delay = delay;
    t->useDelay = delay > 0;
    t->addedFrame = inStep_ ? frame_ : 0;
    st.timers.push_back(std::move(t));
    if (st.timerSlot < 0) {
        st.timerSlot = static_cast<int>(timerNodes_.size());
        timerNodes_.push_back(n);
    }
}

void ActionManager::unschedule(Node* n, const std::string& key) {
    if (!n->run_) return;
    auto& timers = n->run_->timers;
    for (size_t i = 0; i < timers.size(); ++i) {
        if (timers[i]->removed || timers[i]->key != key) continue;
        if (steppingTimers_ == n) {
            timers[i]->removed = true;  // its callback may be the one running
        } else {
            timers.erase(timers.begin() + static_cast<std::ptrdiff_t>(i));
            if (timers.empty()) dropFromTimerList(n);
        }
        return;
    }
}

bool ActionManager::isScheduled(const Node* n, const std::string& key) const {
    if (!n->run_) return false;
    for (const auto& t : n->run_->timers) {
        if (!t->removed && t->key == key) return true;
    }
    return false;
}

void ActionManager::unscheduleAllTimers(Node* n) {
    if (!n->run_) return;
    auto& timers = n->run_->timers;
    if (steppingTimers_ == n) {
        for (auto& t : timers) t->removed = true;
        return;
    }
    std::vector<std::unique_ptr<Timer>> gone;
    gone.swap(timers);
    dropFromTimerList(n);
    // `gone` dies here: a callback's captures are destroyed after the lists are consistent.
}

// --- per-frame update -------------------------------------------------------------

void ActionManager::scheduleUpdate(Node* n) {
    Node::RunState& st = state(n);
    if (st.updateSlot >= 0) return;
    st.updateSlot = static_cast<int>(updateNodes_.size());
    st.updateAddedFrame = inUpdates_ ? frame_ : 0;
    updateNodes_.push_back(n);
}

void ActionManager::unscheduleUpdate(Node* n) {
    if (!n->run_ || n->run_->updateSlot < 0) return;
    updateNodes_[static_cast<size_t>(n->run_->updateSlot)] = nullptr;
    n->run_->updateSlot = -1;
    ++updateListHoles_;
}

void ActionManager::nodeDestroyed(Node* n) {
    if (!n->run_) return;
    removeAllActions(n);
    unscheduleAllTimers(n);
    unscheduleUpdate(n);
    dropFromActionList(n);
    dropFromTimerList(n);
    delete n->run_;
    n->run_ = nullptr;
}

// --- stepping ---------------------------------------------------------------------

void ActionManager::releaseLostActions() {
    // A release may destroy nodes that call back into the manager: the list is emptied first.
    std::vector<Action*> lost;
    lost.swap(releaseAfterPass_);
    for (Action* a : lost) a->release();
    lost.clear();
    if (releaseAfterPass_.empty()) releaseAfterPass_.swap(lost);  // its room serves the next pass
}

void ActionManager::stepActionsAndTimers(float dt) {
    ++frame_;
    inStep_ = true;
    compactList(actionNodes_, actionListHoles_, &Node::RunState::actionSlot);
    compactList(timerNodes_, timerListHoles_, &Node::RunState::timerSlot);

    // Actions. Nodes and actions added during the pass wait for the next frame,
    // so a chain re-armed from its own callback starts from zero. An action stays alive
    // while it steps: the list's reference to one its node loses meanwhile is dropped
    // after the node's pass.
    const size_t nodeCount = actionNodes_.size();
    const uint64_t frame = frame_;
    const double step = dt;
    for (size_t i = 0; i < nodeCount; ++i) {
        Node* node = actionNodes_[i];
        if (!node || !node->running_ || node->paused_) continue;
        node->retain();
        steppingActions_ = node;
        Node::RunState& st = *node->run_;  // kept while the node lives; its list may grow
        const size_t count = st.actions.size();
        for (size_t j = 0; j < count; ++j) {
            const ActionSlot slot = st.actions[j];
            if (!slot.action || slot.addedFrame == frame) continue;
            Action* a = slot.action;
            if (a->finite_)
                static_cast<FiniteTimeAction*>(a)->advance(step);  // what its step() does, one call less
            else
                a->step(dt);
            ActionSlot& now = st.actions[j];
            if (now.action == a && a->isDone()) {
                now.action = nullptr;
                st.actionHoles = true;
                a->stop();
                a->release();  // the list's reference
            }
            // Left the scene or paused itself (after its last action the loop ends anyway).
            if (j + 1 < count && (!node->running_ || node->paused_)) break;
        }
        steppingActions_ = nullptr;
        if (!releaseAfterPass_.empty()) releaseLostActions();
        if (st.actionHoles) compactActions(node);
        node->release();
    }

    // Timers.
    const size_t timerNodeCount = timerNodes_.size();
    for (size_t i = 0; i < timerNodeCount; ++i) {
        Node* node = timerNodes_[i];
        if (!node || !node->running_ || node->paused_) continue;
        node->retain();
        steppingTimers_ = node;
        const size_t count = node->run_->timers.size();
        for (size_t j = 0; j < count; ++j) {
            Timer* t = node->run_->timers[j].get();  // stable: removal only marks it
            if (t->removed || t->addedFrame == frame_) continue;
            t->elapsed += dt;
            // A long frame owes a schedule every interval that fits in it, not one run.
            for (int fires = 0; !t->removed && node->running_ && !node->paused_; ++fires) {
                float reported = 0;
                if (t->useDelay) {
                    if (t->elapsed < t->delay - kTimeEpsilon) break;
                    reported = t->delay;
                    t->elapsed = std::max(0.0, t->elapsed - t->delay);
                    t->useDelay = false;
                } else if (t->interval <= 0) {
                    if (fires > 0) break;  // every frame: once per frame
                    reported = static_cast<float>(t->elapsed);
                    t->elapsed = 0;
                } else {
                    if (t->elapsed < t->interval - kTimeEpsilon) break;
                    if (fires >= kMaxTimerRunsPerFrame) {
                        // After a stall: drop the backlog, keep the phase.
                        t->elapsed = std::fmod(t->elapsed, double(t->interval));
                        break;
                    }
                    reported = t->interval;
                    t->elapsed = std::max(0.0, t->elapsed - t->interval);
                }
                ++t->runs;
                if (t->repeat >= 0 && t->runs > t->repeat) t->removed = true;
                t->fn(reported);
            }
            if (!node->running_ || node->paused_) break;
        }
        steppingTimers_ = nullptr;
        compactTimers(node);
        node->release();
    }
    inStep_ = false;
}

void ActionManager::stepUpdates(float dt) {
    inUpdates_ = true;
    compactList(updateNodes_, updateListHoles_, &Node::RunState::updateSlot);
    const size_t count = updateNodes_.size();
    for (size_t i = 0; i < count; ++i) {
        Node* node = updateNodes_[i];
        if (!node || !node->running_ || node->paused_) continue;
        if (node->run_->updateAddedFrame == frame_) continue;
        node->retain();
        node->update(dt);
        node->release();
    }
    compactList(updateNodes_, updateListHoles_, &Node::RunState::updateSlot);
    inUpdates_ = false;
}

}  // namespace engine
