#include "engine/App.h"

#include "engine/AppDriver.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/MainQueue.h"
#include "engine/Renderer.h"
#include "engine/Types.h"

#include <atomic>
#include <mutex>

namespace engine {

namespace {
// The App constructed last; a plain pointer that owns nothing.
App* registered = nullptr;
GLContextAttrs contextAttrs;

struct DriverState {
    std::atomic<bool> started{false};  // read by touches from any thread
    bool background = false;            // under the host mutex
};
DriverState& state() {
    static DriverState s;
    return s;
}

// A host may call from several threads (frames from its render thread, touches and the trips
// away from its UI thread): the game runs one host call at a time.
std::mutex& hostMutex() {
    static std::mutex m;
    return m;
}
thread_local bool t_inHostCall = false;

// Runs `fn` as the only host call. A call made from inside another one on the same thread
// (the game calling Java, Java calling back) already has the game to itself.
template <typename F>
void exclusive(F&& fn) {
    if (t_inHostCall) {
        fn();
        return;
    }
    std::lock_guard<std::mutex> lock(hostMutex());
    struct Inside {
        Inside() { t_inHostCall = true; }
        ~Inside() { t_inHostCall = false; }
    } inside;
    fn();
}
}  // namespace

App::App() { registered = this; }

App::~App() {
    // A newer App may have registered since, and its entry must survive the end of an older one.
    if (registered == this) registered = nullptr;
}

App* App::getInstance() { return registered; }
void App::setGLContextAttrs(const GLContextAttrs& attrs) { contextAttrs = attrs; }
GLContextAttrs App::getGLContextAttrs() { return contextAttrs; }

namespace driver {

std::unique_ptr<Renderer> makeRenderer(int width, int height, bool window, const std::string& title) {
    // Called before the renderer is created, so that attributes the application sets here are
    // already stored by then.
    if (App* app = App::getInstance()) app->initGLContextAttrs();
    std::unique_ptr<Renderer> r = createSdlRenderer(width, height, window, title);
    if (!r) {
        log("engine: SDL cannot start; drawing nothing (null renderer)");
        r = createNullRenderer();
    }
    return r;
}

namespace {
bool startOnSurface(int width, int height) {
    DriverState& s = state();
    if (s.started) {
        log("engine: the surface was created again (%dx%d); the game goes on as it was", width, height);
        return true;
    }
    App* app = App::getInstance();
    if (!app) {
        log("engine: a surface but no application registered; nothing starts");
        return false;
    }
    if (width <= 0 || height <= 0) {
        log("engine: a surface of %dx%d cannot show the game; nothing starts", width, height);
        return false;
    }
    MainQueue::instance().setMainThreadToCurrent();
    Director& d = Director::instance();
    d.setFrameSize(Size(static_cast<float>(width), static_cast<float>(height)));
    if (!d.hasView()) d.setViewName("surface");
    s.started = true;
    if (!app->applicationDidFinishLaunching()) {
        log("engine: the application did not start");
        s.started = false;
        return false;
    }
    return true;
}
}  // namespace

bool surfaceCreated(int width, int height) {
    bool ok = false;
    exclusive([&] { ok = startOnSurface(width, height); });
    return ok;
}

bool isStarted() { return state().started; }

namespace {
bool readyFor(const char* what) {
    if (state().started) return true;
    log("engine: %s before the surface exists; ignored", what);
    return false;
}

// A frame inside another host call would step the scene graph in the middle of its own walk.
bool outsideHostCall(const char* what) {
    if (!t_inHostCall) return true;
    log("engine: %s inside another call of the host; ignored", what);
    return false;
}

void deliverTouch(TouchPhase phase, int id, float x, float y) {
    Director& d = Director::instance();
    const Vec2 p = d.frameToDesign(Vec2(x, y));
    switch (phase) {
        case TouchPhase::Began: d.touchBegan(id, p); break;
        case TouchPhase::Moved: d.touchMoved(id, p); break;
        case TouchPhase::Ended: d.touchEnded(id, p); break;
        case TouchPhase::Cancelled: d.touchCancelled(id, p); break;
    }
}

// What other threads handed over before the game leaves or comes back belongs to the time
// before: a reward paid or a share's result is seen by that trip's save and return checks.
void runHandedOver() { MainQueue::instance().runPending(); }
}  // namespace

// The thread that draws owns the scene graph.
void frame(float dt) {
    if (!readyFor("a frame") || !outsideHostCall("a frame")) return;
    exclusive([&] {
        MainQueue::instance().setMainThreadToCurrent();
        Director::instance().step(dt);
    });
}

void frameRealtime() {
    if (!readyFor("a frame") || !outsideHostCall("a frame")) return;
    exclusive([&] {
        MainQueue::instance().setMainThreadToCurrent();
        Director::instance().stepRealtime();
    });
}

// A touch from any other thread, or from inside a host call, waits for the next frame, in
// the order the touches came.
void touch(TouchPhase phase, int id, float x, float y) {
    if (!readyFor("a touch")) return;
    MainQueue& q = MainQueue::instance();
    if (!q.isMainThread() || t_inHostCall) {
        q.post([phase, id, x, y] { deliverTouch(phase, id, x, y); });
        return;
    }
    exclusive([&] { deliverTouch(phase, id, x, y); });
}

void enterBackground() {
    if (!readyFor("going to the background")) return;
    exclusive([] {
        DriverState& s = state();
        if (s.background) {
            log("engine: already in the background; ignored");
            return;
        }
        s.background = true;
        runHandedOver();
        if (App* app = App::getInstance()) app->applicationDidEnterBackground();
        Director::instance().stopAnimation();
    });
}

void enterForeground() {
    if (!readyFor("coming to the foreground")) return;
    exclusive([] {
        DriverState& s = state();
        if (!s.background) {
            log("engine: not in the background; ignored");
            return;
        }
        s.background = false;
        Director::instance().startAnimation();
        runHandedOver();
        if (App* app = App::getInstance()) app->applicationWillEnterForeground();
    });
}

void runAsHostCall(const std::function<void()>& fn) {
    if (fn) exclusive(fn);
}

bool isInBackground() {
    bool away = false;
    exclusive([&] { away = state().background; });
    return away;
}

void resetForTests() {
    std::lock_guard<std::mutex> lock(hostMutex());
    state().started = false;
    state().background = false;
}

}  // namespace driver
}  // namespace engine
