/*
 * Passes sound requests to the engine only while the saved switches and the temporary video mute
 * allow them. Starting music or an effect needs the master switch, its own switch and no mute;
 * stopping and pausing go through regardless. Switches and volumes are written to the settings
 * store as they change, while the mute and the resume permissions live only in memory.
 */
#include "GameEngine/AudioManager.h"

#include <new>

#include "engine/Audio.h"
#include "engine/Settings.h"

AudioManager* AudioManager::_audioManger = nullptr;

namespace {
const char* const kKeyAudio = "KEY_AUDIO";
const char* const kKeyBgm = "KEY_AUDIO_BGM";
const char* const kKeySfx = "KEY_AUDIO_SFX";
const char* const kKeyBgmVolume = "KEY_AUDIO_BGM_VOLUME";
const char* const kKeySfxVolume = "KEY_AUDIO_SFX_VOLUME";

engine::Settings& store() { return engine::Settings::instance(); }
engine::Audio& audio() { return engine::Audio::instance(); }
}  // namespace

// Created on first use; the nothrow form yields null instead of an exception when memory runs out.
AudioManager* AudioManager::getInstance() {
    if (!_audioManger) _audioManger = new (std::nothrow) AudioManager();
    return _audioManger;
}

void AudioManager::destroyInstance() { delete _audioManger; }

AudioManager::AudioManager() {
    audioOn = store().getBool(kKeyAudio, true);
    bgmOn = store().getBool(kKeyBgm, true);
    sfxOn = store().getBool(kKeySfx, true);
    bgmVolume = store().getFloat(kKeyBgmVolume, 1.f);
    sfxVolume = store().getFloat(kKeySfxVolume, 1.f);
    bgmResumeAllowed = true;
    sfxResumeAllowed = true;
}

AudioManager::~AudioManager() {
    // Resetting the pointer here lets the next getInstance build a new object after
    // destroyInstance.
    if (_audioManger == this) _audioManger = nullptr;
}

// Switching off silences what is playing, but switching on starts nothing: after setBgm(false) and
// setBgm(true), music returns only with the next playBgm.
void AudioManager::changeSwitch(bool& flag, bool on, void (AudioManager::*stop)()) {
    if (on == flag) return;
    flag = on;
    if (!on) (this->*stop)();
    saveSettings();
}

void AudioManager::setAudio(bool on) { changeSwitch(audioOn, on, &AudioManager::stopAll); }

void AudioManager::setVideoMute(bool muted) {
    if (muted == videoMuted) return;
    videoMuted = muted;
    // stopAll also forgets the current track, so the same file can be started again after
    // unmuting.
    if (muted) stopAll();
}

void AudioManager::playBgm(const std::string& file, bool loop) {
    if (!bgmOn || !audioOn || videoMuted) return;
    // A repeated request leaves the track as it is, even if it is paused or the new loop value
    // differs.
    if (file == currentBgm) return;
    currentBgm = file;
    audio().playMusic(file, loop);
}

void AudioManager::stopBgm() {
    // Without this, playBgm would take the same file for one already playing and ignore the
    // request.
    currentBgm.clear();
    audio().stopMusic(true);
}

void AudioManager::playSfx(const std::string& file, bool loop) {
    if (!sfxOn || !audioOn || videoMuted) return;
    audio().playEffect(file, loop, 1.f, 0.f, 1.f);
}

void AudioManager::stopSfx() { audio().stopAllEffects(); }

void AudioManager::pauseBgm(bool allowResume) {
    // The latest pause decides: after pauseBgm(false), resumeBgm(false) does nothing until a
    // forced resume or a pauseBgm(true) restores the permission.
    bgmResumeAllowed = allowResume;
    audio().pauseMusic();
}

void AudioManager::pauseSfx(bool allowResume) {
    sfxResumeAllowed = allowResume;
    audio().pauseAllEffects();
}

void AudioManager::resumeBgm(bool force) {
    if (force) bgmResumeAllowed = true;
    if (bgmResumeAllowed) audio().resumeMusic();
}

void AudioManager::resumeSfx(bool force) {
    if (force) sfxResumeAllowed = true;
    if (sfxResumeAllowed) audio().resumeAllEffects();
}

void AudioManager::pauseAll(bool allowResume) {
    pauseBgm(allowResume);
    pauseSfx(allowResume);
}

void AudioManager::resumeAll(bool force) {
    resumeBgm(force);
    resumeSfx(force);
}

void AudioManager::stopAll() {
    stopBgm();
    stopSfx();
}

void AudioManager::preloadBgm(const std::string& file) { audio().preloadMusic(file); }
void AudioManager::preloadSfx(const std::string& file) { audio().preloadEffect(file); }
void AudioManager::unloadSfx(const std::string& file) { audio().unloadEffect(file); }

// Writes all five values whichever one changed, then flushes them together.
void AudioManager::saveSettings() {
    store().setBool(kKeyAudio, audioOn);
    store().setBool(kKeyBgm, bgmOn);
    store().setBool(kKeySfx, sfxOn);
    store().setFloat(kKeyBgmVolume, bgmVolume);
    store().setFloat(kKeySfxVolume, sfxVolume);
    store().flush();
}

void AudioManager::setBgm(bool on) { changeSwitch(bgmOn, on, &AudioManager::stopBgm); }

void AudioManager::setSfx(bool on) { changeSwitch(sfxOn, on, &AudioManager::stopSfx); }

void AudioManager::setVolume(float volume) {
    setBgmVolume(volume);
    setSfxVolume(volume);
}

// Independent of the switches: the volume is applied and saved even while music is off.
void AudioManager::setBgmVolume(float volume) {
    bgmVolume = volume;
    audio().setMusicVolume(volume);
    saveSettings();
}

void AudioManager::setSfxVolume(float volume) {
    sfxVolume = volume;
    audio().setEffectsVolume(volume);
    saveSettings();
}
