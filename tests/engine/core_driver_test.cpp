// The driver a host runs the application with: the surface, frames, touches in surface
// pixels, background and foreground, and calls that come in the wrong order.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/AppDelegate.h"
#include "engine/App.h"
#include "engine/AppDriver.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// An application with one menu item in the middle of the screen.
class ProbeApp : public App {
public:
    // Runs inside surfaceCreated, so a test that only constructs the app has no scene and no item
    // yet. It records "launch" first, which lets the tests count how often the driver starts the
    // application.
    bool applicationDidFinishLaunching() override {
        calls.push_back("launch");
        Director& d = Director::instance();
        d.setDesignResolutionSize(640, 960, ResolutionPolicy::FIXED_WIDTH);
        Scene* scene = Scene::create();
        auto* face = Node::create();
        face->setContentSize(Size(120, 80));
        item = MenuItemSprite::create(face, nullptr, [this](Node*) { calls.push_back("tapped"); });
        // Taken from the visible area rather than from 640 x 960, so the item stays in the middle
        // of what is shown whatever the surface's proportions.
        const Vec2 middle = d.getVisibleOrigin() + Vec2(d.getVisibleSize().width / 2, d.getVisibleSize().height / 2);
        item->setPosition(middle);
        Menu* menu = Menu::create({item});
        // The item's position is worked out in screen coordinates; a menu standing anywhere but at
        // zero would shift it.
        menu->setPosition(Vec2::ZERO);
        scene->addChild(menu);
        scene->schedule(
            [this](float dt) {
                frames.push_back(dt);
                // Runs after dt is recorded, so a test can call the driver from the middle of a
                // step and still see that step in frames.
                if (duringFrame) duringFrame();
            },
            "frames");
        d.runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override { calls.push_back("background"); }
    void applicationWillEnterForeground() override { calls.push_back("foreground"); }

    // Lifecycle calls and taps share one list, and the tests compare it whole, so a repeated,
    // missing or misplaced call fails them.
    std::vector<std::string> calls;
    std::vector<float> frames;
    // Null until the launch has run; pixelsOf reads through it, so create the surface first.
    MenuItem* item = nullptr;
    std::function<void()> duringFrame;  // run inside each frame's step
};

class AppDriver : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The driver keeps its state outside any object the test owns, so it is reset on both
        // sides of a test; a started driver left over would change what the next surfaceCreated
        // does.
        driver::resetForTests();
        setLogSink([this](const std::string& l) { logs.push_back(l); });
    }
    void TearDown() override {
        // The sink captures this fixture, so it is taken off before the fixture goes away.
        setLogSink(nullptr);
        driver::resetForTests();
        EngineFixture::TearDown();
    }
    // The surface pixel (origin top-left) under the centre of a node's on-screen box.
    static Vec2 pixelsOf(const MenuItem* item) {
        // Maps design coordinates (y up) to surface pixels (y down): scale to fit, add the
        // centring margin, flip y. On a 640 x 960 surface with a 640 x 960 design the scale is 1
        // and the margins are 0, so only the flip remains: a centre at y 500 becomes pixel row
        // 460.
        const Director& d = Director::instance();
        const Rect box = item->rect();
        const Size frame = d.getFrameSize(), design = d.getDesignResolutionSize();
        const float s = std::min(frame.width / design.width, frame.height / design.height);
        const float offX = (frame.width - design.width * s) / 2, offY = (frame.height - design.height * s) / 2;
        return Vec2(offX + box.getMidX() * s, offY + (design.height - box.getMidY()) * s);
    }
    std::vector<std::string> logs;
};

TEST_F(AppDriver, StartsTheApplicationOnceAndDrivesItInSurfacePixels) {
    struct Surface {
        int w, h;
    };
    // Surfaces narrower than the 2:3 design (9:16), wider than it (3:4) and equal to it.
    for (const Surface& surface : {Surface{1080, 1920}, Surface{1536, 2048}, Surface{640, 960}}) {
        // SetUp ran only once for the whole loop, so each surface clears the engine and the driver
        // itself before a new application is made.
        enginetest::resetEngine();
        driver::resetForTests();
        // Constructing an App registers it as the current instance; surfaceCreated is given only a
        // size and finds the application that way.
        auto app = std::make_unique<ProbeApp>();
        ASSERT_TRUE(driver::surfaceCreated(surface.w, surface.h));
        ASSERT_TRUE(driver::surfaceCreated(surface.w, surface.h));  // again: noted, nothing restarts
        EXPECT_EQ(app->calls, (std::vector<std::string>{"launch"}));
        EXPECT_EQ(Director::instance().getFrameSize().width, float(surface.w));
        // Two frames are needed: the first brings the scene in without a recorded step, the second
        // gives the first entry in frames, 1/60. The frame after the return to the foreground adds
        // the second entry, 0.
        driver::frame(1.f / 60.f);
        driver::frame(1.f / 60.f);

        const Vec2 at = pixelsOf(app->item);
        driver::touch(driver::TouchPhase::Began, 0, at.x, at.y);
        driver::touch(driver::TouchPhase::Ended, 0, at.x, at.y);
        // A press on the item released at the surface's corner does not fire it.
        driver::touch(driver::TouchPhase::Began, 0, at.x, at.y);
        driver::touch(driver::TouchPhase::Ended, 0, 1, 1);

        driver::enterBackground();
        driver::frame(1.f / 60.f);  // stopped: no step
        driver::enterForeground();
        driver::frame(1.f / 60.f);  // the first after a restart is 0
        // Two presses but one "tapped": only the one released on the item counts.
        EXPECT_EQ(app->calls, (std::vector<std::string>{"launch", "tapped", "background", "foreground"}))
            << surface.w << "x" << surface.h;
        // The scene runs from the first frame's scene change on; none while in the background.
        ASSERT_EQ(app->frames.size(), 2u);
        EXPECT_FLOAT_EQ(app->frames[0], 1.f / 60.f);
        EXPECT_FLOAT_EQ(app->frames[1], 0.f);
        // The zero step happens once; stepping then goes on as before, making three entries.
        driver::frame(1.f / 60.f);
        EXPECT_EQ(app->frames.size(), 3u);
    }
}

TEST_F(AppDriver, CallsInTheWrongOrderLogOneLineEachAndChangeNothing) {
    // No application at all: nothing starts.
    EXPECT_FALSE(driver::surfaceCreated(640, 960));
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0], "engine: a surface but no application registered; nothing starts");

    auto app = std::make_unique<ProbeApp>();
    // The call is a plain function pointer, so the lambdas in the table must not capture anything.
    struct Case {
        const char* what;
        void (*call)();
        const char* line;
    };
    // An application is registered by now, so what these calls lack is a usable surface. The last
    // row shows that a zero width is refused even then.
    const Case beforeSurface[] = {
        {"frame", [] { driver::frame(0.1f); }, "engine: a frame before the surface exists; ignored"},
        {"touch", [] { driver::touch(driver::TouchPhase::Began, 0, 5, 5); },
         "engine: a touch before the surface exists; ignored"},
        {"background", [] { driver::enterBackground(); },
         "engine: going to the background before the surface exists; ignored"},
        {"foreground", [] { driver::enterForeground(); },
         "engine: coming to the foreground before the surface exists; ignored"},
        {"empty surface", [] { driver::surfaceCreated(0, 960); },
         "engine: a surface of 0x960 cannot show the game; nothing starts"},
    };
    for (const Case& c : beforeSurface) {
        logs.clear();
        c.call();
        EXPECT_EQ(logs, (std::vector<std::string>{c.line})) << c.what;
    }
    // The refused calls, the 0 x 960 surface among them, leave the driver unstarted, which is why
    // the proper surface below can still launch the application.
    EXPECT_TRUE(app->calls.empty());
    EXPECT_FALSE(driver::isStarted());

    ASSERT_TRUE(driver::surfaceCreated(640, 960));
    driver::enterBackground();
    logs.clear();
    // The first call took effect and its log was cleared, so only the repeat is measured. The
    // application hears of each change once, as the final list of calls shows.
    driver::enterBackground();
    EXPECT_EQ(logs, (std::vector<std::string>{"engine: already in the background; ignored"}));
    driver::enterForeground();
    logs.clear();
    driver::enterForeground();
    EXPECT_EQ(logs, (std::vector<std::string>{"engine: not in the background; ignored"}));
    EXPECT_EQ(app->calls, (std::vector<std::string>{"launch", "background", "foreground"}));
}

// The host called back from inside a frame (the game calls Java, Java calls the library):
// a frame there is refused; a touch waits for the frame's turn for handed-over calls.
TEST_F(AppDriver, ACallFromInsideAFrameNeverRunsInTheMiddleOfIt) {
    auto app = std::make_unique<ProbeApp>();
    ASSERT_TRUE(driver::surfaceCreated(640, 960));
    // Brings the scene in, so that the item can be measured and the next frame really steps.
    // Whatever it recorded is cleared below.
    driver::frame(0.f);
    const Vec2 p = pixelsOf(app->item);
    app->frames.clear();
    bool first = true;
    std::vector<std::string> callsInside;
    app->duringFrame = [&] {
        if (!first) return;
        // Cleared before the nested calls, so the hook could not recurse even if the inner frame
        // were let through.
        first = false;
        // A step of 0.5 differs from the outer 0.1, so an inner frame that ran would show up in
        // frames.
        driver::frame(0.5f);
        driver::touch(driver::TouchPhase::Began, 0, p.x, p.y);
        driver::touch(driver::TouchPhase::Ended, 0, p.x, p.y);
        // Copied while the step is still running; comparing it with the calls after the frame
        // shows that the tap came later, yet within the same outer frame call.
        callsInside = app->calls;
    };
    logs.clear();
    driver::frame(0.1f);
    EXPECT_EQ(app->frames, (std::vector<float>{0.1f}));
    EXPECT_EQ(logs, (std::vector<std::string>{"engine: a frame inside another call of the host; ignored"}));
    EXPECT_EQ(callsInside, (std::vector<std::string>{"launch"})) << "the touch ran in the middle of the frame";
    EXPECT_EQ(app->calls, (std::vector<std::string>{"launch", "tapped"}));
}

TEST_F(AppDriver, TheGamesApplicationNamesItsRenderingContextBeforeTheRendererIsMade) {
    // The attributes are shared by the whole process, so the test starts from defaults and puts
    // them back at the end.
    App::setGLContextAttrs(GLContextAttrs{});
    std::unique_ptr<App> app(createApplication());
    ASSERT_NE(dynamic_cast<AppDelegate*>(app.get()), nullptr);
    EXPECT_EQ(App::getInstance(), app.get());
    const GLContextAttrs before = App::getGLContextAttrs();
    EXPECT_EQ(before.depth, 0) << "constructing the application sets nothing yet";
    // Making the renderer is what has the application name its attributes: depth is 0 just before
    // this call and 24 after it.
    std::unique_ptr<Renderer> r = driver::makeRenderer(64, 64, false, "probe");
    ASSERT_NE(r, nullptr);
    const GLContextAttrs a = App::getGLContextAttrs();
    EXPECT_EQ(a.red, 8);
    EXPECT_EQ(a.green, 8);
    EXPECT_EQ(a.blue, 8);
    EXPECT_EQ(a.alpha, 8);
    EXPECT_EQ(a.depth, 24);
    EXPECT_EQ(a.stencil, 8);
    // Destroying the application also unregisters it, so getInstance does not keep a dangling
    // pointer.
    app.reset();
    EXPECT_EQ(App::getInstance(), nullptr);
    App::setGLContextAttrs(GLContextAttrs{});
}

}  // namespace
