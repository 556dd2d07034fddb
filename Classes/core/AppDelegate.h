// The application object: start-up and lifecycle of the game.
#pragma once

#include <cstdint>
#include <string>

#include "engine/App.h"

class AppDelegate : public engine::App {
public:
    AppDelegate();
    ~AppDelegate() override;
    // The engine starts the application once per process, when the view first exists.
    bool applicationDidFinishLaunching() override;
    // Going to the background and coming back.
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    // Red, green, blue and alpha 8 bits, depth 24, stencil 8.
    void initGLContextAttrs() override;

    // The design resolution of every screen.
    static constexpr float kDesignWidth = 640.f;
    static constexpr float kDesignHeight = 960.f;

    // Returns to the foreground counted so far (in memory, from 0 at each launch).
    int32_t getReturnCount() const { return returnCount_; }
    // The application object of the process (the last one constructed), or null.
    static AppDelegate* getInstance();
    // Adds the build's pictures, texts and sounds to the search path by their full paths, so
    // that they are found from any working folder.
    static void addBuildFolders();

    // The game did not start because its store cannot be used: what the player is told
    // (empty when the game runs), and whether the player has closed that notice.
    const std::string& refusal() const { return refusal_; }
    bool refusalClosed() const { return refusalClosed_; }
    // A notice shows in place of the game (before it starts, or instead of it).
    bool noticeFirst() const { return noticeFirst_; }

private:
    void startGame();

    int32_t returnCount_ = 0;
    std::string refusal_;
    bool refusalClosed_ = false;
    bool noticeFirst_ = false;
};
