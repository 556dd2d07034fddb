// The Java bridge against a real VM and the recording stand-in of the app's Java class.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "GameEngine/CommonFunction.h"
#include "engine/Jni.h"
#include "engine/Log.h"
#include "engine/MainQueue.h"
#include "support/JvmFixture.h"

namespace {

// Checks CommonFunction through JNI against a Java class that writes down each call it gets. One
// table describes the operations, and the tests run it under different conditions: all methods
// present, methods or class missing, a method throwing, and null answers. The last tests go the
// other way and fire natives from Java to see which C++ callback runs and on which thread. The
// recorder keeps its state on the Java side, so calls must be taken and switches turned off again
// between steps.
const char* const kRecorder = "com/kestrovan/gameengine/CommonFunction";

// Returns what was recorded since the last take and empties the record, so a comparison sees just
// the calls made in between.
std::string takeCalls() {
    return engine::jni::callString("?", kRecorder, "takeCalls", "()Ljava/lang/String;");
}
// Makes the Java method of that name throw when called; an empty name turns this off.
void failOn(const std::string& name) {
    engine::jni::callVoid(kRecorder, "failOn", "(Ljava/lang/String;)V", name);
}
// While on, the text queries answer with a Java null. The switch stays as set until the next call.
void answerNull(bool on) {
    engine::jni::callVoid(kRecorder, "answerNull", "(Z)V", on);
}
// Lets Java call the named native on the current thread, so its callback has run by the time this
// returns.
void fire(const std::string& native) {
    engine::jni::callVoid(kRecorder, "fire", "(Ljava/lang/String;)V", native);
}
// The same from another Java thread; the callback then waits in the main queue.
void fireFromThread(const std::string& native) {
    engine::jni::callVoid(kRecorder, "fireFromThread", "(Ljava/lang/String;)V", native);
}

// Turns a boolean into the word the table uses, so that every answer can be compared as text.
std::string str(bool v) { return v ? "true" : "false"; }

// One bridge operation with its expected outcomes. Answers of all types are turned into text; an
// operation that returns nothing gives an empty text in both the present and the absent case, so
// for those the recorded call is the real check.
struct Row {
    const char* name;
    std::function<std::string(CommonFunction&)> call;
    const char* recorded;  // what the Java side saw: name|type:value...
    std::string present;   // the answer of the stand-in
    std::string absent;    // the default without the method
};

// Every Java-calling operation, with arguments that tell their order and type apart.
std::vector<Row> rows() {
    using CF = CommonFunction;
    return {
        {"getPackageName", [](CF& c) { return c.getPackageName(); }, "getPackageName", "com.example.quorvex", ""},
        {"getPackageVersion", [](CF& c) { return c.getPackageVersion(); }, "getPackageVersion", "2.0.1", ""},
        {"getOSVersion", [](CF& c) { return c.getOSVersion(); }, "getOSVersion", "14", ""},
        {"getModelName", [](CF& c) { return c.getModelName(); }, "getModelName", "Pixel \xF0\x9F\x98\x80 端末", ""},
        {"getCurrentTime", [](CF& c) { return std::to_string(c.getCurrentTime()); }, "getCurrentTime", "1700000000123", "0"},
        {"isAppInstalled", [](CF& c) { return str(c.isAppInstalled("app://x")); }, "isAppInstalled|S:app://x", "true", "false"},
        {"isTablet", [](CF& c) { return str(c.isTablet()); }, "isTablet", "true", "false"},
        {"isLongScreen", [](CF& c) { return str(c.isLongScreen()); }, "isLongScreen", "true", "false"},
        {"scheduleNotification", [](CF& c) { c.scheduleNotification("勇者😀", "two", 3, 86400, true, -5); return ""; },
         "scheduleNotification|S:勇者😀|S:two|I:3|I:86400|Z:true|I:-5", "", ""},
        {"isNotificationScheduled", [](CF& c) { return str(c.isNotificationScheduled("n1")); }, "isNotificationScheduled|S:n1", "true", "false"},
        {"getScheduledNotifications", [](CF& c) { return c.getScheduledNotifications(); }, "getScheduledNotifications", "pending: 3", ""},
        {"cancelNotification", [](CF& c) { c.cancelNotification("n2"); return ""; }, "cancelNotification|S:n2", "", ""},
        {"cancelAllNotifications", [](CF& c) { c.cancelAllNotifications(); return ""; }, "cancelAllNotifications", "", ""},
        {"initGameShare", [](CF& c) { c.initGameShare(); return ""; }, "initGameShare", "", ""},
        {"setGameShareInfo", [](CF& c) { c.setGameShareInfo("Title", "Desc", "https://l.example", "share.png"); return ""; },
         "setGameShareInfo|S:Title|S:Desc|S:https://l.example|S:share.png", "", ""},
        {"showGameShare", [](CF& c) { c.showGameShare(); return ""; }, "showGameShare", "", ""},
        {"showGameShareMail", [](CF& c) { c.showGameShareMail(); return ""; }, "showGameShareMail", "", ""},
        {"showGameShareTwitter", [](CF& c) { c.showGameShareTwitter(); return ""; }, "showGameShareTwitter", "", ""},
        {"showGameShareFacebook", [](CF& c) { c.showGameShareFacebook(); return ""; }, "showGameShareFacebook", "", ""},
        {"showGameShareLine", [](CF& c) { c.showGameShareLine(); return ""; }, "showGameShareLine", "", ""},
        {"showGameShareInstagram", [](CF& c) { c.showGameShareInstagram(); return ""; }, "showGameShareInstagram", "", ""},
        {"initGameCenter", [](CF& c) { c.initGameCenter(); return ""; }, "initGameCenter", "", ""},
        {"signInGooglePlayServices", [](CF& c) { c.signInGooglePlayServices(); return ""; }, "signInGooglePlayServices", "", ""},
        {"signOutGooglePlayServices", [](CF& c) { c.signOutGooglePlayServices(); return ""; }, "signOutGooglePlayServices", "", ""},
        {"isSignedInGooglePlayServices", [](CF& c) { return str(c.isSignedInGooglePlayServices()); }, "isSignedInGooglePlayServices", "true", "false"},
        {"showLeaderboard", [](CF& c) { c.showLeaderboard("board"); return ""; }, "showLeaderboard|S:board", "", ""},
        {"sendLeaderboard", [](CF& c) { c.sendLeaderboard("board", 2147483647); return ""; }, "sendLeaderboard|I:2147483647|S:board", "", ""},
        {"showAchievements", [](CF& c) { c.showAchievements(); return ""; }, "showAchievements", "", ""},
        {"sendAchievement", [](CF& c) { c.sendAchievement("ach", 1.5f); return ""; }, "sendAchievement|S:ach|F:1.5", "", ""},
        {"initAmazon", [](CF& c) { c.initAmazon("key", true); return ""; }, "initAmazon|S:key|Z:true", "", ""},
        {"showAmazon", [](CF& c) { c.showAmazon(); return ""; }, "showAmazon", "", ""},
        {"hideAmazon", [](CF& c) { c.hideAmazon(); return ""; }, "hideAmazon", "", ""},
        {"showAmazonDialog", [](CF& c) { c.showAmazonDialog(); return ""; }, "showAmazonDialog", "", ""},
        {"showDialogAds", [](CF& c) { c.showDialogAds("t", "m", "c", "ok", "https://x.example"); return ""; },
         "showDialogAds|S:t|S:m|S:c|S:ok|S:https://x.example", "", ""},
        {"initAdstirBanner", [](CF& c) { c.initAdstirBanner("media"); return ""; }, "initAdstirBanner|S:media", "", ""},
        {"createAdstirBanner", [](CF& c) { c.createAdstirBanner(9, 1, 2, 3, 4, 5, 6, 7, 8.5f, "top"); return ""; },
         "createAdstirBanner|I:9|F:1.0|F:2.0|F:3.0|F:4.0|F:5.0|F:6.0|F:7.0|F:8.5|S:top", "", ""},
        {"showAdstirBanner", [](CF& c) { c.showAdstirBanner(4); return ""; }, "showAdstirBanner|I:4", "", ""},
        {"hideAdstirBanner", [](CF& c) { c.hideAdstirBanner(5); return ""; }, "hideAdstirBanner|I:5", "", ""},
        {"initAdstirInterstitial", [](CF& c) { c.initAdstirInterstitial("media", {3, -1, 7}); return ""; },
         "initAdstirInterstitial|S:media|A:[3,-1,7]", "", ""},
        {"createAdstirInterstitial", [](CF& c) { c.createAdstirInterstitial(6); return ""; }, "createAdstirInterstitial|I:6", "", ""},
        {"showAdstirInterstitial", [](CF& c) { c.showAdstirInterstitial(7); return ""; }, "showAdstirInterstitial|I:7", "", ""},
        {"initAdGenerationBanner", [](CF& c) { c.initAdGenerationBanner(); return ""; }, "initAdGenerationBanner", "", ""},
        {"createAdGenerationBanner", [](CF& c) { c.createAdGenerationBanner(1, "spot", 320, 50, 320, 50, 640, 960, 1080, 1920.5f, "bottom"); return ""; },
         "createAdGenerationBanner|I:1|S:spot|F:320.0|F:50.0|F:320.0|F:50.0|F:640.0|F:960.0|F:1080.0|F:1920.5|S:bottom", "", ""},
        {"showAdGenerationBanner", [](CF& c) { c.showAdGenerationBanner(0); return ""; }, "showAdGenerationBanner|I:0", "", ""},
        {"hideAdGenerationBanner", [](CF& c) { c.hideAdGenerationBanner(1); return ""; }, "hideAdGenerationBanner|I:1", "", ""},
        {"initAID", [](CF& c) { c.initAID("code"); return ""; }, "initAID|S:code", "", ""},
        {"startAIDLoading", [](CF& c) { c.startAIDLoading(); return ""; }, "startAIDLoading", "", ""},
        {"stopAIDLoading", [](CF& c) { c.stopAIDLoading(); return ""; }, "stopAIDLoading", "", ""},
        {"showAIDDialog", [](CF& c) { c.showAIDDialog(); return ""; }, "showAIDDialog", "", ""},
        {"initNendInterstitial", [](CF& c) { c.initNendInterstitial("api", "spot"); return ""; }, "initNendInterstitial|S:api|S:spot", "", ""},
        {"showNendInterstitial", [](CF& c) { c.showNendInterstitial(); return ""; }, "showNendInterstitial", "", ""},
        {"initImobileInterstitial", [](CF& c) { c.initImobileInterstitial("pub", "media", "spot"); return ""; },
         "initImobileInterstitial|S:pub|S:media|S:spot", "", ""},
        {"showImobileInterstitial", [](CF& c) { c.showImobileInterstitial(); return ""; }, "showImobileInterstitial", "", ""},
        {"isImobileInterstitialShowing", [](CF& c) { return str(c.isImobileInterstitialShowing()); }, "isImobileInterstitialShowing", "true", "false"},
        {"initAdfurikunVideo", [](CF& c) { c.initAdfurikunVideo("app"); return ""; }, "initAdfurikunVideo|S:app", "", ""},
        {"isAdfurikunVideoReady", [](CF& c) { return str(c.isAdfurikunVideoReady()); }, "isAdfurikunVideoReady", "true", "false"},
        {"showAdfurikunVideo", [](CF& c) { c.showAdfurikunVideo(); return ""; }, "showAdfurikunVideo", "", ""},
        {"initSmaadVideo", [](CF& c) { c.initSmaadVideo("zone", "user"); return ""; }, "initSmaadVideo|S:zone|S:user", "", ""},
        {"isSmaadVideoReady", [](CF& c) { return str(c.isSmaadVideoReady()); }, "isSmaadVideoReady", "true", "false"},
        {"showSmaadVideo", [](CF& c) { c.showSmaadVideo(); return ""; }, "showSmaadVideo", "", ""},
        {"refreshRank", [](CF& c) { c.refreshRank("board", 0); return ""; }, "refreshRank|S:board|I:0", "", ""},
        {"getRank", [](CF& c) { return std::to_string(c.getRank()); }, "getRank", "42", "0"},
        {"openUrl", [](CF& c) { c.openUrl("https://example.com/?q=1"); return ""; }, "openUrl|S:https://example.com/?q=1", "", ""},
    };
}

// Starts each test with an empty call record, no failing method and a log sink, and undoes the
// switches afterwards.
class BridgeJvm : public JvmFixture {
protected:
    void SetUp() override {
        JvmFixture::SetUp();
        // A skip in the base SetUp only returns from that function, so this one has to stop by
        // itself before it makes a JNI call.
        if (IsSkipped()) return;
        takeCalls();
        failOn("");
        engine::setLogSink([this](const std::string& line) { logs.push_back(line); });
    }
    void TearDown() override {
        // The sink's lambda holds this fixture and must be gone before the fixture is destroyed.
        engine::setLogSink(nullptr);
        // Null selects the default class again, in case a test stopped while another one was set.
        CommonFunction::setJavaClassForTesting(nullptr);
        failOn("");
        // Comes last because failOn above still needs the VM.
        JvmFixture::TearDown();
    }
    std::vector<std::string> logs;
    // An object of its own, used for the outgoing calls; the callback tests take the shared
    // instance instead.
    CommonFunction bridge;
};

}  // namespace

TEST_F(BridgeJvm, EveryOperationReachesItsJavaMethodWithItsArgumentsInOrder) {
    std::set<std::string> covered;
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.call(bridge), row.present);
        // Taken after every row, so the text must be exactly this one call; a second or a stray
        // call would make it differ.
        EXPECT_EQ(takeCalls(), row.recorded);
        covered.insert(row.name);
    }
    // The table above covers every Java method the bridge knows, and no other.
    std::set<std::string> known;
    for (const auto& m : CommonFunction::javaMethods()) known.insert(m.name);
    // Equality works both ways: a Java method added to the bridge without a row fails here, and so
    // does a row whose method the bridge does not list.
    EXPECT_EQ(covered, known);
}

TEST_F(BridgeJvm, MissingMethodsAndMissingClassGiveTheDefaults) {
    // The first class stands for one that lacks the methods, the second for one that cannot be
    // found; both must end in the same defaults.
    for (const char* cls : {"com/kestrovan/gameengine/CommonFunctionWithout",
                            "com/kestrovan/gameengine/NotThere"}) {
        CommonFunction::setJavaClassForTesting(cls);
        for (const Row& row : rows()) {
            SCOPED_TRACE(std::string(cls) + " " + row.name);
            EXPECT_EQ(row.call(bridge), row.absent);
        }
    }
    CommonFunction::setJavaClassForTesting(nullptr);
    // Nothing may have fallen through to the default class while another one was selected.
    EXPECT_EQ(takeCalls(), "");
    EXPECT_FALSE(logs.empty());
}

TEST_F(BridgeJvm, AThrowingJavaMethodGivesTheDefaultAndTheNextCallWorks) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        failOn(row.name);
        // Emptied for each row, so that the line found below belongs to this exception and not to
        // an earlier one.
        logs.clear();
        EXPECT_EQ(row.call(bridge), row.absent);
        EXPECT_FALSE(logs.empty()) << "the exception was not logged";
        failOn("");
        // Throws away whatever the failing call left in the record before the good call is
        // compared.
        takeCalls();
        // JNI allows hardly any calls while an exception is pending, so a correct answer here
        // shows that the bridge cleared it.
        EXPECT_EQ(row.call(bridge), row.present);
        EXPECT_EQ(takeCalls(), row.recorded);
    }
}

TEST_F(BridgeJvm, ANullTextAnswerGivesTheEmptyText) {
    answerNull(true);
    for (const Row& row : rows()) {
        // Keeps the rows with a text answer whose default is empty. getPackageName stays; isTablet
        // drops out because its default is "false", getCurrentTime because its default is "0", and
        // showAmazon because it answers nothing.
        if (row.present.empty() || row.absent != "") continue;  // the text queries
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.call(bridge), "");
        // The empty text came from Java's null answer and not from a call that was never made.
        EXPECT_EQ(takeCalls(), row.recorded);
    }
    // TearDown does not reset this switch, so the test turns it off itself.
    answerNull(false);
    EXPECT_EQ(bridge.getPackageName(), "com.example.quorvex");
}

// These two have no row in the table, since there is no Java call to compare.
TEST_F(BridgeJvm, TheTwoEmptyOperationsCallNothing) {
    bridge.pauseImobileInterstitial();
    bridge.resumeImobileInterstitial();
    EXPECT_EQ(takeCalls(), "");
}

namespace {
// One counter per native. The callbacks take no arguments and carry no state, so they count in a
// global that outlives each test and has to be zeroed before use.
int g_hits[6];
// Each N gives a separate function, so the counter that moves tells which callback ran.
template <int N>
void hit() { ++g_hits[N]; }
// The position is the link to the counters: entry i must be the native whose setter receives
// hit<i> below.
const char* const kNativeNames[6] = {"onShareSuccess",    "onShareFail",      "onAdsVideoReady",
                                     "onAdsVideoStarted", "onAdsVideoReward", "onAdsVideoClosed"};
}  // namespace

TEST_F(BridgeJvm, TheSettersRegisterTheSixNativesAndEachRunsItsCallback) {
    // A native arrives without an object, so the callbacks have to be set on the shared instance
    // and not on the fixture's bridge.
    CommonFunction* real = CommonFunction::getInstance();
    real->setShareCallback(&hit<0>);
    real->setShareFailCallback(&hit<1>);
    real->setAdsVideoCallback(&hit<2>, &hit<3>, &hit<4>, &hit<5>);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(kNativeNames[i]);
        std::fill(std::begin(g_hits), std::end(g_hits), 0);
        fire(kNativeNames[i]);
        // Checks all six counters after each native. Firing onAdsVideoReady must leave
        // 0,0,1,0,0,0, so a callback bound to the wrong native fails twice, once for the missing
        // hit and once for the extra one.
        for (int j = 0; j < 6; ++j) EXPECT_EQ(g_hits[j], i == j ? 1 : 0);
    }

    // Null callbacks: the natives stay bound and do nothing; setting them again works.
    real->setShareCallback(nullptr);
    real->setShareFailCallback(nullptr);
    real->setAdsVideoCallback(nullptr, nullptr, nullptr, nullptr);
    std::fill(std::begin(g_hits), std::end(g_hits), 0);
    // Java can still call the natives after their callbacks are cleared, so each must cope with
    // finding none.
    for (const char* n : kNativeNames) fire(n);
    for (int j = 0; j < 6; ++j) EXPECT_EQ(g_hits[j], 0);
    real->setAdsVideoCallback(&hit<2>, &hit<3>, &hit<4>, &hit<5>);
    fire("onAdsVideoReward");
    // Slot 4 is the reward callback, which shows that clearing was not final.
    EXPECT_EQ(g_hits[4], 1);
    // The instance lives on after this test, so it is left without callbacks into these counters.
    real->setAdsVideoCallback(nullptr, nullptr, nullptr, nullptr);
}

TEST_F(BridgeJvm, ANativeCalledFromAnotherJavaThreadRunsOnTheMainThread) {
    CommonFunction* real = CommonFunction::getInstance();
    real->setShareCallback(&hit<0>);
    // Earlier tests may have left a count here.
    g_hits[0] = 0;
    fireFromThread("onShareSuccess");
    // The call has arrived by now but is only queued.
    EXPECT_EQ(g_hits[0], 0) << "ran on the Java thread";
    // Runs the queued callback on this thread, which plays the main thread here; without it the
    // count would stay 0.
    engine::MainQueue::instance().runPending();
    EXPECT_EQ(g_hits[0], 1);
    real->setShareCallback(nullptr);
}
