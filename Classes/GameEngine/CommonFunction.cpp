/*
 * Carries calls from C++ to static methods of one Java class over JNI, and Java events back to
 * C++. A wrapper gives an Op and its arguments to invoke, which takes the name and signature from
 * kRows, converts the arguments, makes the call and fills the Result field that fits the return
 * type. In the other direction a setter stores a callback and registers its native; when Java
 * calls that native, runNative reads the callback under g_callbackMutex and hands it to the main
 * thread.
 */
#include "GameEngine/CommonFunction.h"

#include <cstring>
#include <initializer_list>
#include <mutex>

#include "engine/Jni.h"
#include "engine/Log.h"

namespace {

// One row per Java-calling operation, in the order of the class.
enum Op {
    // Each value is the index of its row in kRows, so a new operation goes in at the same place in
    // both lists: kGetCurrentTime is 4, and the fifth row is getCurrentTime. kOpCount stays last
    // because it sizes the table; an operation without a row would leave a null name at the end.
    kGetPackageName, kGetPackageVersion, kGetOSVersion, kGetModelName, kGetCurrentTime,
    kIsAppInstalled, kIsTablet, kIsLongScreen, kScheduleNotification, kIsNotificationScheduled,
    kGetScheduledNotifications, kCancelNotification, kCancelAllNotifications, kInitGameShare,
    kSetGameShareInfo, kShowGameShare, kShowGameShareMail, kShowGameShareTwitter,
    kShowGameShareFacebook, kShowGameShareLine, kShowGameShareInstagram, kInitGameCenter,
    kSignInGooglePlayServices, kSignOutGooglePlayServices, kIsSignedInGooglePlayServices,
    kShowLeaderboard, kSendLeaderboard, kShowAchievements, kSendAchievement, kInitAmazon,
    kShowAmazon, kHideAmazon, kShowAmazonDialog, kShowDialogAds, kInitAdstirBanner,
    kCreateAdstirBanner, kShowAdstirBanner, kHideAdstirBanner, kInitAdstirInterstitial,
    kCreateAdstirInterstitial, kShowAdstirInterstitial, kInitAdGenerationBanner,
    kCreateAdGenerationBanner, kShowAdGenerationBanner, kHideAdGenerationBanner, kInitAID,
    kStartAIDLoading, kStopAIDLoading, kShowAIDDialog, kInitNendInterstitial,
    kShowNendInterstitial, kInitImobileInterstitial, kShowImobileInterstitial,
    kIsImobileInterstitialShowing, kInitAdfurikunVideo, kIsAdfurikunVideoReady,
    kShowAdfurikunVideo, kInitSmaadVideo, kIsSmaadVideoReady, kShowSmaadVideo, kRefreshRank,
    kGetRank, kOpenUrl, kOpCount
};

// Adjacent string literals join, so "(" S ")Z" becomes (Ljava/lang/String;)Z, a method that takes
// a String and returns a boolean.
#define S "Ljava/lang/String;"
// JNI finds a method by its exact name and signature, so a row must agree with the Java
// declaration. The part in brackets also fixes the order and types of the list a wrapper gives to
// invoke: "(" S S "IIZI)V" needs two strings, two ints, a bool and an int. The part after it
// decides which call invoke makes.
const CommonFunction::MethodRow kRows[kOpCount] = {
    {"getPackageName", "()" S},
    {"getPackageVersion", "()" S},
    {"getOSVersion", "()" S},
    {"getModelName", "()" S},
    {"getCurrentTime", "()J"},
    {"isAppInstalled", "(" S ")Z"},
    {"isTablet", "()Z"},
    {"isLongScreen", "()Z"},
    {"scheduleNotification", "(" S S "IIZI)V"},
    {"isNotificationScheduled", "(" S ")Z"},
    {"getScheduledNotifications", "()" S},
    {"cancelNotification", "(" S ")V"},
    {"cancelAllNotifications", "()V"},
    {"initGameShare", "()V"},
    {"setGameShareInfo", "(" S S S S ")V"},
    {"showGameShare", "()V"},
    {"showGameShareMail", "()V"},
    {"showGameShareTwitter", "()V"},
    {"showGameShareFacebook", "()V"},
    {"showGameShareLine", "()V"},
    {"showGameShareInstagram", "()V"},
    {"initGameCenter", "()V"},
    {"signInGooglePlayServices", "()V"},
    {"signOutGooglePlayServices", "()V"},
    {"isSignedInGooglePlayServices", "()Z"},
    {"showLeaderboard", "(" S ")V"},
    {"sendLeaderboard", "(I" S ")V"},
    {"showAchievements", "()V"},
    {"sendAchievement", "(" S "F)V"},
    {"initAmazon", "(" S "Z)V"},
    {"showAmazon", "()V"},
    {"hideAmazon", "()V"},
    {"showAmazonDialog", "()V"},
    {"showDialogAds", "(" S S S S S ")V"},
    {"initAdstirBanner", "(" S ")V"},
    {"createAdstirBanner", "(IFFFFFFFF" S ")V"},
    {"showAdstirBanner", "(I)V"},
    {"hideAdstirBanner", "(I)V"},
    {"initAdstirInterstitial", "(" S "[I)V"},
    {"createAdstirInterstitial", "(I)V"},
    {"showAdstirInterstitial", "(I)V"},
    {"initAdGenerationBanner", "()V"},
    {"createAdGenerationBanner", "(I" S "FFFFFFFF" S ")V"},
    {"showAdGenerationBanner", "(I)V"},
    {"hideAdGenerationBanner", "(I)V"},
    {"initAID", "(" S ")V"},
    {"startAIDLoading", "()V"},
    {"stopAIDLoading", "()V"},
    {"showAIDDialog", "()V"},
    {"initNendInterstitial", "(" S S ")V"},
    {"showNendInterstitial", "()V"},
    {"initImobileInterstitial", "(" S S S ")V"},
    {"showImobileInterstitial", "()V"},
    {"isImobileInterstitialShowing", "()Z"},
    {"initAdfurikunVideo", "(" S ")V"},
    {"isAdfurikunVideoReady", "()Z"},
    {"showAdfurikunVideo", "()V"},
    {"initSmaadVideo", "(" S S ")V"},
    {"isSmaadVideoReady", "()Z"},
    {"showSmaadVideo", "()V"},
    {"refreshRank", "(" S "I)V"},
    {"getRank", "()I"},
    {"openUrl", "(" S ")V"},
};
#undef S

// One argument of a Java call, tagged by its kind.
struct Arg {
    enum Kind { Str, Int, Float, Bool, IntList } kind;
    std::string s;
    int i = 0;
    float f = 0.f;
    bool b = false;
    std::vector<int> list;

    // The constructors are not explicit, so that a wrapper can write a plain braced list such as
    // {id, value} and have each element become an Arg of the right kind.
    Arg(const std::string& v) : kind(Str), s(v) {}
    // Without this overload a C string would turn into a bool, since a pointer converts to bool by
    // itself. A null pointer becomes an empty string, which is how wrappers that take const char*
    // accept null.
    Arg(const char* v) : kind(Str), s(v ? v : "") {}
    Arg(int v) : kind(Int), i(v) {}
    Arg(float v) : kind(Float), f(v) {}
    Arg(bool v) : kind(Bool), b(v) {}
    Arg(const std::vector<int>& v) : kind(IntList), list(v) {}
};

// A call fills at most one of the value fields, the one for its return type, so a wrapper must
// read the field that matches its row. Reading another gives the default.
struct Result {
    bool called = false;
    bool b = false;
    int i = 0;
    int64_t j = 0;
    std::string s;
};

// What the Java method returns, from the end of its signature: 'V', 'Z', 'I', 'J' or 'T' (a String).
char returnKind(const char* signature) {
    // The character after the bracket is enough: "()J" gives 'J', and "()Ljava/lang/String;" gives
    // 'T'. Every class type gives 'T', and invoke then treats the object as a String, so a row
    // that returns another class needs a case of its own.
    const char* close = std::strchr(signature, ')');
    if (!close || !close[1]) return '?';
    return close[1] == 'L' ? 'T' : close[1];
}

// Calls the static Java method of the row. Without a Java side, with the method missing or
// throwing, the result keeps its defaults ("", 0, false); every failure is logged by the JNI layer.
Result invoke(Op op, std::initializer_list<Arg> args) {
    namespace jni = engine::jni;
    const CommonFunction::MethodRow& row = kRows[op];
    const char* cls = CommonFunction::javaClass();
    Result r;
    JNIEnv* env = jni::detail::envForCall(cls, row.name);
    if (!env) return r;
    jni::detail::Args jargs(env);
    for (const Arg& a : args) {
        // The order of the list is kept, because JNI matches the values to the signature by
        // position and does not check their types.
        switch (a.kind) {
            case Arg::Str: jargs.add(a.s); break;
            case Arg::Int: jargs.add(a.i); break;
            case Arg::Float: jargs.add(a.f); break;
            case Arg::Bool: jargs.add(a.b); break;
            case Arg::IntList: jargs.add(a.list); break;
        }
    }
    const char ret = returnKind(row.signature);
    jni::StaticMethod m;
    if (!jni::detail::prepare(m, cls, row.name, row.signature, ret, &jargs)) return r;
    switch (ret) {
        case 'V':
            env->CallStaticVoidMethodA(m.cls, m.id, jargs.values());
            jni::detail::finish(env, cls, row.name);
            r.called = true;
            break;
        case 'Z': {
            const jboolean v = env->CallStaticBooleanMethodA(m.cls, m.id, jargs.values());
            // After a Java exception the returned value has no meaning, so it is used only when
            // clearException reports none. Clearing also matters for later calls, as JNI allows
            // few functions while an exception is pending.
            if (!jni::clearException(env, row.name)) r.b = v == JNI_TRUE;
            break;
        }
        case 'I': {
            const jint v = env->CallStaticIntMethodA(m.cls, m.id, jargs.values());
            if (!jni::clearException(env, row.name)) r.i = static_cast<int>(v);
            break;
        }
        case 'J': {
            const jlong v = env->CallStaticLongMethodA(m.cls, m.id, jargs.values());
            if (!jni::clearException(env, row.name)) r.j = static_cast<int64_t>(v);
            break;
        }
        case 'T': {
            jobject v = env->CallStaticObjectMethodA(m.cls, m.id, jargs.values());
            // The exception has to be cleared before the string is read, because reading it makes
            // further JNI calls. A null String leaves s empty, so the wrapper cannot tell null
            // from "".
            const bool threw = jni::clearException(env, row.name);
            if (v) {
                if (!threw) r.s = jni::toStdString(env, static_cast<jstring>(v));
                // A local reference otherwise lasts until control returns to Java or the thread
                // detaches, so many calls from a long native loop would pile them up.
                env->DeleteLocalRef(v);
            }
            break;
        }
        // Reached for '?' and for return types that have no case, such as 'F'; the Java method is
        // then not called.
        default:
            break;
    }
    return r;
}

// Guards the six stored callbacks: Java may enter a native on any thread.
std::mutex g_callbackMutex;

// JNI passes a static native only the environment and the class, with nothing to tell the events
// apart. The template parameter builds the event into the function, giving every event its own
// address to register.
template <CommonFunction::Native W>
void JNICALL nativeEntry(JNIEnv*, jclass) {
    CommonFunction::runNative(W);
}

// The six natives: each runs the callback stored for it when it arrives (queued to the main
// thread when Java calls from another thread).
struct NativeRow {
    const char* name;
    void (*entry)(JNIEnv*, jclass);
};
// The position counts: setShareCallback registers row 0, setShareFailCallback row 1 and
// setAdsVideoCallback rows 2 to 5. A row put in between shifts those numbers.
const NativeRow kNatives[] = {
    {"onShareSuccess", &nativeEntry<CommonFunction::Native::ShareSuccess>},
    {"onShareFail", &nativeEntry<CommonFunction::Native::ShareFail>},
    {"onAdsVideoReady", &nativeEntry<CommonFunction::Native::VideoReady>},
    {"onAdsVideoStarted", &nativeEntry<CommonFunction::Native::VideoStarted>},
    {"onAdsVideoReward", &nativeEntry<CommonFunction::Native::VideoReward>},
    {"onAdsVideoClosed", &nativeEntry<CommonFunction::Native::VideoClosed>},
};

// Registers count rows from first on, which must stay within kNatives. Without a Java VM it does
// nothing, so a setter then only stores its callback.
void registerNatives(size_t first, size_t count) {
    if (!engine::jni::hasJavaVM()) return;
    std::vector<JNINativeMethod> methods;
    for (size_t i = first; i < first + count; ++i)
        methods.push_back({const_cast<char*>(kNatives[i].name), const_cast<char*>("()V"),
                           reinterpret_cast<void*>(kNatives[i].entry)});
    // The natives go to the class named at this moment; after setJavaClassForTesting a setter has
    // to run again to register them on the new class.
    engine::jni::registerNatives(CommonFunction::javaClass(), methods);
}

// Gives the address of the field, not its value, so that the caller can read it while holding
// g_callbackMutex; no lock is taken here.
CommonFunction::Callback* slotOf(CommonFunction* cf, CommonFunction::Native which) {
    switch (which) {
        case CommonFunction::Native::ShareSuccess: return &cf->shareCallback;
        case CommonFunction::Native::ShareFail: return &cf->shareFailCallback;
        case CommonFunction::Native::VideoReady: return &cf->adsVideoReadyCallback;
        case CommonFunction::Native::VideoStarted: return &cf->adsVideoStartedCallback;
        case CommonFunction::Native::VideoReward: return &cf->adsVideoRewardCallback;
        case CommonFunction::Native::VideoClosed: return &cf->adsVideoClosedCallback;
    }
    return nullptr;
}

}  // namespace

const char* const CommonFunction::kJavaClass = "com/kestrovan/gameengine/CommonFunction";
CommonFunction* CommonFunction::_instance = nullptr;
CommonFunction* CommonFunction::replacement_ = nullptr;
const char* CommonFunction::javaClass_ = nullptr;

// Keeps the pointer without copying the text, so the string has to live as long as the bridge uses
// it.
void CommonFunction::setJavaClassForTesting(const char* className) { javaClass_ = className; }
const char* CommonFunction::javaClass() { return javaClass_ ? javaClass_ : kJavaClass; }

// The replacement is looked at on every call, so setting or clearing it takes effect at once for
// callers that do not hold on to the pointer. The real object is made on first need.
CommonFunction* CommonFunction::getInstance() {
    if (replacement_) return replacement_;
    if (!_instance) _instance = new CommonFunction();
    return _instance;
}

void CommonFunction::setInstanceForTesting(CommonFunction* replacement) { replacement_ = replacement; }

const std::vector<CommonFunction::MethodRow>& CommonFunction::javaMethods() {
    static const std::vector<MethodRow> rows(std::begin(kRows), std::end(kRows));
    return rows;
}

// The wrappers that return a value cannot report failure: a call that did not go through gives "",
// 0 or false. A false from isTablet, for instance, means either that Java said no or that the call
// failed.
std::string CommonFunction::getPackageName() { return invoke(kGetPackageName, {}).s; }
std::string CommonFunction::getPackageVersion() { return invoke(kGetPackageVersion, {}).s; }
std::string CommonFunction::getOSVersion() { return invoke(kGetOSVersion, {}).s; }
std::string CommonFunction::getModelName() { return invoke(kGetModelName, {}).s; }
int64_t CommonFunction::getCurrentTime() { return invoke(kGetCurrentTime, {}).j; }
bool CommonFunction::isAppInstalled(const std::string& scheme) { return invoke(kIsAppInstalled, {scheme}).b; }
bool CommonFunction::isTablet() { return invoke(kIsTablet, {}).b; }
bool CommonFunction::isLongScreen() { return invoke(kIsLongScreen, {}).b; }

void CommonFunction::scheduleNotification(const std::string& message, const std::string& text2,
                                          int value1, int delaySeconds, bool flag, int value2) {
    // value1 and delaySeconds are both int and stand side by side, so swapping them here would
    // still fit the signature and go unnoticed.
    invoke(kScheduleNotification, {message, text2, value1, delaySeconds, flag, value2});
}
bool CommonFunction::isNotificationScheduled(const std::string& id) { return invoke(kIsNotificationScheduled, {id}).b; }
std::string CommonFunction::getScheduledNotifications() { return invoke(kGetScheduledNotifications, {}).s; }
void CommonFunction::cancelNotification(const std::string& id) { invoke(kCancelNotification, {id}); }
void CommonFunction::cancelAllNotifications() { invoke(kCancelAllNotifications, {}); }

void CommonFunction::initGameShare() { invoke(kInitGameShare, {}); }
void CommonFunction::setGameShareInfo(const char* title, const char* text, const char* link,
                                      const char* imagePath) {
    invoke(kSetGameShareInfo, {title, text, link, imagePath});
}
void CommonFunction::showGameShare() { invoke(kShowGameShare, {}); }
void CommonFunction::showGameShareMail() { invoke(kShowGameShareMail, {}); }
void CommonFunction::showGameShareTwitter() { invoke(kShowGameShareTwitter, {}); }
void CommonFunction::showGameShareFacebook() { invoke(kShowGameShareFacebook, {}); }
void CommonFunction::showGameShareLine() { invoke(kShowGameShareLine, {}); }
void CommonFunction::showGameShareInstagram() { invoke(kShowGameShareInstagram, {}); }

void CommonFunction::setShareCallback(Callback cb) {
    {
        // The callback is stored before its native is registered, so an event that comes right
        // after registration finds it. The inner block ends the lock first, so that no JNI work
        // runs under the mutex that runNative also needs.
        std::lock_guard<std::mutex> lock(g_callbackMutex);
        shareCallback = cb;
    }
    registerNatives(0, 1);
}
void CommonFunction::setShareFailCallback(Callback cb) {
    {
        std::lock_guard<std::mutex> lock(g_callbackMutex);
        shareFailCallback = cb;
    }
    registerNatives(1, 1);
}

void CommonFunction::initGameCenter() { invoke(kInitGameCenter, {}); }
void CommonFunction::signInGooglePlayServices() { invoke(kSignInGooglePlayServices, {}); }
void CommonFunction::signOutGooglePlayServices() { invoke(kSignOutGooglePlayServices, {}); }
bool CommonFunction::isSignedInGooglePlayServices() { return invoke(kIsSignedInGooglePlayServices, {}).b; }
void CommonFunction::showLeaderboard(const char* id) { invoke(kShowLeaderboard, {id}); }
// The Java method takes the score first.
void CommonFunction::sendLeaderboard(const char* id, int score) { invoke(kSendLeaderboard, {score, id}); }
void CommonFunction::showAchievements() { invoke(kShowAchievements, {}); }
void CommonFunction::sendAchievement(const char* id, float value) { invoke(kSendAchievement, {id, value}); }

void CommonFunction::initAmazon(const char* key, bool flag) { invoke(kInitAmazon, {key, flag}); }
void CommonFunction::showAmazon() { invoke(kShowAmazon, {}); }
void CommonFunction::hideAmazon() { invoke(kHideAmazon, {}); }
void CommonFunction::showAmazonDialog() { invoke(kShowAmazonDialog, {}); }
void CommonFunction::showDialogAds(const std::string& title, const std::string& message,
                                   const std::string& cancelText, const std::string& okText,
                                   const std::string& link) {
    invoke(kShowDialogAds, {title, message, cancelText, okText, link});
}
void CommonFunction::initAdstirBanner(const char* mediaId) { invoke(kInitAdstirBanner, {mediaId}); }
void CommonFunction::createAdstirBanner(int bannerId, float f1, float f2, float f3, float f4,
                                        float f5, float f6, float f7, float f8,
                                        const std::string& position) {
    invoke(kCreateAdstirBanner, {bannerId, f1, f2, f3, f4, f5, f6, f7, f8, position});
}
void CommonFunction::showAdstirBanner(int bannerId) { invoke(kShowAdstirBanner, {bannerId}); }
void CommonFunction::hideAdstirBanner(int bannerId) { invoke(kHideAdstirBanner, {bannerId}); }
void CommonFunction::initAdstirInterstitial(const char* mediaId, const std::vector<int>& spots) {
    invoke(kInitAdstirInterstitial, {mediaId, spots});
}
void CommonFunction::createAdstirInterstitial(int spot) { invoke(kCreateAdstirInterstitial, {spot}); }
void CommonFunction::showAdstirInterstitial(int spot) { invoke(kShowAdstirInterstitial, {spot}); }
void CommonFunction::initAdGenerationBanner() { invoke(kInitAdGenerationBanner, {}); }
void CommonFunction::createAdGenerationBanner(int bannerId, const char* spotId, float f1, float f2,
                                              float f3, float f4, float f5, float f6, float f7,
                                              float f8, const std::string& position) {
    // Here a string comes between the id and the floats, unlike in createAdstirBanner; the list
    // follows the signature in kRows.
    invoke(kCreateAdGenerationBanner, {bannerId, spotId, f1, f2, f3, f4, f5, f6, f7, f8, position});
}
void CommonFunction::showAdGenerationBanner(int bannerId) { invoke(kShowAdGenerationBanner, {bannerId}); }
void CommonFunction::hideAdGenerationBanner(int bannerId) { invoke(kHideAdGenerationBanner, {bannerId}); }
void CommonFunction::initAID(const char* mediaCode) { invoke(kInitAID, {mediaCode}); }
void CommonFunction::startAIDLoading() { invoke(kStartAIDLoading, {}); }
void CommonFunction::stopAIDLoading() { invoke(kStopAIDLoading, {}); }
void CommonFunction::showAIDDialog() { invoke(kShowAIDDialog, {}); }
void CommonFunction::initNendInterstitial(const char* apiKey, const char* spotId) {
    invoke(kInitNendInterstitial, {apiKey, spotId});
}
void CommonFunction::showNendInterstitial() { invoke(kShowNendInterstitial, {}); }
void CommonFunction::initImobileInterstitial(const char* publisherId, const char* mediaId,
                                             const char* spotId) {
    invoke(kInitImobileInterstitial, {publisherId, mediaId, spotId});
}
// The Java side pauses and resumes this network by itself.
void CommonFunction::pauseImobileInterstitial() {}
// Neither this method nor the pause has an Op or a row in kRows, so javaMethods does not list
// them.
void CommonFunction::resumeImobileInterstitial() {}
void CommonFunction::showImobileInterstitial() { invoke(kShowImobileInterstitial, {}); }
bool CommonFunction::isImobileInterstitialShowing() { return invoke(kIsImobileInterstitialShowing, {}).b; }

void CommonFunction::setAdsVideoCallback(Callback ready, Callback started, Callback reward,
                                         Callback closed) {
    {
        // One lock covers the four assignments, so natives on other threads cannot read a
        // half-replaced set. A null argument removes that callback.
        std::lock_guard<std::mutex> lock(g_callbackMutex);
        adsVideoReadyCallback = ready;
        adsVideoStartedCallback = started;
        adsVideoRewardCallback = reward;
        adsVideoClosedCallback = closed;
    }
    registerNatives(2, 4);
}
void CommonFunction::initAdfurikunVideo(const char* appId) { invoke(kInitAdfurikunVideo, {appId}); }
bool CommonFunction::isAdfurikunVideoReady() { return invoke(kIsAdfurikunVideoReady, {}).b; }
void CommonFunction::showAdfurikunVideo() { invoke(kShowAdfurikunVideo, {}); }
void CommonFunction::initSmaadVideo(const char* zoneId, const char* userId) {
    invoke(kInitSmaadVideo, {zoneId, userId});
}
bool CommonFunction::isSmaadVideoReady() { return invoke(kIsSmaadVideoReady, {}).b; }
void CommonFunction::showSmaadVideo() { invoke(kShowSmaadVideo, {}); }

void CommonFunction::refreshRank(const char* id, int value) { invoke(kRefreshRank, {id, value}); }
int CommonFunction::getRank() { return invoke(kGetRank, {}).i; }
void CommonFunction::openUrl(const char* url) { invoke(kOpenUrl, {url}); }

void CommonFunction::runNative(Native which) {
    // The callback stored when the native arrives is the one that answers it: a native that
    // finds none does nothing, even if one is set before its queued call runs.
    Callback cb = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_callbackMutex);
        // getInstance is asked when the event arrives, not at registration, so with a replacement
        // installed the callbacks stored in the replacement answer.
        cb = *slotOf(getInstance(), which);
    }
    if (!cb) return;
    // which and cb are captured by value because a queued function runs after this call has
    // returned.
    engine::jni::runOnMainThread([which, cb] {
        Callback now = nullptr;
        {
            // The slot is read again because a setter may have run while the call was queued. If A
            // was stored on arrival and B has replaced it, A still runs; if the slot is now null,
            // nothing runs. The lock ends before cb is called, so that a callback may set
            // callbacks itself without blocking on the mutex.
            std::lock_guard<std::mutex> lock(g_callbackMutex);
            now = *slotOf(getInstance(), which);
        }
        // Cleared in the meantime: the listener is gone.
        if (now) cb();
    });
}
