// How a host drives the registered application: the desktop program and the Java side's
// entry points make the same calls. The surface comes first (once), then frames, touches and
// background and foreground in any number. A call out of order logs one line and is ignored.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {

class Renderer;

namespace driver {

// Asks the application for its context attributes, then makes the renderer: a window when
// `window` is true and a display opens, else offscreen; the null renderer when SDL cannot start.
std::unique_ptr<Renderer> makeRenderer(int width, int height, bool window, const std::string& title);

// The rendering surface exists, `width` x `height` pixels: the frame size is set and, the first
// time, the application starts on the calling thread, which becomes the main thread.
bool surfaceCreated(int width, int height);
bool isStarted();

// One frame of `dt` seconds, or of the real time since the last one.
void frame(float dt);
void frameRealtime();

// A touch at surface pixels (origin top-left). One from a thread other than the one that
// draws waits for the next frame, in order.
enum class TouchPhase { Began, Moved, Ended, Cancelled };
void touch(TouchPhase phase, int id, float x, float y);

// Any host call may come from any thread: each runs alone, never beside a frame. This runs
// `fn` the same way (callbacks the platform makes on the drawing thread between frames).
void runAsHostCall(const std::function<void()>& fn);

// What other threads handed over runs first, so the save and the return's checks see it.
void enterBackground();
void enterForeground();
bool isInBackground();

// Forgets that the application started (tests).
void resetForTests();

}  // namespace driver
}  // namespace engine
