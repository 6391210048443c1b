#pragma once
// Every sound of the game, played by name through one manager over the sound catalogue.
#include <map>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/content.h"

namespace pa {

class Random;

struct AudioClipData {
    std::vector<std::string> _audioClips;  // clip names on the audio device
    bool _isLooping = false;
    float _volume = 1.0f;
    template <class V>
    void fields(V& v) {
        v("_audioClips", _audioClips);
        v("_isLooping", _isLooping);
        v("_volume", _volume);
    }
    // One of the clips, uniformly at random; empty when there is none.
    std::string Clip(Random& random) const;
    bool IsLooping() const { return _isLooping; }
    float Volume() const { return _volume; }
};

struct SFXItem {
    std::string _sfxName;
    AudioClipData _audio;
    template <class V>
    void fields(V& v) {
        v("_sfxName", _sfxName);
        v("_audio", _audio);
    }
};

// The sound catalogue: sound name -> clips, volume, looping. Read-only once loaded.
class SFXDatatset : public Asset {
public:
    std::vector<SFXItem> _items;
    template <class V>
    void fields(V& v) {
        v("_items", _items);
    }
    const AudioClipData* Find(const std::string& soundName) const;
    void onEnable() override;
};

class AudioManager : public Component {
public:
    static constexpr float kFadeTime = 0.3f;

    SFXDatatset* _sfxData = nullptr;
    template <class V>
    void fields(V& v) {
        v("_sfxData", _sfxData);
    }

    // The one manager: the known one, else the first found in the loaded scenes, else a new
    // "AudioManager" object in the engine's persistent scene (or in `fallback` without an
    // engine). Null only when there is neither.
    static AudioManager* Instance(Services& s, Scene* fallback = nullptr);
    // The known manager, without looking for or making one.
    static AudioManager* Current(Services& s);

    void PlaySound(const std::string& soundName, bool OneShot = true, bool fade = false);
    void StopSound(const std::string& soundName, bool fade = false);

    // Player settings, 0..1, kept in the preferences store: music scales the looping sounds,
    // sound every other one.
    static constexpr const char* kMusicVolumeKey = "MusicVolume";
    static constexpr const char* kSoundVolumeKey = "SoundVolume";
    float MusicVolume() const { return _musicVolume; }
    float SoundVolume() const { return _soundVolume; }
    void SetMusicVolume(float v);
    void SetSoundVolume(float v);

    // Introspection for tests and the operator panel.
    bool IsLoopPlaying(const std::string& soundName) const;
    float LoopVolume(const std::string& soundName) const;

protected:
    void onCreate() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    struct LoopSource {
        std::string clip;
        VoiceId voice = 0;
        float volume = 0;
        bool stopping = false;  // fading out towards a stop
    };
    bool stillPlaying(const std::string& soundName) const;
    bool clipUsable(const std::string& clip);
    void setLoopVolume(const std::string& name, float v);

    std::map<std::string, LoopSource> _loopingSources;
    std::map<std::string, VoiceId> _playingSounds;  // last one-shot voice of each name
    std::vector<std::string> _missingClips;
    bool _duplicate = false;
    float _musicVolume = 1.0f;
    float _soundVolume = 1.0f;
};

}  // namespace pa
