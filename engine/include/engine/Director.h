// The director: the scene stack and the frame.
//
// One frame (step):
//   (1) running actions and schedules advance by dt;
//   (2) the per-frame update of the scene on top runs (nodes with scheduleUpdate);
//   (3) callbacks queued from other threads run (MainQueue);
//   (4) a requested scene change takes effect;
//   (5) the frame is drawn;
//   (6) a screen capture asked for during the frame is taken and its callback queued.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Types.h"

namespace engine {

class Node;
class Renderer;
class Scene;
class Touch;

enum class ResolutionPolicy { FIXED_HEIGHT, FIXED_WIDTH, SHOW_ALL };

class Director {
public:
    static Director& instance();

    // --- renderer and view -------------------------------------------------------
    // Takes ownership; null installs the null renderer.
    void setRenderer(std::unique_ptr<Renderer> r);
    // Installs `r` (null: the null renderer) and hands back the one installed before, which
    // keeps what it has uploaded, so it can be installed again.
    std::unique_ptr<Renderer> swapRenderer(std::unique_ptr<Renderer> r);
    Renderer& getRenderer();
    bool hasView() const { return hasView_; }
    // The frame (physical pixels) of the view.
    void setFrameSize(const Size& frame);
    Size getFrameSize() const { return frameSize_; }
    void setViewName(const std::string& name) { viewName_ = name; hasView_ = true; }
    const std::string& getViewName() const { return viewName_; }
    void setDesignResolutionSize(float w, float h, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return designSize_; }
    // The visible part of the design space.
    Size getVisibleSize() const { return visibleSize_; }
    Vec2 getVisibleOrigin() const { return visibleOrigin_; }
    Size getWinSize() const { return designSize_; }
    void setDisplayStats(bool on) { displayStats_ = on; }
    bool isDisplayStats() const { return displayStats_; }

    // --- scenes --------------------------------------------------------------------
    // The new scene is built by the caller at once; the change applies at step (4).
    void runWithScene(Scene* s);
    void replaceScene(Scene* s);
    // Fade through `color` over `duration` seconds.
    void replaceSceneWithFade(Scene* s, float duration, const Color3B& color = Color3B::BLACK);
    void pushScene(Scene* s);
    void popScene();
    // The scene that runs (before the first frame: the one about to run).
    Scene* getRunningScene() const;
    size_t getSceneCount() const { return stack_.size(); }
    // Whether the scene is on the stack (running or covered by a pushed one).
    bool isInSceneStack(const Scene* s) const;

    // --- the frame -----------------------------------------------------------------
    // The frame interval (default 1/60 s).
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    // One frame with the given dt (headless, tests).
    void step(float dt);
    // One frame with the real elapsed time (window); 0 after a restart.
    void stepRealtime();
    // Background and foreground: the first dt after startAnimation is 0.
    void stopAnimation();
    void startAnimation();
    bool isAnimationStopped() const { return stopped_; }
    float getDeltaTime() const { return lastDt_; }
    uint64_t getTotalFrames() const { return totalFrames_; }
    // Drop everything (tests): scenes, actions, schedules, pending callbacks.
    void reset();

    // --- touches (from the window or a script) --------------------------------------
    void touchBegan(int id, const Vec2& designPoint);
    void touchMoved(int id, const Vec2& designPoint);
    void touchEnded(int id, const Vec2& designPoint);
    void touchCancelled(int id, const Vec2& designPoint);
    // Window pixel coordinates (origin top-left) to design coordinates.
    Vec2 frameToDesign(const Vec2& framePoint) const;

    // --- capture ---------------------------------------------------------------------
    // Captures the drawn screen to a PNG in the writable folder (or an absolute path).
    // The callback always comes, on the main thread; a second request while one is
    // pending fails at once.
    void captureScreen(const std::string& fileName,
                       std::function<void(bool ok, const std::string& path)> callback);

    // Internal state (engine sources only).
    struct Impl;

private:
    Director();
    std::unique_ptr<Impl> impl_;
    std::vector<Scene*> stack_;  // retained; back() is on top
    Size frameSize_{640, 960};
    Size designSize_{640, 960};
    Size visibleSize_{640, 960};
    Vec2 visibleOrigin_;
    std::string viewName_;
    bool hasView_ = false;
    bool displayStats_ = false;
    double interval_ = 1.0 / 60.0;
    bool stopped_ = false;
    bool restartPending_ = false;
    float lastDt_ = 0;
    uint64_t totalFrames_ = 0;
    friend struct DirectorAccess;
};

}  // namespace engine
