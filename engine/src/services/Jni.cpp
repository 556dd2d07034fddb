/*
 * Connects C++ and Java over JNI in both directions. For calls into Java, envForCall yields the
 * thread's env, Args collects converted values, prepare checks them against the signature and
 * looks up the static method, and finish clears what the call threw. For calls from Java, a
 * trampoline finds its slot and hands the stored function to the main thread. Text crosses as
 * UTF-16 and is converted here. Nothing reaches Java until setJavaVM has stored a VM. Classes,
 * method IDs, log keys and callback slots are shared between threads under g_mutex.
 */
#include "engine/Jni.h"

#include "engine/AppDriver.h"
#include "engine/Log.h"
#include "engine/MainQueue.h"

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace engine {
namespace jni {

namespace {

std::atomic<JavaVM*> g_vm{nullptr};

// It also guards g_slots further down. It is not recursive, so firstTime, findClass and
// getStaticMethodInfo must be entered with it released.
std::mutex g_mutex;  // guards the caches below
// Values are global references, owned by this map until resetForTests deletes them.
std::map<std::string, jclass> g_classes;
std::map<std::string, jmethodID> g_methods;
std::set<std::string> g_reported;  // log-once keys

// Returns true once per key, because insert reports whether the key was new.
bool firstTime(const std::string& key) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_reported.insert(key).second;
}

// Detaches a thread that we attached, when it ends.
struct Attachment {
    // Stays false on threads that Java created or that were attached elsewhere; detaching those
    // would pull the env from under their owner.
    bool attached = false;
    ~Attachment() {
        JavaVM* vm = g_vm.load();
        if (attached && vm) vm->DetachCurrentThread();
    }
};
thread_local Attachment t_attachment;

// Our argument kinds from a signature: "(ILjava/lang/String;[I)Z" -> "ITA", 'Z'.
bool parseSignature(const char* sig, std::string& params, char& ret) {
    // Kind '?' marks a valid JNI type that none of the Args::add methods below pushes, so such a
    // signature parses but then fails the comparison in prepare.
    params.clear();
    const char* p = sig;
    if (!p || *p != '(') return false;
    ++p;
    bool inParams = true;
    for (;;) {
        char kind = 0;
        // The closing bracket only switches mode; the next pass reads the return type with the
        // same switch.
        if (inParams && *p == ')') {
            inParams = false;
            ++p;
            continue;
        }
        switch (*p) {
        case 'I': case 'Z': case 'F': case 'D': case 'J': case 'V': kind = *p; ++p; break;
        case 'B': case 'C': case 'S': kind = '?'; ++p; break;
        case 'L': {
            const char* end = p;
            while (*end && *end != ';') ++end;
            if (!*end) return false;
            std::string name(p, end + 1);
            kind = name == "Ljava/lang/String;" ? 'T' : '?';
            p = end + 1;
            break;
        }
        case '[': {
            if (p[1] == 'I') {
                kind = 'A';
                p += 2;
            } else {
                // Arrays other than int[] land here, nested ones too: for "[[I" the brackets are
                // skipped, p stops on 'I', and the whole type counts as one '?'.
                ++p;
                while (*p == '[') ++p;
                if (*p == 'L') {
                    while (*p && *p != ';') ++p;
                    if (!*p) return false;
                }
                if (!*p) return false;
                // p is on the element's letter or on the ';' of a class name, so one step passes
                // either.
                ++p;
                kind = '?';
            }
            break;
        }
        default:
            return false;
        }
        if (inParams) {
            // 'V' is legal only as a return type.
            if (kind == 'V') return false;
            params += kind;
        } else {
            ret = kind;
            // Anything after the return type makes the signature invalid, as in "()VX".
            return *p == '\0';
        }
    }
}

// Expects a code point up to U+10FFFF that is no surrogate; utf16ToUtf8 replaces those first.
// Example: U+20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

void setJavaVM(JavaVM* vm) { g_vm.store(vm); }
JavaVM* getJavaVM() { return g_vm.load(); }
bool hasJavaVM() { return g_vm.load() != nullptr; }

// The env is valid only on the calling thread, so it is asked for each time and must not be handed
// to another thread. A detached thread is attached on first use and stays so until it ends.
JNIEnv* getEnv() {
    JavaVM* vm = g_vm.load();
    if (!vm) return nullptr;
    JNIEnv* env = nullptr;
    jint rc = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (rc == JNI_OK) return env;
    if (rc != JNI_EDETACHED) {
        log("Jni: GetEnv failed (%d)", static_cast<int>(rc));
        return nullptr;
    }
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
        log("Jni: cannot attach this thread to the Java VM");
        return nullptr;
    }
    // Set only after our own attach succeeded, so that the thread_local destructor detaches
    // exactly these threads.
    t_attachment.attached = true;
    return env;
}

// Malformed input never fails: a byte that starts no complete sequence becomes one U+FFFD and
// decoding resumes at the next byte.
std::u16string utf8ToUtf16(const std::string& s) {
    std::u16string out;
    // Enough for any input, since no sequence yields more UTF-16 units than it has bytes.
    out.reserve(s.size());
    size_t i = 0, n = s.size();
    // The bounds test comes first, so a sequence cut off at the end of the string is rejected
    // without reading past it.
    auto cont = [&](size_t k) {
        return k < n && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80;
    };
    while (i < n) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        char32_t c = 0xFFFD;
        size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else if (b >= 0xC2 && b <= 0xDF && cont(i + 1)) {
            // Lead bytes C0 and C1 are excluded above because they could only begin overlong
            // forms. The mask also removes the sign extension of a signed char.
            c = ((b & 0x1F) << 6) | (s[i + 1] & 0x3F);
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF && cont(i + 1) && cont(i + 2)) {
            c = ((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            len = 3;
            // Overlong forms and surrogate code points are not text.
            if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        } else if (b >= 0xF0 && b <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            c = ((b & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) |
                (s[i + 3] & 0x3F);
            len = 4;
            // F0 can still begin an overlong form and F4 a value beyond Unicode's last code point,
            // so the lead byte test alone is not enough.
            if (c < 0x10000 || c > 0x10FFFF) c = 0xFFFD;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            // Example: U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D give D83D and its lower
            // ten bits 0x200 give DE00.
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += len;
    }
    return out;
}

std::string utf16ToUtf8(const std::u16string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            // Reverses the split above: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate
        }
        appendUtf8(out, c);
    }
    return out;
}

// Reads UTF-16 units instead of JNI's own UTF-8, which is a modified form that writes characters
// above U+FFFF as two encoded surrogates. A null string gives "".
std::string toStdString(JNIEnv* env, jstring s) {
    if (!env || !s) return "";
    jsize len = env->GetStringLength(s);
    std::u16string buf(static_cast<size_t>(len), u'\0');
    if (len > 0) env->GetStringRegion(s, 0, len, reinterpret_cast<jchar*>(&buf[0]));
    if (clearException(env, "GetStringRegion")) return "";
    return utf16ToUtf8(buf);
}

// Returns a local reference that the caller has to release; Args does so through locals_.
jstring newJavaString(JNIEnv* env, const std::string& utf8) {
    if (!env) return nullptr;
    std::u16string u = utf8ToUtf16(utf8);
    jstring s = env->NewString(reinterpret_cast<const jchar*>(u.data()), static_cast<jsize>(u.size()));
    if (clearException(env, "NewString")) return nullptr;
    return s;
}

// Returns true when an exception was pending. It logs the exception's toString() text, or a fixed
// text when that cannot be had.
bool clearException(JNIEnv* env, const char* where) {
    if (!env || !env->ExceptionCheck()) return false;
    jthrowable t = env->ExceptionOccurred();
    // Must come before the lookups below, because JNI forbids most calls while an exception is
    // pending.
    env->ExceptionClear();
    std::string text = "unknown exception";
    if (t) {
        jclass cls = env->GetObjectClass(t);
        jmethodID toString = cls ? env->GetMethodID(cls, "toString", "()Ljava/lang/String;") : nullptr;
        if (toString) {
            jstring s = static_cast<jstring>(env->CallObjectMethod(t, toString));
            if (env->ExceptionCheck()) {
                env->ExceptionClear();
            } else if (s) {
                text = toStdString(env, s);
            }
            if (s) env->DeleteLocalRef(s);
        } else if (env->ExceptionCheck()) {
            // A failed GetMethodID raises an exception of its own, which must not outlive this
            // function.
            env->ExceptionClear();
        }
        // Local references are freed by hand: on a thread attached from native code no Java frame
        // returns to free them.
        if (cls) env->DeleteLocalRef(cls);
        env->DeleteLocalRef(t);
    }
    log("Jni: Java exception in %s: %s", where ? where : "?", text.c_str());
    return true;
}

// The lock is dropped during the JNI lookup, so two threads may look up the same class at once.
// Failures are not cached: each call tries again, but only the first is logged.
jclass findClass(const std::string& className) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_classes.find(className);
        if (it != g_classes.end()) return it->second;
    }
    JNIEnv* env = getEnv();
    if (!env) return nullptr;
    jclass local = env->FindClass(className.c_str());
    if (!local || env->ExceptionCheck()) {
        if (env->ExceptionCheck()) env->ExceptionClear();
        if (local) env->DeleteLocalRef(local);
        if (firstTime("class " + className)) log("Jni: class %s not found", className.c_str());
        return nullptr;
    }
    // FindClass returns a local reference, good only on this thread and for a limited time; the
    // cache needs one that lasts across threads.
    jclass global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    std::lock_guard<std::mutex> lock(g_mutex);
    auto inserted = g_classes.emplace(className, global);
    if (!inserted.second) env->DeleteGlobalRef(global);  // another thread was first
    return inserted.first->second;
}

// `out` is blanked first, so a failure leaves no stale method in it. On success it carries this
// thread's env and must be used on this thread.
bool getStaticMethodInfo(StaticMethod& out, const std::string& className, const std::string& method,
                         const std::string& signature) {
    out = StaticMethod();
    JNIEnv* env = getEnv();
    if (!env) return false;
    jclass cls = findClass(className);
    if (!cls) return false;
    std::string key = className + "." + method + signature;
    jmethodID id = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_methods.find(key);
        if (it != g_methods.end()) id = it->second;
    }
    if (!id) {
        id = env->GetStaticMethodID(cls, method.c_str(), signature.c_str());
        if (!id || env->ExceptionCheck()) {
            if (env->ExceptionCheck()) env->ExceptionClear();
            if (firstTime("method " + key)) log("Jni: static method %s not found", key.c_str());
            return false;
        }
        std::lock_guard<std::mutex> lock(g_mutex);
        // The ID stays valid while its class is loaded, which the global reference in g_classes
        // ensures. Two threads racing here store the same ID.
        g_methods[key] = id;
    }
    out.env = env;
    out.cls = cls;
    out.id = id;
    return true;
}

namespace detail {

// The pushed values refer to these local references, so Args must outlive the Java call and be
// destroyed on the thread that made it.
Args::~Args() {
    for (jobject o : locals_) env_->DeleteLocalRef(o);
}

void Args::add(int v) {
    jvalue j;
    j.i = v;
    push(j, 'I');
}
void Args::add(bool v) {
    jvalue j;
    j.z = v ? JNI_TRUE : JNI_FALSE;
    push(j, 'Z');
}
void Args::add(float v) {
    jvalue j;
    j.f = v;
    push(j, 'F');
}
void Args::add(double v) {
    jvalue j;
    j.d = v;
    push(j, 'D');
}
void Args::add(long long v) {
    jvalue j;
    j.j = static_cast<jlong>(v);
    push(j, 'J');
}
// The width of long depends on the platform; Java receives a 64-bit long either way.
void Args::add(long v) { add(static_cast<long long>(v)); }
void Args::add(const std::string& v) {
    jvalue j;
    j.l = newJavaString(env_, v);
    if (!j.l) ok_ = false;
    else locals_.push_back(j.l);
    // Pushed even after a failed conversion, so the kinds still match the signature and prepare
    // reports the conversion as the cause.
    push(j, 'T');
}
// Without this overload a string literal would pick add(bool), since pointer to bool is a built-in
// conversion and std::string is not.
void Args::add(const char* v) {
    if (!v) {
        // A null text goes to Java as null.
        jvalue j;
        j.l = nullptr;
        push(j, 'T');
        return;
    }
    add(std::string(v));
}
void Args::add(const std::vector<int>& v) {
    jvalue j;
    jintArray a = env_->NewIntArray(static_cast<jsize>(v.size()));
    if (!a || clearException(env_, "NewIntArray")) {
        ok_ = false;
        j.l = nullptr;
    } else {
        std::vector<jint> tmp(v.begin(), v.end());
        env_->SetIntArrayRegion(a, 0, static_cast<jsize>(tmp.size()), tmp.data());
        locals_.push_back(a);
        j.l = a;
    }
    push(j, 'A');
}

JNIEnv* envForCall(const char* cls, const char* method) {
    if (!hasJavaVM()) {
        if (firstTime(std::string("novm ") + cls + "." + method))
            log("Jni: no Java VM; %s.%s not called", cls, method);
        return nullptr;
    }
    return getEnv();
}

// Checks the call before touching Java, as a wrong jvalue kind would be misread there. Example:
// "(ILjava/lang/String;)V" parses to "IT" and 'V', so it needs an int, then a text, and ret 'V'.
bool prepare(StaticMethod& m, const char* cls, const char* method, const char* sig, char ret,
             const Args* args) {
    std::string params;
    char sigRet = 0;
    if (!parseSignature(sig, params, sigRet) || sigRet != ret ||
        (args && params != args->kinds())) {
        std::string given = args ? args->kinds() : std::string();
        // The key includes the given kinds, so a different mismatch on the same method is logged
        // too.
        if (firstTime(std::string("sig ") + cls + "." + method + sig + " " + given + ret))
            log("Jni: %s.%s%s does not match the call (arguments \"%s\")", cls, method, sig,
                args ? args->kinds().c_str() : "");
        return false;
    }
    if (args && !args->ok()) {
        log("Jni: cannot convert the arguments of %s.%s", cls, method);
        return false;
    }
    return getStaticMethodInfo(m, cls, method, sig);
}

void finish(JNIEnv* env, const char* cls, const char* method) {
    (void)cls;
    clearException(env, method);
}

}  // namespace detail

// On the main thread fn is run directly through the driver; from other threads it is queued. An
// empty function is ignored.
void runOnMainThread(std::function<void()> fn) {
    if (!fn) return;
    MainQueue& q = MainQueue::instance();
    if (q.isMainThread())
        driver::runAsHostCall(fn);
    else
        q.post(std::move(fn));
}

// --- "()V" callbacks through a fixed table of trampolines ---

namespace {

struct Slot {
    std::string key;  // "class.method", empty when free
    std::function<void()> fn;
};

constexpr size_t kSlots = 64;
std::array<Slot, kSlots> g_slots;

// The function is copied out and run with the lock released, so a callback may itself call
// registerCallback. A freed slot holds an empty function, which runOnMainThread drops.
void dispatch(size_t index) {
    std::function<void()> fn;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        fn = g_slots[index].fn;
    }
    runOnMainThread(std::move(fn));
}

// A "()V" native receives no data that tells callbacks apart, so each slot gets a function of its
// own with the index compiled in.
template <size_t N>
void JNICALL trampoline(JNIEnv*, jclass) {
    dispatch(N);
}

// Expands the indices 0 to kSlots - 1 into a table where entry i is the address of trampoline<i>.
template <size_t... I>
constexpr std::array<void (*)(JNIEnv*, jclass), sizeof...(I)> makeTrampolines(
    std::index_sequence<I...>) {
    return {{&trampoline<I>...}};
}

const auto g_trampolines = makeTrampolines(std::make_index_sequence<kSlots>());

}  // namespace

bool registerNatives(const std::string& className, const std::vector<JNINativeMethod>& methods) {
    JNIEnv* env = hasJavaVM() ? getEnv() : nullptr;
    if (!env) {
        if (firstTime("novm natives " + className))
            log("Jni: no Java VM; natives of %s not registered", className.c_str());
        return false;
    }
    jclass cls = findClass(className);
    if (!cls) return false;
    if (env->RegisterNatives(cls, methods.data(), static_cast<jint>(methods.size())) != JNI_OK) {
        // RegisterNatives throws when the class lacks a matching native method; that must not stay
        // pending for the next JNI call.
        clearException(env, "RegisterNatives");
        log("Jni: cannot register natives on %s", className.c_str());
        return false;
    }
    return true;
}

// A known key only has its function replaced, because Java is already bound to that slot's
// trampoline.
bool registerCallback(const std::string& className, const std::string& method,
                      std::function<void()> fn) {
    std::string key = className + "." + method;
    size_t index = kSlots;
    bool known = false;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (size_t i = 0; i < kSlots; ++i) {
            if (g_slots[i].key == key) {
                index = i;
                known = true;
                break;
            }
            // Remembers the first free slot but keeps searching, since the key may sit in a later
            // one: with slot 1 free and the key in slot 2, index ends as 2.
            if (index == kSlots && g_slots[i].key.empty()) index = i;
        }
        if (index == kSlots) {
            log("Jni: no free callback slot for %s", key.c_str());
            return false;
        }
        // Filled before the native is registered, so a call from Java that arrives at once finds
        // its function.
        g_slots[index].key = key;
        g_slots[index].fn = std::move(fn);
    }
    if (known) return true;
    JNINativeMethod m;
    m.name = const_cast<char*>(method.c_str());
    m.signature = const_cast<char*>("()V");
    m.fnPtr = reinterpret_cast<void*>(g_trampolines[index]);
    // Runs without g_mutex, which registerNatives takes again through findClass and firstTime.
    if (!registerNatives(className, {m})) {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Frees the slot, so a later attempt registers afresh instead of passing for known.
        g_slots[index] = Slot();
        return false;
    }
    return true;
}

// Java methods already bound keep their trampolines, but these now find empty slots and do
// nothing. The stored VM is kept.
void resetForTests() {
    JNIEnv* env = hasJavaVM() ? getEnv() : nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (env)
        for (auto& c : g_classes) env->DeleteGlobalRef(c.second);
    g_classes.clear();
    g_methods.clear();
    g_reported.clear();
    for (Slot& s : g_slots) s = Slot();
}

}  // namespace jni
}  // namespace engine
