/*
 * Connects a platform's surface, frame, touch and lifecycle events to the registered App and the
 * Director. surfaceCreated has to succeed first; until then the frame, touch and background calls
 * are logged and ignored. The started and background flags are shared by all driver functions and
 * keep repeated events from reaching the game twice.
 */
#include "engine/App.h"

#include "engine/AppDriver.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/MainQueue.h"
#include "engine/Renderer.h"
#include "engine/Types.h"

namespace engine {

namespace {
// The App constructed last; a plain pointer that owns nothing.
App* registered = nullptr;
GLContextAttrs contextAttrs;

struct DriverState {
    bool started = false;
    bool background = false;
};
DriverState& state() {
    static DriverState s;
    return s;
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

// Returns true when the game is running afterwards. A second surface changes nothing, not even the
// frame size.
bool surfaceCreated(int width, int height) {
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
    // Set before the launch call, so that driver calls made from within it pass readyFor; taken
    // back if the launch fails, which lets a later surface try again.
    s.started = true;
    if (!app->applicationDidFinishLaunching()) {
        log("engine: the application did not start");
        s.started = false;
        return false;
    }
    return true;
}

bool isStarted() { return state().started; }

namespace {
bool readyFor(const char* what) {
    if (state().started) return true;
    log("engine: %s before the surface exists; ignored", what);
    return false;
}
}  // namespace

void frame(float dt) {
    if (readyFor("a frame")) Director::instance().step(dt);
}

void frameRealtime() {
    if (readyFor("a frame")) Director::instance().stepRealtime();
}

void touch(TouchPhase phase, int id, float x, float y) {
    if (!readyFor("a touch")) return;
    Director& d = Director::instance();
    // Touches arrive in frame coordinates, while the Director's touch methods expect design
    // coordinates.
    const Vec2 p = d.frameToDesign(Vec2(x, y));
    switch (phase) {
        case TouchPhase::Began: d.touchBegan(id, p); break;
        case TouchPhase::Moved: d.touchMoved(id, p); break;
        case TouchPhase::Ended: d.touchEnded(id, p); break;
        case TouchPhase::Cancelled: d.touchCancelled(id, p); break;
    }
}

void enterBackground() {
    if (!readyFor("going to the background")) return;
    DriverState& s = state();
    if (s.background) {
        log("engine: already in the background; ignored");
        return;
    }
    s.background = true;
    // The application hears of it before the animation stops; enterForeground goes in reverse and
    // restarts the animation first.
    if (App* app = App::getInstance()) app->applicationDidEnterBackground();
    Director::instance().stopAnimation();
}

void enterForeground() {
    if (!readyFor("coming to the foreground")) return;
    DriverState& s = state();
    if (!s.background) {
        log("engine: not in the background; ignored");
        return;
    }
    s.background = false;
    Director::instance().startAnimation();
    if (App* app = App::getInstance()) app->applicationWillEnterForeground();
}

bool isInBackground() { return state().background; }

// Clears the flags only; the registered App and the Director stay as they are.
void resetForTests() { state() = DriverState{}; }

}  // namespace driver
}  // namespace engine
