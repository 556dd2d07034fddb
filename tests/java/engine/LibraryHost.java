package engine;

import com.kestrovan.gameengine.CommonFunction;
import com.kestrovan.gameengine.Engine;
import java.io.BufferedReader;
import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.InputStreamReader;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;

// A Java host of the game's library, as an app would drive it: the commands come one a line
// on standard input; reports go to standard error, where the library logs too, so one stream
// keeps the order of both.
public final class LibraryHost {
    private LibraryHost() {}

    // UTF-8 whatever the locale, as the library writes its own lines.
    private static final PrintStream err =
            new PrintStream(new FileOutputStream(FileDescriptor.err), true, StandardCharsets.UTF_8);

    private static void report(String line) {
        err.println("host: " + line);
        err.flush();
    }

    public static void main(String[] args) throws Exception {
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
        for (String line; (line = in.readLine()) != null;) {
            String[] w = line.trim().split("\\s+");
            switch (w[0]) {
                case "load": System.load(w[1]); break;
                case "surface": Engine.nativeSurfaceCreated(Integer.parseInt(w[1]), Integer.parseInt(w[2])); break;
                case "frames": {
                    int n = Integer.parseInt(w[1]);
                    float dt = Float.parseFloat(w[2]);
                    for (int i = 0; i < n; ++i) Engine.nativeFrame(dt);
                    break;
                }
                case "began": Engine.nativeTouchBegan(0, Float.parseFloat(w[1]), Float.parseFloat(w[2])); break;
                case "moved": Engine.nativeTouchMoved(0, Float.parseFloat(w[1]), Float.parseFloat(w[2])); break;
                case "ended": Engine.nativeTouchEnded(0, Float.parseFloat(w[1]), Float.parseFloat(w[2])); break;
                case "cancelled": Engine.nativeTouchCancelled(0, Float.parseFloat(w[1]), Float.parseFloat(w[2])); break;
                case "background": Engine.nativeBackground(); break;
                case "foreground": Engine.nativeForeground(); break;
                case "calls": {
                    // What the game asked of the app's bridge class since the last report.
                    String calls = CommonFunction.takeCalls();
                    if (!calls.isEmpty()) for (String c : calls.split("\n")) report("call " + c);
                    break;
                }
                case "mark": report("mark " + (w.length > 1 ? w[1] : "")); break;
                default: throw new IllegalArgumentException("unknown command: " + line);
            }
        }
        report("end");
    }
}
