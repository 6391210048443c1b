// Audio for headless runs and machines without a sound device: plays nothing but keeps
// time, so game code that waits for a sound to end behaves the same everywhere.
#include <unordered_map>

#include "platform/audio.h"
#include "platform/log.h"

namespace pa {
namespace {

class SilentAudio final : public AudioDevice {
public:
    void addClip(const AudioClip& clip) override { lengths_[clip.name] = clip.seconds(); }
    bool hasClip(const std::string& name) const override { return lengths_.count(name) != 0; }
    bool playsSamples() const override { return false; }

    // A voice takes a copy of the clip's length, so registering the clip again changes later plays
    // but not this one.
    VoiceId play(const std::string& clip, float volume, bool loop) override {
        auto it = lengths_.find(clip);
        if (it == lengths_.end()) {
            Log::warn("audio: no clip named '" + clip + "'");
            return 0;
        }
        // Counting starts at 1, which leaves 0 to mean no voice. An ended id can still be passed
        // to stop and isPlaying, whose lookups simply miss.
        VoiceId id = ++next_;
        voices_[id] = {it->second, loop};
        return id;
    }
    void setVolume(VoiceId, float) override {}
    void stop(VoiceId voice) override { voices_.erase(voice); }
    bool isPlaying(VoiceId voice) const override { return voices_.count(voice) != 0; }

    // One-shot voices count down and are dropped at zero; looping ones stay until stop. A 0.5
    // second clip stepped by 0.2 has 0.3, then 0.1 left, and ends on the third step.
    void advance(float dt) override {
        if (dt <= 0) return;
        // erase returns the next entry, so the loop advances by hand only when nothing was
        // removed.
        for (auto it = voices_.begin(); it != voices_.end();) {
            if (!it->second.loop) it->second.remaining -= dt;
            if (!it->second.loop && it->second.remaining <= 0)
                it = voices_.erase(it);
            else
                ++it;
        }
    }

private:
    struct Voice {
        float remaining;
        bool loop;
    };
    std::unordered_map<std::string, float> lengths_;
    std::unordered_map<VoiceId, Voice> voices_;
    VoiceId next_ = 0;
};

class NoHaptics final : public Haptics {
public:
    void lightImpact() override {}
};

}  // namespace

std::unique_ptr<AudioDevice> makeSilentAudio() { return std::make_unique<SilentAudio>(); }
std::unique_ptr<Haptics> makeNoHaptics() { return std::make_unique<NoHaptics>(); }

}  // namespace pa
