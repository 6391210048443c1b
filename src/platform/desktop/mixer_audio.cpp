#include "platform/desktop/mixer_audio.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/log.h"

namespace pa::desktop {
namespace {

class MixerAudio final : public AudioDevice {
public:
    MixerAudio(int rate, Uint16 format, int channels) : rate_(rate), format_(format), channels_(channels) {
        Mix_AllocateChannels(kChannels);
        voiceOf_.assign(kChannels, 0);
    }
    ~MixerAudio() override {
        Mix_HaltChannel(-1);
        for (auto& [name, c] : clips_) Mix_FreeChunk(c.chunk);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void addClip(const AudioClip& clip) override {
        if (clip.samples.empty()) return;
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, clip.sampleRate, format_, Uint8(channels_), rate_) < 0) {
            Log::warn("audio: cannot convert clip '" + clip.name + "': " + SDL_GetError());
            return;
        }
        Clip c;
        size_t bytes = clip.samples.size() * sizeof(int16_t);
        c.data.resize(bytes * size_t(std::max(cvt.len_mult, 1)));
        std::memcpy(c.data.data(), clip.samples.data(), bytes);
        cvt.buf = c.data.data();
        cvt.len = int(bytes);
        if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
            Log::warn("audio: conversion failed for '" + clip.name + "'");
            return;
        }
        c.data.resize(size_t(cvt.needed ? cvt.len_cvt : cvt.len));
        c.chunk = Mix_QuickLoad_RAW(c.data.data(), Uint32(c.data.size()));
        if (!c.chunk) return;
        auto old = clips_.find(clip.name);
        if (old != clips_.end()) {
            Mix_HaltChannel(-1);
            Mix_FreeChunk(old->second.chunk);
            clips_.erase(old);
        }
        clips_.emplace(clip.name, std::move(c));
    }
    bool hasClip(const std::string& name) const override { return clips_.count(name) != 0; }

    VoiceId play(const std::string& clip, float volume, bool loop) override {
        auto it = clips_.find(clip);
        if (it == clips_.end()) {
            Log::warn("audio: no clip named '" + clip + "'");
            return 0;
        }
        int ch = Mix_PlayChannel(-1, it->second.chunk, loop ? -1 : 0);
        if (ch < 0 || ch >= kChannels) return 0;  // all channels busy: drop the sound
        Mix_Volume(ch, toMix(volume));
        VoiceId id = ++next_;
        voiceOf_[size_t(ch)] = id;
        return id;
    }
    void setVolume(VoiceId v, float volume) override {
        if (int ch = channelOf(v); ch >= 0) Mix_Volume(ch, toMix(volume));
    }
    void stop(VoiceId v) override {
        if (int ch = channelOf(v); ch >= 0) {
            Mix_HaltChannel(ch);
            voiceOf_[size_t(ch)] = 0;
        }
    }
    bool isPlaying(VoiceId v) const override { return channelOf(v) >= 0; }

private:
    struct Clip {
        std::vector<Uint8> data;
        Mix_Chunk* chunk = nullptr;
    };
    static constexpr int kChannels = 32;
    static int toMix(float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
    int channelOf(VoiceId v) const {
        if (v <= 0) return -1;
        for (int ch = 0; ch < kChannels; ++ch)
            if (voiceOf_[size_t(ch)] == v) return Mix_Playing(ch) ? ch : -1;
        return -1;
    }

    int rate_;
    Uint16 format_;
    int channels_;
    std::unordered_map<std::string, Clip> clips_;
    std::vector<VoiceId> voiceOf_;
    VoiceId next_ = 0;
};

class PadHaptics final : public Haptics {
public:
    explicit PadHaptics(SDL_GameController** pad) : pad_(pad) {}
    void lightImpact() override {
        if (*pad_) SDL_GameControllerRumble(*pad_, 0x2800, 0x4800, 45);
    }

private:
    SDL_GameController** pad_;
};

bool tryOpenMixer() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<AudioDevice> openMixerAudio() {
    bool ok = tryOpenMixer();
    if (!ok) {
        std::string why = SDL_GetError();
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        ok = tryOpenMixer();
        if (ok) Log::info("audio: no sound device (" + why + "); playing silently on the dummy driver");
    }
    if (!ok) {
        Log::info(std::string("audio: cannot open any audio driver (") + SDL_GetError() + "); audio is silent");
        return makeSilentAudio();
    }
    int rate = 44100, channels = 2;
    Uint16 format = AUDIO_S16SYS;
    Mix_QuerySpec(&rate, &format, &channels);
    return std::make_unique<MixerAudio>(rate, format, channels);
}

std::unique_ptr<Haptics> makePadHaptics(SDL_GameController** pad) { return std::make_unique<PadHaptics>(pad); }

}  // namespace pa::desktop
