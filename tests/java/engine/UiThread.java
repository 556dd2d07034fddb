package engine;

import com.kestrovan.gameengine.CommonFunction;
import com.kestrovan.gameengine.Engine;
import java.util.ArrayDeque;

// A host's UI thread: it hands the game's library what it is given (touches, the bridge's
// results), one after another, while the caller's thread goes on drawing frames.
public final class UiThread {
    private static final ArrayDeque<Runnable> pending = new ArrayDeque<>();
    private static boolean busy = false;
    private static Thread thread;

    private UiThread() {}

    private static synchronized void post(Runnable r) {
        if (thread == null) {
            thread = new Thread(UiThread::loop, "ui");
            thread.setDaemon(true);
            thread.start();
        }
        pending.add(r);
        UiThread.class.notifyAll();
    }

    // phase: 0 began, 1 moved, 2 ended, 3 cancelled.
    public static void touch(int phase, int id, float x, float y) {
        post(() -> {
            switch (phase) {
                case 0: Engine.nativeTouchBegan(id, x, y); break;
                case 1: Engine.nativeTouchMoved(id, x, y); break;
                case 2: Engine.nativeTouchEnded(id, x, y); break;
                default: Engine.nativeTouchCancelled(id, x, y); break;
            }
        });
    }

    public static void fire(String name) { post(() -> CommonFunction.fire(name)); }

    public static void frame(float dt) { post(() -> Engine.nativeFrame(dt)); }

    public static void background() { post(Engine::nativeBackground); }

    public static void foreground() { post(Engine::nativeForeground); }

    // Whether everything posted has been handed over.
    public static synchronized boolean idle() { return pending.isEmpty() && !busy; }

    private static void loop() {
        for (;;) {
            Runnable r;
            synchronized (UiThread.class) {
                while (pending.isEmpty()) {
                    try {
                        UiThread.class.wait();
                    } catch (InterruptedException e) {
                        return;
                    }
                }
                r = pending.poll();
                busy = true;
            }
            try {
                r.run();
            } finally {
                synchronized (UiThread.class) { busy = false; }
            }
        }
    }
}
