// The game's sound set, made from content's recipes: every effect is short, soft and within
// range of the ambient bed, the bed loops seamlessly, and every clip the effects name exists.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/content.h"
#include "platform/synth.h"

namespace pa {
namespace {

double rms(const std::vector<int16_t>& s, size_t from, size_t count) {
    double sum = 0;
    size_t end = std::min(s.size(), from + count);
    for (size_t i = from; i < end; ++i) sum += double(s[i]) * double(s[i]);
    return end > from ? std::sqrt(sum / double(end - from)) : 0.0;
}

// Loudness as heard: the loudest 50 ms window.
double loudestWindowDb(const AudioClip& c) {
    size_t w = size_t(c.sampleRate / 20);
    double best = 0;
    for (size_t i = 0; i + w <= c.samples.size() || i == 0; i += w / 2) {
        best = std::max(best, rms(c.samples, i, w));
        if (i + w > c.samples.size()) break;
    }
    return 20.0 * std::log10(std::max(best, 1e-9));
}

// Ratio of the signal's slope to its level: about 2*sin(pi*f/rate) for a tone at f, so a
// simple brightness measure with no FFT.
double brightness(const AudioClip& c) {
    double d = 0, s = 0;
    for (size_t i = 1; i < c.samples.size(); ++i) {
        double diff = double(c.samples[i]) - double(c.samples[i - 1]);
        d += diff * diff;
        s += double(c.samples[i]) * double(c.samples[i]);
    }
    return s > 0 ? std::sqrt(d / s) : 0.0;
}

std::vector<AudioClip> shipped(int rate) {
    return synthesizeSoundFile(std::string(PA_CONTENT_DIR) + "/audio/sounds.json", rate);
}

std::map<std::string, AudioClip> byName(std::vector<AudioClip> clips) {
    std::map<std::string, AudioClip> m;
    for (auto& c : clips) m[c.name] = std::move(c);
    return m;
}

TEST(ShippedSounds, MakesEverySoundShortSoftAndWithinRangeOfTheAmbientBed) {
    auto clips = byName(shipped(44100));
    const char* effects[] = {"harvest", "plant", "water", "chop", "stone", "coin",
                             "upgrade", "refuse", "tap",   "pop",  "whoosh"};
    ASSERT_TRUE(clips.count("ambient"));
    const AudioClip& amb = clips["ambient"];
    EXPECT_NEAR(amb.seconds(), 8.0f, 0.5f);
    double ambDb = loudestWindowDb(amb);
    for (const char* name : effects) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(clips.count(name));
        const AudioClip& c = clips[name];
        EXPECT_EQ(c.sampleRate, 44100);
        EXPECT_GT(c.seconds(), 0.03f);
        EXPECT_LT(c.seconds(), 1.5f);
        EXPECT_GT(rms(c.samples, 0, c.samples.size()), 50.0) << "silent clip";
        EXPECT_LE(loudestWindowDb(c), ambDb + 12.0);
        EXPECT_LT(brightness(c), 0.8) << "too much high-frequency energy";
        int peak = 0;
        for (int16_t v : c.samples) peak = std::max(peak, std::abs(int(v)));
        EXPECT_LT(peak, 32000) << "clipped";
        // Ends at rest, so stopping never clicks.
        EXPECT_LT(std::abs(int(c.samples.back())), 200);
    }
}

TEST(ShippedSounds, AmbientLoopHasNoStepAtTheSeam) {
    auto clips = byName(shipped(44100));
    const auto& s = clips.at("ambient").samples;
    ASSERT_GT(s.size(), 1000u);
    int typical = 0;
    for (size_t i = 1; i < s.size(); ++i) typical = std::max(typical, std::abs(int(s[i]) - int(s[i - 1])));
    int seam = std::abs(int(s.front()) - int(s.back()));
    EXPECT_LE(seam, typical);
    // And the level right after the seam matches the level right before it.
    double head = rms(s, 0, 4410), tail = rms(s, s.size() - 4410, 4410);
    EXPECT_NEAR(head / tail, 1.0, 0.5);
}

TEST(ShippedSounds, EveryClipAnEffectPlaysHasARecipe) {
    auto clips = byName(shipped(8000));
    std::string err;
    auto ui = readJsonFile(std::string(PA_CONTENT_DIR) + "/assets/ui.json", &err);
    ASSERT_TRUE(ui) << err;
    int effects = 0;
    for (const Json& a : (*ui)["assets"])
        if (a.value("type", "") == "SFXDatatset")
            for (const Json& item : a["_items"])
                for (const Json& name : item["_audio"]["_audioClips"]) {
                    ++effects;
                    EXPECT_TRUE(clips.count(name.get<std::string>())) << item.value("_sfxName", "") << " plays " << name;
                }
    EXPECT_GT(effects, 10);
}

}  // namespace
}  // namespace pa
