// The game driven as an app's Java side drives it, with two threads: the render thread draws
// the frames (here the test's own thread), the UI thread sends the touches, the bridge's
// results and the trips away, through the library's own entry points, whenever they come.
#include <gtest/gtest.h>
#include <jni.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/AppDelegate.h"
#include "dialogs/OpeningScene.h"
#include "dialogs/tutorial_road.h"
#include "engine/AppDriver.h"
#include "engine/Application.h"
#include "engine/Jni.h"
#include "support/JvmFixture.h"
#include "support/SceneQuery.h"

// The library's entry points (engine/java), bound below to the app's engine class.
extern "C" {
JNIEXPORT void JNICALL Java_com_kestrovan_gameengine_Engine_nativeFrame(JNIEnv*, jclass, jfloat);
JNIEXPORT void JNICALL Java_com_kestrovan_gameengine_Engine_nativeTouchBegan(JNIEnv*, jclass, jint, jfloat, jfloat);
JNIEXPORT void JNICALL Java_com_kestrovan_gameengine_Engine_nativeTouchMoved(JNIEnv*, jclass, jint, jfloat, jfloat);
JNIEXPORT void JNICALL Java_com_kestrovan_gameengine_Engine_nativeTouchEnded(JNIEnv*, jclass, jint, jfloat, jfloat);
JNIEXPORT void JNICALL Java_com_kestrovan_gameengine_Engine_nativeTouchCancelled(JNIEnv*, jclass, jint, jfloat,
                                                                                jfloat);
JNIEXPORT void JNICALL Java_com_kestrovan_gameengine_Engine_nativeBackground(JNIEnv*, jclass);
JNIEXPORT void JNICALL Java_com_kestrovan_gameengine_Engine_nativeForeground(JNIEnv*, jclass);
}

namespace {

constexpr int kSurfaceW = 640, kSurfaceH = 960;
const char* const kUi = "engine/UiThread";
const char* const kBridge = "com/kestrovan/gameengine/CommonFunction";
enum Phase { kBegan = 0, kMoved = 1, kEnded = 2, kCancelled = 3 };
const char* const kNatives[] = {"onShareSuccess",    "onShareFail",      "onAdsVideoReady",
                                "onAdsVideoStarted", "onAdsVideoReward", "onAdsVideoClosed"};

// The Java side finds the entry points in the library it loaded; here they are in this program.
bool bindEntryPoints() {
    static const bool bound = [] {
        JNIEnv* env = engine::jni::getEnv();
        jclass cls = env ? env->FindClass("com/kestrovan/gameengine/Engine") : nullptr;
        if (!cls) {
            if (env) env->ExceptionClear();
            return false;
        }
        auto entry = [](const char* name, const char* sig, void* fn) {
            return JNINativeMethod{const_cast<char*>(name), const_cast<char*>(sig), fn};
        };
        const JNINativeMethod methods[] = {
            entry("nativeFrame", "(F)V", reinterpret_cast<void*>(&Java_com_kestrovan_gameengine_Engine_nativeFrame)),
            entry("nativeTouchBegan", "(IFF)V", reinterpret_cast<void*>(&Java_com_kestrovan_gameengine_Engine_nativeTouchBegan)),
            entry("nativeTouchMoved", "(IFF)V", reinterpret_cast<void*>(&Java_com_kestrovan_gameengine_Engine_nativeTouchMoved)),
            entry("nativeTouchEnded", "(IFF)V", reinterpret_cast<void*>(&Java_com_kestrovan_gameengine_Engine_nativeTouchEnded)),
            entry("nativeTouchCancelled", "(IFF)V",
                  reinterpret_cast<void*>(&Java_com_kestrovan_gameengine_Engine_nativeTouchCancelled)),
            entry("nativeBackground", "()V", reinterpret_cast<void*>(&Java_com_kestrovan_gameengine_Engine_nativeBackground)),
            entry("nativeForeground", "()V", reinterpret_cast<void*>(&Java_com_kestrovan_gameengine_Engine_nativeForeground)),
        };
        const bool ok = env->RegisterNatives(cls, methods, sizeof methods / sizeof methods[0]) == 0;
        env->DeleteLocalRef(cls);
        return ok;
    }();
    return bound;
}

std::string takeCalls() { return engine::jni::callString("?", kBridge, "takeCalls", "()Ljava/lang/String;"); }

bool uiIdle() { return engine::jni::callBool(false, kUi, "idle", "()Z"); }

// Waits, drawing nothing, until the UI thread has handed over everything it was given.
void waitForUi() {
    for (int i = 0; i < 20000 && !uiIdle(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(uiIdle()) << "the UI thread is stuck";
}

// A touch at a design point, sent from the UI thread at surface pixels.
void sendTouch(Phase phase, int id, const engine::Vec2& p) {
    engine::jni::callVoid(kUi, "touch", "(IIFF)V", static_cast<int>(phase), id, p.x,
                          static_cast<float>(kSurfaceH) - p.y);
}

engine::Vec2 middleOf(const engine::MenuItem* n) {
    const engine::Rect box = n->rect();
    return engine::Vec2(box.getMidX(), box.getMidY());
}

class HostThreadsJvm : public TutorialRoad {
protected:
    void SetUp() override {
        TutorialRoad::SetUp();
        JvmFixture::useVm();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(bindEntryPoints()) << "the engine class cannot take the entry points";
        takeCalls();
        engine::Application::instance().setCurrentLanguageCode("ja");
    }

    void TearDown() override {
        if (engine::jni::hasJavaVM()) {
            waitForUi();
            takeCalls();
            JvmFixture::dropVm();
        }
        app_.reset();
        TutorialRoad::TearDown();
    }

    // The surface exists: the application made at load time starts on this thread.
    void launch() {
        app_.reset(engine::createApplication());
        ASSERT_TRUE(engine::driver::surfaceCreated(kSurfaceW, kSurfaceH));
    }

    // Frames as the render thread draws them.
    void step(int frames = 1) override {
        for (int i = 0; i < frames; ++i) engine::driver::frame(kDt);
    }

    // A player's tap reaches the UI thread; the render thread draws on while it is handed
    // over, and the next frame takes it.
    void tap(const engine::Vec2& p, int id = 1) override {
        sendTouch(kBegan, id, p);
        sendTouch(kMoved, id, p);
        sendTouch(kEnded, id, p);
        for (int i = 0; i < 20000 && !uiIdle(); ++i) step(1);
        step(1);
    }

    bool storedOpeningPlayed() { return DataManager::getInstance()->loadData("OPENING_PLAYED", false, true); }

    // A new player: the splash, then the opening story with its skip button.
    void launchToTheOpening(engine::MenuItem*& skip) {
        ASSERT_NO_FATAL_FAILURE(launch());
        ASSERT_TRUE(stepUntil([] { return runningLayer<OpeningScene>() != nullptr; }, 10.0)) << "no opening story";
        step(10);
        skip = itemWithPicture(engine::Director::instance().getRunningScene(), "UI/btn_skip.png");
        ASSERT_NE(skip, nullptr);
    }

    // A player past the tutorial and the opening story, on the main screen past its loading.
    void launchPastTheTutorial(bool dailyBonusDue = false) {
        SavedGame s = SavedGame::pastTutorial();
        s.dailyBonusDue = dailyBonusDue;
        save(s);
        DataManager::getInstance()->saveData("OPENING_PLAYED", true, true);
        ASSERT_NO_FATAL_FAILURE(launch());
        ASSERT_TRUE(stepUntil([] { return TitleScene::getInstance() != nullptr; }, 10.0)) << "no main screen";
        skipLoading();
    }

    std::unique_ptr<engine::App> app_;
    int64_t now = 1800000000;
};

}  // namespace

// The UI thread's touch is not run beside the frame nor between two: the next frame takes it,
// its phases in the order they came.
TEST_F(HostThreadsJvm, ATouchFromTheUiThreadWaitsForTheNextFrame) {
    engine::MenuItem* skip = nullptr;
    ASSERT_NO_FATAL_FAILURE(launchToTheOpening(skip));
    sendTouch(kBegan, 1, middleOf(skip));
    sendTouch(kEnded, 1, middleOf(skip));
    ASSERT_NO_FATAL_FAILURE(waitForUi());
    EXPECT_FALSE(storedOpeningPlayed()) << "the touch ran on the UI thread";
    step(1);
    EXPECT_TRUE(storedOpeningPlayed()) << "the next frame did not take the touch";
    EXPECT_TRUE(stepUntil([] { return TitleScene::getInstance() != nullptr; }, 2.0));
}

// A new player plays the opening and the whole tutorial with every tap sent from the UI
// thread while the render thread draws.
TEST_F(HostThreadsJvm, TouchesFromTheUiThreadPlayTheWholeTutorial) {
    engine::MenuItem* skip = nullptr;
    ASSERT_NO_FATAL_FAILURE(launchToTheOpening(skip));
    tap(middleOf(skip));
    ASSERT_TRUE(stepUntil([] { return TitleScene::getInstance() != nullptr; }, 2.0)) << "the skip tap did not land";
    skipLoading();
    for (int acts = 0; acts < 2000 && game()->tutorialStatus <= 24; ++acts) playerActs();
    EXPECT_GT(game()->tutorialStatus, 24) << "stuck at status " << game()->tutorialStatus;
    EXPECT_EQ(storedInt("DATA_SAVE_TUTORIAL_STATUS"), 25);
}

// Whatever the UI thread sends, in whatever order and beside whatever frame the render thread
// draws: the game goes on, and the next trip away still saves.
TEST_F(HostThreadsJvm, AnythingFromTheUiThreadInAnyOrderBesideTheFrames) {
    useClock(&now);
    ASSERT_NO_FATAL_FAILURE(launchPastTheTutorial());
    std::mt19937 pick(20270103);
    auto below = [&](uint32_t n) { return static_cast<int>(pick() % n); };
    for (int k = 0; k < 3000; ++k) {
        switch (below(8)) {
            case 0:
            case 1:
            case 2:
                sendTouch(static_cast<Phase>(below(4)), 1 + below(2),
                          engine::Vec2(static_cast<float>(below(kSurfaceW)), static_cast<float>(below(kSurfaceH))));
                break;
            case 3:
                engine::jni::callVoid(kUi, "fire", "(Ljava/lang/String;)V", std::string(kNatives[below(6)]));
                break;
            case 4: engine::jni::callVoid(kUi, "background", "()V"); break;
            case 5: engine::jni::callVoid(kUi, "foreground", "()V"); break;
            case 6: engine::jni::callVoid(kUi, "frame", "(F)V", kDt); break;
            default: break;
        }
        step(below(3));
    }
    ASSERT_NO_FATAL_FAILURE(waitForUi());
    if (engine::driver::isInBackground()) engine::driver::enterForeground();
    step(60);
    ASSERT_NE(TitleScene::getInstance(), nullptr);

    now += 3600;
    takeCalls();
    engine::driver::enterBackground();
    EXPECT_NE(takeCalls().find("cancelAllNotifications"), std::string::npos);
    EXPECT_EQ(storedText("LOCAL_TIME_BY_PHONE"), std::to_string(now)) << "the last trip away did not save";
}

// A video's reward or a share's result comes on the UI thread while the game is away: the
// return that follows is the one it sets the skip of, as on one thread, and a reward is paid
// once.
namespace {

struct AwayCase {
    const char* name;
    std::vector<const char*> results;  // the bridge's natives, in the order the Java side calls them
    bool tripOnUiThread;
    int crystals;  // what the reward popup pays, however often it is tapped
};
void PrintTo(const AwayCase& c, std::ostream* os) { *os << c.name; }

class ResultsWhileAwayJvm : public HostThreadsJvm, public ::testing::WithParamInterface<AwayCase> {
protected:
    // Away for a day and back, the trip sent by the UI thread or by the render thread; then
    // a second and a half of frames, past the delayed interstitial.
    void tripAway(const std::vector<const char*>& results, bool onUiThread) {
        auto trip = [&](const char* entry) {
            if (onUiThread) {
                engine::jni::callVoid(kUi, entry, "()V");
            } else {
                ASSERT_NO_FATAL_FAILURE(waitForUi());
                if (std::string(entry) == "background")
                    engine::driver::enterBackground();
                else
                    engine::driver::enterForeground();
            }
        };
        trip("background");
        for (const char* r : results) engine::jni::callVoid(kUi, "fire", "(Ljava/lang/String;)V", std::string(r));
        now += 86400;
        trip("foreground");
        ASSERT_NO_FATAL_FAILURE(waitForUi());
        step(90);
    }
};

}  // namespace

TEST_P(ResultsWhileAwayJvm, TheReturnAfterItSkipsItsChecksAndTheNextOneDoesNot) {
    const AwayCase& c = GetParam();
    useClock(&now);
    ASSERT_NO_FATAL_FAILURE(launchPastTheTutorial(true));
    const std::string firstDay = storedText("KEY_SAVE_DATE");
    ASSERT_NE(firstDay, "") << "the entry grants the day's login bonus";
    takeCalls();

    ASSERT_NO_FATAL_FAILURE(tripAway(c.results, c.tripOnUiThread));
    std::string calls = takeCalls();
    EXPECT_NE(calls.find("cancelAllNotifications"), std::string::npos) << "the trip away did not save";
    EXPECT_EQ(calls.find("showImobileInterstitial"), std::string::npos) << "an interstitial after the result";
    EXPECT_EQ(storedText("KEY_SAVE_DATE"), firstDay) << "the daily reward was checked";
    EXPECT_EQ(AppDelegate::getInstance()->getReturnCount(), 0) << "the return was counted";
    const int crystals = storedInt("KEY_STONE");
    EXPECT_EQ(screen()->isRewardDialogShown, c.crystals > 0);
    for (int taps = 0; taps < 2; ++taps) screen()->btnRewardCallBack(nullptr);
    EXPECT_EQ(storedInt("KEY_STONE"), crystals + c.crystals);

    // The next return is an ordinary one: checked, counted, the first counted one shows an interstitial.
    ASSERT_NO_FATAL_FAILURE(tripAway({}, c.tripOnUiThread));
    calls = takeCalls();
    EXPECT_NE(calls.find("showImobileInterstitial"), std::string::npos) << calls;
    EXPECT_NE(storedText("KEY_SAVE_DATE"), firstDay) << "the next day's reward was not checked";
    EXPECT_EQ(AppDelegate::getInstance()->getReturnCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Results, ResultsWhileAwayJvm,
    ::testing::Values(AwayCase{"share", {"onShareSuccess"}, false, 0}, AwayCase{"shareFailed", {"onShareFail"}, true, 0},
                      AwayCase{"video", {"onAdsVideoStarted", "onAdsVideoReward", "onAdsVideoClosed"}, true, 8}),
    [](const ::testing::TestParamInfo<AwayCase>& i) { return std::string(i.param.name); });
