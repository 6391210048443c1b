/*
 * Turns JSON recipes into 16-bit clips. synthesizeSoundFile reads the document and
 * synthesizeSounds starts one task per recipe, then gathers the results in order. A task runs
 * render(), which checks the recipe while it adds wind, tones and noise into a float Canvas, and
 * ends in finish() or, for loops, normalised(), where the mix is scaled to its peak. Faults in a
 * recipe are caught inside its task and logged when the result is collected. The thread-local
 * tLengthsOnly turns drawing off; it is set on the calling thread, so tasks that need it must run
 * there.
 */
#include "platform/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <numbers>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/content.h"
#include "platform/log.h"

namespace pa {
namespace {

constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

// Lengths only: every clip keeps its length but stays silent (see synth.h).
thread_local bool tLengthsOnly = false;

// Straight lines: 0 to 1 over attack, 1 to sustain over decay, then flat until the hold ends and
// the release begins.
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
        // The release falls from the level reached at the end of the hold, not from sustain, so a
        // note let go during attack or decay does not jump. With the defaults and a hold of 0.05 s
        // it starts at 0.55.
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
    float vibrato = 0;  // depth in semitones, for a soft wobble
    float vibratoRate = 0;
};

// base + depth * sin(tau t / period + phase) * ...
struct Lfo {
    float base = 1, depth = 0;
    std::vector<std::pair<float, float>> sines;
};

// lfos holds indices into the Lfo list passed to wind() beside the bands. wind() does not check
// them; render() does while it parses.
struct Band {
    float cutoff = 500, gain = 1;
    int poles = 1;
    std::vector<int> lfos;
};

// A mix buffer that the drawing calls add to, so sounds may overlap. size_ is kept apart from buf_
// because the length must be known even when no samples are held; it is at least 1.
class Canvas {
public:
    // a canvas for a length alone holds no samples
    Canvas(int rate, float seconds) : rate_(rate), size_(size_t(std::max(1.0f, seconds * float(rate)))) {
        if (!tLengthsOnly) buf_.assign(size_, 0.0f);
    }

    void tone(float start, const Voice& v) {
        if (tLengthsOnly) return;
        float len = v.env.length(v.hold);
        int s0 = int(start * float(rate_));
        int n = int(len * float(rate_));
        float phase = 0;
        // Exponential glide by a constant per-sample ratio: no pow() per sample.
        const double step = n > 0 ? std::pow(double(v.freqEnd) / double(v.freqStart), 1.0 / double(n)) : 1.0;
        // A double, because it is multiplied once per sample and rounding errors pile up. A glide
        // from 440 to 880 Hz passes about 622 Hz at half time: equal ratios, not equal steps.
        double glide = v.freqStart;
        for (int i = 0; i < n; ++i, glide *= step) {
            size_t idx = size_t(s0 + i);
            if (idx >= buf_.size()) break;
            float t = float(i) / float(rate_);
            float f = float(glide);
            if (v.vibrato > 0) f *= std::pow(2.0f, v.vibrato * std::sin(kTau * v.vibratoRate * t) / 12.0f);
            // Phase counts cycles and is summed, not computed as f * t, so it stays continuous
            // while the pitch moves. Taking off the whole part keeps it in 0..1, which the
            // triangle formula needs: phase 0 gives -1, 0.25 gives 0, 0.5 gives 1.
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
            // Smoothing coefficient for this sample's cutoff, worked out anew because the cutoff
            // glides. At 500 Hz and a rate of 44100 it is about 0.069. The filter runs twice in
            // series, which cuts the highs harder than one pass.
            float a = 1.0f - std::exp(-kTau * c / float(rate_));
            lp += a * (rng.next() - lp);
            lp2 += a * (lp - lp2);
            buf_[idx] += lp2 * env.at(t, hold) * gain * 2.5f;
        }
    }

    // One noise source through low-pass bands whose levels follow slow LFOs (a breeze).
    void wind(const std::vector<Lfo>& lfos, const std::vector<Band>& bands) {
        if (tLengthsOnly) return;
        Noise rng;
        std::vector<float> level(lfos.size());
        std::vector<std::vector<float>> state(bands.size());
        std::vector<float> coeff(bands.size());
        for (size_t k = 0; k < bands.size(); ++k) {
            state[k].assign(size_t(std::max(bands[k].poles, 1)), 0.0f);
            coeff[k] = 1.0f - std::exp(-kTau * bands[k].cutoff / float(rate_));
        }
        for (size_t i = 0; i < buf_.size(); ++i) {
            float t = float(i) / float(rate_);
            for (size_t k = 0; k < lfos.size(); ++k) {
                float d = lfos[k].depth;
                // depth is multiplied by each sine in turn, so an LFO without sines is a constant
                // base + depth. With base 0.6, depth 0.4 and one sine of period 8 s and phase 0,
                // the level is 1.0 at 2 s and 0.2 at 6 s.
                for (auto& [period, phase] : lfos[k].sines) d *= std::sin(kTau * t / period + phase);
                level[k] = lfos[k].base + d;
            }
            float n = rng.next();
            float sum = 0;
            for (size_t k = 0; k < bands.size(); ++k) {
                float x = n;
                for (float& st : state[k]) {
                    st += coeff[k] * (x - st);
                    x = st;
                }
                float v = x * bands[k].gain;
                for (int l : bands[k].lfos) v *= level[size_t(l)];
                sum += v;
            }
            buf_[i] += sum;
        }
    }

    std::vector<float>& data() { return buf_; }
    size_t size() const { return size_; }
    int rate() const { return rate_; }

private:
    int rate_;
    size_t size_;
    std::vector<float> buf_;
};

// Final soft low-pass (no harsh highs) and a peak normalise to a per-clip level.
// A silent canvas stays silent through the filter and the gain: its length is all there is.
AudioClip silent(const std::string& name, size_t samples, int rate) {
    AudioClip clip;
    clip.name = name;
    clip.sampleRate = rate;
    clip.silentSamples = samples;
    return clip;
}

// The peak is measured after the low-pass, since filtering changes it; scaling first would leave
// the clip off its level.
AudioClip finish(const std::string& name, Canvas& c, float peak, float lowpassHz = 6000.0f) {
    if (tLengthsOnly) return silent(name, c.size(), c.rate());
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
        // The fade lasts rate / 200 samples, or the whole clip if that is shorter. At 44100 that
        // is 220 samples: 110 from the end the factor is 0.5, and the last sample is 0.
        if (fromEnd < fade) s *= float(fromEnd) / float(fade);
        clip.samples[i] = int16_t(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
    }
    return clip;
}

// Twelve notes double the frequency: 69 gives 440 Hz, 81 gives 880 Hz.
float midi(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

// Normalise to `peak` with no end fade: a loop must not dip at its seam.
AudioClip normalised(const std::string& name, std::vector<float>& b, int rate, float peak) {
    if (tLengthsOnly) return silent(name, b.size(), rate);
    float m = 0;
    for (float s : b) m = std::max(m, std::abs(s));
    AudioClip clip;
    clip.name = name;
    clip.sampleRate = rate;
    clip.samples.resize(b.size());
    float g = m > 0 ? peak / m : 0;
    for (size_t i = 0; i < b.size(); ++i) clip.samples[i] = int16_t(std::clamp(b[i] * g, -1.0f, 1.0f) * 32767.0f);
    return clip;
}

// ---------------------------------------------------------------- recipes

using nlohmann::json;

// Thrown by the parsing helpers and render(), and caught for each recipe in synthesizeSounds, so
// one broken recipe does not stop the others.
struct Bad {
    std::string why;
};

float num(const json& j, const char* key, float fallback) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_number()) throw Bad{std::string("\"") + key + "\" must be a number"};
    return it->get<float>();
}

float need(const json& j, const char* key) {
    if (!j.contains(key)) throw Bad{std::string("\"") + key + "\" is missing"};
    return num(j, key, 0);
}

// A plain number becomes an equal pair, which means no glide: 60 gives {60, 60}, [60, 72] gives
// {60, 72}.
std::pair<float, float> range(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end()) throw Bad{std::string("\"") + key + "\" is missing"};
    if (it->is_number()) return {it->get<float>(), it->get<float>()};
    if (it->is_array() && it->size() == 2 && (*it)[0].is_number() && (*it)[1].is_number())
        return {(*it)[0].get<float>(), (*it)[1].get<float>()};
    throw Bad{std::string("\"") + key + "\" must be a number or [from, to]"};
}

Adsr envelope(const json& j) {
    auto it = j.find("env");
    if (it == j.end()) return {};
    if (!it->is_array() || it->size() != 4) throw Bad{"\"env\" must be [attack, decay, sustain, release]"};
    for (auto& v : *it)
        if (!v.is_number() || v.get<float>() < 0) throw Bad{"\"env\" values must be numbers >= 0"};
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), (*it)[3].get<float>()};
}

const json& list(const json& j, const char* key) {
    // Static, so the returned reference stays valid after the call. Synth threads share it and
    // only read it.
    static const json empty = json::array();
    auto it = j.find(key);
    if (it == j.end()) return empty;
    if (!it->is_array()) throw Bad{std::string("\"") + key + "\" must be a list"};
    return *it;
}

AudioClip render(const std::string& name, const json& r, int rate) {
    if (!r.is_object()) throw Bad{"a recipe is an object"};
    const float seconds = need(r, "seconds"), peak = need(r, "peak");
    // Written as a negated range so that NaN fails too. The upper limit bounds the canvas: 60 s at
    // 44100 is 2,646,000 samples.
    if (!(seconds > 0 && seconds <= 60)) throw Bad{"\"seconds\" must be in (0, 60]"};
    if (!(peak > 0 && peak <= 1)) throw Bad{"\"peak\" must be in (0, 1]"};
    Canvas c(rate, seconds);

    if (auto w = r.find("wind"); w != r.end()) {
        std::vector<Lfo> lfos;
        std::vector<Band> bands;
        for (const json& l : list(*w, "lfos")) {
            Lfo lfo{num(l, "base", 1), num(l, "depth", 0), {}};
            for (const json& s : list(l, "sines")) {
                if (!s.is_array() || s.size() != 2 || !s[0].is_number() || !s[1].is_number() || s[0].get<float>() <= 0)
                    throw Bad{"an LFO sine is [period > 0, phase]"};
                lfo.sines.emplace_back(s[0].get<float>(), s[1].get<float>());
            }
            lfos.push_back(std::move(lfo));
        }
        for (const json& b : list(*w, "bands")) {
            const json poles = b.value("poles", json(1));
            if (!poles.is_number_integer() || poles.get<int>() < 1 || poles.get<int>() > 8)
                throw Bad{"a band has 1 to 8 poles"};
            Band band{need(b, "cutoff"), num(b, "gain", 1), poles.get<int>(), {}};
            if (band.cutoff <= 0) throw Bad{"a band's cutoff must be above 0 Hz"};
            for (const json& l : list(b, "lfos")) {
                if (!l.is_number_integer() || l.get<int>() < 0 || size_t(l.get<int>()) >= lfos.size())
                    throw Bad{"a band names an LFO that does not exist"};
                band.lfos.push_back(l.get<int>());
            }
            bands.push_back(std::move(band));
        }
        c.wind(lfos, bands);
    }
    for (const json& t : list(r, "tones")) {
        Voice v;
        auto [from, to] = range(t, "note");
        if (from < 0 || from > 140 || to < 0 || to > 140) throw Bad{"notes are MIDI numbers 0..140"};
        v.freqStart = midi(from);
        v.freqEnd = midi(to);
        const std::string wave = t.value("wave", std::string("sine"));
        if (wave == "triangle") v.wave = Wave::Triangle;
        else if (wave != "sine") throw Bad{"unknown wave \"" + wave + "\""};
        v.env = envelope(t);
        v.hold = num(t, "hold", v.hold);
        v.gain = num(t, "gain", 1);
        if (t.contains("vibrato")) std::tie(v.vibrato, v.vibratoRate) = range(t, "vibrato");
        c.tone(num(t, "at", 0), v);
    }
    for (const json& n : list(r, "noise")) {
        auto [c0, c1] = range(n, "cutoff");
        if (c0 <= 0 || c1 <= 0) throw Bad{"a noise cutoff must be above 0 Hz"};
        uint32_t seed = 1;
        if (auto sd = n.find("seed"); sd != n.end()) {
            if (!sd->is_number_unsigned()) throw Bad{"\"seed\" must be a whole number >= 0"};
            seed = sd->get<uint32_t>();
        }
        c.noise(num(n, "at", 0), num(n, "hold", 0.05f), envelope(n), num(n, "gain", 1), c0, c1, seed);
    }

    auto loop = r.find("loop");
    if (loop == r.end()) return finish(name, c, peak, num(r, "lowpass", 6000.0f));
    const size_t n = size_t(need(*loop, "length") * float(rate));
    if (n == 0 || n > c.size()) throw Bad{"the loop length must fit the canvas"};
    // Must come before the join: in this mode the buffer is empty and b.size() - n would wrap
    // round.
    if (tLengthsOnly) return silent(name, n, rate);
    auto& b = c.data();
    // Both joins use the samples past n. With a 5 s canvas and a 4 s loop, wrap adds the fifth
    // second onto the first; a tail longer than the loop is used for one loop length and no more.
    if (loop->value("wrap", false)) {
        // the ringing tail goes back into the head
        for (size_t i = 0; i < b.size() - n && i < n; ++i) b[i] += b[n + i];
    } else {
        // the tail cross-fades into the head
        const size_t f = std::min(size_t(num(*loop, "crossfade", 0) * float(rate)), b.size() - n);
        // At i = 0 the weight w is 0, so the first sample becomes b[n], the one that followed b[n
        // - 1], and the seam is continuous. By the end of the fade the head stands alone. f is
        // capped by the tail: a 2 s cross-fade with 1 s of tail lasts 1 s.
        for (size_t i = 0; i < f; ++i) {
            float w = float(i) / float(f);
            b[i] = b[i] * w + b[n + i] * (1.0f - w);
        }
    }
    // The tail goes now that it is joined. The peak is taken afterwards, because a wrapped tail
    // can raise it.
    b.resize(n);
    return normalised(name, b, rate, peak);
}

}  // namespace

std::vector<AudioClip> synthesizeSounds(const json& doc, const std::string& source, int sampleRate, bool lengthsOnly) {
    // A rate out of range is replaced, not clamped: 4000 gives 44100, which the clips then carry
    // in sampleRate.
    if (sampleRate < 8000 || sampleRate > 192000) sampleRate = 44100;
    // Clears the flag on each way out, exceptions included, so a later call on this thread does
    // not inherit it.
    struct Mode {
        explicit Mode(bool on) { tLengthsOnly = on; }
        ~Mode() { tLengthsOnly = false; }
    } mode(lengthsOnly);
    std::vector<AudioClip> clips;
    if (!doc.is_object() || !doc.contains("sounds") || !doc["sounds"].is_object()) {
        Log::error("sounds: " + source + " has no \"sounds\" object; the game is silent");
        return clips;
    }
    struct Made {
        std::optional<AudioClip> clip;
        std::string why;
    };
    // These exceptions are turned into text inside the task, so get() below returns a Made with
    // either a clip or a reason. Other exception types come out of get().
    auto make = [sampleRate](const std::string& name, const json& recipe) {
        Made m;
        try {
            m.clip = render(name, recipe, sampleRate);
        } catch (const Bad& bad) {
            m.why = bad.why;
        } catch (const json::exception& e) {
            m.why = e.what();
        }
        return m;
    };
    // Whole clips take a while (the long music loops most): each is made on its own thread,
    // and collected in the file's order. Lengths alone are quick and stay on this thread.
    std::vector<std::future<Made>> made;
    std::vector<std::string> names;
    names.reserve(doc["sounds"].size());  // the threads hold pointers into it
    made.reserve(doc["sounds"].size());
    for (auto it = doc["sounds"].begin(); it != doc["sounds"].end(); ++it) {
        names.push_back(it.key());
        const json* recipe = &it.value();
        const std::string* name = &names.back();
        // The flag is thread-local, so a new thread would see it as false. Deferred tasks run
        // inside get() on this thread, where Mode has set it; async tasks are started only when it
        // is off.
        made.push_back(std::async(lengthsOnly ? std::launch::deferred : std::launch::async,
                                  [&make, name, recipe] { return make(*name, *recipe); }));
    }
    for (size_t i = 0; i < made.size(); ++i) {
        // Waits for task i, so clips keep the order of the tasks whichever ends first. A failed
        // one leaves no gap, so positions in clips can differ from those in names.
        Made m = made[i].get();
        if (m.clip) clips.push_back(std::move(*m.clip));
        else Log::error("sounds: " + source + " sound \"" + names[i] + "\": " + m.why + "; it stays silent");
    }
    return clips;
}

std::vector<AudioClip> synthesizeSoundFile(const std::string& path, int sampleRate, bool lengthsOnly) {
    std::string err;
    auto doc = readJsonFile(path, &err);
    if (!doc) {
        Log::error("sounds: " + path + " " + err + "; the game is silent");
        return {};
    }
    return synthesizeSounds(*doc, path, sampleRate, lengthsOnly);
}

}  // namespace pa
