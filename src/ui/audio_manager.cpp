/*
 * Plays sounds by name from a catalogue and keeps one manager registered as the sound player. In
 * onCreate a manager either registers itself, destroys itself because another is known, or hands
 * over to a new one in the persistent scene. Looping sounds keep one entry per name, with a voice
 * that fades through tweens keyed by the entry's address; other sounds only leave behind the id of
 * their last voice. Music volume can rescale loops while they play, whereas sound volume is
 * applied once, when a voice starts.
 */
#include "ui/audio_manager.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace pa {

namespace {
// std::clamp would let a NaN through, so a value that is not finite becomes full volume.
float clampVolume(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f; }
}  // namespace


std::string AudioClipData::Clip(Random& random) const {
    if (_audioClips.empty()) return {};
    return _audioClips[size_t(random.rangeInt(0, int(_audioClips.size())))];
}

const AudioClipData* SFXDatatset::Find(const std::string& soundName) const {
    for (auto& i : _items)
        if (i._sfxName == soundName) return &i._audio;
    return nullptr;
}

// Each entry is compared with the earlier ones only, so the warning falls on the later copy. A
// name at 0, 2 and 5 warns once for entry 2 and twice for entry 5.
void SFXDatatset::onEnable() {
    for (size_t i = 0; i < _items.size(); ++i) {
        auto& it = _items[i];
        if (it._audio._audioClips.empty()) Log::warn("SFX Dataset: sound '" + it._sfxName + "' has no clips");
        it._audio._volume = std::clamp(it._audio._volume, 0.0f, 1.0f);
        for (size_t j = 0; j < i; ++j)
            if (_items[j]._sfxName == it._sfxName)
                Log::warn("SFX Dataset: sound '" + it._sfxName + "' is listed twice; the first entry is used");
    }
}

// Also null when the registered sound player is of another type.
AudioManager* AudioManager::Current(Services& s) { return dynamic_cast<AudioManager*>(s.soundPlayer.get()); }

AudioManager* AudioManager::Instance(Services& s, Scene* fallback) {
    if (AudioManager* m = Current(s)) return m;
    std::vector<Scene*> scenes;
    if (s.engine) {
        scenes.push_back(&s.engine->persistent());
        if (s.engine->activeScene()) scenes.push_back(s.engine->activeScene());
    } else if (fallback) {
        scenes.push_back(fallback);
    }
    // The persistent scene is searched before the active one. Managers marked as duplicates are
    // skipped, since they refuse to play and are on their way out.
    for (Scene* sc : scenes)
        for (AudioManager* m : sc->findComponents<AudioManager>())
            if (!m->_duplicate) {
                s.soundPlayer = m;
                return m;
            }
    Scene* home = s.engine ? &s.engine->persistent() : fallback;
    if (!home) return nullptr;
    // The new manager registers itself in onCreate, so the result is read back through Current
    // rather than taken from addComponent.
    home->createObject("AudioManager")->addComponent<AudioManager>();
    return Current(s);
}

void AudioManager::onCreate() {
    if (AudioManager* known = Current(services()); known && known != this) {
        // one manager for the whole run, however many scenes bring their own
        _duplicate = true;
        // The whole object goes here, while the move below removes only the component and leaves
        // the rest of its object in the scene.
        scene().destroy(&object());
        return;
    }
    Engine* engine = services().engine;
    if (engine && &scene() != &engine->persistent()) {
        // a manager authored in a scene moves to the persistent scene so it outlives loads
        _duplicate = true;
        auto m = std::make_unique<AudioManager>();
        // The catalogue is copied before attach, so that the new manager's onCreate finds it set
        // and does not look up the default one.
        m->_sfxData = _sfxData;
        engine->persistent().createObject("AudioManager")->attach(std::move(m));
        scene().destroy(this);
        return;
    }
    services().soundPlayer = this;
    if (PrefsStore* prefs = services().prefs) {
        _musicVolume = clampVolume(prefs->getFloat(kMusicVolumeKey, 1.0f));
        _soundVolume = clampVolume(prefs->getFloat(kSoundVolumeKey, 1.0f));
    }
    if (!_sfxData && services().assets) _sfxData = services().assets->get<SFXDatatset>("SFX Dataset");
    if (!_sfxData) Log::warn("AudioManager: no sound catalogue \"SFX Dataset\"; the game stays silent");
}

void AudioManager::onDestroy() {
    // Only the registered manager may clear the slot; a duplicate that dies must not unregister
    // the real one.
    if (services().soundPlayer.get() == this) services().soundPlayer.reset();
    if (_duplicate) return;
    if (AudioDevice* audio = services().audio)
        for (auto& [name, src] : _loopingSources)
            if (src.voice) audio->stop(src.voice);
}

// The list of missing clips limits the warning to one per clip name, however often the sound is
// asked for.
bool AudioManager::clipUsable(const std::string& clip) {
    AudioDevice* audio = services().audio;
    if (clip.empty() || !audio) return false;
    if (audio->hasClip(clip)) return true;
    if (std::find(_missingClips.begin(), _missingClips.end(), clip) == _missingClips.end()) {
        _missingClips.push_back(clip);
        Log::warn("AudioManager: no clip named '" + clip + "' on the audio device");
    }
    return false;
}

// A name stays in the map after its voice has ended, so the device has to be asked.
bool AudioManager::stillPlaying(const std::string& soundName) const {
    auto it = _playingSounds.find(soundName);
    AudioDevice* audio = services().audio;
    return it != _playingSounds.end() && audio && audio->isPlaying(it->second);
}

// The entry keeps the volume before music scaling, and only the product goes to the device: 0.5 at
// music volume 0.4 plays at 0.2. SetMusicVolume relies on this to rescale without losing the
// original.
void AudioManager::setLoopVolume(const std::string& name, float v) {
    auto it = _loopingSources.find(name);
    if (it == _loopingSources.end()) return;
    it->second.volume = v;
    if (AudioDevice* audio = services().audio; audio && it->second.voice)
        audio->setVolume(it->second.voice, v * _musicVolume);
}

void AudioManager::SetMusicVolume(float v) {
    _musicVolume = clampVolume(v);
    if (PrefsStore* prefs = services().prefs) prefs->setFloat(kMusicVolumeKey, _musicVolume);
    if (AudioDevice* audio = services().audio)
        for (auto& [name, src] : _loopingSources)
            if (src.voice) audio->setVolume(src.voice, src.volume * _musicVolume);
}

// Voices already sounding keep their volume; the new one counts from the next sound that does not
// loop.
void AudioManager::SetSoundVolume(float v) {
    _soundVolume = clampVolume(v);
    if (PrefsStore* prefs = services().prefs) prefs->setFloat(kSoundVolumeKey, _soundVolume);
}

// OneShot matters only for sounds that do not loop: true lets copies overlap, false ignores the
// call while the last one still plays. For looping sounds only fade matters, and a loop that
// already plays is left alone.
void AudioManager::PlaySound(const std::string& soundName, bool OneShot, bool fade) {
    if (_duplicate || !_sfxData) return;
    const AudioClipData* entry = _sfxData->Find(soundName);
    AudioDevice* audio = services().audio;
    if (!entry || !audio) return;
    float volume = entry->Volume();

    if (!entry->IsLooping()) {
        // the check asks about the clip that actually played last, not a new random pick
        if (!OneShot && stillPlaying(soundName)) return;
        std::string clip = entry->Clip(services().random);
        if (!clipUsable(clip)) return;
        if (VoiceId v = audio->play(clip, volume * _soundVolume, false)) _playingSounds[soundName] = v;
        return;
    }

    auto it = _loopingSources.find(soundName);
    if (it == _loopingSources.end()) {
        // The clip is picked when the entry is first made; later starts of this loop reuse it.
        std::string clip = entry->Clip(services().random);
        if (!clipUsable(clip)) return;
        it = _loopingSources.emplace(soundName, LoopSource{clip}).first;
    }
    // Entries are never erased and a std::map does not move them, so this address stays valid as
    // the tween key.
    LoopSource& src = it->second;
    auto& tweens = scene().tweens();
    bool playing = src.voice && audio->isPlaying(src.voice);
    // A loop that is fading out goes on below with its old voice, so it swells again without
    // restarting the clip.
    if (playing && !src.stopping) return;
    tweens.kill(&src);  // a stop-fade must not end the loop that was just asked for
    src.stopping = false;
    if (!playing) {
        src.voice = audio->play(src.clip, fade ? 0.0f : volume * _musicVolume, true);
        src.volume = fade ? 0.0f : volume;
        if (!src.voice) return;
    }
    if (!fade) {
        setLoopVolume(soundName, volume);
        return;
    }
    Ref<AudioManager> self = this;
    std::string name = soundName;
    // The fade starts at the present volume. A loop caught at 0.2 on its way down from 0.8 climbs
    // from 0.2 back to 0.8, without a jump.
    tweens.value(life(), &src, src.volume, volume, kFadeTime, [self, name](float v) {
        if (self) self->setLoopVolume(name, v);
    });
}

// Only looping sounds can be stopped; any other name has no entry here and the call does nothing.
void AudioManager::StopSound(const std::string& soundName, bool fade) {
    if (_duplicate) return;
    auto it = _loopingSources.find(soundName);
    if (it == _loopingSources.end()) return;
    LoopSource& src = it->second;
    AudioDevice* audio = services().audio;
    auto& tweens = scene().tweens();
    tweens.kill(&src);
    bool playing = audio && src.voice && audio->isPlaying(src.voice);
    // Without a sounding voice there is nothing to fade, so the entry is reset at once.
    if (!fade || !playing) {
        if (audio && src.voice) audio->stop(src.voice);
        src.voice = 0;
        src.stopping = false;
        return;
    }
    // The voice still plays during the fade; this flag is what lets PlaySound tell it from a loop
    // that should be left alone.
    src.stopping = true;
    Ref<AudioManager> self = this;
    std::string name = soundName;
    tweens
        .value(life(), &src, src.volume, 0.0f, kFadeTime,
               [self, name](float v) {
                   if (self) self->setLoopVolume(name, v);
               })
        .onComplete([self, name] {
            if (!self) return;
            auto i = self->_loopingSources.find(name);
            if (i == self->_loopingSources.end()) return;
            if (AudioDevice* a = self->services().audio; a && i->second.voice) a->stop(i->second.voice);
            // The entry itself stays, with its clip, ready for the next PlaySound.
            i->second.voice = 0;
            i->second.stopping = false;
        });
}

// Also true while the loop fades out, until its voice is stopped.
bool AudioManager::IsLoopPlaying(const std::string& soundName) const {
    auto it = _loopingSources.find(soundName);
    AudioDevice* audio = services().audio;
    return it != _loopingSources.end() && audio && it->second.voice && audio->isPlaying(it->second.voice);
}

// The volume before music scaling. After a stop without a fade it still holds the last value, so
// it does not tell whether the loop plays.
float AudioManager::LoopVolume(const std::string& soundName) const {
    auto it = _loopingSources.find(soundName);
    return it == _loopingSources.end() ? 0.0f : it->second.volume;
}

}  // namespace pa
