// The synthesised sound set and the silent device that stands in for a sound card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/audio.h"
#include "platform/log.h"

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

std::map<std::string, AudioClip> byName(std::vector<AudioClip> clips) {
    std::map<std::string, AudioClip> m;
    for (auto& c : clips) m[c.name] = std::move(c);
    return m;
}

TEST(Synth, MakesEverySoundShortSoftAndWithinRangeOfTheAmbientBed) {
    auto clips = byName(synthesizeGameSounds(44100));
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

TEST(Synth, AmbientLoopHasNoStepAtTheSeam) {
    auto clips = byName(synthesizeGameSounds(44100));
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

TEST(Synth, IsDeterministicAndFollowsTheSampleRate) {
    auto a = synthesizeGameSounds(22050);
    auto b = synthesizeGameSounds(22050);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].samples, b[i].samples) << a[i].name;
        EXPECT_EQ(a[i].sampleRate, 22050);
    }
    // A nonsense rate falls back to the default instead of making empty clips.
    for (auto& c : synthesizeGameSounds(0)) EXPECT_EQ(c.sampleRate, 44100);
}

// A device that plays nothing keeps time by clip length: the lengths must match the real clips.
TEST(Synth, LengthsOnlyKeepsEveryLengthAndSynthesisesNothing) {
    auto real = synthesizeGameSounds(22050);
    auto dry = synthesizeGameSounds(22050, true);
    ASSERT_EQ(real.size(), dry.size());
    for (size_t i = 0; i < real.size(); ++i) {
        EXPECT_EQ(dry[i].name, real[i].name);
        EXPECT_EQ(dry[i].samples.size(), real[i].samples.size()) << real[i].name;
        EXPECT_TRUE(std::all_of(dry[i].samples.begin(), dry[i].samples.end(), [](int16_t s) { return s == 0; }));
    }
    EXPECT_EQ(synthesizeGameSounds(22050)[0].samples, real[0].samples);  // the next real run is real again
    EXPECT_FALSE(makeSilentAudio()->playsSamples());
}

AudioClip clip(const std::string& name, float seconds) {
    AudioClip c;
    c.name = name;
    c.sampleRate = 1000;
    c.samples.assign(size_t(seconds * 1000), 0);
    return c;
}

TEST(SilentAudio, VoicesLastAsLongAsTheirClipAndLoopsUntilStopped) {
    auto dev = makeSilentAudio();
    dev->addClip(clip("short", 0.5f));
    EXPECT_TRUE(dev->hasClip("short"));
    EXPECT_FALSE(dev->hasClip("long"));

    VoiceId once = dev->play("short", 1.0f, false);
    VoiceId loop = dev->play("short", 0.5f, true);
    ASSERT_NE(once, 0);
    ASSERT_NE(loop, 0);
    EXPECT_NE(once, loop);
    dev->advance(0.3f);
    EXPECT_TRUE(dev->isPlaying(once));
    dev->advance(0.3f);
    EXPECT_FALSE(dev->isPlaying(once));
    dev->advance(100.0f);
    EXPECT_TRUE(dev->isPlaying(loop));
    dev->setVolume(loop, 0.1f);
    dev->stop(loop);
    EXPECT_FALSE(dev->isPlaying(loop));
    // Stopping or querying a finished or unknown voice is harmless.
    dev->stop(once);
    dev->stop(12345);
    EXPECT_FALSE(dev->isPlaying(0));
}

TEST(SilentAudio, UnknownClipLogsAndReturnsNoVoice) {
    LogCapture log;
    auto dev = makeSilentAudio();
    EXPECT_EQ(dev->play("missing", 1.0f, false), 0);
    EXPECT_TRUE(log.contains("missing"));
    makeNoHaptics()->lightImpact();
}

}  // namespace
}  // namespace pa
