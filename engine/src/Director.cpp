/*
 * Drives the game frame by frame: it keeps a stack of scenes, fits the design area into the
 * window, routes touches to node listeners and writes screenshots. Scene calls change the stack at
 * once but only mark a change, and the next step() makes the new top the running scene, directly
 * or halfway through a fade. A step runs timers, updates and queued work, then the scene change,
 * then drawing, then any capture, and releases leftovers last. Touches come in between as began,
 * moved and ended or cancelled for a single id, and listeners that claim the began phase get the
 * rest. Shared state sits in Impl, which the file-local helpers take as a parameter.
 */
#include "engine/Director.h"

#include <algorithm>
#include <cmath>

#include "core/ActionManager.h"
#include "core/DirectorAccess.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/MainQueue.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/WebView.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "engine/Touch.h"
#include "render/Png.h"

namespace engine {

struct Director::Impl {
    std::unique_ptr<Renderer> renderer;
    // The scene being drawn and touched. It can differ from the top of the stack until step()
    // applies the change, and for the first half of a fade; this reference then keeps a replaced
    // scene alive.
    RefPtr<Scene> running;
    bool changePending = false;
    // A scene left the stack this frame: the pictures only it showed go at the frame's end.
    bool sceneDropped = false;

    // Replace with a fade: the old scene stays until the midpoint.
    bool fadeRequested = false;
    // The request fields hold what the caller asked for; applySceneChange copies them into the
    // active fade, so a new request cannot disturb a fade that is still playing.
    float fadeRequestDuration = 0;
    Color3B fadeRequestColor;
    bool fading = false;
    bool fadeSwitched = false;
    // Owned here until the fade ends, so the target survives even if the stack lets go of it
    // meanwhile.
    RefPtr<Scene> fadeTarget;
    float fadeDuration = 0, fadeElapsed = 0;
    Color3B fadeColor;

    // One touch at a time.
    bool touchActive = false;
    Touch touch;
    // Listeners whose onTouchBegan returned true for the current touch, frontmost first. The
    // pointers are not owning: listenerGone removes a listener here before it is deleted.
    std::vector<TouchListener*> claimers;
    // Above zero while touch callbacks run, counting nested dispatches; listeners are then parked
    // in deferredDelete instead of being deleted.
    int dispatchDepth = 0;
    std::vector<TouchListener*> deferredDelete;
    struct Candidate {
        TouchListener* listener;
        Node* owner;
    };
    std::vector<Candidate> candidates;  // reused between touches

    // One capture at a time.
    bool capturePending = false;
    std::string capturePath;
    std::function<void(bool, const std::string&)> captureCallback;

    double lastRealtime = 0;
    bool haveRealtime = false;
};

Director& Director::instance() {
    // Allocated once and never deleted, so code running during static destruction can still reach
    // it.
    static Director* d = new Director();
    return *d;
}

Director::Director() : impl_(new Impl) {}

// Takes over the listener and deletes it, now or when the outermost dispatch ends, so the caller
// must not use it afterwards. It leaves the claimers first, so no later phase can reach it.
void DirectorAccess::listenerGone(TouchListener* l) {
    Director::Impl& im = *Director::instance().impl_;
    im.claimers.erase(std::remove(im.claimers.begin(), im.claimers.end(), l), im.claimers.end());
    if (im.dispatchDepth > 0) {
        im.deferredDelete.push_back(l);  // its callback may be running
    } else {
        delete l;
    }
}

// --- renderer and view -----------------------------------------------------------------

void Director::setRenderer(std::unique_ptr<Renderer> r) {
    // A null argument installs the null renderer, so impl_->renderer is set after this call. The
    // new renderer is told the current sizes, since it missed earlier changes.
    impl_->renderer = r ? std::move(r) : createNullRenderer();
    impl_->renderer->setDesignSize(designSize_, frameSize_);
}

// Hands the previous renderer to the caller, or null if none had been set or created yet. It must
// be moved out before setRenderer overwrites the pointer, which would destroy it.
std::unique_ptr<Renderer> Director::swapRenderer(std::unique_ptr<Renderer> r) {
    std::unique_ptr<Renderer> before = std::move(impl_->renderer);
    setRenderer(std::move(r));
    return before;
}

Renderer& Director::getRenderer() {
    if (!impl_->renderer) setRenderer(nullptr);
    return *impl_->renderer;
}

void Director::setFrameSize(const Size& frame) {
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(frame.width > 0) || !(frame.height > 0)) {
        log("Director: bad frame size %gx%g ignored", double(frame.width), double(frame.height));
        return;
    }
    // Only the frame changes here. A design side that was computed from the earlier frame keeps
    // its length until setDesignResolutionSize is called again, so set the frame first.
    frameSize_ = frame;
    hasView_ = true;
    if (impl_->renderer) impl_->renderer->setDesignSize(designSize_, frameSize_);
}

void Director::setDesignResolutionSize(float w, float h, ResolutionPolicy policy) {
    if (!(w > 0) || !(h > 0)) {
        log("Director: bad design size %gx%g ignored", double(w), double(h));
        return;
    }
    Size design(w, h);
    const float sx = frameSize_.width / w;
    const float sy = frameSize_.height / h;
    // The fixed side keeps its length; the other grows or shrinks to fill the frame.
    switch (policy) {
        case ResolutionPolicy::FIXED_HEIGHT:
            // For a 1920x1080 frame and a 960x640 design, sy is 1.6875 and the width becomes
            // ceil(1137.8) = 1138 while the height stays 640. Rounding up leaves no uncovered
            // strip at the edge.
            design.width = std::ceil(frameSize_.width / sy);
            break;
        case ResolutionPolicy::FIXED_WIDTH:
            design.height = std::ceil(frameSize_.height / sx);
            break;
        case ResolutionPolicy::SHOW_ALL:
            break;
    }
    designSize_ = design;
    visibleSize_ = design;
    visibleOrigin_ = Vec2::ZERO;
    if (impl_->renderer) impl_->renderer->setDesignSize(designSize_, frameSize_);
}

// Undoes the fit of the design area, which is scaled evenly and centred, and flips y because frame
// points run down and design points run up. With a 1200x600 frame and an 800x600 design, s is 1
// and offX is 200, so frame point (200, 0) becomes (0, 600). Points on the side bars give
// coordinates outside the design area.
Vec2 Director::frameToDesign(const Vec2& framePoint) const {
    const float s = std::min(frameSize_.width / designSize_.width, frameSize_.height / designSize_.height);
    // Also catches the NaN that zero sizes produce.
    if (!(s > 0)) return Vec2::ZERO;
    const float offX = (frameSize_.width - designSize_.width * s) / 2.f;
    const float offY = (frameSize_.height - designSize_.height * s) / 2.f;
    return Vec2((framePoint.x - offX) / s, designSize_.height - (framePoint.y - offY) / s);
}

// --- scenes ----------------------------------------------------------------------------

Scene* Director::getRunningScene() const {
    // Before the first step() has applied a change nothing is running yet, so the top of the stack
    // is reported instead.
    if (impl_->running) return impl_->running.get();
    return stack_.empty() ? nullptr : stack_.back();
}

bool Director::isInSceneStack(const Scene* s) const {
    return s && std::find(stack_.begin(), stack_.end(), s) != stack_.end();
}

void Director::runWithScene(Scene* s) {
    if (!s) {
        log("Director: runWithScene with a null scene");
        return;
    }
    if (!stack_.empty()) {
        log("Director: runWithScene while a scene runs; replacing it");
        replaceScene(s);
        return;
    }
    s->retain();
    stack_.push_back(s);
    impl_->changePending = true;
}

void Director::replaceScene(Scene* s) {
    if (!s) {
        log("Director: replaceScene with a null scene");
        return;
    }
    if (stack_.empty()) {
        runWithScene(s);
        return;
    }
    // Retained before the old top is released, so replacing a scene with itself cannot drop its
    // count to zero in between.
    s->retain();
    Scene* old = stack_.back();
    stack_.back() = s;
    old->release();  // the running reference keeps it until the change applies
    // The latest call decides how the change looks: a plain replace, push or pop cancels a fade
    // requested earlier in the same frame.
    impl_->fadeRequested = false;
    impl_->changePending = true;
}

void Director::replaceSceneWithFade(Scene* s, float duration, const Color3B& color) {
    if (!std::isfinite(duration) || duration < 0) {
        log("Director: bad fade duration %g, replacing at once", double(duration));
        duration = 0;
    }
    replaceScene(s);
    if (!s || duration <= 0) return;
    // Set after replaceScene, which clears this flag.
    impl_->fadeRequested = true;
    impl_->fadeRequestDuration = duration;
    impl_->fadeRequestColor = color;
}

void Director::pushScene(Scene* s) {
    if (!s) {
        log("Director: pushScene with a null scene");
        return;
    }
    s->retain();
    stack_.push_back(s);
    impl_->fadeRequested = false;
    impl_->changePending = true;
}

void Director::popScene() {
    if (stack_.empty()) {
        log("Director: popScene with no scene");
        return;
    }
    // The last scene stays, so once a scene has been run only reset() empties the stack.
    if (stack_.size() == 1) {
        log("Director: popScene of the last scene ignored");
        return;
    }
    Scene* old = stack_.back();
    stack_.pop_back();
    old->release();
    impl_->fadeRequested = false;
    impl_->changePending = true;
}

namespace {

// Moves the running role from the old scene to the target, with onExit before onEnter. The stack
// must already be in its new state, because membership in it decides whether the old scene is
// merely covered or is cleaned up.
void switchRunning(Director::Impl& im, const std::vector<Scene*>& stack, Scene* target) {
    // Holds the old scene through onExit and cleanup and past the reassignment of im.running,
    // which may have been its last reference.
    RefPtr<Scene> old = im.running;
    if (old.get() == target) return;
    if (old) {
        old->onExit();
        // A covered scene keeps its actions frozen; a popped or replaced one loses them.
        if (std::find(stack.begin(), stack.end(), old.get()) == stack.end()) {
            old->cleanup();
            im.sceneDropped = true;
        }
    }
    im.running = target;
    if (target) target->onEnter();
}

}  // namespace

// Step (4).
static void applySceneChange(Director::Impl& im, const std::vector<Scene*>& stack, float dt) {
    // The current fade advances before new changes are looked at, so a fade started below is first
    // drawn with elapsed 0, fully transparent. A fade of 1 s switches scenes on the first frame at
    // or past 0.5 s.
    if (im.fading) {
        im.fadeElapsed += dt;
        if (!im.fadeSwitched && im.fadeElapsed >= im.fadeDuration / 2.f) {
            im.fadeSwitched = true;
            switchRunning(im, stack, im.fadeTarget.get());
        }
        if (im.fadeElapsed >= im.fadeDuration) {
            im.fading = false;
            im.fadeTarget.reset();
        }
    }
    if (!im.changePending) return;
    im.changePending = false;
    Scene* target = stack.empty() ? nullptr : stack.back();
    const bool fade = im.fadeRequested;
    im.fadeRequested = false;
    // With stack [A, B], a fade to C makes it [A, C]; a pop before the midpoint leaves [A], so the
    // fade is dropped and B is switched straight to A. C is never entered.
    if (im.fading && !im.fadeSwitched) {
        // A newer change overrides a fade that has not switched yet.
        im.fading = false;
        im.fadeTarget.reset();
    }
    // A fade needs a running scene to fade from and a different one to reach; otherwise the switch
    // below happens at once.
    if (fade && target && im.running && target != im.running.get()) {
        im.fading = true;
        im.fadeSwitched = false;
        im.fadeTarget = target;
        im.fadeDuration = im.fadeRequestDuration;
        im.fadeElapsed = 0;
        im.fadeColor = im.fadeRequestColor;
        return;
    }
    switchRunning(im, stack, target);
}

// --- the frame ---------------------------------------------------------------------------

void Director::step(float dt) {
    // While stopped nothing advances: queued work, scene changes and captures wait as well.
    if (stopped_) return;
    if (!std::isfinite(dt) || dt < 0) {
        log("Director: bad frame time %g treated as 0", double(dt));
        dt = 0;
    }
    if (restartPending_) {
        // The first step after startAnimation counts as no time, so the pause does not arrive as
        // one big jump.
        dt = 0;
        restartPending_ = false;
    }
    lastDt_ = dt;
    ++totalFrames_;
    Impl& im = *impl_;
    ActionManager& am = ActionManager::instance();

    // Scene changes asked for in these three stages are applied at stage (4), outside the
    // callbacks that asked, and show in this same frame.
    am.stepActionsAndTimers(dt);  // (1)
    am.stepUpdates(dt);           // (2)
    MainQueue::instance().runPending();  // (3)
    applySceneChange(im, stack_, dt);    // (4)

    // (5)
    Renderer& r = getRenderer();
    r.beginFrame(Color4B::BLACK);
    if (im.running) im.running->visit(r, Affine::IDENTITY, 255, Color3B::WHITE);
    if (im.fading && im.fadeDuration > 0) {
        const float half = im.fadeDuration / 2.f;
        // Opacity rises to 1 at the midpoint and falls back. For a 1 s fade, both 0.25 s and 0.75
        // s give k = 0.5 and an alpha of 128.
        float k = im.fadeElapsed < half ? im.fadeElapsed / half : (im.fadeDuration - im.fadeElapsed) / half;
        k = std::min(1.f, std::max(0.f, k));
        const float x0 = visibleOrigin_.x, y0 = visibleOrigin_.y;
        const float x1 = x0 + visibleSize_.width, y1 = y0 + visibleSize_.height;
        r.drawSolid(Quad{Vec2(x0, y0), Vec2(x1, y0), Vec2(x1, y1), Vec2(x0, y1)},
                    Color4B(im.fadeColor, static_cast<uint8_t>(std::lround(255.f * k))));
    }
    WebView::drawOverlays(r);  // native overlays sit above the scene and the fade
    // A window's buffer cannot be read once presented: keep the frame a capture wants.
    if (im.capturePending) r.keepNextFrame();
    r.endFrame();

    // (6)
    if (im.capturePending) {
        // Cleared before the callback is posted, so the callback can ask for another capture. It
        // runs from the main queue in a later step, as this step's queue has already been run.
        im.capturePending = false;
        int w = 0, h = 0;
        std::vector<uint32_t> pixels;
        bool ok = r.readPixels(w, h, pixels) && w > 0 && h > 0;
        if (!ok) {
            log("Director: capture failed: the renderer has no pixels");
        } else {
            ok = writePng(im.capturePath, w, h, pixels);
            if (!ok) log("Director: capture failed: cannot write %s", im.capturePath.c_str());
        }
        auto cb = std::move(im.captureCallback);
        im.captureCallback = nullptr;
        if (cb) MainQueue::instance().post([cb, ok, path = im.capturePath] { cb(ok, path); });
    }

    // Drained after drawing, so autoreleased objects last through the frame. Textures are swept
    // only afterwards, when the objects released here no longer hold them.
    AutoreleasePool::instance().drain();
    if (im.sceneDropped) {
        im.sceneDropped = false;
        TextureCache::instance().removeUnusedTextures();
    }
}

void Director::stepRealtime() {
    const double now = monotonicSeconds();
    double dt = 0;
    if (impl_->haveRealtime && !restartPending_) dt = now - impl_->lastRealtime;
    // Updated even while stopped, so the clock never lags behind by the length of a pause. The
    // difference is taken in double, since a large clock value would lose small steps in float.
    impl_->lastRealtime = now;
    impl_->haveRealtime = true;
    step(static_cast<float>(dt));
}

void Director::stopAnimation() { stopped_ = true; }

void Director::startAnimation() {
    stopped_ = false;
    restartPending_ = true;
}

// Returns to the state before the first scene, but keeps the renderer and the frame and design
// sizes.
void Director::reset() {
    Impl& im = *impl_;
    im.touchActive = false;
    im.claimers.clear();
    im.fading = false;
    im.fadeRequested = false;
    im.fadeTarget.reset();
    im.changePending = false;
    im.capturePending = false;
    im.captureCallback = nullptr;
    if (im.running) {
        im.running->onExit();
        im.running->cleanup();
    }
    for (Scene* s : stack_) {
        // Covered scenes have already exited, or were never entered, so they get cleanup without
        // onExit.
        if (s != im.running.get()) s->cleanup();
    }
    std::vector<Scene*> stack;
    // Emptied before the releases, so code run by a scene's destruction does not find dying scenes
    // on the stack.
    stack.swap(stack_);
    for (Scene* s : stack) s->release();
    im.running.reset();
    MainQueue::instance().clear();
    AutoreleasePool::instance().drain();
    stopped_ = false;
    restartPending_ = false;
    lastDt_ = 0;
    totalFrames_ = 0;
    im.haveRealtime = false;
}

// --- touches ------------------------------------------------------------------------------

namespace {

// Frontmost first: the reverse of the draw order (children with z >= 0 over the
// node, the node over its children with z < 0).
void collectListeners(Node* node, std::vector<Director::Impl::Candidate>& out) {
    // A node that is not running hides its whole subtree from touches.
    if (!node->isRunning()) return;
    node->sortAllChildren();
    const auto& kids = node->getChildren();
    size_t i = kids.size();
    while (i > 0 && kids[i - 1]->getLocalZOrder() >= 0) collectListeners(kids[--i], out);
    for (TouchListener* l : node->getTouchListeners()) out.push_back({l, node});
    while (i > 0) collectListeners(kids[--i], out);
}

// Compares the listener pointer without dereferencing it. The owner must be retained by the
// caller.
bool stillOwned(const Director::Impl::Candidate& c) {
    const auto& ls = c.owner->getTouchListeners();
    return std::find(ls.begin(), ls.end(), c.listener) != ls.end();
}

void endDispatch(Director::Impl& im) {
    if (--im.dispatchDepth > 0) return;
    std::vector<TouchListener*> gone;
    // Swapped out first, so the list is not being walked if a deletion leads to further changes to
    // it.
    gone.swap(im.deferredDelete);
    for (TouchListener* l : gone) delete l;
}

}  // namespace

void Director::touchBegan(int id, const Vec2& designPoint) {
    Impl& im = *impl_;
    if (im.touchActive) return;  // one touch at a time
    if (!im.running || im.fading) return;
    if (!std::isfinite(designPoint.x) || !std::isfinite(designPoint.y)) {
        log("Director: touch at a non-finite point ignored");
        return;
    }
    // Set even if nobody claims the touch, so a second finger is ignored until this one ends or is
    // cancelled.
    im.touchActive = true;
    im.touch = Touch(id, designPoint);
    im.claimers.clear();

    std::vector<Impl::Candidate> list;
    // Borrows the kept buffer to avoid an allocation for each touch. It is local during the
    // callbacks, so a nested touch cannot overwrite the list being walked.
    list.swap(im.candidates);
    list.clear();
    collectListeners(im.running.get(), list);
    // Callbacks may remove nodes, so the owners are held until the loop is done.
    for (auto& c : list) c.owner->retain();
    ++im.dispatchDepth;
    Event event;
    for (auto& c : list) {
        if (!stillOwned(c) || !c.owner->isRunning()) continue;
        TouchListener* l = c.listener;
        if (!l->isEnabled() || !l->onTouchBegan) continue;
        // True claims the touch, and a swallowing claimer hides it from the listeners behind. The
        // listener may have been removed inside its own callback: then it is not recorded, but l
        // is still readable because deletion is deferred.
        if (l->onTouchBegan(&im.touch, &event)) {
            if (stillOwned(c)) im.claimers.push_back(l);
            if (l->isSwallowTouches()) break;
        }
        if (event.stopped) break;
    }
    endDispatch(im);
    for (auto& c : list) c.owner->release();
    list.clear();
    if (im.candidates.capacity() < list.capacity()) im.candidates.swap(list);
}

namespace {

enum class Phase { Moved, Ended, Cancelled };

void dispatchToClaimers(Director::Impl& im, Phase phase) {
    // A copy, since callbacks can shrink im.claimers through listenerGone. Owners are retained for
    // the same reason, and each listener is looked up again before its turn.
    std::vector<TouchListener*> claimers(im.claimers);
    std::vector<Node*> owners;
    for (TouchListener* l : claimers) {
        Node* o = l->getOwner();
        if (o) o->retain();
        owners.push_back(o);
    }
    ++im.dispatchDepth;
    Event event;
    for (size_t i = 0; i < claimers.size(); ++i) {
        TouchListener* l = claimers[i];
        // Gone meanwhile (its node destroyed or the listener removed).
        if (std::find(im.claimers.begin(), im.claimers.end(), l) == im.claimers.end()) continue;
        if (!owners[i] || !owners[i]->isRunning()) continue;
        switch (phase) {
            case Phase::Moved:
                if (l->onTouchMoved) l->onTouchMoved(&im.touch, &event);
                break;
            case Phase::Ended:
                if (l->onTouchEnded) l->onTouchEnded(&im.touch, &event);
                break;
            case Phase::Cancelled:
                if (l->onTouchCancelled) l->onTouchCancelled(&im.touch, &event);
                break;
        }
        if (event.stopped) break;
    }
    endDispatch(im);
    for (Node* o : owners) {
        if (o) o->release();
    }
}

}  // namespace

void Director::touchMoved(int id, const Vec2& designPoint) {
    Impl& im = *impl_;
    if (!im.touchActive || im.touch.getId() != id) return;  // never began
    if (!std::isfinite(designPoint.x) || !std::isfinite(designPoint.y)) {
        log("Director: touch at a non-finite point ignored");
        return;
    }
    im.touch.moveTo(designPoint);
    dispatchToClaimers(im, Phase::Moved);
}

namespace {

void finishTouch(Director::Impl& im, int id, const Vec2& designPoint, Phase phase) {
    if (!im.touchActive || im.touch.getId() != id) return;
    // A non-finite point does not block the end: the touch finishes at its last good position, or
    // touchActive would stay set and refuse later touches.
    if (std::isfinite(designPoint.x) && std::isfinite(designPoint.y)) im.touch.moveTo(designPoint);
    dispatchToClaimers(im, phase);
    // Cleared only after the callbacks, so a touch begun from inside one of them is ignored.
    im.touchActive = false;
    im.claimers.clear();
}

}  // namespace

void Director::touchEnded(int id, const Vec2& designPoint) { finishTouch(*impl_, id, designPoint, Phase::Ended); }

void Director::touchCancelled(int id, const Vec2& designPoint) {
    finishTouch(*impl_, id, designPoint, Phase::Cancelled);
}

// --- capture ---------------------------------------------------------------------------------

void Director::captureScreen(const std::string& fileName,
                             std::function<void(bool ok, const std::string& path)> callback) {
    Impl& im = *impl_;
    std::string path = fileName;
    // Names without a leading slash land in the writable directory. This is resolved before the
    // checks, so refusals report the full path too.
    if (path.empty() || path[0] != '/') path = FileUtils::instance().getWritablePath() + fileName;
    if (im.capturePending) {
        log("Director: a capture is already pending; %s refused", path.c_str());
        // Refusals are posted rather than called here, so the callback never runs before
        // captureScreen returns.
        if (callback) MainQueue::instance().post([callback, path] { callback(false, path); });
        return;
    }
    if (fileName.empty()) {
        log("Director: capture without a file name");
        if (callback) MainQueue::instance().post([callback, path] { callback(false, path); });
        return;
    }
    im.capturePending = true;
    im.capturePath = path;
    im.captureCallback = std::move(callback);
}

}  // namespace engine
