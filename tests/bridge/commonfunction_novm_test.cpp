// The bridge on the desktop: no Java VM at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameEngine/CommonFunction.h"
#include "engine/Jni.h"
#include "engine/Log.h"
#include "engine/MainQueue.h"

#include <thread>

TEST(BridgeWithoutJava, EveryQueryGivesItsDefaultAndLogsOncePerMethod) {
    // What an earlier test already logged in this process must not hide this run's lines.
    engine::jni::resetForTests();
    engine::jni::setJavaVM(nullptr);
    std::vector<std::string> logs;
    engine::setLogSink([&](const std::string& l) { logs.push_back(l); });
    CommonFunction bridge;
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(bridge.getPackageName(), "");
        EXPECT_EQ(bridge.getScheduledNotifications(), "");
        EXPECT_EQ(bridge.getCurrentTime(), 0);
        EXPECT_EQ(bridge.getRank(), 0);
        EXPECT_FALSE(bridge.isTablet());
        EXPECT_FALSE(bridge.isAdfurikunVideoReady());
        bridge.scheduleNotification("m", "", 0, 5, false, 0);
        bridge.setShareCallback(nullptr);
    }
    engine::setLogSink(nullptr);
    size_t mentions = 0;
    for (const auto& l : logs)
        if (l.find("getPackageName") != std::string::npos) ++mentions;
    EXPECT_EQ(mentions, 1u);
}

TEST(BridgeWithoutJava, ANativeWithNoCallbackDoesNothingAndOneWithACallbackRunsIt) {
    static int ran = 0;
    CommonFunction* cf = CommonFunction::getInstance();
    cf->setShareCallback(nullptr);
    CommonFunction::runNative(CommonFunction::Native::ShareSuccess);
    EXPECT_EQ(ran, 0);
    cf->setShareCallback([] { ++ran; });
    CommonFunction::runNative(CommonFunction::Native::ShareSuccess);
    CommonFunction::runNative(CommonFunction::Native::ShareFail);
    EXPECT_EQ(ran, 1);
    cf->setShareCallback(nullptr);
}

TEST(BridgeWithoutJava, ANativeFromAnotherThreadIsAnsweredByTheCallbackStoredOnArrival) {
    static int first = 0, second = 0;
    engine::MainQueue& queue = engine::MainQueue::instance();
    queue.setMainThreadToCurrent();
    queue.clear();
    CommonFunction* cf = CommonFunction::getInstance();
    auto arriveOffMain = [] {
        std::thread([] { CommonFunction::runNative(CommonFunction::Native::VideoReward); }).join();
    };

    // Null on arrival: a callback set before the queued call runs is not called.
    cf->setAdsVideoCallback(nullptr, nullptr, nullptr, nullptr);
    arriveOffMain();
    cf->setAdsVideoCallback(nullptr, nullptr, [] { ++first; }, nullptr);
    queue.runPending();
    EXPECT_EQ(first, 0);

    // Set on arrival: answered once, on the main thread, by that callback.
    arriveOffMain();
    EXPECT_EQ(first, 0);
    cf->setAdsVideoCallback(nullptr, nullptr, [] { ++second; }, nullptr);
    queue.runPending();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    // Cleared before the queued call runs: the listener is gone, nothing runs.
    arriveOffMain();
    cf->setAdsVideoCallback(nullptr, nullptr, nullptr, nullptr);
    queue.runPending();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}
