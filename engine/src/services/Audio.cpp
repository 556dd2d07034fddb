/*
 * Routes music and effect calls to one replaceable backend, while the shared Audio object checks
 * files and owns the volumes. It starts with a silent backend, and a sound device or another
 * backend can be swapped in later, taking over the stored volumes. Requests to play or preload a
 * missing file stop here unless the backend asks for them. The recording backend at the end makes
 * no sound: it turns playback calls into a list of events and tracks the music state.
 */
#include "engine/Audio.h"

#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "render/Draw.h"

#include <algorithm>

namespace engine {

namespace {

float clamp01(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }

// Makes no sound but still gives callers plausible answers: music counts as playing from playMusic
// until stopMusic, even while paused, and each effect gets a new id.
class SilentAudioBackend : public AudioBackend {
public:
    const char* name() const override { return "silent"; }
    void playMusic(const std::string&, bool) override { playing_ = true; }
    void stopMusic(bool) override { playing_ = false; }
    void pauseMusic() override {}
    void resumeMusic() override {}
    void preloadMusic(const std::string&) override {}
    bool isMusicPlaying() const override { return playing_; }
    void setMusicVolume(float) override {}
    unsigned playEffect(const std::string&, bool, float, float, float) override { return nextId_++; }
    void stopEffect(unsigned) override {}
    void stopAllEffects() override {}
    void pauseAllEffects() override {}
    void resumeAllEffects() override {}
    void preloadEffect(const std::string&) override {}
    void unloadEffect(const std::string&) override {}
    void setEffectsVolume(float) override {}

private:
    bool playing_ = false;
    // Starts at 1 because Audio uses 0 for an effect that was not started.
    unsigned nextId_ = 1;
};

// Logs a missing file once per path, so a sound played every tap does not flood the log.
bool checkFile(const std::string& path) {
    if (FileUtils::instance().isFileExist(path)) return true;
    logOnce(path, "Audio: file not found");
    return false;
}

}  // namespace

std::unique_ptr<AudioBackend> createSilentAudioBackend() {
    return std::unique_ptr<AudioBackend>(new SilentAudioBackend);
}

Audio& Audio::instance() {
    static Audio audio;
    return audio;
}

// A backend exists from construction on, and setBackend replaces null with a silent one, so the
// forwarding methods use the pointer without checking it.
Audio::Audio() : backend_(createSilentAudioBackend()) {}

void Audio::setBackend(std::unique_ptr<AudioBackend> backend) {
    if (!backend) backend = createSilentAudioBackend();
    backend_ = std::move(backend);
    // The new backend has not seen earlier volume calls, so both levels are passed on: music set
    // to 0.3 before the swap stays at 0.3 after it.
    backend_->setMusicVolume(musicVolume_);
    backend_->setEffectsVolume(effectsVolume_);
}

// On failure the current backend stays in place, whichever one it is.
bool Audio::useDevice() {
    auto sdl = createSdlAudioBackend();
    if (!sdl) {
        log("Audio: no sound device; staying silent");
        return false;
    }
    setBackend(std::move(sdl));
    return true;
}

// The reference lasts until the next setBackend call, which destroys the object behind it.
AudioBackend& Audio::backend() { return *backend_; }

void Audio::playMusic(const std::string& path, bool loop) {
    // The file check comes first, so a missing file is logged even when the backend wants the
    // request anyway.
    if (!checkFile(path) && !backend_->wantsMissingFiles()) return;
    backend_->playMusic(path, loop);
}
void Audio::stopMusic(bool release) { backend_->stopMusic(release); }
void Audio::pauseMusic() { backend_->pauseMusic(); }
void Audio::resumeMusic() { backend_->resumeMusic(); }
void Audio::preloadMusic(const std::string& path) {
    if (!checkFile(path) && !backend_->wantsMissingFiles()) return;
    backend_->preloadMusic(path);
}
bool Audio::isMusicPlaying() const { return backend_->isMusicPlaying(); }
void Audio::setMusicVolume(float v) {
    // The clamped value is what gets stored, so setting 1.5 reads back as 1.
    musicVolume_ = clamp01(v);
    backend_->setMusicVolume(musicVolume_);
}
float Audio::getMusicVolume() const { return musicVolume_; }

unsigned Audio::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
    // The 0 returned for a dropped effect can be passed to stopEffect, which ignores it.
    if (!checkFile(path) && !backend_->wantsMissingFiles()) return 0;
    return backend_->playEffect(path, loop, pitch, pan, gain);
}
void Audio::stopEffect(unsigned id) {
    if (id != 0) backend_->stopEffect(id);
}
void Audio::stopAllEffects() { backend_->stopAllEffects(); }
void Audio::pauseAllEffects() { backend_->pauseAllEffects(); }
void Audio::resumeAllEffects() { backend_->resumeAllEffects(); }
void Audio::preloadEffect(const std::string& path) {
    if (!checkFile(path) && !backend_->wantsMissingFiles()) return;
    backend_->preloadEffect(path);
}
// No file check here, so an effect can be unloaded even if its file has since gone.
void Audio::unloadEffect(const std::string& path) { backend_->unloadEffect(path); }
void Audio::setEffectsVolume(float v) {
    effectsVolume_ = clamp01(v);
    backend_->setEffectsVolume(effectsVolume_);
}
float Audio::getEffectsVolume() const { return effectsVolume_; }

// --- recording backend ---

namespace {
// Events without a path count as found, so a false value always points to a named file that does
// not exist.
AudioEvent event(const char* op, const std::string& path = "", bool loop = false, unsigned id = 0) {
    AudioEvent e;
    e.op = op;
    e.path = path;
    e.loop = loop;
    e.id = id;
    e.found = path.empty() || FileUtils::instance().isFileExist(path);
    return e;
}
}  // namespace

void RecordingAudioBackend::playMusic(const std::string& p, bool loop) {
    events.push_back(event("playMusic", p, loop));
    currentMusic = p;
    musicPlaying = true;
    // New music drops any pending pause, so a later resumeMusic has nothing to restart.
    paused_ = false;
}
void RecordingAudioBackend::stopMusic(bool release) {
    events.push_back(event("stopMusic"));
    musicPlaying = false;
    paused_ = false;
    // Without release, the name of the stopped track stays readable.
    if (release) currentMusic.clear();
}
void RecordingAudioBackend::pauseMusic() {
    events.push_back(event("pauseMusic"));
    // This must test musicPlaying before the next line clears it. A second pause finds it false
    // and leaves paused_ set, so one resume still restarts the music.
    if (musicPlaying) paused_ = true;
    musicPlaying = false;
}
void RecordingAudioBackend::resumeMusic() {
    events.push_back(event("resumeMusic"));
    // Only paused music restarts; resuming after a stop adds an event but changes no state.
    if (paused_) musicPlaying = true;
    paused_ = false;
}
void RecordingAudioBackend::preloadMusic(const std::string& p) {
    events.push_back(event("preloadMusic", p));
}
// Volume changes update the field and add no event.
void RecordingAudioBackend::setMusicVolume(float v) { musicVolume = v; }
unsigned RecordingAudioBackend::playEffect(const std::string& p, bool loop, float, float, float) {
    // The id is taken first so that the event and the caller get the same number, which lets a
    // later stopEffect event be matched to its playEffect.
    unsigned id = nextId_++;
    events.push_back(event("playEffect", p, loop, id));
    return id;
}
void RecordingAudioBackend::stopEffect(unsigned id) {
    events.push_back(event("stopEffect", "", false, id));
}
void RecordingAudioBackend::stopAllEffects() { events.push_back(event("stopAllEffects")); }
void RecordingAudioBackend::pauseAllEffects() { events.push_back(event("pauseAllEffects")); }
void RecordingAudioBackend::resumeAllEffects() { events.push_back(event("resumeAllEffects")); }
void RecordingAudioBackend::preloadEffect(const std::string& p) {
    events.push_back(event("preloadEffect", p));
}
void RecordingAudioBackend::unloadEffect(const std::string& p) {
    events.push_back(event("unloadEffect", p));
}
void RecordingAudioBackend::setEffectsVolume(float v) { effectsVolume = v; }

}  // namespace engine
