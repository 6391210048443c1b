// The game's own tiny synthesiser: every sound is made at start from sine/triangle
// oscillators, ADSR envelopes and low-passed noise, so there are no audio assets to ship.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "platform/audio.h"

namespace pa {
namespace {

constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

// Lengths only: every clip keeps its length but stays silent, for devices that play nothing.
thread_local bool tLengthsOnly = false;

struct Adsr {
    float attack = 0.005f, decay = 0.1f, sustain = 0.0f, release = 0.05f;
    // Level at time t of a note held for `hold` seconds (release starts after hold).
    float at(float t, float hold) const {
        auto held = [&](float u) {
            if (u < attack) return attack > 0 ? u / attack : 1.0f;
            u -= attack;
            if (u < decay) return 1.0f + (sustain - 1.0f) * (u / decay);
            return sustain;
        };
        if (t < 0) return 0;
        if (t < hold) return held(t);
        float r = t - hold;
        if (r >= release) return 0;
        return held(hold) * (1.0f - r / release);
    }
    float length(float hold) const { return hold + release; }
};

enum class Wave { Sine, Triangle };

// Small deterministic noise so the clips are identical on every run.
struct Noise {
    uint32_t state = 0x9E3779B9u;
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(state) / 2147483648.0f - 1.0f;
    }
};

struct Voice {
    float freqStart = 440, freqEnd = 440;  // exponential glide over the note
    Wave wave = Wave::Sine;
    Adsr env;
    float hold = 0.05f;
    float gain = 1.0f;
    float vibrato = 0;  // depth in semitones (soft wobble for "water")
    float vibratoRate = 0;
};

class Canvas {
public:
    Canvas(int rate, float seconds) : rate_(rate), buf_(size_t(std::max(1.0f, seconds * float(rate))), 0.0f) {}

    void tone(float start, const Voice& v) {
        if (tLengthsOnly) return;
        float len = v.env.length(v.hold);
        int s0 = int(start * float(rate_));
        int n = int(len * float(rate_));
        float phase = 0;
        // Exponential glide by a constant per-sample ratio: no pow() per sample.
        const double step = n > 0 ? std::pow(double(v.freqEnd) / double(v.freqStart), 1.0 / double(n)) : 1.0;
        double glide = v.freqStart;
        for (int i = 0; i < n; ++i, glide *= step) {
            size_t idx = size_t(s0 + i);
            if (idx >= buf_.size()) break;
            float t = float(i) / float(rate_);
            float f = float(glide);
            if (v.vibrato > 0) f *= std::pow(2.0f, v.vibrato * std::sin(kTau * v.vibratoRate * t) / 12.0f);
            phase += f / float(rate_);
            phase -= std::floor(phase);
            float s = v.wave == Wave::Sine ? std::sin(kTau * phase) : 1.0f - 4.0f * std::abs(phase - 0.5f);
            buf_[idx] += s * v.env.at(t, v.hold) * v.gain;
        }
    }

    // Noise through a one-pole low-pass (cutoff glides from c0 to c1 Hz).
    void noise(float start, float hold, const Adsr& env, float gain, float c0, float c1, uint32_t seed = 1) {
        if (tLengthsOnly) return;
        Noise rng;
        rng.state ^= seed * 2654435761u;
        float len = env.length(hold);
        int s0 = int(start * float(rate_));
        int n = int(len * float(rate_));
        float lp = 0, lp2 = 0;
        for (int i = 0; i < n; ++i) {
            size_t idx = size_t(s0 + i);
            if (idx >= buf_.size()) break;
            float t = float(i) / float(rate_);
            float c = c0 + (c1 - c0) * (len > 0 ? t / len : 0);
            float a = 1.0f - std::exp(-kTau * c / float(rate_));
            lp += a * (rng.next() - lp);
            lp2 += a * (lp - lp2);
            buf_[idx] += lp2 * env.at(t, hold) * gain * 2.5f;
        }
    }

    std::vector<float>& data() { return buf_; }
    int rate() const { return rate_; }

private:
    int rate_;
    std::vector<float> buf_;
};

// Final soft low-pass (no harsh highs) and a peak normalise to a per-clip level.
AudioClip finish(const std::string& name, Canvas& c, float peak, float lowpassHz = 6000.0f) {
    auto& b = c.data();
    float a = 1.0f - std::exp(-kTau * lowpassHz / float(c.rate()));
    float lp = 0;
    for (auto& s : b) {
        lp += a * (s - lp);
        s = lp;
    }
    float m = 0;
    for (float s : b) m = std::max(m, std::abs(s));
    float g = m > 0 ? peak / m : 0;
    // Short fade at the end so no clip stops on a click.
    size_t fade = std::min(b.size(), size_t(c.rate() / 200));
    AudioClip clip;
    clip.name = name;
    clip.sampleRate = c.rate();
    clip.samples.resize(b.size());
    for (size_t i = 0; i < b.size(); ++i) {
        float s = b[i] * g;
        size_t fromEnd = b.size() - 1 - i;
        if (fromEnd < fade) s *= float(fromEnd) / float(fade);
        clip.samples[i] = int16_t(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
    }
    return clip;
}

float midi(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

// Effects sit a little above the ambient bed; all well inside 12 dB of it.
constexpr float kSfxPeak = 0.32f;

AudioClip harvest(int r) {
    Canvas c(r, 0.36f);
    Voice v{midi(67), midi(74), Wave::Triangle, {0.004f, 0.16f, 0.0f, 0.12f}, 0.12f, 1.0f};
    c.tone(0, v);
    Voice h{midi(79), midi(86), Wave::Sine, {0.004f, 0.1f, 0.0f, 0.08f}, 0.06f, 0.25f};
    c.tone(0.01f, h);
    return finish("harvest", c, kSfxPeak);
}

AudioClip plant(int r) {
    Canvas c(r, 0.3f);
    c.noise(0, 0.04f, {0.005f, 0.06f, 0.0f, 0.05f}, 0.5f, 900, 400, 3);
    c.tone(0.02f, {midi(60), midi(55), Wave::Sine, {0.005f, 0.12f, 0.0f, 0.08f}, 0.1f, 0.9f});
    return finish("plant", c, kSfxPeak * 0.9f);
}

AudioClip water(int r) {
    Canvas c(r, 0.55f);
    // A few soft bubbles: quick upward sine blips at random-ish pitches.
    const float starts[] = {0.0f, 0.07f, 0.15f, 0.22f, 0.31f};
    const float notes[] = {74, 79, 76, 81, 78};
    for (int i = 0; i < 5; ++i)
        c.tone(starts[i], {midi(notes[i]), midi(notes[i] + 7), Wave::Sine, {0.003f, 0.05f, 0.0f, 0.04f}, 0.03f,
                           1.0f - 0.12f * float(i)});
    c.noise(0, 0.35f, {0.05f, 0.1f, 0.4f, 0.12f}, 0.25f, 700, 500, 5);
    return finish("water", c, kSfxPeak * 0.85f);
}

AudioClip chop(int r) {
    Canvas c(r, 0.32f);
    c.tone(0, {midi(45), midi(38), Wave::Sine, {0.002f, 0.09f, 0.0f, 0.07f}, 0.05f, 1.0f});
    c.tone(0, {midi(57), midi(50), Wave::Triangle, {0.002f, 0.04f, 0.0f, 0.04f}, 0.02f, 0.4f});
    c.noise(0, 0.02f, {0.001f, 0.04f, 0.0f, 0.03f}, 0.6f, 1800, 600, 7);
    return finish("chop", c, kSfxPeak);
}

AudioClip stone(int r) {
    Canvas c(r, 0.25f);
    c.tone(0, {midi(84), midi(82), Wave::Triangle, {0.001f, 0.05f, 0.0f, 0.05f}, 0.02f, 0.7f});
    c.tone(0, {midi(91), midi(90), Wave::Sine, {0.001f, 0.03f, 0.0f, 0.03f}, 0.01f, 0.4f});
    c.noise(0, 0.01f, {0.001f, 0.02f, 0.0f, 0.02f}, 0.5f, 3500, 1500, 11);
    return finish("stone", c, kSfxPeak * 0.85f);
}

AudioClip coin(int r) {
    Canvas c(r, 0.5f);
    c.tone(0, {midi(83), midi(83), Wave::Sine, {0.002f, 0.08f, 0.3f, 0.08f}, 0.07f, 0.8f});
    c.tone(0.08f, {midi(88), midi(88), Wave::Sine, {0.002f, 0.2f, 0.0f, 0.15f}, 0.2f, 0.9f});
    c.tone(0.08f, {midi(100), midi(100), Wave::Sine, {0.002f, 0.08f, 0.0f, 0.08f}, 0.05f, 0.12f});
    return finish("coin", c, kSfxPeak * 0.85f);
}

AudioClip upgrade(int r) {
    Canvas c(r, 0.7f);
    const float notes[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) {
        float hold = i == 3 ? 0.22f : 0.07f;
        c.tone(0.075f * float(i), {midi(notes[i]), midi(notes[i]), Wave::Triangle, {0.004f, 0.1f, 0.4f, 0.14f}, hold, 0.8f});
        c.tone(0.075f * float(i), {midi(notes[i] + 12), midi(notes[i] + 12), Wave::Sine, {0.004f, 0.06f, 0.0f, 0.06f}, 0.04f, 0.2f});
    }
    return finish("upgrade", c, kSfxPeak);
}

AudioClip refuse(int r) {
    Canvas c(r, 0.35f);
    // Two slightly detuned low triangles beat against each other: a soft buzz, not a harsh one.
    c.tone(0, {midi(43), midi(41), Wave::Triangle, {0.01f, 0.05f, 0.7f, 0.1f}, 0.2f, 0.7f});
    c.tone(0, {midi(43.4f), midi(41.4f), Wave::Triangle, {0.01f, 0.05f, 0.7f, 0.1f}, 0.2f, 0.6f});
    return finish("refuse", c, kSfxPeak * 0.8f, 1500);
}

AudioClip tap(int r) {
    Canvas c(r, 0.08f);
    c.tone(0, {midi(86), midi(84), Wave::Sine, {0.001f, 0.02f, 0.0f, 0.02f}, 0.005f, 1.0f});
    c.noise(0, 0.004f, {0.001f, 0.008f, 0.0f, 0.008f}, 0.3f, 2500, 1500, 13);
    return finish("tap", c, kSfxPeak * 0.6f);
}

AudioClip pop(int r) {
    Canvas c(r, 0.16f);
    c.tone(0, {midi(62), midi(81), Wave::Sine, {0.002f, 0.05f, 0.0f, 0.04f}, 0.03f, 1.0f});
    return finish("pop", c, kSfxPeak * 0.8f);
}

AudioClip whoosh(int r) {
    Canvas c(r, 0.45f);
    c.noise(0, 0.15f, {0.12f, 0.1f, 0.5f, 0.15f}, 1.0f, 300, 1800, 17);
    return finish("whoosh", c, kSfxPeak * 0.7f);
}

AudioClip ambient(int r) {
    const float loop = 8.0f, tail = 0.5f;
    Canvas c(r, loop + tail);
    // Wind: two noise bands whose level swells slowly; the swell period divides the loop.
    if (!tLengthsOnly) {
        auto& b = c.data();
        Noise rng;
        float lpA = 0, lpA2 = 0, lpB = 0;
        float aA = 1.0f - std::exp(-kTau * 380.0f / float(r));
        float aB = 1.0f - std::exp(-kTau * 900.0f / float(r));
        for (size_t i = 0; i < b.size(); ++i) {
            float t = float(i) / float(r);
            float n = rng.next();
            lpA += aA * (n - lpA);
            lpA2 += aA * (lpA - lpA2);
            lpB += aB * (n - lpB);
            float swell = 0.65f + 0.35f * std::sin(kTau * t / 4.0f) * std::sin(kTau * t / 8.0f + 1.0f);
            float gust = 0.5f + 0.5f * std::sin(kTau * t / 2.0f + 0.5f);
            b[i] += (lpA2 * 3.0f * swell + lpB * 0.35f * gust * swell);
        }
    }
    // Birds: short chirps of two or three quick upward glides, far from the loop seam.
    struct Chirp { float at, note; int count; };
    const Chirp chirps[] = {{1.1f, 91, 2}, {3.4f, 88, 3}, {5.2f, 93, 2}, {6.6f, 89, 1}};
    for (auto& ch : chirps)
        for (int k = 0; k < ch.count; ++k)
            c.tone(ch.at + 0.09f * float(k),
                   {midi(ch.note), midi(ch.note + 5), Wave::Sine, {0.01f, 0.04f, 0.0f, 0.03f}, 0.03f, 0.06f});
    // Seamless loop: cross-fade the tail into the head, then cut to the loop length.
    auto& b = c.data();
    size_t n = size_t(loop * float(r)), f = size_t(tail * float(r));
    for (size_t i = 0; i < f; ++i) {
        float w = float(i) / float(f);
        b[i] = b[i] * w + b[n + i] * (1.0f - w);
    }
    b.resize(n);
    // Normalise without the end fade of finish(): a loop must not dip at its seam.
    float m = 0;
    for (float s : b) m = std::max(m, std::abs(s));
    AudioClip clip;
    clip.name = "ambient";
    clip.sampleRate = r;
    clip.samples.resize(n);
    float g = m > 0 ? 0.22f / m : 0;
    for (size_t i = 0; i < n; ++i) clip.samples[i] = int16_t(std::clamp(b[i] * g, -1.0f, 1.0f) * 32767.0f);
    return clip;
}

// A gentle 8-bar loop: soft triangle melody over sine pads, loops on the bar line.
AudioClip music(int r) {
    const float bpm = 96, beat = 60.0f / bpm;
    const float len = beat * 32;
    Canvas c(r, len + 1.0f);
    const float chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    for (int bar = 0; bar < 8; ++bar) {
        auto& ch = chords[bar % 4];
        for (int k = 0; k < 3; ++k)
            c.tone(float(bar) * 4 * beat, {midi(ch[k] - 12), midi(ch[k] - 12), Wave::Sine, {0.3f, 0.5f, 0.6f, 0.6f},
                                            4 * beat - 0.5f, 0.18f});
    }
    const float mel[] = {76, 79, 81, 79, 76, 74, 72, 74, 76, 72, 69, 72, 74, 76, 74, 71};
    for (int i = 0; i < 16; ++i)
        c.tone(float(i) * 2 * beat, {midi(mel[i]), midi(mel[i]), Wave::Triangle, {0.01f, 0.2f, 0.3f, 0.3f}, beat, 0.3f});
    auto& b = c.data();
    size_t n = size_t(len * float(r));
    for (size_t i = 0; i < b.size() - n && i < n; ++i) b[i] += b[n + i];  // wrap the ringing tail into the head
    b.resize(n);
    float m = 0;
    for (float s : b) m = std::max(m, std::abs(s));
    AudioClip clip;
    clip.name = "music";
    clip.sampleRate = r;
    clip.samples.resize(n);
    float g = m > 0 ? 0.2f / m : 0;
    for (size_t i = 0; i < n; ++i) clip.samples[i] = int16_t(std::clamp(b[i] * g, -1.0f, 1.0f) * 32767.0f);
    return clip;
}

}  // namespace

std::vector<AudioClip> synthesizeGameSounds(int sampleRate, bool lengthsOnly) {
    if (sampleRate < 8000 || sampleRate > 192000) sampleRate = 44100;
    std::vector<AudioClip> clips;
    tLengthsOnly = lengthsOnly;
    for (auto make : {harvest, plant, water, chop, stone, coin, upgrade, refuse, tap, pop, whoosh, ambient, music})
        clips.push_back(make(sampleRate));
    tLengthsOnly = false;
    return clips;
}

}  // namespace pa
