/*
 * Puts the process-wide state of the engine and the game back to a recorded starting point before
 * each test. While the binary loads, the paths, language and screen sizes are recorded and a test
 * listener is registered. Once the global environments are set up, the listener copies the game
 * configuration, and at each test start it calls resetEngine. That function first lets network
 * traffic finish, then drops scenes, singletons and bridges, and last writes the recorded or fixed
 * values back.
 */
#include "support/CleanEngine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "GameEngine/AdsManager.h"
#include "GameEngine/CommonFunction.h"
#include "GameEngine/DataManager.h"
#include "GameEngine/LocalizedString.h"
#include "GameEngine/NotificationManager.h"
#include "GameEngine/TrillionNumber.h"
#include "GameEngine/VORNE.h"
#include "core/AchManager.h"
#include "core/BattleRecManager.h"
#include "core/Game.h"
#include "core/GameConfig.h"
#include "engine/AppDriver.h"
#include "engine/Application.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Http.h"
#include "engine/Jni.h"
#include "engine/Log.h"
#include "engine/Plugins.h"
#include "engine/Renderer.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "render/Draw.h"
#include "render/Fonts.h"

namespace testsupport {
namespace {

// What the process started with, read while the binary loads, before any test runs.
struct StartState {
    std::vector<std::string> searchPaths = engine::FileUtils::instance().getSearchPaths();
    std::string language = engine::Application::instance().getCurrentLanguageCode();
    engine::Size frame = engine::Director::instance().getFrameSize();
    engine::Size design = engine::Director::instance().getDesignResolutionSize();
};

// A function-local static is built on first use, so the record is ready whichever static
// initialiser asks for it first.
const StartState& start() {
    static const StartState s;
    return s;
}
// Forces that first use at load time; otherwise the values would first be read in resetEngine,
// after the global environments could have changed them.
const StartState& kReadAtLoad = start();

// The build's settings as the global test environments leave them (the ad servers cleared).
std::optional<GameConfig>& configOfTheRun() {
    // Stays empty until the environments are set up, which lets resetEngine tell "not captured
    // yet" from a real configuration.
    static std::optional<GameConfig> config;
    return config;
}

}  // namespace

void resetEngine() {
    const StartState& s = start();
    // Replies still on their way would land in the next test's frames.
    engine::HttpClient::instance().waitIdle();

    engine::Director& d = engine::Director::instance();
    // Scenes go first, while the singletons their nodes may refer to still exist.
    d.reset();
    Game::destroyInstance();
    DataManager::destroyInstance();
    AchManager::destroyInstance();
    BattleRecManager::destroyInstance();
    NotificationManager::destroyInstance();
    AdsManager::resetForTesting();
    VORNE::resetForTesting();
    CommonFunction::setInstanceForTesting(nullptr);
    CommonFunction::setJavaClassForTesting(nullptr);
    engine::kit::resetForTests();
    engine::driver::resetForTests();
    engine::jni::resetForTests();

    d.setRenderer(nullptr);
    d.setFrameSize(s.frame);
    d.setDesignResolutionSize(s.design.width, s.design.height, engine::ResolutionPolicy::FIXED_WIDTH);
    d.setDisplayStats(false);
    d.setAnimationInterval(1.0 / 60.0);

    engine::Settings::closeInstance();
    engine::FileUtils& files = engine::FileUtils::instance();
    // Replaces the whole list, so paths a fixture added with addSearchPath do not pile up from
    // test to test.
    files.setSearchPaths(s.searchPaths);
    files.setWritablePath("");  // the user's data folder, as at the start
    engine::TextureCache::instance().removeAll();
    engine::fonts::forgetNames();
    engine::forgetLoggedOnce();
    LocalizedStringReset();
    TrillionNumber::myType = 0;  // Japanese digit groups, until a game reads the language

    engine::Application& app = engine::Application::instance();
    app.setCurrentLanguageCode(s.language);
    app.setOpenURLEnabled(true);
    engine::Audio& audio = engine::Audio::instance();
    audio.setBackend(engine::createSilentAudioBackend());
    audio.setMusicVolume(1.f);
    audio.setEffectsVolume(1.f);
    engine::setLogSink(nullptr);
    engine::setClockForTesting(nullptr);
    // A fixed seed gives each test the same random sequence whatever ran before it.
    engine::srand(1);
    // Assigns into the existing instance, so references to it stay valid, and undoes what the last
    // test changed.
    if (configOfTheRun()) GameConfig::instance() = *configOfTheRun();
}

namespace {

class CleanStart : public ::testing::EmptyTestEventListener {
    void OnEnvironmentsSetUpEnd(const ::testing::UnitTest&) override { configOfTheRun() = GameConfig::instance(); }
    void OnTestStart(const ::testing::TestInfo&) override { resetEngine(); }
};

// The bool exists only so that its initialiser runs at load, before the tests start. GoogleTest
// takes ownership of an appended listener and deletes it, hence the bare new.
const bool kListening = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new CleanStart);
    return true;
}();

}  // namespace
}  // namespace testsupport
