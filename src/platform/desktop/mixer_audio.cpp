/*
 * Loads SDL_mixer at run time, opens an audio device through it and plays named clips on up to 32
 * channels. openMixerAudio runs loadMixer first, because mix() hands out null function pointers
 * until that has worked, and it returns silent audio when loading or both attempts to open a
 * device fail. addClip converts samples to the device's format once, so play only has to start a
 * channel. Callers hold voice ids rather than channel numbers; voiceOf_ ties the two together, so
 * an old id simply stops matching once its channel is reused.
 */
#include "platform/desktop/mixer_audio.h"

#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/log.h"

namespace pa::desktop {
namespace {

// SDL_mixer and the twenty libraries it brings (decoders, a synthesiser) are loaded on the
// audio thread, while the window opens, rather than before the game starts.
struct Mixer {
    int (*allocateChannels)(int) = nullptr;
    int (*haltChannel)(int) = nullptr;
    void (*freeChunk)(Mix_Chunk*) = nullptr;
    void (*closeAudio)() = nullptr;
    Mix_Chunk* (*quickLoadRaw)(Uint8*, Uint32) = nullptr;
    int (*playChannel)(int, Mix_Chunk*, int) = nullptr;
    int (*volume)(int, int) = nullptr;
    int (*playing)(int) = nullptr;
    int (*openAudio)(int, Uint16, int, int) = nullptr;
    int (*querySpec)(int*, Uint16*, int*) = nullptr;
    bool ok = false;
};
std::once_flag g_mixerLoad;
Mixer g_mixer;

const Mixer& mix() { return g_mixer; }

bool loadMixer() {
    // A failed load still returns normally from the lambda, so call_once counts it as done and
    // later calls report the same false without another try.
    std::call_once(g_mixerLoad, [] {
        // RTLD_NOW makes an unresolved symbol fail here instead of at the first call. The handle
        // stays open because g_mixer keeps pointers into the library.
        void* lib = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            Log::info(std::string("audio: SDL_mixer could not be loaded (") + dlerror() + ")");
            return;
        }
        auto get = [lib](auto& fn, const char* name) {
            // decltype of a reference parameter is a reference type, so it is stripped to get the
            // field's function pointer type for the cast.
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
        };
        Mixer& m = g_mixer;
        get(m.allocateChannels, "Mix_AllocateChannels");
        get(m.haltChannel, "Mix_HaltChannel");
        get(m.freeChunk, "Mix_FreeChunk");
        get(m.closeAudio, "Mix_CloseAudio");
        get(m.quickLoadRaw, "Mix_QuickLoad_RAW");
        get(m.playChannel, "Mix_PlayChannel");
        get(m.volume, "Mix_Volume");
        get(m.playing, "Mix_Playing");
        get(m.openAudio, "Mix_OpenAudio");
        get(m.querySpec, "Mix_QuerySpec");
        m.ok = m.allocateChannels && m.haltChannel && m.freeChunk && m.closeAudio && m.quickLoadRaw && m.playChannel && m.volume && m.playing && m.openAudio && m.querySpec;
        if (!m.ok) Log::info("audio: SDL_mixer lacks a function it should have");
    });
    return g_mixer.ok;
}


class MixerAudio final : public AudioDevice {
public:
    MixerAudio(int rate, Uint16 format, int channels) : rate_(rate), format_(format), channels_(channels) {
        mix().allocateChannels(kChannels);
        voiceOf_.assign(kChannels, 0);
    }
    ~MixerAudio() override {
        // Channels stop before their chunks are freed. The sample buffers go last, when clips_ is
        // destroyed after this body.
        mix().haltChannel(-1);
        for (auto& [name, c] : clips_) mix().freeChunk(c.chunk);
        mix().closeAudio();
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
        // SDL converts in place, so the buffer must hold len_mult times the input; it is cut to
        // the converted length afterwards.
        c.data.resize(bytes * size_t(std::max(cvt.len_mult, 1)));
        std::memcpy(c.data.data(), clip.samples.data(), bytes);
        cvt.buf = c.data.data();
        cvt.len = int(bytes);
        if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
            Log::warn("audio: conversion failed for '" + clip.name + "'");
            return;
        }
        c.data.resize(size_t(cvt.needed ? cvt.len_cvt : cvt.len));
        // The chunk points into c.data without copying it. Moving the vector into clips_ keeps its
        // heap block, so the pointer stays valid; resizing data after this line could break it.
        c.chunk = mix().quickLoadRaw(c.data.data(), Uint32(c.data.size()));
        if (!c.chunk) return;
        auto old = clips_.find(clip.name);
        if (old != clips_.end()) {
            // A channel may still be reading the old buffer, so all of them stop before it goes. A
            // failed conversion returns earlier and leaves the old clip in use.
            mix().haltChannel(-1);
            mix().freeChunk(old->second.chunk);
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
        int ch = mix().playChannel(-1, it->second.chunk, loop ? -1 : 0);
        if (ch < 0 || ch >= kChannels) return 0;  // all channels busy: drop the sound
        // A channel keeps the volume of its previous sound, so each play sets it again.
        mix().volume(ch, toMix(volume));
        // Ids start at 1, which leaves 0 to mean that nothing was started.
        VoiceId id = ++next_;
        voiceOf_[size_t(ch)] = id;
        return id;
    }
    void setVolume(VoiceId v, float volume) override {
        if (int ch = channelOf(v); ch >= 0) mix().volume(ch, toMix(volume));
    }
    void stop(VoiceId v) override {
        if (int ch = channelOf(v); ch >= 0) {
            mix().haltChannel(ch);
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
    // Clamped to 0..1 and scaled to SDL_mixer's 0..128, so 0.5 becomes 64 and 1.7 becomes 128.
    static int toMix(float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
    // An id counts as live while its channel still carries it and is still playing. A finished
    // sound, a reused channel and id 0 all give -1, which setVolume and stop ignore.
    int channelOf(VoiceId v) const {
        if (v <= 0) return -1;
        for (int ch = 0; ch < kChannels; ++ch)
            if (voiceOf_[size_t(ch)] == v) return mix().playing(ch) ? ch : -1;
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
        // The pointer is followed at each impact, so a controller opened or closed after
        // construction is noticed, provided the owner nulls it on closing.
        if (*pad_) SDL_GameControllerRumble(*pad_, 0x2800, 0x4800, 45);
    }

private:
    SDL_GameController** pad_;
};

bool tryOpenMixer() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (mix().openAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        // Undone on failure so that a second attempt initialises audio afresh and picks its driver
        // again, this time with the hint set.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<AudioDevice> openMixerAudio() {
    if (!loadMixer()) {
        Log::info("audio: no mixer; audio is silent");
        return makeSilentAudio();
    }
    bool ok = tryOpenMixer();
    if (!ok) {
        // Saved now, because the second attempt can overwrite SDL's error text.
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
    // The device may have settled on other values than those requested, and addClip must convert
    // to what it really plays.
    mix().querySpec(&rate, &format, &channels);
    return std::make_unique<MixerAudio>(rate, format, channels);
}

std::unique_ptr<Haptics> makePadHaptics(SDL_GameController** pad) { return std::make_unique<PadHaptics>(pad); }

}  // namespace pa::desktop
