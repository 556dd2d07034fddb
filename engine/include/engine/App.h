// The application object: the game derives its own from App; the engine drives it.
#pragma once

namespace engine {

// Bits per channel and buffer of the rendering context; 0 leaves the platform's default.
struct GLContextAttrs {
    int red = 0, green = 0, blue = 0, alpha = 0, depth = 0, stencil = 0;
};

class App {
public:
    // Constructing an application registers it as the engine's application.
    App();
    virtual ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Once, when the rendering surface first exists.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    // Asked before the view is made: the application sets the context it wants.
    virtual void initGLContextAttrs() {}

    // The registered application (the last one constructed and still alive), or null.
    static App* getInstance();
    static void setGLContextAttrs(const GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();
};

// Defined by the game: makes its application object (which registers itself). The
// library-load hook and the desktop program both create the application through it.
App* createApplication();

}  // namespace engine
