// The application object: start-up and lifecycle of the game.
#pragma once

#include <cstdint>

class AppDelegate {
public:
    AppDelegate();
    virtual ~AppDelegate();
    // The engine starts the application once per process, when the view first exists.
    virtual bool applicationDidFinishLaunching();
    // Going to the background and coming back.
    virtual void applicationDidEnterBackground();
    virtual void applicationWillEnterForeground();

    // The design resolution of every screen.
    static constexpr float kDesignWidth = 640.f;
    static constexpr float kDesignHeight = 960.f;

    // Returns to the foreground counted so far (in memory, from 0 at each launch).
    int32_t getReturnCount() const { return returnCount_; }
    // The application object of the process (the last one constructed), or null.
    static AppDelegate* getInstance() { return instance_; }

private:
    int32_t returnCount_ = 0;
    static AppDelegate* instance_;
};
