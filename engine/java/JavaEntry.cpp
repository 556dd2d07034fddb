// The native side of the engine's Java class: what an app's Java side calls to run the game
// from this library. Each entry point is a thin call of the driver the desktop program uses.
#include <jni.h>

#include "engine/App.h"
#include "engine/AppDriver.h"
#include "engine/Director.h"
#include "engine/Jni.h"
#include "engine/Log.h"
#include "engine/Renderer.h"

namespace {

void sendTouch(engine::driver::TouchPhase phase, jint id, jfloat x, jfloat y) {
    engine::driver::touch(phase, static_cast<int>(id), static_cast<float>(x), static_cast<float>(y));
}

}  // namespace

// Java loading the library: keep its VM and create the application, nothing else.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    engine::jni::setJavaVM(vm);
    engine::log("main: JNI_OnLoad");
    engine::createApplication();
    return JNI_VERSION_1_6;
}

// The surface the game draws on exists. This build draws offscreen at the surface's size.
extern "C" JNIEXPORT void JNICALL Java_com_kestrovan_gameengine_Engine_nativeSurfaceCreated(JNIEnv*, jclass,
                                                                                          jint width, jint height) {
    if (!engine::driver::isStarted() && width > 0 && height > 0) {
        engine::Director& d = engine::Director::instance();
        d.setRenderer(engine::driver::makeRenderer(width, height, false, "surface"));
    }
    engine::driver::surfaceCreated(width, height);
}

extern "C" JNIEXPORT void JNICALL Java_com_kestrovan_gameengine_Engine_nativeFrame(JNIEnv*, jclass, jfloat dt) {
    engine::driver::frame(static_cast<float>(dt));
}

extern "C" JNIEXPORT void JNICALL Java_com_kestrovan_gameengine_Engine_nativeTouchBegan(JNIEnv*, jclass, jint id,
                                                                                      jfloat x, jfloat y) {
    sendTouch(engine::driver::TouchPhase::Began, id, x, y);
}

extern "C" JNIEXPORT void JNICALL Java_com_kestrovan_gameengine_Engine_nativeTouchMoved(JNIEnv*, jclass, jint id,
                                                                                      jfloat x, jfloat y) {
    sendTouch(engine::driver::TouchPhase::Moved, id, x, y);
}

extern "C" JNIEXPORT void JNICALL Java_com_kestrovan_gameengine_Engine_nativeTouchEnded(JNIEnv*, jclass, jint id,
                                                                                      jfloat x, jfloat y) {
    sendTouch(engine::driver::TouchPhase::Ended, id, x, y);
}

extern "C" JNIEXPORT void JNICALL Java_com_kestrovan_gameengine_Engine_nativeTouchCancelled(JNIEnv*, jclass,
                                                                                          jint id, jfloat x,
                                                                                          jfloat y) {
    sendTouch(engine::driver::TouchPhase::Cancelled, id, x, y);
}

extern "C" JNIEXPORT void JNICALL Java_com_kestrovan_gameengine_Engine_nativeBackground(JNIEnv*, jclass) {
    engine::driver::enterBackground();
}

extern "C" JNIEXPORT void JNICALL Java_com_kestrovan_gameengine_Engine_nativeForeground(JNIEnv*, jclass) {
    engine::driver::enterForeground();
}
