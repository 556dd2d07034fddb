// One real Java VM per test process, with the build's compiled test classes on its class path.
// Test names that use it must contain "Jvm": the build runs those with sanitizer options
// that leave the VM's own signal handling alone.
#pragma once

#include "engine/Jni.h"
#include "engine/MainQueue.h"

#include <gtest/gtest.h>
#include <jni.h>

#include <cstdlib>
#include <cstring>
#include <string>

#ifndef QV_TEST_CLASSES_DIR
#error "QV_TEST_CLASSES_DIR must name the folder of the compiled test classes"
#endif

#if defined(__SANITIZE_ADDRESS__)
#define QV_JVM_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_JVM_UNDER_ASAN 1
#endif
#endif

class JvmFixture : public ::testing::Test {
public:
    // The process's VM, created on first use on the calling thread; null if it cannot start.
    static JavaVM* vm() {
        static JavaVM* created = create();
        return created;
    }

    // Hands the VM to the engine, the calling thread being the main one; skips the test where
    // the VM cannot run. Other fixtures call these two from their own SetUp and TearDown.
    static void useVm() {
#ifdef QV_JVM_UNDER_ASAN
        const char* opts = std::getenv("ASAN_OPTIONS");
        if (!opts || !std::strstr(opts, "handle_segv=0"))
            GTEST_SKIP() << "the Java VM needs ASAN_OPTIONS=handle_segv=0 (ctest sets it)";
#endif
        engine::MainQueue::instance().setMainThreadToCurrent();
        ASSERT_NE(vm(), nullptr) << "the Java VM did not start";
        engine::jni::setJavaVM(vm());
    }

    static void dropVm() {
        engine::MainQueue::instance().runPending();
        engine::jni::resetForTests();
        engine::jni::setJavaVM(nullptr);
    }

protected:
    void SetUp() override { useVm(); }
    void TearDown() override { dropVm(); }

    JNIEnv* env() { return engine::jni::getEnv(); }

private:
    static JavaVM* create() {
        std::string classPath = std::string("-Djava.class.path=") + QV_TEST_CLASSES_DIR;
        JavaVMOption options[] = {
            {const_cast<char*>(classPath.c_str()), nullptr},
            {const_cast<char*>("-Xrs"), nullptr},  // leave SIGINT/SIGTERM to the test runner
            {const_cast<char*>("-Xcheck:jni"), nullptr},
            {const_cast<char*>("-XX:-UsePerfData"), nullptr},
            {const_cast<char*>("-XX:+UseSerialGC"), nullptr},
            {const_cast<char*>("-Xmx64m"), nullptr},
        };
        JavaVMInitArgs args;
        args.version = JNI_VERSION_1_8;
        args.nOptions = sizeof options / sizeof options[0];
        args.options = options;
        args.ignoreUnrecognized = JNI_FALSE;
        JavaVM* jvm = nullptr;
        JNIEnv* env = nullptr;
        if (JNI_CreateJavaVM(&jvm, reinterpret_cast<void**>(&env), &args) != JNI_OK) return nullptr;
        return jvm;
    }
};
