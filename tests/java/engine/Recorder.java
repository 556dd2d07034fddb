package engine;

// A recording stand-in the native side calls in tests.
public final class Recorder {
    public static volatile String last = "";

    private Recorder() {}

    public static void take(int i, boolean z, float f, double d, long j, String s, int[] a) {
        StringBuilder b = new StringBuilder();
        b.append(i).append('|').append(z).append('|').append(f).append('|').append(d).append('|')
                .append(j).append('|').append(s == null ? "null" : s).append('|');
        if (a == null) {
            b.append("null");
        } else {
            for (int k = 0; k < a.length; ++k) b.append(k == 0 ? "" : ",").append(a[k]);
        }
        last = b.toString();
    }

    public static void touch() { last = "touched"; }

    public static boolean not(boolean z) { return !z; }

    public static int twice(int i) { return 2 * i; }

    public static long next(long j) { return j + 1; }

    public static String echo(String s) { return s; }

    public static String nothing() { return null; }

    // What Java sees of a text: its UTF-16 length and its code points.
    public static String describe(String s) {
        StringBuilder b = new StringBuilder();
        b.append(s.length());
        s.codePoints().forEach(cp -> b.append(' ').append(Integer.toHexString(cp)));
        return b.toString();
    }

    public static String fromCodePoint(int cp) { return "<" + new String(Character.toChars(cp)) + ">"; }

    public static int fail(int i) { throw new IllegalStateException("refused " + i); }

    public static String failText() { throw new UnsupportedOperationException("no text"); }

    public static native void onPing();

    public static void pingHere() { onPing(); }

    public static void pingFromThread() throws InterruptedException {
        Thread t = new Thread(Recorder::onPing, "pinger");
        t.start();
        t.join();
    }
}
