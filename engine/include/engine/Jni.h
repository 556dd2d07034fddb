// Calls into the app's Java side over JNI, and native callbacks from it.
//
// The VM comes from JNI_OnLoad when Java loads the library, or from a VM a test creates.
// Without a VM (the desktop program) every call logs once per method and returns the
// caller's default. After every call a pending Java exception is cleared and logged.
// Arguments are converted by type: int, bool, float, double, long or long long (J), std::string or
// const char* (java.lang.String, text as UTF-8 on our side, UTF-16 on Java's) and
// std::vector<int> (int[]). Each call checks its arguments against the signature first.
#pragma once

#include <jni.h>

#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace jni {

void setJavaVM(JavaVM* vm);
JavaVM* getJavaVM();
bool hasJavaVM();

// The calling thread's environment, attaching the thread when needed (it is detached again
// when the thread ends). Null without a VM.
JNIEnv* getEnv();

// A class by its slash-separated name, found once and kept as a global reference. Null (and
// logged, exception cleared) when it does not exist or there is no VM.
jclass findClass(const std::string& className);

struct StaticMethod {
    JNIEnv* env = nullptr;
    jclass cls = nullptr;
    jmethodID id = nullptr;
};
// Looks up a static method; false (logged, exception cleared) when the class or method is missing.
bool getStaticMethodInfo(StaticMethod& out, const std::string& className, const std::string& method,
                         const std::string& signature);

// Text conversion; characters outside the basic plane travel as surrogate pairs. Bytes that are
// not UTF-8 become U+FFFD. A null jstring gives "".
std::string toStdString(JNIEnv* env, jstring s);
jstring newJavaString(JNIEnv* env, const std::string& utf8);  // a local reference
std::u16string utf8ToUtf16(const std::string& utf8);
std::string utf16ToUtf8(const std::u16string& utf16);

// Clears a pending exception and logs it with `where`; true if there was one.
bool clearException(JNIEnv* env, const char* where);

// --- calls to static methods ---

namespace detail {

// The converted arguments of one call; owns the local references it creates.
class Args {
public:
    explicit Args(JNIEnv* env) : env_(env) {}
    ~Args();
    Args(const Args&) = delete;
    Args& operator=(const Args&) = delete;

    void add(int v);
    void add(bool v);
    void add(float v);
    void add(double v);
    void add(long long v);
    void add(long v);
    void add(const std::string& v);
    void add(const char* v);
    void add(const std::vector<int>& v);

    const jvalue* values() const { return values_.data(); }
    // The kinds given ('I', 'Z', 'F', 'D', 'J', 'T' for a String, 'A' for int[]).
    const std::string& kinds() const { return kinds_; }
    bool ok() const { return ok_; }

private:
    void push(jvalue v, char kind) {
        values_.push_back(v);
        kinds_ += kind;
    }
    JNIEnv* env_;
    std::vector<jvalue> values_;
    std::vector<jobject> locals_;
    std::string kinds_;
    bool ok_ = true;
};

// Prepares a call: VM, class, method and argument check. On false the caller returns its default.
bool prepare(StaticMethod& m, const char* cls, const char* method, const char* sig, char ret,
             const Args* args);
// Creates the argument list on the right thread's environment (null without a VM).
JNIEnv* envForCall(const char* cls, const char* method);
void finish(JNIEnv* env, const char* cls, const char* method);

template <typename... A>
void fill(Args& args, const A&... a) {
    (args.add(a), ...);
}

}  // namespace detail

template <typename... A>
void callVoid(const char* cls, const char* method, const char* sig, const A&... a) {
    JNIEnv* env = detail::envForCall(cls, method);
    if (!env) return;
    detail::Args args(env);
    detail::fill(args, a...);
    StaticMethod m;
    if (!detail::prepare(m, cls, method, sig, 'V', &args)) return;
    env->CallStaticVoidMethodA(m.cls, m.id, args.values());
    detail::finish(env, cls, method);
}

template <typename... A>
bool callBool(bool def, const char* cls, const char* method, const char* sig, const A&... a) {
    JNIEnv* env = detail::envForCall(cls, method);
    if (!env) return def;
    detail::Args args(env);
    detail::fill(args, a...);
    StaticMethod m;
    if (!detail::prepare(m, cls, method, sig, 'Z', &args)) return def;
    jboolean r = env->CallStaticBooleanMethodA(m.cls, m.id, args.values());
    if (clearException(env, method)) return def;
    return r == JNI_TRUE;
}

template <typename... A>
int callInt(int def, const char* cls, const char* method, const char* sig, const A&... a) {
    JNIEnv* env = detail::envForCall(cls, method);
    if (!env) return def;
    detail::Args args(env);
    detail::fill(args, a...);
    StaticMethod m;
    if (!detail::prepare(m, cls, method, sig, 'I', &args)) return def;
    jint r = env->CallStaticIntMethodA(m.cls, m.id, args.values());
    if (clearException(env, method)) return def;
    return static_cast<int>(r);
}

template <typename... A>
long long callLong(long long def, const char* cls, const char* method, const char* sig,
                   const A&... a) {
    JNIEnv* env = detail::envForCall(cls, method);
    if (!env) return def;
    detail::Args args(env);
    detail::fill(args, a...);
    StaticMethod m;
    if (!detail::prepare(m, cls, method, sig, 'J', &args)) return def;
    jlong r = env->CallStaticLongMethodA(m.cls, m.id, args.values());
    if (clearException(env, method)) return def;
    return static_cast<long long>(r);
}

// A null String from Java gives the default too.
template <typename... A>
std::string callString(const std::string& def, const char* cls, const char* method,
                       const char* sig, const A&... a) {
    JNIEnv* env = detail::envForCall(cls, method);
    if (!env) return def;
    detail::Args args(env);
    detail::fill(args, a...);
    StaticMethod m;
    if (!detail::prepare(m, cls, method, sig, 'T', &args)) return def;
    jobject r = env->CallStaticObjectMethodA(m.cls, m.id, args.values());
    if (clearException(env, method)) {
        if (r) env->DeleteLocalRef(r);
        return def;
    }
    if (!r) return def;
    std::string out = toStdString(env, static_cast<jstring>(r));
    env->DeleteLocalRef(r);
    return out;
}

// --- natives called from Java ---

// Runs fn at once on the main thread, else queues it to the main thread (engine::MainQueue).
void runOnMainThread(std::function<void()> fn);

// Registers a static native "()V" method on a class: when Java calls it, fn runs at once if the
// calling thread is the main thread, else it is queued to the main thread. Registering the same
// class and name again replaces fn. False (logged) when the class or method is missing.
bool registerCallback(const std::string& className, const std::string& method,
                      std::function<void()> fn);

// Plain RegisterNatives for natives with other signatures; exception cleared and logged.
bool registerNatives(const std::string& className, const std::vector<JNINativeMethod>& methods);

// Drops cached classes and callbacks (tests).
void resetForTests();

}  // namespace jni
}  // namespace engine
