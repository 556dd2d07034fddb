/*
 * Checks the engine's audio front end and its application services. Audio is a singleton that
 * forwards to an exchangeable backend: a recorder that lists the calls, a silent one, or SDL's
 * mixer on the dummy and disk drivers, which need no sound card. Volumes live in the singleton and
 * outlast both backend and test, so a test sets up what it depends on. For real playback, monoWav
 * builds the input in memory and leftChannel reads back what the device wrote. The Application
 * tests cover locale codes and the check that decides which addresses open.
 */
#include "engine/Application.h"
#include "engine/Audio.h"
#include "engine/Log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

using engine::Audio;
using engine::AudioEvent;
using engine::RecordingAudioBackend;

namespace {
// Installs a fresh recorder and returns a view of it. Audio owns the recorder, so the pointer is
// valid only until the backend is next replaced.
RecordingAudioBackend* useRecorder() {
    auto rec = std::make_unique<RecordingAudioBackend>();
    // Taken before the move, which leaves rec empty.
    RecordingAudioBackend* raw = rec.get();
    Audio::instance().setBackend(std::move(rec));
    return raw;
}
}  // namespace

TEST(Audio, MusicAndEffectsReachTheBackendWithTheGamesPaths) {
    TempDir tmp;
    tmp.addAsset("sounds/BGM/main.mp3");
    tmp.addAsset("sounds/SFX/hit.wav");
    RecordingAudioBackend* rec = useRecorder();
    Audio& a = Audio::instance();
    a.playMusic("sounds/BGM/main.mp3", true);
    EXPECT_TRUE(a.isMusicPlaying());
    a.pauseMusic();
    EXPECT_FALSE(a.isMusicPlaying());
    a.resumeMusic();
    EXPECT_TRUE(a.isMusicPlaying());
    unsigned id1 = a.playEffect("sounds/SFX/hit.wav");
    unsigned id2 = a.playEffect("sounds/SFX/hit.wav", true, 1.5f, -1.f, 0.5f);
    // An id of 0 means that nothing played. Two plays of one file need different ids, or
    // stopEffect could not end just one of them.
    EXPECT_NE(id1, 0u);
    EXPECT_NE(id1, id2);
    a.stopEffect(id1);
    a.stopEffect(0);  // "nothing played" is not passed on
    a.stopMusic(true);
    EXPECT_FALSE(a.isMusicPlaying());
    a.resumeMusic();
    EXPECT_FALSE(a.isMusicPlaying()) << "resume after stop plays nothing";

    std::vector<std::string> ops;
    for (const AudioEvent& e : rec->events) ops.push_back(e.op);
    // Nine play, pause, resume and stop calls leave eight events: stopEffect(0) is held back,
    // while the resume after the stop is passed on and still starts nothing.
    EXPECT_EQ(ops, (std::vector<std::string>{"playMusic", "pauseMusic", "resumeMusic", "playEffect",
                                             "playEffect", "stopEffect", "stopMusic",
                                             "resumeMusic"}));
    EXPECT_EQ(rec->events[0].path, "sounds/BGM/main.mp3");
    EXPECT_TRUE(rec->events[0].loop);
    // Event 4 is the second playEffect, the looped one; event 5 is the stop, which must carry the
    // first play's id.
    EXPECT_TRUE(rec->events[4].loop);
    EXPECT_EQ(rec->events[5].id, id1);
}

TEST(Audio, VolumesAreClampedAndKeptAcrossBackends) {
    RecordingAudioBackend* rec = useRecorder();
    Audio& a = Audio::instance();
    a.setMusicVolume(1.7f);
    a.setEffectsVolume(-0.2f);
    EXPECT_EQ(a.getMusicVolume(), 1.f);
    EXPECT_EQ(a.getEffectsVolume(), 0.f);
    EXPECT_EQ(rec->musicVolume, 1.f);
    a.setMusicVolume(0.25f);
    // This replaces the first recorder, so rec must not be read from here on. The new backend has
    // to be given the stored volumes, or it would play at its own defaults.
    RecordingAudioBackend* next = useRecorder();
    EXPECT_EQ(next->musicVolume, 0.25f);
    EXPECT_EQ(next->effectsVolume, 0.f);
}

TEST(Audio, MissingFilesLogOnceAndDoNothing) {
    TempDir tmp;
    std::vector<std::string> lines;
    // The sink holds a reference to the local vector, so it has to be removed before the test
    // ends.
    engine::setLogSink([&](const std::string& l) { lines.push_back(l); });
    Audio& a = Audio::instance();
    a.setBackend(engine::createSilentAudioBackend());
    // Even the silent backend looks the file up, so a missing one gives 0 here too.
    EXPECT_EQ(a.playEffect("sounds/none.wav"), 0u);
    EXPECT_EQ(a.playEffect("sounds/none.wav"), 0u);
    a.playMusic("sounds/none.mp3");
    EXPECT_FALSE(a.isMusicPlaying());
    engine::setLogSink(nullptr);
    int mentions = 0;
    // Each comparison adds 0 or 1, so this counts lines that name the file. Two failed plays must
    // give one line.
    for (const auto& l : lines) mentions += l.find("sounds/none.wav") != std::string::npos;
    EXPECT_EQ(mentions, 1);
    // The recorder still sees the call, marked as not found.
    RecordingAudioBackend* rec = useRecorder();
    a.playEffect("sounds/none.wav");
    ASSERT_EQ(rec->events.size(), 1u);
    EXPECT_FALSE(rec->events[0].found);
}

TEST(Application, LanguageFromCodeOrEnvironment) {
    struct Case {
        const char* code;
        engine::LanguageType type;
        const char* short_;
    };
    // The language is the part before "_", "." or "@". A language without its own enum value
    // becomes OTHER but keeps its short code, as "fr" does, and the "C" locale counts as English.
    const Case cases[] = {
        {"ja_JP.UTF-8", engine::LanguageType::JAPANESE, "ja"},
        {"ja", engine::LanguageType::JAPANESE, "ja"},
        {"zh_TW", engine::LanguageType::CHINESE, "zh"},
        {"en_GB.UTF-8", engine::LanguageType::ENGLISH, "en"},
        {"fr_FR@euro", engine::LanguageType::OTHER, "fr"},
        {"C", engine::LanguageType::ENGLISH, "en"},
        {"", engine::LanguageType::ENGLISH, "en"},
    };
    auto& app = engine::Application::instance();
    for (const Case& c : cases) {
        app.setCurrentLanguageCode(c.code);
        EXPECT_EQ(app.getCurrentLanguage(), c.type) << c.code;
        EXPECT_EQ(app.getCurrentLanguageCode(), c.short_) << c.code;
    }
}

TEST(Application, OnlyWebLinksOpen) {
    auto& app = engine::Application::instance();
    // With opening switched off no browser starts, yet openURL still judges the address and
    // remembers an accepted one, which is what the loop reads.
    app.setOpenURLEnabled(false);
    // The scheme may be in capitals but needs both slashes after the colon, and a line break
    // further on refuses an address that begins well.
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com/app?id=1", true},
        {"HTTP://example.com/", true},
        {"http://a.b/$(touch /tmp/x);`id`", true},  // passed as one argument, never to a shell
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"market://details?id=x", false},
        {"https:/x", false},
        {"", false},
        {"http://a\nb", false},
    };
    for (const auto& c : cases) {
        // Copied before the call, because a refused address must leave the last accepted one in
        // place.
        std::string before = app.lastOpenedURL();
        EXPECT_EQ(app.openURL(c.first), c.second) << c.first;
        EXPECT_EQ(app.lastOpenedURL(), c.second ? std::string(c.first) : before) << c.first;
    }
}

namespace {
// A mono 16-bit WAV of the given samples.
std::string monoWav(const std::vector<int16_t>& samples, uint32_t rate) {
    // WAV numbers are stored low byte first, whatever the host's own order: le(44100, 4) gives the
    // bytes 44 AC 00 00.
    auto le = [](uint32_t v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
        return s;
    };
    uint32_t data = static_cast<uint32_t>(samples.size()) * 2;
    std::string body;
    for (int16_t v : samples) body += le(static_cast<uint16_t>(v), 2);
    // The header takes 44 bytes, and the RIFF size leaves out its own first 8, hence 36 + data.
    // Two samples give data = 4, a RIFF size of 40 and 48 bytes in total. The format fields say
    // PCM, one channel, two bytes a frame and 16 bits a sample.
    return "RIFF" + le(36 + data, 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(rate, 4) +
           le(rate * 2, 4) + le(2, 2) + le(16, 2) + "data" + le(data, 4) + body;
}

std::string silentWav(int samples) { return monoWav(std::vector<int16_t>(static_cast<size_t>(samples), 0), 22050); }
}  // namespace

TEST(Audio, MixerBackendPlaysThroughSdlsDummyDevice) {
    TempDir tmp;
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Four seconds at 22050 Hz, so that the second, unlooped play does not run out during the
    // calls below.
    tmp.addAsset("sfx/beep.wav", silentWav(22050 * 4));
    tmp.addAsset("bgm/loop.wav", silentWav(22050));
    tmp.addAsset("bgm/broken.mp3", "not audio at all");
    Audio& a = Audio::instance();
    // SDL reads the driver variable when its audio starts, so it has to be set before this call.
    ASSERT_TRUE(a.useDevice()) << "SDL's dummy driver should always open";
    EXPECT_STREQ(a.backend().name(), "sdl2_mixer");
    unsigned id = a.playEffect("sfx/beep.wav", true, 1.f, 0.5f, 0.5f);
    EXPECT_NE(id, 0u);
    unsigned id2 = a.playEffect("sfx/beep.wav");
    EXPECT_NE(id2, id);
    a.pauseAllEffects();
    a.resumeAllEffects();
    a.stopEffect(id);
    a.stopEffect(id);  // twice: harmless
    // The second play was not stopped, so the file is unloaded while a play of it may still be
    // running.
    a.unloadEffect("sfx/beep.wav");
    EXPECT_EQ(a.playEffect("sfx/none.wav"), 0u);

    a.playMusic("bgm/loop.wav", true);
    EXPECT_TRUE(a.isMusicPlaying());
    a.pauseMusic();
    EXPECT_FALSE(a.isMusicPlaying());
    a.resumeMusic();
    EXPECT_TRUE(a.isMusicPlaying());
    a.stopMusic(true);
    EXPECT_FALSE(a.isMusicPlaying());
    // This file exists but cannot be decoded, which is a different path from a missing one.
    a.playMusic("bgm/broken.mp3");  // logged, nothing plays
    EXPECT_FALSE(a.isMusicPlaying());
    // Null selects the silent backend, so backend() still has an object to return.
    a.setBackend(nullptr);  // closes the device; silent again
    EXPECT_STREQ(a.backend().name(), "silent");
}

namespace {
// What the device played: the left channel of SDL's disk driver's output (44.1 kHz, 16-bit stereo).
std::vector<int16_t> leftChannel(const std::string& path) {
    // A file that does not exist yet gives an empty result, so polling may begin before the device
    // has created it.
    std::ifstream in(path, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> left;
    // A frame is four bytes, left sample first and low byte first. The bound skips a last frame
    // that is only partly written, since the file is also read while it grows.
    for (size_t i = 0; i + 4 <= raw.size(); i += 4)
        left.push_back(static_cast<int16_t>(static_cast<uint8_t>(raw[i]) | (static_cast<uint8_t>(raw[i + 1]) << 8)));
    return left;
}
}  // namespace

// A 441 Hz tone of half a second, played with a pitch: the device plays it higher and shorter
// (or lower and longer), as the phone does.
TEST(Audio, MixerBackendPlaysEffectsAtTheirPitch) {
    TempDir tmp;
    const int rate = 44100;
    std::vector<int16_t> tone(rate / 2);
    // At 44100 Hz one period of the tone is 100 samples. The peak of 20000 fits into 16 bits and
    // lies far above the threshold of 1000 that separates sound from silence below.
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(20000 * std::sin(2 * M_PI * 441.0 * double(i) / rate));
    tmp.addAsset("sfx/tone.wav", monoWav(tone, rate));
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    // Copied at once, because the setenv calls below may invalidate the pointer that getenv
    // returned.
    const std::string savedDriver = driver ? driver : "";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIODELAY", "1", 1);  // faster than real time
    const std::string out = tmp.file("played.raw");
    ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    struct Case {
        float pitch, hz, seconds;
    };
    // Pitch multiplies the frequency and divides the length: 1.5 gives 441 * 1.5 = 661.5 Hz and
    // 0.5 / 1.5 = 1/3 of a second.
    const Case cases[] = {{1.f, 441.f, 0.5f}, {2.f, 882.f, 0.25f}, {0.5f, 220.5f, 1.f}, {1.5f, 661.5f, 1.f / 3.f}};
    Audio& a = Audio::instance();
    // The volume is kept in the singleton, and the clamping test leaves it at 0, which would make
    // this recording silent.
    a.setEffectsVolume(1.f);
    for (const Case& c : cases) {
        // The device is opened anew for each case and closed after it, so that each recording
        // holds one pitch.
        ASSERT_TRUE(a.useDevice()) << "SDL's disk driver should always open";
        ASSERT_NE(a.playEffect("sfx/tone.wav", false, c.pitch), 0u);
        if (c.pitch != 1.f) a.playEffect("sfx/tone.wav", false, c.pitch, 0.f, 0.f);  // the cached copy, silent
        // Wait (bounded) until the device has written the whole effect and some silence after it.
        // The driver writes faster than real time, so how much silence comes before the effect
        // depends on the machine's load: count from the effect's first sound, not from the start.
        const size_t after = static_cast<size_t>((c.seconds + 0.3) * rate);
        // At most 6000 waits of 5 ms, about 30 seconds of sleep. If the sound does not come, the
        // loop ends and the checks below fail instead of hanging.
        for (int i = 0; i < 6000; ++i) {
            const std::vector<int16_t> sofar = leftChannel(out);
            size_t start = 0;
            while (start < sofar.size() && std::abs(int(sofar[start])) <= 1000) ++start;
            if (start < sofar.size() && sofar.size() - start >= after) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Closing the device ends the writing, so the final read sees a file that no longer grows.
        a.setBackend(nullptr);
        const std::vector<int16_t> left = leftChannel(out);
        // Starting values that cross over: if no sample is loud enough, first stays at or above
        // last and the ASSERT below stops the test before it divides by the length.
        size_t first = left.size(), last = 0;
        for (size_t i = 0; i < left.size(); ++i) {
            if (std::abs(int(left[i])) > 1000) {
                first = std::min(first, i);
                last = i;
            }
        }
        ASSERT_LT(first, last) << "pitch " << c.pitch << ": nothing played";
        int rises = 0;
        // A sine crosses zero upwards once per period, so rises divided by seconds is its
        // frequency. One crossing more or less in half a second shifts the result by 2 Hz, well
        // inside the 2 percent allowed, which is 8.8 Hz at 441.
        for (size_t i = first + 1; i <= last; ++i)
            if (left[i - 1] < 0 && left[i] >= 0) ++rises;
        const double seconds = double(last - first) / rate;
        EXPECT_NEAR(seconds, c.seconds, 0.01) << "pitch " << c.pitch;
        EXPECT_NEAR(rises / seconds, c.hz, c.hz * 0.02) << "pitch " << c.pitch;
    }
    ::unsetenv("SDL_DISKAUDIOFILE");
    ::unsetenv("SDL_DISKAUDIODELAY");
    // An unset variable was saved as an empty string, so it is removed again instead of being set
    // to nothing.
    if (savedDriver.empty()) {
        ::unsetenv("SDL_AUDIODRIVER");
    } else {
        ::setenv("SDL_AUDIODRIVER", savedDriver.c_str(), 1);
    }
}
