// Music and sound effects. Backends: SDL2_mixer when a device opens, silent otherwise,
// and a recording backend that tests read. Missing files log and do nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioBackend;

class Audio {
public:
    static Audio& instance();

    // --- music ---
    void playMusic(const std::string& path, bool loop = true);
    void stopMusic(bool release = false);
    void pauseMusic();
    void resumeMusic();
    void preloadMusic(const std::string& path);
    bool isMusicPlaying() const;
    void setMusicVolume(float v);  // 0..1
    float getMusicVolume() const;

    // --- effects --- (ids start at 1; 0 means nothing played)
    unsigned playEffect(const std::string& path, bool loop = false, float pitch = 1.f,
                        float pan = 0.f, float gain = 1.f);
    void stopEffect(unsigned id);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    void preloadEffect(const std::string& path);
    void unloadEffect(const std::string& path);
    void setEffectsVolume(float v);
    float getEffectsVolume() const;

    // Takes ownership. The default is silent; the desktop program calls useDevice().
    void setBackend(std::unique_ptr<AudioBackend> backend);
    // Switches to SDL2_mixer when a device opens; false (and silent kept) otherwise.
    bool useDevice();
    AudioBackend& backend();

private:
    Audio();
    std::unique_ptr<AudioBackend> backend_;
    float musicVolume_ = 1.f, effectsVolume_ = 1.f;
};

// One recorded call of the recording backend.
struct AudioEvent {
    std::string op;    // "playMusic", "stopMusic", "pauseMusic", "resumeMusic", "playEffect", ...
    std::string path;  // file, if any
    bool loop = false;
    unsigned id = 0;
    bool found = true;  // the file exists through the search paths
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    // Paths passed below are as the game gave them; a backend resolves them itself.
    // A backend that wants calls for missing files too (the recording one) says so.
    virtual bool wantsMissingFiles() const { return false; }
    virtual void playMusic(const std::string& path, bool loop) = 0;
    virtual void stopMusic(bool release) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void preloadMusic(const std::string& path) = 0;
    virtual bool isMusicPlaying() const = 0;
    virtual void setMusicVolume(float v) = 0;
    virtual unsigned playEffect(const std::string& path, bool loop, float pitch, float pan,
                                float gain) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual void preloadEffect(const std::string& path) = 0;
    virtual void unloadEffect(const std::string& path) = 0;
    virtual void setEffectsVolume(float v) = 0;
};

std::unique_ptr<AudioBackend> createSilentAudioBackend();
// Null when no device opens.
std::unique_ptr<AudioBackend> createSdlAudioBackend();

// Records every call, missing files included; paths are recorded as the game gave them.
class RecordingAudioBackend : public AudioBackend {
public:
    const char* name() const override { return "recording"; }
    bool wantsMissingFiles() const override { return true; }
    float musicVolume = 1.f, effectsVolume = 1.f;
    std::vector<AudioEvent> events;
    bool musicPlaying = false;
    std::string currentMusic;
    void playMusic(const std::string& p, bool loop) override;
    void stopMusic(bool release) override;
    void pauseMusic() override;
    void resumeMusic() override;
    void preloadMusic(const std::string& p) override;
    bool isMusicPlaying() const override { return musicPlaying; }
    void setMusicVolume(float v) override;
    unsigned playEffect(const std::string& p, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void preloadEffect(const std::string& p) override;
    void unloadEffect(const std::string& p) override;
    void setEffectsVolume(float v) override;

private:
    unsigned nextId_ = 1;
    bool paused_ = false;
};

}  // namespace engine
