package com.kestrovan.gameengine;

// The app's engine class as its Java side declares it: the entry points of the game's library.
public final class Engine {
    private Engine() {}

    public static native void nativeSurfaceCreated(int width, int height);
    public static native void nativeFrame(float dt);
    public static native void nativeTouchBegan(int id, float x, float y);
    public static native void nativeTouchMoved(int id, float x, float y);
    public static native void nativeTouchEnded(int id, float x, float y);
    public static native void nativeTouchCancelled(int id, float x, float y);
    public static native void nativeBackground();
    public static native void nativeForeground();
}
