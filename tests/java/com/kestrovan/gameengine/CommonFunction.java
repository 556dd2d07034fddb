package com.kestrovan.gameengine;

import java.util.ArrayList;
import java.util.List;

// A recording stand-in of the app's bridge class: every static method the native side calls
// records its name and arguments (tagged by type) and answers with a value that no default has.
public final class CommonFunction {
    private static final List<String> calls = new ArrayList<>();
    private static String failing = "";
    private static boolean nullTexts = false;

    private CommonFunction() {}

    // The calls recorded since the last take, one a line; clears the record.
    public static synchronized String takeCalls() {
        String all = String.join("\n", calls);
        calls.clear();
        return all;
    }

    // The named method throws from its next call on ("" for none).
    public static synchronized void failOn(String name) { failing = name; }

    // With on, every text query answers null instead of its text.
    public static synchronized void answerNull(boolean on) { nullTexts = on; }

    private static synchronized String text(String value) { return nullTexts ? null : value; }

    private static synchronized void record(String name, Object... args) {
        if (name.equals(failing)) throw new IllegalStateException(name + " refused");
        StringBuilder b = new StringBuilder(name);
        for (Object a : args) b.append('|').append(tag(a));
        calls.add(b.toString());
    }

    private static String tag(Object a) {
        if (a instanceof Integer) return "I:" + a;
        if (a instanceof Float) return "F:" + a;
        if (a instanceof Boolean) return "Z:" + a;
        if (a instanceof int[]) {
            StringBuilder b = new StringBuilder("A:[");
            int[] v = (int[]) a;
            for (int k = 0; k < v.length; ++k) b.append(k == 0 ? "" : ",").append(v[k]);
            return b.append(']').toString();
        }
        if (a == null) return "S:null";
        return "S:" + a;
    }

    public static String getPackageName() {
        record("getPackageName");
        return text("com.example.quorvex");
    }
    public static String getPackageVersion() {
        record("getPackageVersion");
        return text("2.0.1");
    }
    public static String getOSVersion() {
        record("getOSVersion");
        return text("14");
    }
    public static String getModelName() {
        record("getModelName");
        return text("Pixel \uD83D\uDE00 \u7aef\u672b");
    }
    public static long getCurrentTime() {
        record("getCurrentTime");
        return 1700000000123L;
    }
    public static boolean isAppInstalled(String a) {
        record("isAppInstalled", a);
        return true;
    }
    public static boolean isTablet() {
        record("isTablet");
        return true;
    }
    public static boolean isLongScreen() {
        record("isLongScreen");
        return true;
    }
    public static void scheduleNotification(String a, String b, int c, int d, boolean e, int f) { record("scheduleNotification", a, b, c, d, e, f); }
    public static boolean isNotificationScheduled(String a) {
        record("isNotificationScheduled", a);
        return true;
    }
    public static String getScheduledNotifications() {
        record("getScheduledNotifications");
        return text("pending: 3");
    }
    public static void cancelNotification(String a) { record("cancelNotification", a); }
    public static void cancelAllNotifications() { record("cancelAllNotifications"); }
    public static void initGameShare() { record("initGameShare"); }
    public static void setGameShareInfo(String a, String b, String c, String d) { record("setGameShareInfo", a, b, c, d); }
    public static void showGameShare() { record("showGameShare"); }
    public static void showGameShareMail() { record("showGameShareMail"); }
    public static void showGameShareTwitter() { record("showGameShareTwitter"); }
    public static void showGameShareFacebook() { record("showGameShareFacebook"); }
    public static void showGameShareLine() { record("showGameShareLine"); }
    public static void showGameShareInstagram() { record("showGameShareInstagram"); }
    public static void initGameCenter() { record("initGameCenter"); }
    public static void signInGooglePlayServices() { record("signInGooglePlayServices"); }
    public static void signOutGooglePlayServices() { record("signOutGooglePlayServices"); }
    public static boolean isSignedInGooglePlayServices() {
        record("isSignedInGooglePlayServices");
        return true;
    }
    public static void showLeaderboard(String a) { record("showLeaderboard", a); }
    public static void sendLeaderboard(int a, String b) { record("sendLeaderboard", a, b); }
    public static void showAchievements() { record("showAchievements"); }
    public static void sendAchievement(String a, float b) { record("sendAchievement", a, b); }
    public static void initAmazon(String a, boolean b) { record("initAmazon", a, b); }
    public static void showAmazon() { record("showAmazon"); }
    public static void hideAmazon() { record("hideAmazon"); }
    public static void showAmazonDialog() { record("showAmazonDialog"); }
    public static void showDialogAds(String a, String b, String c, String d, String e) { record("showDialogAds", a, b, c, d, e); }
    public static void initAdstirBanner(String a) { record("initAdstirBanner", a); }
    public static void createAdstirBanner(int a, float b, float c, float d, float e, float f, float g, float h, float i, String j) { record("createAdstirBanner", a, b, c, d, e, f, g, h, i, j); }
    public static void showAdstirBanner(int a) { record("showAdstirBanner", a); }
    public static void hideAdstirBanner(int a) { record("hideAdstirBanner", a); }
    public static void initAdstirInterstitial(String a, int[] b) { record("initAdstirInterstitial", a, b); }
    public static void createAdstirInterstitial(int a) { record("createAdstirInterstitial", a); }
    public static void showAdstirInterstitial(int a) { record("showAdstirInterstitial", a); }
    public static void initAdGenerationBanner() { record("initAdGenerationBanner"); }
    public static void createAdGenerationBanner(int a, String b, float c, float d, float e, float f, float g, float h, float i, float j, String k) { record("createAdGenerationBanner", a, b, c, d, e, f, g, h, i, j, k); }
    public static void showAdGenerationBanner(int a) { record("showAdGenerationBanner", a); }
    public static void hideAdGenerationBanner(int a) { record("hideAdGenerationBanner", a); }
    public static void initAID(String a) { record("initAID", a); }
    public static void startAIDLoading() { record("startAIDLoading"); }
    public static void stopAIDLoading() { record("stopAIDLoading"); }
    public static void showAIDDialog() { record("showAIDDialog"); }
    public static void initNendInterstitial(String a, String b) { record("initNendInterstitial", a, b); }
    public static void showNendInterstitial() { record("showNendInterstitial"); }
    public static void initImobileInterstitial(String a, String b, String c) { record("initImobileInterstitial", a, b, c); }
    public static void showImobileInterstitial() { record("showImobileInterstitial"); }
    public static boolean isImobileInterstitialShowing() {
        record("isImobileInterstitialShowing");
        return true;
    }
    public static void initAdfurikunVideo(String a) { record("initAdfurikunVideo", a); }
    public static boolean isAdfurikunVideoReady() {
        record("isAdfurikunVideoReady");
        return true;
    }
    public static void showAdfurikunVideo() { record("showAdfurikunVideo"); }
    public static void initSmaadVideo(String a, String b) { record("initSmaadVideo", a, b); }
    public static boolean isSmaadVideoReady() {
        record("isSmaadVideoReady");
        return true;
    }
    public static void showSmaadVideo() { record("showSmaadVideo"); }
    public static void refreshRank(String a, int b) { record("refreshRank", a, b); }
    public static int getRank() {
        record("getRank");
        return 42;
    }
    public static void openUrl(String a) { record("openUrl", a); }

    // Results that the app's Java side reports back.
    public static native void onShareSuccess();
    public static native void onShareFail();
    public static native void onAdsVideoReady();
    public static native void onAdsVideoStarted();
    public static native void onAdsVideoReward();
    public static native void onAdsVideoClosed();

    // Calls one of the natives by name, as the app does, on this thread or on a new one.
    public static void fire(String name) {
        switch (name) {
            case "onShareSuccess": onShareSuccess(); break;
            case "onShareFail": onShareFail(); break;
            case "onAdsVideoReady": onAdsVideoReady(); break;
            case "onAdsVideoStarted": onAdsVideoStarted(); break;
            case "onAdsVideoReward": onAdsVideoReward(); break;
            case "onAdsVideoClosed": onAdsVideoClosed(); break;
            default: throw new IllegalArgumentException(name);
        }
    }

    public static void fireFromThread(String name) throws InterruptedException {
        Thread t = new Thread(() -> fire(name), "java-side");
        t.start();
        t.join();
    }
}

// The bridge class of an app build whose Java side has none of the methods.
final class CommonFunctionWithout {
    private CommonFunctionWithout() {}
}
