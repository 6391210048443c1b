#pragma once
// Sound output. Clips are made by the synthesiser (platform/synth.h) and registered by name.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pa {

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<int16_t> samples;  // mono
    size_t silentSamples = 0;      // a clip made for its length alone: no samples, this many
    float seconds() const {
        return sampleRate ? float(samples.empty() ? silentSamples : samples.size()) / float(sampleRate) : 0.f;
    }
};

using VoiceId = int32_t;  // 0 = none

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual void addClip(const AudioClip& clip) = 0;
    virtual bool hasClip(const std::string& name) const = 0;
    virtual VoiceId play(const std::string& clip, float volume, bool loop) = 0;
    virtual void setVolume(VoiceId voice, float volume) = 0;
    virtual void stop(VoiceId voice) = 0;
    virtual bool isPlaying(VoiceId voice) const = 0;
    // Headless devices advance their notion of time with the game clock.
    virtual void advance(float dt) { (void)dt; }
    // A device that plays nothing needs only each clip's length, not its samples.
    virtual bool playsSamples() const { return true; }
};

// Plays nothing; tracks voices by clip length so "still playing" answers as on a device.
std::unique_ptr<AudioDevice> makeSilentAudio();

class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void lightImpact() = 0;
};
std::unique_ptr<Haptics> makeNoHaptics();

}  // namespace pa
