// The single gate to sound: the player's switches and volumes, and playback through the
// engine's audio only while the switches allow it.
#pragma once

#include <string>

class AudioManager {
public:
    static AudioManager* getInstance();
    // For a fresh start in the same process (tests): the next getInstance reads the switches
    // from the store again and holds no music or video mute of the run before.
    static void destroyInstance();

    // The master switch, saved at each change.
    void setAudio(bool on);
    bool getAudio() const { return audioOn; }
    // Silences everything while a rewarded video plays, without touching the saved switch,
    // so a process killed during the video does not start muted. Unmuting goes back to the
    // switch as it stands; music starts again with the next playBgm.
    void setVideoMute(bool muted);
    bool isVideoMuted() const { return videoMuted; }

    void playBgm(const std::string& file, bool loop);
    void stopBgm();
    void playSfx(const std::string& file, bool loop);
    void stopSfx();

    void pauseBgm(bool allowResume);
    void pauseSfx(bool allowResume);
    void resumeBgm(bool force);
    void resumeSfx(bool force);
    void pauseAll(bool allowResume);
    void resumeAll(bool force);
    void stopAll();

    void preloadBgm(const std::string& file);
    void preloadSfx(const std::string& file);
    void unloadSfx(const std::string& file);

    void saveSettings();

    void setBgm(bool on);
    bool getBgm() const { return bgmOn; }
    void setSfx(bool on);
    bool getSfx() const { return sfxOn; }
    void setVolume(float volume);
    void setBgmVolume(float volume);
    void setSfxVolume(float volume);
    float getBgmVolume() const { return bgmVolume; }
    float getSfxVolume() const { return sfxVolume; }

    const std::string& getCurrentBgm() const { return currentBgm; }

    ~AudioManager();

private:
    AudioManager();
    // Sets a switch; switching it off runs `stop`; saved only when it changes.
    void changeSwitch(bool& flag, bool on, void (AudioManager::*stop)());

    bool audioOn = true;
    bool bgmOn = true;
    bool sfxOn = true;
    bool bgmResumeAllowed = true;
    bool sfxResumeAllowed = true;
    float bgmVolume = 1.f;
    float sfxVolume = 1.f;
    std::string currentBgm;
    bool videoMuted = false;

    static AudioManager* _audioManger;
};
