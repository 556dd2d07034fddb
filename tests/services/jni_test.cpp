/*
 * Covers the bridge between C++ and Java: text conversion, calls into Java, attaching threads and
 * callbacks from Java. The conversion and no-VM tests need no Java, while the JniJvm tests run on
 * a live virtual machine and mostly call one Java class, named by kRec. Results are checked by
 * return value or by the text lastField() reads back from Java. A call that fails has to give the
 * caller's default and leave no exception pending, because most JNI functions must not be called
 * while one is.
 */
#include "engine/Jni.h"
#include "engine/Log.h"
#include "engine/MainQueue.h"
#include "support/JvmFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace jni = engine::jni;

namespace {

const char* kRec = "engine/Recorder";

// Collects log lines for as long as it lives. The sink holds `this`, so the destructor has to
// detach it before `lines` goes. It sets the sink to null rather than to an earlier one, so two
// captures must not overlap.
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        engine::setLogSink([this](const std::string& l) { lines.push_back(l); });
    }
    ~LogCapture() { engine::setLogSink(nullptr); }
    int count(const std::string& part) const {
        int n = 0;
        // Adds 0 or 1 per line, so a text found twice in one line counts once.
        for (const auto& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
};

// Reads the static field Recorder.last directly.
std::string lastField(JNIEnv* env) {
    jclass cls = jni::findClass(kRec);
    jfieldID f = env->GetStaticFieldID(cls, "last", "Ljava/lang/String;");
    auto s = static_cast<jstring>(env->GetStaticObjectField(cls, f));
    std::string out = jni::toStdString(env, s);
    // `out` has its own copy by now. Without this, the local reference could stay until the thread
    // detaches.
    env->DeleteLocalRef(s);
    return out;
}

}  // namespace

TEST(JniText, Utf8AndUtf16ConvertBothWaysAndRepairBadBytes) {
    // These reach the edges of the encoding, up to the last code point U+10FFFF. For U+1F600,
    // taking away 0x10000 leaves 0xF600: the upper ten bits, 0x3D, give d83d and the lower ten,
    // 0x200, give de00. The last pair needs explicit lengths because of its NUL.
    const std::pair<std::string, std::u16string> good[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xc3\xa9\xe6\x97\xa5", u"\u00e9\u65e5"},
        {"\xf0\x9f\x98\x80", u"\xd83d\xde00"},
        {"\xf4\x8f\xbf\xbf", u"\xdbff\xdfff"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& c : good) {
        EXPECT_EQ(jni::utf8ToUtf16(c.first), c.second);
        EXPECT_EQ(jni::utf16ToUtf8(c.second), c.first);
    }
    // The number of replacement characters matters too. The bytes f5 80 80 80 give four and the
    // cut-off f0 9f 98 gives three, one per byte, but the encoded surrogate ed a0 80 gives a
    // single one.
    const std::pair<std::string, std::u16string> bad[] = {
        {"\xff", u"\xfffd"},
        {"a\xc3", u"a\xfffd"},                // cut short
        {"\xc0\xaf", u"\xfffd\xfffd"},        // overlong
        {"\xed\xa0\x80", u"\xfffd"},          // an encoded surrogate
        {"\xf5\x80\x80\x80", u"\xfffd\xfffd\xfffd\xfffd"},
        {"\xf0\x9f\x98", u"\xfffd\xfffd\xfffd"},
    };
    for (const auto& c : bad) EXPECT_EQ(jni::utf8ToUtf16(c.first), c.second) << c.first;
    // Half a surrogate pair has no UTF-8 form, so it becomes U+FFFD, and the `x` after it in the
    // next check must not be swallowed.
    EXPECT_EQ(jni::utf16ToUtf8(u"\xd83d"), "\xef\xbf\xbd");
    EXPECT_EQ(jni::utf16ToUtf8(u"\xde00x"), "\xef\xbf\xbdx");
}

TEST(JniNoVm, EveryCallLogsOnceAndReturnsTheDefault) {
    jni::setJavaVM(nullptr);
    jni::resetForTests();
    LogCapture logs;
    // One round could not tell a call that logs once from one that logs each time.
    for (int i = 0; i < 3; ++i) {
        jni::callVoid("com/x/App", "ping", "()V");
        // None of these defaults is false, zero or empty, so a fallback that ignored the argument
        // would show.
        EXPECT_TRUE(jni::callBool(true, "com/x/App", "isOn", "()Z"));
        EXPECT_EQ(jni::callInt(-7, "com/x/App", "count", "(I)I", 3), -7);
        EXPECT_EQ(jni::callLong(-8LL, "com/x/App", "when", "()J"), -8);
        EXPECT_EQ(jni::callString("def", "com/x/App", "name", "()Ljava/lang/String;"), "def");
    }
    EXPECT_EQ(jni::getEnv(), nullptr);
    EXPECT_EQ(jni::findClass("com/x/App"), nullptr);
    EXPECT_FALSE(jni::registerCallback("com/x/App", "onX", [] {}));
    for (const char* m : {"ping", "isOn", "count", "when", "name"})
        EXPECT_EQ(logs.count(std::string("com/x/App.") + m + " "), 1) << m;
}

class JniJvm : public JvmFixture {};

TEST_F(JniJvm, EachReturnTypeAndArgumentKind) {
    JNIEnv* e = env();
    ASSERT_NE(e, nullptr);
    // 1LL << 40 is 1099511627776, too large for 32 bits, and 2147483647 is the largest int, so a
    // narrowed or misplaced argument would change the text.
    jni::callVoid(kRec, "take", "(IZFDJLjava/lang/String;[I)V", -5, true, 1.5f, 0.25, 1LL << 40,
                  std::string("t\xc3\xa9xt"), std::vector<int>{3, -1, 2147483647});
    EXPECT_EQ(lastField(e), "-5|true|1.5|0.25|1099511627776|t\xc3\xa9xt|3,-1,2147483647");
    // A null pointer has to arrive as a Java null and an empty vector as an array without
    // elements. Here `J` is given a long instead of a long long.
    jni::callVoid(kRec, "take", "(IZFDJLjava/lang/String;[I)V", 0, false, 0.f, 0.0, 0L,
                  static_cast<const char*>(nullptr), std::vector<int>{});
    EXPECT_EQ(lastField(e), "0|false|0.0|0.0|0|null|");
    jni::callVoid(kRec, "touch", "()V");
    EXPECT_EQ(lastField(e), "touched");

    EXPECT_FALSE(jni::callBool(true, kRec, "not", "(Z)Z", true));
    EXPECT_TRUE(jni::callBool(false, kRec, "not", "(Z)Z", false));
    EXPECT_EQ(jni::callInt(0, kRec, "twice", "(I)I", -21), -42);
    // One below the largest long, so a detour through a double would lose the last digit.
    EXPECT_EQ(jni::callLong(0, kRec, "next", "(J)J", 9223372036854775806LL),
              9223372036854775807LL);
    // An empty string is a real answer and must not turn into the default.
    EXPECT_EQ(jni::callString("d", kRec, "echo", "(Ljava/lang/String;)Ljava/lang/String;", ""), "");
    EXPECT_EQ(jni::callString("d", kRec, "nothing", "()Ljava/lang/String;"), "d")
        << "a null String gives the default";
    EXPECT_FALSE(e->ExceptionCheck());
}

TEST_F(JniJvm, CharactersOutsideTheBasicPlaneCrossBothWays) {
    // U+1F600 is one code point, two UTF-16 units, four UTF-8 bytes.
    std::string grin = "\xf0\x9f\x98\x80";
    // Java counts UTF-16 units: one for `a`, two for the emoji and one for U+65E5 make 4. The code
    // points follow in hex.
    EXPECT_EQ(jni::callString("", kRec, "describe", "(Ljava/lang/String;)Ljava/lang/String;",
                              "a" + grin + "\xe6\x97\xa5"),
              "4 61 1f600 65e5");
    EXPECT_EQ(jni::callString("", kRec, "fromCodePoint", "(I)Ljava/lang/String;", 0x1F600),
              "<" + grin + ">");
    // Modified UTF-8 would write the NUL as c0 80 and the emoji as six bytes, so the result would
    // not match.
    EXPECT_EQ(jni::callString("", kRec, "echo", "(Ljava/lang/String;)Ljava/lang/String;",
                              grin + std::string("\0z", 2)),
              grin + std::string("\0z", 2))
        << "an embedded NUL survives (no modified UTF-8)";
    // Bytes that are not UTF-8 arrive as replacement characters, not as a crash.
    EXPECT_EQ(jni::callString("", kRec, "describe", "(Ljava/lang/String;)Ljava/lang/String;",
                              std::string("\xff\xfe")),
              "2 fffd fffd");
}

TEST_F(JniJvm, MissingClassOrMethodGivesTheDefaultAndLeavesNoException) {
    LogCapture logs;
    // The second round repeats lookups that have already failed: the defaults must still come
    // back, but without new log lines.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(jni::callInt(-1, "engine/NoSuchClass", "twice", "(I)I", 4), -1);
        // A failed lookup raises a Java error, so this is checked after each call, before the next
        // one could clear it.
        EXPECT_FALSE(env()->ExceptionCheck());
        EXPECT_EQ(jni::callInt(-1, kRec, "noSuchMethod", "(I)I", 4), -1);
        EXPECT_FALSE(env()->ExceptionCheck());
        // The argument fits (J)I, so only the method lookup can refuse this call.
        EXPECT_EQ(jni::callInt(-1, kRec, "twice", "(J)I", 4LL), -1);  // Java has (I)I
        EXPECT_FALSE(env()->ExceptionCheck());
    }
    EXPECT_EQ(logs.count("NoSuchClass not found"), 1);
    EXPECT_EQ(logs.count("noSuchMethod(I)I not found"), 1);
    // A call still works afterwards.
    EXPECT_EQ(jni::callInt(0, kRec, "twice", "(I)I", 4), 8);
}

TEST_F(JniJvm, ArgumentsThatDoNotFitTheSignatureAreNotPassed) {
    LogCapture logs;
    // The five calls have a wrong kind of argument, too few, too many, a wrong return type and an
    // unclosed signature. JNI does not check these itself, and passing them on would be undefined
    // behaviour.
    EXPECT_EQ(jni::callInt(-1, kRec, "twice", "(I)I", std::string("4")), -1);
    EXPECT_EQ(jni::callInt(-1, kRec, "twice", "(I)I"), -1);
    EXPECT_EQ(jni::callInt(-1, kRec, "twice", "(I)I", 1, 2), -1);
    EXPECT_FALSE(jni::callBool(false, kRec, "twice", "(I)I", 1)) << "return type mismatch";
    EXPECT_EQ(jni::callInt(-1, kRec, "twice", "(I", 1), -1);
    EXPECT_FALSE(env()->ExceptionCheck());
    // All five name `twice`, so these reports are not held to one per method.
    EXPECT_GE(logs.count("does not match"), 5);
}

TEST_F(JniJvm, ThrowingJavaMethodIsClearedAndLogged) {
    LogCapture logs;
    EXPECT_EQ(jni::callInt(-1, kRec, "fail", "(I)I", 7), -1);
    EXPECT_FALSE(env()->ExceptionCheck());
    EXPECT_EQ(jni::callString("d", kRec, "failText", "()Ljava/lang/String;"), "d");
    EXPECT_FALSE(env()->ExceptionCheck());
    EXPECT_EQ(logs.count("IllegalStateException: refused 7"), 1);
    EXPECT_EQ(logs.count("UnsupportedOperationException: no text"), 1);
    EXPECT_EQ(jni::callInt(0, kRec, "twice", "(I)I", 1), 2);
}

TEST_F(JniJvm, CallsFromAnotherNativeThreadAttachIt) {
    int result = 0;
    bool hadEnv = false;
    // A JNIEnv is valid only on its own thread, so this one needs its own. The join makes both
    // results visible to the checks.
    std::thread t([&] {
        hadEnv = jni::getEnv() != nullptr;
        result = jni::callInt(0, kRec, "twice", "(I)I", 50);
    });
    t.join();
    EXPECT_TRUE(hadEnv);
    EXPECT_EQ(result, 100);
}

TEST_F(JniJvm, NativeCallbackRunsAtOnceOnTheMainThreadAndIsQueuedFromOthers) {
    std::vector<std::thread::id> ran;
    ASSERT_TRUE(jni::registerCallback(kRec, "onPing", [&] { ran.push_back(std::this_thread::get_id()); }));
    jni::callVoid(kRec, "pingHere", "()V");
    ASSERT_EQ(ran.size(), 1u) << "a call on the main thread runs at once";
    EXPECT_EQ(ran[0], std::this_thread::get_id());

    jni::callVoid(kRec, "pingFromThread", "()V");
    EXPECT_EQ(ran.size(), 1u) << "a call from another thread waits for the main thread";
    engine::MainQueue::instance().runPending();
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[1], std::this_thread::get_id());

    // Registering again replaces the callback.
    int replaced = 0;
    ASSERT_TRUE(jni::registerCallback(kRec, "onPing", [&] { ++replaced; }));
    jni::callVoid(kRec, "pingHere", "()V");
    EXPECT_EQ(replaced, 1);
    // Still 2: the first callback is gone, not run beside the new one.
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(JniJvm, RegisteringAMissingNativeFails) {
    LogCapture logs;
    // JNI raises NoSuchMethodError when a class declares no such native, and that has to be
    // cleared as well.
    EXPECT_FALSE(jni::registerCallback(kRec, "noSuchNative", [] {}));
    EXPECT_FALSE(jni::registerCallback("engine/NoSuchClass", "onPing", [] {}));
    EXPECT_FALSE(env()->ExceptionCheck());
    EXPECT_GE(logs.count("cannot register"), 1);
}
