// The application object: start-up and lifecycle of the game.
#pragma once

class AppDelegate {
public:
    AppDelegate();
    virtual ~AppDelegate();
    // The engine starts the application once per process, when the view first exists.
    virtual bool applicationDidFinishLaunching();
    // Going to the background and coming back.
    virtual void applicationDidEnterBackground();
    virtual void applicationWillEnterForeground();
};
