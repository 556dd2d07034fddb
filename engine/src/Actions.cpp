/*
 * Runs timed changes on nodes. An action is bound to a node by startWithTarget, then fed frame
 * time through step and advance, which turn elapsed time into a progress of 0 to 1 and hand it to
 * update, where the node is changed. advance returns the time an action did not need; Sequence and
 * Repeat pass it on to the next child or round, so chained actions do not drift. Callbacks may
 * stop or restart the action that runs them, so containers compare runId_ and target_ after
 * advancing a child. create returns autoreleased objects; containers retain their children.
 */
#include "engine/Actions.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

namespace engine {
namespace {

// Float frame times add up to a hair under an exact total (six 1/60 s frames
// against 0.1 s): an action this close has finished.
constexpr double kTimeEpsilon = 1e-5;
constexpr float kPi = 3.14159265358979323846f;

// NaN, infinite and negative durations all become 0, which setEnd turns into an action that
// finishes on its first advance. A duration of -2, for example, is logged and then acts like an
// instant action.
float checkedDuration(float d, const char* what) {
    if (!std::isfinite(d) || d < 0.f) {
        log("%s: bad duration %g, completes at once", what, double(d));
        return 0.f;
    }
    return d;
}

// Hands the reference that came with new to the autorelease pool. A caller that wants to keep the
// action past the next drain has to retain it.
template <class T>
T* autoreleased(T* a) {
    a->autorelease();
    return a;
}


}  // namespace

// --- Action -----------------------------------------------------------------------

Action::~Action() = default;

// Each start gets a new runId_. A container notes the number before it calls into a child and
// compares it afterwards, which shows a restart even when the target is the same node.
void Action::startWithTarget(Node* target) {
    target_ = target;
    ++runId_;
}

// Leaves runId_ alone, so a stop shows up only as a changed target_. That is why the containers
// test both.
void Action::stop() { target_ = nullptr; }

// --- FiniteTimeAction -------------------------------------------------------------

void FiniteTimeAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    // Computed at each start, not at construction, because factories such as Sequence::create set
    // duration_ after the object is built.
    setEnd();
    elapsed_ = 0;
    done_ = false;
}

void FiniteTimeAction::step(float dt) { advance(dt); }

void FiniteTimeAction::setEnd() {
    // With 0.1 s the end lies at 0.09999 s. A zero duration gets minus infinity, so even an
    // advance by 0 finishes it.
    end_ = duration_ <= 0.f ? -std::numeric_limits<double>::infinity() : duration_ - kTimeEpsilon;
}

// Adds dt and returns what was left over. With a duration of 0.5 s, 0.4 s elapsed and dt 0.3, it
// runs update(1) and returns 0.2. An action already done returns dt untouched, and an unfinished
// one returns 0.
double FiniteTimeAction::advance(double dt) {
    if (done_) return dt;
    elapsed_ += dt;
    if (elapsed_ >= end_) {
        // Set before update, because update may run a callback that restarts this action; setting
        // it afterwards would mark the new run as finished.
        done_ = true;
        update(1.f);
        // Finishing within the epsilon leaves elapsed_ slightly short of the duration, and the
        // outer max keeps that from becoming negative time.
        return std::max(0.0, elapsed_ - std::max(0.0, double(duration_)));
    }
    // A zero duration has already returned through the branch above, so this never divides by
    // zero.
    update(static_cast<float>(elapsed_ / duration_));
    return 0;
}

// Lets an outer action that knows only progress drive one that works by time. With a duration of 2
// s and 0.5 s elapsed, a t of 0.75 wants 1.5 s and so advances by 1 s. Time never runs backwards:
// a t behind elapsed_ does nothing.
void FiniteTimeAction::advanceToProgress(float t) {
    const double want = double(t) * duration_;
    const double delta = want - elapsed_;
    if (t >= 1.f) {
        // The added epsilon makes sure the end is reached although t, a float, and the summed time
        // rarely match exactly. It also finishes an action whose elapsed_ is already past the
        // wanted time.
        advance(std::max(delta, 0.0) + kTimeEpsilon);
    } else if (delta > 0) {
        advance(delta);
    }
}

// --- instant actions ----------------------------------------------------------------

CallFunc* CallFunc::create(std::function<void()> fn) {
    auto* a = new CallFunc();
    a->plainFn_ = std::move(fn);
    return autoreleased(a);
}

CallFunc* CallFunc::create(std::function<void(Node*)> fn) {
    auto* a = new CallFunc();
    a->fn_ = std::move(fn);
    return autoreleased(a);
}

// A callback taking the node wins over a plain one; each create fills just one of the two. The
// node callback gets target_ as it is, without a null test.
void CallFunc::update(float) {
    if (fn_) fn_(target_);
    else if (plainFn_) plainFn_();
}

CallFunc* CallFunc::clone() const {
    auto* a = new CallFunc();
    a->fn_ = fn_;
    a->plainFn_ = plainFn_;
    return autoreleased(a);
}

Show* Show::create() { return autoreleased(new Show()); }
void Show::update(float) {
    if (target_) target_->setVisible(true);
}
Show* Show::clone() const { return create(); }

Hide* Hide::create() { return autoreleased(new Hide()); }
void Hide::update(float) {
    if (target_) target_->setVisible(false);
}
Hide* Hide::clone() const { return create(); }

RemoveSelf* RemoveSelf::create(bool cleanup) {
    auto* a = new RemoveSelf();
    a->cleanup_ = cleanup;
    return autoreleased(a);
}
void RemoveSelf::update(float) {
    if (target_) target_->removeFromParentAndCleanup(cleanup_);
}
RemoveSelf* RemoveSelf::clone() const { return create(cleanup_); }

// --- ActionGroup ----------------------------------------------------------------------

ActionGroup::~ActionGroup() {
    // Gives back the references taken in adopt, one for each entry.
    for (auto* a : actions_) a->release();
}

// Retains each child that is not null, in the order given, so {a, null, b} becomes a group of two.
// An action listed twice is retained twice, but both entries share one running state.
void ActionGroup::adopt(FiniteTimeAction* const* actions, size_t count, const char* what) {
    actions_.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        FiniteTimeAction* a = actions[i];
        if (!a) {
            log("%s: null action skipped", what);
            continue;
        }
        a->retain();
        actions_.push_back(a);
    }
}

// The copies are autoreleased and the vector holds bare pointers, so the result must go into a
// create call, which retains them, before the pool is drained.
std::vector<FiniteTimeAction*> ActionGroup::cloneActions() const {
    std::vector<FiniteTimeAction*> copies;
    copies.reserve(actions_.size());
    for (auto* a : actions_) copies.push_back(a->clone());
    return copies;
}

// --- Sequence -------------------------------------------------------------------------

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(actions.begin(), actions.size());
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    return create(actions.data(), actions.size());
}

// duration_ is the sum of the children's durations, 0.5 s, 1 s and an instant making 1.5 s. It
// tells outer containers how long this lasts; advance does not use it and ends when the last child
// does.
Sequence* Sequence::create(FiniteTimeAction* const* actions, size_t count) {
    auto* s = new Sequence();
    s->adopt(actions, count, "Sequence");
    double total = 0;
    for (FiniteTimeAction* a : s->actions_) total += std::max(0.f, a->getDuration());
    s->duration_ = static_cast<float>(total);
    return autoreleased(s);
}

// No child is started here. Each one starts when its turn comes, so a MoveTo in second place reads
// the position the first child left behind.
void Sequence::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    current_ = 0;
    childStarted_ = false;
}

// Feeds the time left by one child to the next within the same call. With children of 0.1 s and
// 0.3 s and a dt of 0.25, the first returns 0.15 and the second starts and gets that 0.15 at once.
// A run of instant children therefore completes in one frame. An empty sequence is done
// immediately and returns all of dt.
double Sequence::advance(double dt) {
    if (done_) return dt;
    elapsed_ += dt;
    // Noted before any child runs, as a child's callback can change both members.
    const uint32_t run = runId_;
    Node* target = target_;
    double remaining = dt;
    while (current_ < actions_.size()) {
        FiniteTimeAction* a = actions_[current_];
        if (!childStarted_) {
            a->startWithTarget(target);
            childStarted_ = true;
        }
        remaining = a->advance(remaining);
        // The child's callback may have stopped or restarted this very sequence.
        if (run != runId_ || target_ != target) return 0;
        // An unfinished child has used up all the time, so nothing is left for an outer container.
        if (!a->isDone()) return 0;
        // A finished child is stopped before the next one starts, which lets an Animate put back
        // the sprite's original picture first.
        a->stop();
        ++current_;
        childStarted_ = false;
    }
    done_ = true;
    return remaining;
}

// Only the current child can be running: earlier ones were stopped by advance and later ones have
// not been started.
void Sequence::stop() {
    if (current_ < actions_.size() && childStarted_ && !actions_[current_]->isDone()) {
        actions_[current_]->stop();
    }
    childStarted_ = false;
    FiniteTimeAction::stop();
}

Sequence* Sequence::clone() const { return create(cloneActions()); }

// --- Spawn ------------------------------------------------------------------------------

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(actions.begin(), actions.size());
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    return create(actions.data(), actions.size());
}

// A Spawn lasts as long as its longest child: 0.2 s and 0.5 s give 0.5 s.
Spawn* Spawn::create(FiniteTimeAction* const* actions, size_t count) {
    auto* s = new Spawn();
    s->adopt(actions, count, "Spawn");
    float longest = 0;
    for (FiniteTimeAction* a : s->actions_) longest = std::max(longest, a->getDuration());
    s->duration_ = longest;
    return autoreleased(s);
}

// All children start together, so they read the node's state before any of them has been advanced.
void Spawn::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    const uint32_t run = runId_;
    for (auto* a : actions_) {
        a->startWithTarget(target);
        // If starting a child restarted this group, the newer start has already dealt with all
        // children, and going on would start the rest a second time.
        if (run != runId_) return;
    }
}

// Gives the full dt to each child that is still running and is done once none is left. An empty
// group is done on the first call.
double Spawn::advance(double dt) {
    if (done_) return dt;
    elapsed_ += dt;
    const uint32_t run = runId_;
    Node* target = target_;
    bool all = true;
    for (auto* a : actions_) {
        if (a->isDone()) continue;
        // The child's leftover is ignored, since what counts is the time past the longest child,
        // worked out below.
        a->advance(dt);
        if (run != runId_ || target_ != target) return 0;
        if (a->isDone()) {
            a->stop();
        } else {
            all = false;
        }
    }
    if (!all) return 0;
    done_ = true;
    // With a longest child of 0.5 s and 0.55 s elapsed, 0.05 s goes back to the outer container.
    return std::max(0.0, elapsed_ - double(duration_));
}

// Children that finished were stopped in advance, and ones without a target never started or were
// stopped already, so both are passed over.
void Spawn::stop() {
    for (auto* a : actions_) {
        if (!a->isDone() && a->getTarget()) a->stop();
    }
    FiniteTimeAction::stop();
}

Spawn* Spawn::clone() const { return create(cloneActions()); }

// --- DelayTime -------------------------------------------------------------------------

DelayTime* DelayTime::create(float d) {
    return autoreleased(new DelayTime(checkedDuration(d, "DelayTime")));
}
// Nothing to change on the node; the waiting is done by the time counting in advance.
void DelayTime::update(float) {}
DelayTime* DelayTime::clone() const { return create(duration_); }

// --- Repeat ----------------------------------------------------------------------------

Repeat* Repeat::create(FiniteTimeAction* inner, unsigned times) {
    if (!inner) {
        log("Repeat: null action");
        // An empty delay takes the place of a null action, so the other methods can use inner_
        // without a test. With times at 0 the first advance ends the whole action.
        inner = DelayTime::create(0);
        times = 0;
    }
    auto* r = new Repeat();
    inner->retain();
    r->inner_ = inner;
    r->times_ = times;
    r->duration_ = std::max(0.f, inner->getDuration()) * static_cast<float>(times);
    return autoreleased(r);
}

Repeat::~Repeat() {
    if (inner_) inner_->release();
}

void Repeat::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    count_ = 0;
    // With times at 0 the inner action is never started, and advance finishes before touching it.
    if (times_ > 0) inner_->startWithTarget(target);
}

// Carries leftover time from round to round. With an inner action of 0.1 s, three rounds and a dt
// of 0.25, two rounds complete, the third gets 0.05 s, and count_ is 2 when this returns 0.
double Repeat::advance(double dt) {
    if (done_) return dt;
    elapsed_ += dt;
    if (count_ >= times_) {
        done_ = true;
        return dt;
    }
    const uint32_t run = runId_;
    Node* target = target_;
    double remaining = dt;
    for (;;) {
        remaining = inner_->advance(remaining);
        if (run != runId_ || target_ != target) return 0;
        if (!inner_->isDone()) return 0;
        inner_->stop();
        if (++count_ >= times_) {
            done_ = true;
            return remaining;
        }
        inner_->startWithTarget(target);
        if (run != runId_) return 0;
        // A timed inner action waits for the next frame once the time is used up. One without
        // duration keeps looping, so three rounds of a CallFunc all run within a single frame.
        if (inner_->getDuration() > 0.f && remaining <= 0) return 0;
    }
}

void Repeat::stop() {
    if (inner_ && !inner_->isDone() && inner_->getTarget()) inner_->stop();
    FiniteTimeAction::stop();
}

// Reached when an action such as EaseAction drives this one by progress; the progress is turned
// back into time so that rounds are counted as usual.
void Repeat::update(float t) { advanceToProgress(t); }

Repeat* Repeat::clone() const { return create(inner_->clone(), times_); }

// --- RepeatForever ---------------------------------------------------------------------

RepeatForever* RepeatForever::create(FiniteTimeAction* inner) {
    if (!inner) {
        log("RepeatForever: null action");
        inner = DelayTime::create(0);
    }
    auto* r = new RepeatForever();
    inner->retain();
    r->inner_ = inner;
    return autoreleased(r);
}

RepeatForever::~RepeatForever() {
    if (inner_) inner_->release();
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

// Starts the inner action again whenever it finishes and ends only through stop or a restart. With
// an inner action of 0.1 s and a dt of 0.25, two rounds finish and the third begins with 0.05 s,
// so the loop keeps its rhythm when a frame is long.
void RepeatForever::step(float dt) {
    const uint32_t run = runId_;
    Node* target = target_;
    double remaining = dt;
    for (;;) {
        remaining = inner_->advance(remaining);
        if (run != runId_ || target_ != target) return;
        if (!inner_->isDone()) return;
        inner_->stop();
        inner_->startWithTarget(target);
        if (run != runId_) return;
        // An instant body runs once per frame rather than forever within one.
        if (inner_->getDuration() <= 0.f || remaining <= 0) return;
    }
}

void RepeatForever::stop() {
    if (inner_ && !inner_->isDone() && inner_->getTarget()) inner_->stop();
    Action::stop();
}

RepeatForever* RepeatForever::clone() const { return create(inner_->clone()); }

// --- moves --------------------------------------------------------------------------

MoveTo* MoveTo::create(float d, const Vec2& to) {
    auto* a = new MoveTo(checkedDuration(d, "MoveTo"));
    a->to_ = to;
    return autoreleased(a);
}
// The start position is read here, when the action begins, and not when it is created. The target
// must not be null.
void MoveTo::startWithTarget(Node* t) {
    FiniteTimeAction::startWithTarget(t);
    from_ = t->getPosition();
}
void MoveTo::update(float t) {
    // Computed from from_ each time, so a position set by others meanwhile is overwritten, unlike
    // in MoveBy.
    if (target_) target_->setPosition(from_ + (to_ - from_) * t);
}
MoveTo* MoveTo::clone() const { return create(duration_, to_); }

MoveBy* MoveBy::create(float d, const Vec2& delta) {
    auto* a = new MoveBy(checkedDuration(d, "MoveBy"));
    a->delta_ = delta;
    return autoreleased(a);
}
void MoveBy::startWithTarget(Node* t) {
    FiniteTimeAction::startWithTarget(t);
    start_ = previous_ = t->getPosition();
}
void MoveBy::update(float t) {
    if (!target_) return;
    // Moves made by others meanwhile (another action, game code) are kept.
    const Vec2 cur = target_->getPosition();
    // Shifts the starting point by whatever others did since the last update. Starting at 0 with a
    // delta of 100, the node is at 50 for t 0.5; if game code puts it at 60, start_ becomes 10 and
    // the move ends at 110.
    start_ += cur - previous_;
    const Vec2 p = start_ + delta_ * t;
    target_->setPosition(p);
    previous_ = p;
}
MoveBy* MoveBy::clone() const { return create(duration_, delta_); }
MoveBy* MoveBy::reverse() const { return create(duration_, Vec2(-delta_.x, -delta_.y)); }

// --- scale, rotate ---------------------------------------------------------------------

ScaleTo* ScaleTo::create(float d, float s) { return create(d, s, s); }
ScaleTo* ScaleTo::create(float d, float sx, float sy) {
    auto* a = new ScaleTo(checkedDuration(d, "ScaleTo"));
    a->endX_ = sx;
    a->endY_ = sy;
    return autoreleased(a);
}
void ScaleTo::startWithTarget(Node* t) {
    FiniteTimeAction::startWithTarget(t);
    startX_ = t->getScaleX();
    startY_ = t->getScaleY();
}
void ScaleTo::update(float t) {
    if (target_) target_->setScale(startX_ + (endX_ - startX_) * t, startY_ + (endY_ - startY_) * t);
}
ScaleTo* ScaleTo::clone() const { return create(duration_, endX_, endY_); }

ScaleBy* ScaleBy::create(float d, float s) { return create(d, s, s); }
ScaleBy* ScaleBy::create(float d, float sx, float sy) {
    auto* a = new ScaleBy(checkedDuration(d, "ScaleBy"));
    a->byX_ = sx;
    a->byY_ = sy;
    return autoreleased(a);
}
void ScaleBy::startWithTarget(Node* t) {
    FiniteTimeAction::startWithTarget(t);
    startX_ = t->getScaleX();
    startY_ = t->getScaleY();
}
// The factor applies to the scale found at the start: from 2 with a factor of 1.5 it ends at 3,
// passing 2.5 halfway. Inside a Repeat the rounds compound, as each start reads the scale anew: 2,
// 3, 4.5.
void ScaleBy::update(float t) {
    if (!target_) return;
    const float ex = startX_ * byX_, ey = startY_ * byY_;
    target_->setScale(startX_ + (ex - startX_) * t, startY_ + (ey - startY_) * t);
}
ScaleBy* ScaleBy::clone() const { return create(duration_, byX_, byY_); }

RotateTo* RotateTo::create(float d, float degrees) {
    auto* a = new RotateTo(checkedDuration(d, "RotateTo"));
    a->end_ = degrees;
    return autoreleased(a);
}
void RotateTo::startWithTarget(Node* t) {
    FiniteTimeAction::startWithTarget(t);
    // The shorter way round.
    start_ = std::fmod(t->getRotation(), 360.f);
    // From 350 to 10 the difference is -340, which becomes +20: the node turns on to 370 instead
    // of nearly all the way back.
    diff_ = end_ - start_;
    if (diff_ > 180.f) diff_ -= 360.f;
    if (diff_ < -180.f) diff_ += 360.f;
}
void RotateTo::update(float t) {
    if (target_) target_->setRotation(start_ + diff_ * t);
}
RotateTo* RotateTo::clone() const { return create(duration_, end_); }

RotateBy* RotateBy::create(float d, float degrees) {
    auto* a = new RotateBy(checkedDuration(d, "RotateBy"));
    a->by_ = degrees;
    return autoreleased(a);
}
// The angle is not reduced here, so a RotateBy of 720 makes two full turns.
void RotateBy::startWithTarget(Node* t) {
    FiniteTimeAction::startWithTarget(t);
    start_ = t->getRotation();
}
void RotateBy::update(float t) {
    if (target_) target_->setRotation(start_ + by_ * t);
}
RotateBy* RotateBy::clone() const { return create(duration_, by_); }

// --- fades, tint, blink ------------------------------------------------------------------

FadeTo* FadeTo::create(float d, uint8_t opacity) {
    auto* a = new FadeTo(checkedDuration(d, "FadeTo"));
    a->to_ = opacity;
    return autoreleased(a);
}
void FadeTo::startWithTarget(Node* t) {
    FiniteTimeAction::startWithTarget(t);
    from_ = t->getOpacity();
}
void FadeTo::update(float t) {
    if (!target_) return;
    const float v = float(from_) + (float(to_) - float(from_)) * t;
    // Clamped before the cast because a value outside 0 to 255 does not fit the type, and rounded
    // so that 254.6 gives 255 and not 254.
    target_->setOpacity(static_cast<uint8_t>(std::lround(std::min(255.f, std::max(0.f, v)))));
}
FadeTo* FadeTo::clone() const { return create(duration_, to_); }

// FadeIn and FadeOut fix only the final opacity. A node that is already half visible fades from
// there and does not jump to the other extreme first.
FadeIn* FadeIn::create(float d) {
    auto* a = new FadeIn(checkedDuration(d, "FadeIn"));
    a->to_ = 255;
    return autoreleased(a);
}
FadeIn* FadeIn::clone() const { return create(duration_); }

FadeOut* FadeOut::create(float d) {
    auto* a = new FadeOut(checkedDuration(d, "FadeOut"));
    a->to_ = 0;
    return autoreleased(a);
}
FadeOut* FadeOut::clone() const { return create(duration_); }

TintTo* TintTo::create(float d, uint8_t r, uint8_t g, uint8_t b) {
    auto* a = new TintTo(checkedDuration(d, "TintTo"));
    a->to_ = Color3B(r, g, b);
    return autoreleased(a);
}
void TintTo::startWithTarget(Node* t) {
    FiniteTimeAction::startWithTarget(t);
    from_ = t->getColor();
}
void TintTo::update(float t) {
    if (!target_) return;
    // Mixes one colour channel: 100 to 200 at t 0.25 gives 125. With t in 0..1 the result stays
    // between the two ends, so no clamp is needed.
    auto mix = [t](uint8_t a, uint8_t b) {
        return static_cast<uint8_t>(std::lround(float(a) + (float(b) - float(a)) * t));
    };
    target_->setColor(Color3B(mix(from_.r, to_.r), mix(from_.g, to_.g), mix(from_.b, to_.b)));
}
TintTo* TintTo::clone() const { return create(duration_, to_.r, to_.g, to_.b); }

// --- frame animation -----------------------------------------------------------------

Animation* Animation::create() { return autoreleased(new Animation()); }

Animation* Animation::create(const std::vector<std::string>& framePaths, float delayPerFrame,
                             unsigned loops) {
    auto* a = new Animation();
    // A picture that yields no texture is skipped by addFrame, which makes the animation shorter
    // rather than failing it.
    for (const auto& p : framePaths) a->addSpriteFrameWithFile(p);
    a->delay_ = checkedDuration(delayPerFrame, "Animation");
    a->loops_ = loops;
    return autoreleased(a);
}

Animation::~Animation() {
    for (auto* t : frames_) t->release();
}

void Animation::addSpriteFrameWithFile(const std::string& path) {
    addFrame(TextureCache::instance().addImage(path));
}

// Each entry holds its own reference, so one texture may appear several times; the destructor
// releases once per entry.
void Animation::addFrame(Texture* texture) {
    if (!texture) {
        log("Animation: null frame skipped");
        return;
    }
    texture->retain();
    frames_.push_back(texture);
}

Animate* Animate::create(Animation* animation) {
    auto* a = new Animate();
    if (!animation) {
        log("Animate: null animation");
        // An empty animation keeps animation_ usable in stop and clone; update finds no frames in
        // it and leaves the sprite alone.
        animation = Animation::create();
    }
    animation->retain();
    a->animation_ = animation;
    a->duration_ = animation->getDuration();
    return autoreleased(a);
}

Animate::~Animate() {
    if (original_) original_->release();
    if (animation_) animation_->release();
}

void Animate::startWithTarget(Node* t) {
    FiniteTimeAction::startWithTarget(t);
    duration_ = animation_->getDuration();  // the shared animation may have grown
    // The base start computed the end from the old duration_, so it has to be computed again after
    // the line above.
    setEnd();
    // No frame has index -1, so the first update sets a texture in any case.
    lastFrame_ = -1;
    // Drops the picture remembered by an earlier start that was not followed by a stop.
    if (original_) original_->release();
    original_ = nullptr;
    sprite_ = t ? t->asSprite() : nullptr;
    if (Sprite* s = sprite_) {
        original_ = s->getTexture();
        // Retained so that the picture outlives its replacement on the sprite and can be put back
        // in stop.
        if (original_) original_->retain();
    } else {
        log("Animate: the target is not a sprite");
    }
}

void Animate::update(float t) {
    Sprite* s = target_ ? sprite_ : nullptr;
    const auto& frames = animation_->getFrames();
    if (!s || frames.empty()) return;
    const size_t n = frames.size();
    const size_t total = n * std::max(1u, animation_->getLoops());
    // Progress is 0..1 here, so the index fits an int (a cheaper conversion than to size_t).
    size_t index = t >= 1.f ? total - 1 : static_cast<size_t>(static_cast<int64_t>(t * static_cast<float>(total)));
    if (index >= total) index = total - 1;
    const int frame = static_cast<int>(index % n);
    if (frame != lastFrame_) {
        s->setTexture(frames[static_cast<size_t>(frame)]);
        lastFrame_ = frame;
    }
}

void Animate::stop() {
    if (animation_->getRestoreOriginalFrame() && original_) {
        // Has to come before the base stop, which clears target_.
        if (target_ && sprite_) sprite_->setTexture(original_);
    }
    sprite_ = nullptr;
    if (original_) original_->release();
    original_ = nullptr;
    FiniteTimeAction::stop();
}

// The copy shares the same Animation object; only the playing state is its own.
Animate* Animate::clone() const { return create(animation_); }

// --- easing -----------------------------------------------------------------------------

float ease(EaseKind kind, float t, float rate) {
    // Pins both ends exactly. The exponential curves would otherwise start at about 0.001 and stop
    // at about 0.999, short of the target value.
    if (t <= 0.f) return 0.f;
    if (t >= 1.f) return 1.f;
    switch (kind) {
        case EaseKind::In:
            return std::pow(t, rate);
        case EaseKind::Out:
            return std::pow(t, 1.f / rate);
        // Two mirrored halves that meet at 0.5. With a rate of 2, t 0.25 gives 0.125 and t 0.75
        // gives 0.875.
        case EaseKind::InOut: {
            const float u = t * 2.f;
            if (u < 1.f) return 0.5f * std::pow(u, rate);
            return 1.f - 0.5f * std::pow(2.f - u, rate);
        }
        case EaseKind::SineIn:
            return 1.f - std::cos(t * kPi / 2.f);
        case EaseKind::SineOut:
            return std::sin(t * kPi / 2.f);
        case EaseKind::SineInOut:
            return -0.5f * (std::cos(kPi * t) - 1.f);
        case EaseKind::ExponentialIn:
            return std::pow(2.f, 10.f * (t - 1.f));
        case EaseKind::ExponentialOut:
            return 1.f - std::pow(2.f, -10.f * t);
        case EaseKind::ExponentialInOut:
            if (t < 0.5f) return 0.5f * std::pow(2.f, 10.f * (t * 2.f - 1.f));
            return 0.5f * (2.f - std::pow(2.f, -10.f * (t * 2.f - 1.f)));
    }
    return t;
}

EaseAction* EaseAction::create(FiniteTimeAction* inner, EaseKind kind, float rate) {
    auto* e = new EaseAction();
    if (!inner) {
        log("EaseAction: null action");
        inner = DelayTime::create(0);
    }
    // EaseKind::Out divides by the rate, so it must be positive. A rate of 1 makes the power
    // curves a straight line; the sine and exponential ones ignore it.
    if (!std::isfinite(rate) || rate <= 0.f) {
        log("EaseAction: bad rate %g, eases linearly", double(rate));
        rate = 1.f;
    }
    inner->retain();
    e->inner_ = inner;
    e->kind_ = kind;
    e->rate_ = rate;
    e->duration_ = inner->getDuration();
    return autoreleased(e);
}

EaseAction::~EaseAction() {
    if (inner_) inner_->release();
}

void EaseAction::startWithTarget(Node* t) {
    FiniteTimeAction::startWithTarget(t);
    inner_->startWithTarget(t);
}

// The inner action gets update calls and not advance, so its done flag is no guide here and only
// its target is tested.
void EaseAction::stop() {
    if (inner_->getTarget()) inner_->stop();
    FiniteTimeAction::stop();
}

// Only the curve is applied here: this action keeps the time, and the inner one sees bent
// progress. At t 0.5 with EaseKind::In and a rate of 2, a move has covered a quarter of its way.
void EaseAction::update(float t) { inner_->update(ease(kind_, t, rate_)); }

EaseAction* EaseAction::clone() const { return create(inner_->clone(), kind_, rate_); }

}  // namespace engine
