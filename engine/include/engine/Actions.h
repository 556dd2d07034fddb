// Timed actions. Every create() returns an autoreleased object; runAction retains it.
// A duration of 0 or less completes at once, in the same step.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {

class Node;
class Sprite;
class Texture;

class Action : public Ref {
public:
    ~Action() override;
    // Called by runAction before the first step.
    virtual void startWithTarget(Node* target);
    virtual void stop();
    // Advances by dt seconds.
    virtual void step(float dt) = 0;
    // A plain flag, read several times per chain and frame; an endless action never sets it.
    bool isDone() const { return done_; }
    virtual Action* clone() const = 0;
    Node* getTarget() const { return target_; }
    int getTag() const { return tag_; }
    void setTag(int t) { tag_ = t; }

protected:
    Action() = default;
    Node* target_ = nullptr;  // not retained: the node owns its actions
    int tag_ = -1;
    // Bumped by every start: a chain stepping a child notices when the child's
    // callback stopped or restarted the chain itself.
    uint32_t runId_ = 0;
    bool done_ = false;
    // A FiniteTimeAction: the manager calls its advance() without going through step().
    bool finite_ = false;

    friend class ActionManager;
};

// An action with a duration; update(t) receives the progress 0..1.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    void startWithTarget(Node* target) override;
    void step(float dt) final;
    // Progress 0..1 (eased actions feed an eased value).
    virtual void update(float t) = 0;
    // Advances by dt seconds; once done, returns the part of dt it did not use,
    // which a chain hands to its next action (so chained time does not drift).
    virtual double advance(double dt);
    virtual FiniteTimeAction* reverse() const { return nullptr; }
    FiniteTimeAction* clone() const override = 0;

protected:
    explicit FiniteTimeAction(float duration) : duration_(duration) { finite_ = true; }
    // For composites driven by progress (inside an ease): advance to the matching time,
    // forward only.
    void advanceToProgress(float t);
    float duration_;
    // Set at start from the duration: the elapsed time from which the action has finished
    // (frame times add up to a hair under an exact total).
    double end_ = 0;
    void setEnd();
    double elapsed_ = 0;
};

// --- instant actions ---------------------------------------------------------
class CallFunc : public FiniteTimeAction {
public:
    static CallFunc* create(std::function<void()> fn);
    // The sender is the target node.
    static CallFunc* create(std::function<void(Node* sender)> fn);
    // Callables that take either form (std::bind results ignore extra arguments) run
    // without the sender.
    template <class F, std::enable_if_t<std::is_invocable_v<F&> && std::is_invocable_v<F&, Node*>, int> = 0>
    static CallFunc* create(F fn) {
        return create(std::function<void()>(std::move(fn)));
    }
    void update(float t) override;
    CallFunc* clone() const override;

private:
    CallFunc() : FiniteTimeAction(0) {}
    std::function<void(Node*)> fn_;
    std::function<void()> plainFn_;  // kept as given: no second wrapper to make and call
};
class Show : public FiniteTimeAction {
public:
    static Show* create();
    void update(float t) override;
    Show* clone() const override;

private:
    Show() : FiniteTimeAction(0) {}
};
class Hide : public FiniteTimeAction {
public:
    static Hide* create();
    void update(float t) override;
    Hide* clone() const override;

private:
    Hide() : FiniteTimeAction(0) {}
};
class RemoveSelf : public FiniteTimeAction {
public:
    static RemoveSelf* create(bool cleanup = true);
    void update(float t) override;
    RemoveSelf* clone() const override;

private:
    RemoveSelf() : FiniteTimeAction(0) {}
    bool cleanup_ = true;
};
// --- composition -------------------------------------------------------------
// A list of actions run one after another (Sequence) or together (Spawn).
class ActionGroup : public FiniteTimeAction {
public:
    void update(float t) override { advanceToProgress(t); }
    ~ActionGroup() override;

protected:
    ActionGroup() : FiniteTimeAction(0) {}
    // Retains the actions, skipping (and logging) null ones.
    void adopt(FiniteTimeAction* const* actions, size_t count, const char* what);
    std::vector<FiniteTimeAction*> cloneActions() const;
    std::vector<FiniteTimeAction*> actions_;  // retained
};

class Sequence : public ActionGroup {
public:
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    static Sequence* create(FiniteTimeAction* const* actions, size_t count);
    void startWithTarget(Node* target) override;
    double advance(double dt) override;
    void stop() override;
    Sequence* clone() const override;

private:
    Sequence() = default;
    size_t current_ = 0;
    bool childStarted_ = false;
};

class Spawn : public ActionGroup {
public:
    static Spawn* create(std::initializer_list<FiniteTimeAction*> actions);
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    static Spawn* create(FiniteTimeAction* const* actions, size_t count);
    void startWithTarget(Node* target) override;
    double advance(double dt) override;
    void stop() override;
    Spawn* clone() const override;

private:
    Spawn() = default;
};

class DelayTime : public FiniteTimeAction {
public:
    static DelayTime* create(float d);
    void update(float t) override;
    DelayTime* clone() const override;

private:
    explicit DelayTime(float d) : FiniteTimeAction(d) {}
};

class Repeat : public FiniteTimeAction {
public:
    static Repeat* create(FiniteTimeAction* inner, unsigned times);
    void startWithTarget(Node* target) override;
    double advance(double dt) override;
    void stop() override;
    void update(float t) override;
    Repeat* clone() const override;
    ~Repeat() override;

private:
    Repeat() : FiniteTimeAction(0) {}
    FiniteTimeAction* inner_ = nullptr;
    unsigned times_ = 0, count_ = 0;
};

class RepeatForever : public Action {
public:
    static RepeatForever* create(FiniteTimeAction* inner);
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void stop() override;
    RepeatForever* clone() const override;
    ~RepeatForever() override;

private:
    RepeatForever() = default;
    FiniteTimeAction* inner_ = nullptr;
};

// Runs an action on another node (the target of the wrapper is ignored).
// --- interval actions on node properties --------------------------------------
class MoveTo : public FiniteTimeAction {
public:
    static MoveTo* create(float d, const Vec2& to);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    MoveTo* clone() const override;

protected:
    explicit MoveTo(float d) : FiniteTimeAction(d) {}
    Vec2 from_, to_;
};
class MoveBy : public FiniteTimeAction {
public:
    static MoveBy* create(float d, const Vec2& delta);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    MoveBy* clone() const override;
    MoveBy* reverse() const override;

protected:
    explicit MoveBy(float d) : FiniteTimeAction(d) {}
    Vec2 delta_, start_, previous_;
};
class ScaleTo : public FiniteTimeAction {
public:
    static ScaleTo* create(float d, float s);
    static ScaleTo* create(float d, float sx, float sy);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    ScaleTo* clone() const override;

protected:
    explicit ScaleTo(float d) : FiniteTimeAction(d) {}
    float startX_ = 1, startY_ = 1, endX_ = 1, endY_ = 1;
};
class ScaleBy : public FiniteTimeAction {
public:
    static ScaleBy* create(float d, float s);
    static ScaleBy* create(float d, float sx, float sy);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    ScaleBy* clone() const override;

private:
    explicit ScaleBy(float d) : FiniteTimeAction(d) {}
    float byX_ = 1, byY_ = 1, startX_ = 1, startY_ = 1;
};
class RotateTo : public FiniteTimeAction {
public:
    static RotateTo* create(float d, float degrees);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    RotateTo* clone() const override;

private:
    explicit RotateTo(float d) : FiniteTimeAction(d) {}
    float start_ = 0, end_ = 0, diff_ = 0;
};
class RotateBy : public FiniteTimeAction {
public:
    static RotateBy* create(float d, float degrees);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    RotateBy* clone() const override;

private:
    explicit RotateBy(float d) : FiniteTimeAction(d) {}
    float start_ = 0, by_ = 0;
};
class FadeTo : public FiniteTimeAction {
public:
    static FadeTo* create(float d, uint8_t opacity);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    FadeTo* clone() const override;

protected:
    explicit FadeTo(float d) : FiniteTimeAction(d) {}
    uint8_t from_ = 255, to_ = 255;
};
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float d);
    FadeIn* clone() const override;

private:
    explicit FadeIn(float d) : FadeTo(d) {}
};
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float d);
    FadeOut* clone() const override;

private:
    explicit FadeOut(float d) : FadeTo(d) {}
};
class TintTo : public FiniteTimeAction {
public:
    static TintTo* create(float d, uint8_t r, uint8_t g, uint8_t b);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    TintTo* clone() const override;

private:
    explicit TintTo(float d) : FiniteTimeAction(d) {}
    Color3B from_, to_;
};
// --- frame animation ----------------------------------------------------------
// A list of pictures shown in turn; one animation can be shared by several sprites.
class Animation : public Ref {
public:
    static Animation* create();
    static Animation* create(const std::vector<std::string>& framePaths, float delayPerFrame,
                             unsigned loops = 1);
    bool init() { return true; }
    void addSpriteFrameWithFile(const std::string& path);
    void addFrame(Texture* texture);
    void setDelayPerUnit(float d) { delay_ = d; }
    float getDelayPerUnit() const { return delay_; }
    void setLoops(unsigned loops) { loops_ = loops; }
    unsigned getLoops() const { return loops_; }
    void setRestoreOriginalFrame(bool r) { restore_ = r; }
    bool getRestoreOriginalFrame() const { return restore_; }
    const std::vector<Texture*>& getFrames() const { return frames_; }
    float getDuration() const { return delay_ * static_cast<float>(frames_.size()) * static_cast<float>(loops_); }
    ~Animation() override;

private:
    Animation() = default;
    std::vector<Texture*> frames_;  // retained
    float delay_ = 0.1f;
    unsigned loops_ = 1;
    bool restore_ = false;
};

class Animate : public FiniteTimeAction {  // target must be a Sprite
public:
    static Animate* create(Animation* animation);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    void stop() override;
    Animate* clone() const override;
    ~Animate() override;

private:
    Animate() : FiniteTimeAction(0) {}
    Animation* animation_ = nullptr;  // retained
    Texture* original_ = nullptr;     // retained while running
    Sprite* sprite_ = nullptr;        // the target when it is a sprite, found once at start
    int lastFrame_ = -1;
};

// --- easing -------------------------------------------------------------------
enum class EaseKind {
    In, Out, InOut,                   // power curve with a rate (any rate above 0)
    SineIn, SineOut, SineInOut,
    ExponentialIn, ExponentialOut, ExponentialInOut,
};
// Maps 0..1 progress through the curve.
float ease(EaseKind kind, float t, float rate = 2.f);

class EaseAction : public FiniteTimeAction {
public:
    static EaseAction* create(FiniteTimeAction* inner, EaseKind kind, float rate = 2.f);
    void startWithTarget(Node* t) override;
    void stop() override;
    void update(float t) override;
    EaseAction* clone() const override;
    ~EaseAction() override;

private:
    EaseAction() : FiniteTimeAction(0) {}
    FiniteTimeAction* inner_ = nullptr;
    EaseKind kind_ = EaseKind::In;
    float rate_ = 2.f;
};

// Named shorthands for readability at call sites.
inline EaseAction* EaseIn(FiniteTimeAction* a, float rate) { return EaseAction::create(a, EaseKind::In, rate); }
inline EaseAction* EaseOut(FiniteTimeAction* a, float rate) { return EaseAction::create(a, EaseKind::Out, rate); }
inline EaseAction* EaseInOut(FiniteTimeAction* a, float rate) { return EaseAction::create(a, EaseKind::InOut, rate); }
inline EaseAction* EaseSineIn(FiniteTimeAction* a) { return EaseAction::create(a, EaseKind::SineIn); }
inline EaseAction* EaseSineOut(FiniteTimeAction* a) { return EaseAction::create(a, EaseKind::SineOut); }
inline EaseAction* EaseSineInOut(FiniteTimeAction* a) { return EaseAction::create(a, EaseKind::SineInOut); }
inline EaseAction* EaseExponentialIn(FiniteTimeAction* a) { return EaseAction::create(a, EaseKind::ExponentialIn); }
inline EaseAction* EaseExponentialOut(FiniteTimeAction* a) { return EaseAction::create(a, EaseKind::ExponentialOut); }
inline EaseAction* EaseExponentialInOut(FiniteTimeAction* a) { return EaseAction::create(a, EaseKind::ExponentialInOut); }

}  // namespace engine
