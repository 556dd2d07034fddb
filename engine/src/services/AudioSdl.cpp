/*
 * Plays music and sound effects through SDL_mixer. The factory at the end hands out a backend only
 * after open() has succeeded. Music and effects are loaded on first use and cached under the path
 * the caller gave, so preloading is the same lookup with the result dropped. An effect goes from
 * its cached chunk to a pitched copy if needed, then to a free channel, where volume and panning
 * are set and an id is recorded so that stopEffect() can find it again.
 */
#include "engine/Audio.h"

#include "engine/FileUtils.h"
#include "engine/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace engine {

namespace {

// Rounds to the nearest mixer step and clamps to 0..128: 0.5 gives 64, 1.5 gives 128. SDL_mixer
// takes a negative volume as a query that changes nothing, so the lower clamp is what makes a
// negative input silent.
int mixVolume(float v) {
    int m = static_cast<int>(v * MIX_MAX_VOLUME + 0.5f);
    return m < 0 ? 0 : (m > MIX_MAX_VOLUME ? MIX_MAX_VOLUME : m);
}

class SdlAudioBackend : public AudioBackend {
public:
    // Each flag is set right after its stage succeeds. When a later stage fails, the destructor
    // reads the flags and undoes just the stages that were reached.
    bool open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            log("Audio: SDL audio unavailable: %s", SDL_GetError());
            return false;
        }
        subsystem_ = true;
        Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
            log("Audio: no sound device: %s", Mix_GetError());
            return false;
        }
        mixerOpen_ = true;
        // Mix_AllocateChannels returns the number of channels it really has, so the table gets one
        // entry per channel. An entry of 0 means no id.
        channelIds_.assign(static_cast<size_t>(Mix_AllocateChannels(32)), 0);
        log("Audio: SDL2_mixer on %s", SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?");
        return true;
    }

    // Playback is halted before the samples are freed, and everything the mixer loaded is freed
    // before the device is closed. The subsystem goes last and on its own flag, since it can be up
    // without the mixer.
    ~SdlAudioBackend() override {
        if (mixerOpen_) {
            Mix_HaltChannel(-1);
            Mix_HaltMusic();
            for (auto& m : music_) Mix_FreeMusic(m.second);
            for (auto& p : pitched_) freePitched(p.second);
            for (auto& c : chunks_) Mix_FreeChunk(c.second);
            Mix_CloseAudio();
        }
        if (subsystem_) {
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    const char* name() const override { return "sdl2_mixer"; }

    void playMusic(const std::string& path, bool loop) override {
        Mix_Music* m = loadMusic(path);
        if (!m) return;
        // Mix_PlayMusic takes a number of plays, so 1 is once; Mix_PlayChannel in playEffect()
        // takes a number of repeats, so there 0 is once. In both, -1 loops forever.
        if (Mix_PlayMusic(m, loop ? -1 : 1) != 0) log("Audio: cannot play %s: %s", path.c_str(), Mix_GetError());
        currentMusic_ = path;
    }

    // Release frees just the music started last; other preloaded tracks stay cached. Without
    // release currentMusic_ is kept, so a later call with release can still free the track.
    void stopMusic(bool release) override {
        Mix_HaltMusic();
        if (release && !currentMusic_.empty()) {
            auto it = music_.find(currentMusic_);
            if (it != music_.end()) {
                Mix_FreeMusic(it->second);
                music_.erase(it);
            }
            currentMusic_.clear();
        }
    }

    void pauseMusic() override { Mix_PauseMusic(); }
    void resumeMusic() override { Mix_ResumeMusic(); }
    void preloadMusic(const std::string& path) override { loadMusic(path); }
    // Paused music still counts as playing for Mix_PlayingMusic, hence the second test.
    bool isMusicPlaying() const override { return Mix_PlayingMusic() && !Mix_PausedMusic(); }
    void setMusicVolume(float v) override { Mix_VolumeMusic(mixVolume(v)); }

    // Returns 0 when nothing was started. A bad pitch is no such case: pitchedChunk() falls back
    // to the unpitched chunk and the effect still plays.
    unsigned playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) override {
        Mix_Chunk* c = loadChunk(path);
        if (!c) return 0;
        c = pitchedChunk(path, c, pitch);
        int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
        if (channel < 0) {
            log("Audio: no free channel for %s", path.c_str());
            return 0;
        }
        // A channel keeps the volume of whatever it played before, so it is set anew for each
        // effect.
        Mix_Volume(channel, mixVolume(effectsVolume_ * gain));
        float p = pan < -1.f ? -1.f : (pan > 1.f ? 1.f : pan);
        // The two sides share 254: pan 0 gives 127 and 127, pan 0.5 gives 63 and 190, pan 1 gives
        // 0 and 254. The clamp above keeps both values within a Uint8.
        Mix_SetPanning(channel, static_cast<Uint8>(127 * (1.f - p)), static_cast<Uint8>(127 * (1.f + p)));
        unsigned id = nextId_++;
        if (static_cast<size_t>(channel) < channelIds_.size()) channelIds_[static_cast<size_t>(channel)] = id;
        return id;
    }

    void stopEffect(unsigned id) override {
        for (size_t ch = 0; ch < channelIds_.size(); ++ch) {
            // A channel reused by a later effect carries the later id: stopping an old id leaves it.
            if (channelIds_[ch] == id && Mix_Playing(static_cast<int>(ch))) {
                Mix_HaltChannel(static_cast<int>(ch));
                channelIds_[ch] = 0;
            }
        }
    }

    void stopAllEffects() override { Mix_HaltChannel(-1); }
    void pauseAllEffects() override { Mix_Pause(-1); }
    void resumeAllEffects() override { Mix_Resume(-1); }
    void preloadEffect(const std::string& path) override { loadChunk(path); }

    // The pitched copies go first, then the original. Channels using a chunk are halted before it
    // is freed, as the mixer would otherwise go on reading released samples.
    void unloadEffect(const std::string& path) override {
        auto it = chunks_.find(path);
        if (it == chunks_.end()) return;
        auto playing = [](Mix_Chunk* c) {
            // An argument of -1 only asks for the channel count and changes nothing.
            for (int ch = 0; ch < Mix_AllocateChannels(-1); ++ch)
                if (Mix_GetChunk(ch) == c) Mix_HaltChannel(ch);
        };
        // Keys sort by path, then by pitch step, and steps are positive, so the copies of one path
        // form a single run starting at {path, 0}.
        for (auto p = pitched_.lower_bound({path, 0}); p != pitched_.end() && p->first.first == path;) {
            playing(p->second.chunk);
            freePitched(p->second);
            p = pitched_.erase(p);
        }
        playing(it->second);
        Mix_FreeChunk(it->second);
        chunks_.erase(it);
    }

    // The value is kept for effects started later and also applied at once to all channels.
    void setEffectsVolume(float v) override {
        effectsVolume_ = v;
        Mix_Volume(-1, mixVolume(v));
    }

private:
    // The cache key is the path as given, not the resolved one, so a cached track stays in use
    // after the search paths change. Failures are not cached: the next call tries the file again.
    Mix_Music* loadMusic(const std::string& path) {
        auto it = music_.find(path);
        if (it != music_.end()) return it->second;
        std::string full = FileUtils::instance().fullPathForFilename(path);
        if (full.empty()) return nullptr;
        Mix_Music* m = Mix_LoadMUS(full.c_str());
        if (!m) {
            log("Audio: cannot load music %s: %s", full.c_str(), Mix_GetError());
            return nullptr;
        }
        music_[path] = m;
        return m;
    }

    // Mix_LoadWAV decodes the whole file and converts it to the device format. pitchedChunk()
    // relies on this when it describes the samples with Mix_QuerySpec.
    Mix_Chunk* loadChunk(const std::string& path) {
        auto it = chunks_.find(path);
        if (it != chunks_.end()) return it->second;
        std::string full = FileUtils::instance().fullPathForFilename(path);
        if (full.empty()) return nullptr;
        Mix_Chunk* c = Mix_LoadWAV(full.c_str());
        if (!c) {
            log("Audio: cannot load effect %s: %s", full.c_str(), Mix_GetError());
            return nullptr;
        }
        chunks_[path] = c;
        return c;
    }

    // A copy of an effect resampled for one pitch: the buffer is ours, the chunk only points at it.
    struct Pitched {
        Mix_Chunk* chunk = nullptr;
        Uint8* buffer = nullptr;
    };

    // Mix_FreeChunk does not release a buffer passed to Mix_QuickLoad_RAW, so the buffer is freed
    // separately, after the chunk that points at it. The reset makes a second call harmless.
    static void freePitched(Pitched& p) {
        if (p.chunk) Mix_FreeChunk(p.chunk);
        SDL_free(p.buffer);
        p = Pitched{};
    }

    // Pitch changes speed and pitch together, as the phone's effect player does: the samples
    // are taken as recorded at rate x pitch and converted to the device rate. One copy per
    // effect and pitch (in steps of 1/100), kept until the effect is unloaded.
    Mix_Chunk* pitchedChunk(const std::string& path, Mix_Chunk* base, float pitch) {
        if (!std::isfinite(pitch) || pitch <= 0.f) pitch = 1.f;
        pitch = pitch < kMinPitch ? kMinPitch : (pitch > kMaxPitch ? kMaxPitch : pitch);
        // Whole steps make a dependable map key where floats would not: 1.5 becomes 150, and 1.004
        // becomes 100, which needs no copy at all.
        const int step = static_cast<int>(std::lround(pitch * 100.f));
        if (step == 100) return base;
        const auto key = std::make_pair(path, step);
        auto it = pitched_.find(key);
        if (it != pitched_.end()) return it->second.chunk;
        int rate = 0, channels = 0;
        Uint16 format = 0;
        SDL_AudioCVT cvt;
        // At 44100 Hz and step 150 the samples are declared as 66150 Hz and converted down to
        // 44100, which leaves two thirds of them, so the effect plays 1.5 times as fast. Adding 50
        // rounds the division. Format and channel count stay the same.
        if (Mix_QuerySpec(&rate, &format, &channels) == 0 ||
            SDL_BuildAudioCVT(&cvt, format, static_cast<Uint8>(channels), (rate * step + 50) / 100, format,
                              static_cast<Uint8>(channels), rate) < 0) {
            log("Audio: cannot change the pitch of %s: %s", path.c_str(), SDL_GetError());
            return base;
        }
        Pitched p;
        cvt.len = static_cast<int>(base->alen);
        // SDL_ConvertAudio works in place and may need more room than the input on the way, so the
        // buffer is len_mult times the source length. The finished length is len_cvt.
        p.buffer = static_cast<Uint8*>(SDL_malloc(static_cast<size_t>(cvt.len) * static_cast<size_t>(cvt.len_mult)));
        if (p.buffer) {
            std::memcpy(p.buffer, base->abuf, base->alen);
            cvt.buf = p.buffer;
            if (SDL_ConvertAudio(&cvt) == 0) p.chunk = Mix_QuickLoad_RAW(p.buffer, static_cast<Uint32>(cvt.len_cvt));
        }
        // Reached when the allocation, the conversion or the chunk creation failed. Nothing is
        // cached then, so a later play tries again.
        if (!p.chunk) {
            log("Audio: cannot change the pitch of %s: %s", path.c_str(), SDL_GetError());
            freePitched(p);
            return base;
        }
        p.chunk->volume = base->volume;
        pitched_[key] = p;
        return p.chunk;
    }

    static constexpr float kMinPitch = 0.5f, kMaxPitch = 2.f;  // the phone's range
    bool subsystem_ = false, mixerOpen_ = false;
    std::map<std::pair<std::string, int>, Pitched> pitched_;
    std::map<std::string, Mix_Music*> music_;
    std::map<std::string, Mix_Chunk*> chunks_;
    // Indexed by mixer channel: the id of the effect started there last. It is not cleared when an
    // effect ends by itself, which is why stopEffect() also asks Mix_Playing.
    std::vector<unsigned> channelIds_;
    std::string currentMusic_;
    float effectsVolume_ = 1.f;
    // Starts at 1 because playEffect() returns 0 for failure.
    unsigned nextId_ = 1;
};

}  // namespace

std::unique_ptr<AudioBackend> createSdlAudioBackend() {
    std::unique_ptr<SdlAudioBackend> b(new SdlAudioBackend);
    // On failure the unique_ptr destroys the half-opened backend, and its destructor releases what
    // open() had acquired.
    if (!b->open()) return nullptr;
    return std::unique_ptr<AudioBackend>(b.release());
}

}  // namespace engine
