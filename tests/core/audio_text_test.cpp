// Sound switches and playback rules; localized texts.
#include <algorithm>
#include <map>
#include <memory>

#include "CoreFixture.h"
#include "GameEngine/AudioManager.h"
#include "GameEngine/LocalizedString.h"
#include "engine/Application.h"
#include "engine/Audio.h"
#include "engine/FileUtils.h"

using coretest::CoreTest;
using coretest::LogLines;

namespace {

// Drives the audio manager against a backend that records its calls, and the text lookup against
// language files written by the tests. An audio test makes requests through am() and compares the
// operation names that ops() returns with an expected list. Deleting the manager's instance stands
// for a restart, since the next am() builds one from the stored switches. The text tests share a
// lookup that keeps the file it parsed, so a change of language takes effect after
// LocalizedStringReset(). Both fixtures put the process-wide state back before the base class is
// torn down.
class CoreAudioTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        auto backend = std::make_unique<engine::RecordingAudioBackend>();
        // Taken before the move below, which leaves `backend` empty. From then on Audio owns the
        // recorder.
        rec = backend.get();
        engine::Audio::instance().setBackend(std::move(backend));
        // A manager from an earlier test would keep its switches and current music. With it gone,
        // the next am() starts from this test's store.
        delete AudioManager::getInstance();
    }
    void TearDown() override {
        // The manager goes while the recorder is still installed. After the backend is replaced,
        // rec must not be used.
        delete AudioManager::getInstance();
        engine::Audio::instance().setBackend(engine::createSilentAudioBackend());
        CoreTest::TearDown();
    }
    AudioManager* am() { return AudioManager::getInstance(); }
    // The operations recorded since the last call.
    std::vector<std::string> ops() {
        // Events are not erased, only `seen` moves on, so rec->events.back() still works
        // afterwards. With 2 events already returned and 3 recorded, this gives the third alone. A
        // call that ignores the result discards what the setup recorded.
        std::vector<std::string> out;
        for (size_t i = seen; i < rec->events.size(); ++i) out.push_back(rec->events[i].op);
        seen = rec->events.size();
        return out;
    }
    engine::RecordingAudioBackend* rec = nullptr;
    // Index of the first event not yet returned; it starts at 0 in each test because gtest builds
    // a new fixture object for each.
    size_t seen = 0;
};

using Ops = std::vector<std::string>;

}  // namespace

TEST_F(CoreAudioTest, PauseResumeAllowTable) {
    struct Case {
        bool allow, force;
        Ops resumed;
    } cases[] = {
        {true, false, {"resumeMusic", "resumeAllEffects"}},
        {false, false, {}},
        {false, true, {"resumeMusic", "resumeAllEffects"}},
        {true, true, {"resumeMusic", "resumeAllEffects"}},
    };
    for (const Case& c : cases) {
        // The manager remembers the value given here: a plain resume works only after true, a
        // forced one after either. So only the row with false and false expects no operations.
        am()->pauseAll(c.allow);
        EXPECT_EQ(ops(), (Ops{"pauseMusic", "pauseAllEffects"}));
        am()->resumeAll(c.force);
        EXPECT_EQ(ops(), c.resumed) << c.allow << c.force;
        // A forced resume makes later plain resumes work again.
        am()->resumeAll(false);
        ops();
    }
    // Music and effects remember their permission separately: with false for music and true for
    // effects, the plain resume below brings back the effects alone.
    am()->pauseBgm(false);
    am()->pauseSfx(true);
    ops();
    am()->resumeAll(false);
    EXPECT_EQ(ops(), (Ops{"resumeAllEffects"}));
}

TEST_F(CoreAudioTest, SameMusicIsNotRestarted) {
    am()->playBgm("sounds/a.mp3", true);
    // The path alone decides what counts as the same music; a different second argument does not
    // restart it.
    am()->playBgm("sounds/a.mp3", false);
    EXPECT_EQ(ops(), (Ops{"playMusic"}));
    EXPECT_EQ(am()->getCurrentBgm(), "sounds/a.mp3");
    // Another path replaces the music with a single playMusic, without a stopMusic before it.
    am()->playBgm("sounds/b.mp3", true);
    EXPECT_EQ(ops(), (Ops{"playMusic"}));
    am()->stopBgm();
    EXPECT_EQ(am()->getCurrentBgm(), "");
    am()->playBgm("sounds/b.mp3", true);
    EXPECT_EQ(ops(), (Ops{"stopMusic", "playMusic"}));
    // Switching off also forgets the current music, as stopBgm does, so the same path can play
    // again below.
    am()->setAudio(false);
    ops();
    am()->setAudio(true);
    EXPECT_EQ(ops(), Ops{});  // switching on restarts nothing
    am()->playBgm("sounds/b.mp3", true);
    EXPECT_EQ(ops(), (Ops{"playMusic"}));
}

TEST_F(CoreAudioTest, MasterSwitchStoredOffSilencesPlayback) {
    store().setBool("KEY_AUDIO", false);
    // The stored switch is read by a new manager, so the entry has to be written before this line.
    delete AudioManager::getInstance();
    EXPECT_FALSE(am()->getAudio());
    am()->playBgm("sounds/a.mp3", true);
    am()->playSfx("sounds/s.wav", false);
    EXPECT_EQ(ops(), Ops{});
    am()->preloadSfx("sounds/s.wav");  // preloads whatever the switches
    EXPECT_EQ(ops(), (Ops{"preloadEffect"}));
    am()->setAudio(true);
    EXPECT_TRUE(store().getBool("KEY_AUDIO", false));
    EXPECT_EQ(ops(), Ops{});
    am()->playSfx("sounds/s.wav", false);
    // The same path was refused above. A refused request must not become the current music, or
    // this one would count as a repeat and stay silent.
    am()->playBgm("sounds/a.mp3", true);
    EXPECT_EQ(ops(), (Ops{"playEffect", "playMusic"}));
    EXPECT_EQ(rec->events.back().path, "sounds/a.mp3");
}

TEST_F(CoreAudioTest, SetAudioSavesOnlyOnChange) {
    am()->setAudio(true);  // the current value
    EXPECT_FALSE(store().hasKey("KEY_AUDIO"));
    am()->playBgm("sounds/a.mp3", true);
    ops();
    am()->setAudio(false);
    EXPECT_EQ(ops(), (Ops{"stopMusic", "stopAllEffects"}));
    EXPECT_EQ(am()->getCurrentBgm(), "");
    // One change writes all five settings, not only the master switch.
    for (const char* k : {"KEY_AUDIO", "KEY_AUDIO_BGM", "KEY_AUDIO_SFX", "KEY_AUDIO_BGM_VOLUME",
                          "KEY_AUDIO_SFX_VOLUME"}) {
        EXPECT_TRUE(store().hasKey(k)) << k;
    }
    // The default is the opposite of the expected value, so a missing entry cannot pass.
    EXPECT_FALSE(store().getBool("KEY_AUDIO", true));
}

// Muting for a video leaves the saved switch alone, so a process killed during the video
// does not start muted, and unmuting follows the switch as it stands.
TEST_F(CoreAudioTest, VideoMuteIsNeverSaved) {
    // Muting stops both channels even with nothing playing; the two requests after it add no
    // operation.
    am()->setVideoMute(true);
    am()->playBgm("sounds/a.mp3", true);
    am()->playSfx("sounds/s.wav", false);
    EXPECT_EQ(ops(), (Ops{"stopMusic", "stopAllEffects"}));
    EXPECT_FALSE(store().hasKey("KEY_AUDIO"));
    delete AudioManager::getInstance();  // as a new process would
    EXPECT_TRUE(am()->getAudio());
    EXPECT_FALSE(am()->isVideoMuted());

    am()->setVideoMute(true);
    am()->setVideoMute(false);
    ops();
    am()->playBgm("sounds/a.mp3", true);
    EXPECT_EQ(ops(), (Ops{"playMusic"}));

    // Switched off by the player before the video: it stays off afterwards.
    am()->setAudio(false);
    // Lifting the mute must not act as switching the sound on: the master switch, off since before
    // the video, still blocks playback.
    am()->setVideoMute(true);
    am()->setVideoMute(false);
    ops();
    // A path not played before, so the silence cannot come from the rule about repeated music.
    am()->playBgm("sounds/c.mp3", true);
    EXPECT_EQ(ops(), Ops{});
}

TEST_F(CoreAudioTest, MusicAndEffectSwitches) {
    am()->playBgm("sounds/a.mp3", true);
    ops();
    // The music switch stops and blocks music only; the effect requested below still plays.
    am()->setBgm(false);
    EXPECT_EQ(ops(), (Ops{"stopMusic"}));
    EXPECT_FALSE(store().getBool("KEY_AUDIO_BGM", true));
    am()->playBgm("sounds/a.mp3", true);
    am()->playSfx("sounds/s.wav", false);
    EXPECT_EQ(ops(), (Ops{"playEffect"}));
    am()->setSfx(false);
    EXPECT_EQ(ops(), (Ops{"stopAllEffects"}));
    // One call sets and saves both volumes, and the music volume reaches the engine at once.
    am()->setVolume(0.25f);
    EXPECT_FLOAT_EQ(store().getFloat("KEY_AUDIO_BGM_VOLUME", 1.f), 0.25f);
    EXPECT_FLOAT_EQ(store().getFloat("KEY_AUDIO_SFX_VOLUME", 1.f), 0.25f);
    EXPECT_FLOAT_EQ(engine::Audio::instance().getMusicVolume(), 0.25f);
}

namespace {

// The parsed language file and the application's language outlive a single test. Each test
// therefore starts and ends with the lookup cleared, and English is set again at the end.
class CoreTextTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        LocalizedStringReset();
    }
    void TearDown() override {
        LocalizedStringReset();
        engine::Application::instance().setCurrentLanguage(engine::LanguageType::ENGLISH);
        CoreTest::TearDown();
    }
};

}  // namespace

TEST_F(CoreTextTest, LanguageChoosesTheFile) {
    dir.addAsset("localized_en.json", R"({"APP_NAME": "Tower EN", "N": 5})");
    dir.addAsset("localized_ja.json", R"({"APP_NAME": "塔"})");
    struct Case {
        engine::LanguageType lang;
        const char* name;
    } cases[] = {{engine::LanguageType::JAPANESE, "塔"},
                 {engine::LanguageType::ENGLISH, "Tower EN"},
                 {engine::LanguageType::OTHER, "Tower EN"},
                 {engine::LanguageType::CHINESE, "Tower EN"}};
    for (const Case& c : cases) {
        engine::Application::instance().setCurrentLanguage(c.lang);
        // Without the reset, the file parsed for the previous row would answer for this language
        // too.
        LocalizedStringReset();
        EXPECT_EQ(LocalizedString("APP_NAME", "ERROR"), c.name);
        EXPECT_EQ(LocalizedString("MISSING", "ERROR"), "ERROR");
    }
    // A member that is not a text gives the fallback.
    EXPECT_EQ(LocalizedString("N", "Install"), "Install");
    // The parsed file is kept: a later change of the file is not seen.
    dir.addAsset("localized_en.json", R"({"APP_NAME": "changed"})");
    // The loop ended on CHINESE, which has no file of its own here and reads the English one, so
    // that is the file still held.
    EXPECT_EQ(LocalizedString("APP_NAME", "ERROR"), "Tower EN");
}

TEST_F(CoreTextTest, BrokenFileLogsAndFallsBackThenRetries) {
    dir.addAsset("localized_en.json", "{ not json");
    {
        LogLines log;
        EXPECT_EQ(LocalizedString("APP_NAME", "ERROR"), "ERROR");
        EXPECT_TRUE(log.contains("LocalizedString: JSON error"));
    }
    dir.addAsset("localized_en.json", R"({"APP_NAME": "fixed"})");
    // Found without a reset: a failed parse is not kept, so the next lookup reads the file again.
    EXPECT_EQ(LocalizedString("APP_NAME", "ERROR"), "fixed");
}

TEST_F(CoreTextTest, ShippedFilesHoldTheKeys) {
    engine::FileUtils::instance().addSearchPath(QV_ARTWORKS_DIR);
    for (auto lang : {engine::LanguageType::ENGLISH, engine::LanguageType::JAPANESE}) {
        engine::Application::instance().setCurrentLanguage(lang);
        LocalizedStringReset();
        for (const char* k : {"APP_NAME", "SHARE_DESC", "SHARE_URL_AND", "MOREAPP_URL_AND", "MSG_FB",
                              "LINK_FB", "TXT_OK", "CANCEL_TEXT", "NOTICE_TEXT", "INSTALL_TEXT"}) {
            // A missing key returns the fallback, so getting ERROR back means the file lacks it.
            EXPECT_NE(LocalizedString(k, "ERROR"), "ERROR") << k;
        }
    }
    auto paths = engine::FileUtils::instance().getSearchPaths();
    // std::remove only moves the kept paths forward and returns their new end; erase then cuts off
    // the rest. The other paths keep their order.
    paths.erase(std::remove(paths.begin(), paths.end(), std::string(QV_ARTWORKS_DIR)), paths.end());
    engine::FileUtils::instance().setSearchPaths(paths);
}

// Every text the game looks up is in both of the game's own language files, in that
// language: no box falls back to the text built into the code.
TEST_F(CoreTextTest, EveryLookedUpKeyIsInBothLanguageFiles) {
    engine::FileUtils::instance().addSearchPath(QV_ARTWORKS_DIR);
    const char* const keys[] = {"APP_NAME",    "SHARE_DESC", "SHARE_URL_AND", "MOREAPP_URL_AND",
                                "MSG_FB",      "LINK_FB",    "TXT_OK",        "CANCEL_TEXT",
                                "NOTICE_TEXT", "INSTALL_TEXT", "REVIEW_THANKS", "MSG_CANNOT_SAVE",
                                "MSG_CANNOT_SAVE_READONLY", "MSG_CANNOT_SAVE_OTHER", "MSG_STORE_CANNOT_OPEN",
                                "MSG_STORE_SET_ASIDE", "MSG_ALREADY_RUNNING"};
    std::map<std::string, std::string> english;
    // Japanese has to come last: the check after the loop uses the language left set here and
    // compares it with the text kept from the English pass.
    for (auto lang : {engine::LanguageType::ENGLISH, engine::LanguageType::JAPANESE}) {
        engine::Application::instance().setCurrentLanguage(lang);
        LocalizedStringReset();
        for (const char* key : keys) {
            SCOPED_TRACE(key);
            // The fallback is a control character, so a missing key can be told from an empty text
            // and from real wording.
            const std::string text = LocalizedString(key, "\x01");
            EXPECT_NE(text, "\x01") << "missing";
            EXPECT_FALSE(text.empty());
            if (lang == engine::LanguageType::ENGLISH) english[key] = text;
        }
    }
    // The thanks box speaks Japanese on a Japanese phone.
    EXPECT_NE(LocalizedString("REVIEW_THANKS", "Thank you!!"), english["REVIEW_THANKS"]);
}
