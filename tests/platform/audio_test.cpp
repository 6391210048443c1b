// The recipe synthesiser and the silent device that stands in for a sound card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/audio.h"
#include "platform/fields.h"
#include "platform/log.h"
#include "platform/synth.h"

namespace pa {
namespace {

// Zero crossings per second over a stretch: twice the pitch of a clean tone.
double crossingsPerSecond(const AudioClip& c, size_t from, size_t count) {
    // Each comparison looks back one sample, so counting starts at from + 1. Zero counts as not
    // negative, so a stretch of pure silence gives no crossings. The sum is divided by count even
    // when the clip ends sooner, so a window running past the end would read too low.
    int n = 0;
    for (size_t i = from + 1; i < from + count && i < c.samples.size(); ++i)
        if ((c.samples[i - 1] < 0) != (c.samples[i] < 0)) ++n;
    return double(n) * double(c.sampleRate) / double(count);
}

// Wraps the recipe as the only sound of a document, named "s". A rejected recipe fails the
// expectation and yields an empty clip, so the callers' checks on the sample count fail too
// instead of clips[0] being read from an empty list.
AudioClip one(const char* recipe, int rate = 44100) {
    auto clips = synthesizeSounds(pa::parseJson(std::string("{\"sounds\": {\"s\": ") + recipe + "}}"), "test", rate);
    EXPECT_EQ(clips.size(), 1u) << recipe;
    return clips.empty() ? AudioClip{} : clips[0];
}

TEST(Synth, ToneHasItsLengthPitchGlideAndPeakAndEndsAtRest) {
    AudioClip c = one(R"({"seconds": 1, "peak": 0.5, "lowpass": 20000,
        "tones": [{"at": 0, "note": [57, 81], "env": [0.01, 0, 1, 0.05], "hold": 0.9}]})");
    ASSERT_EQ(c.samples.size(), 44100u);
    int peak = 0;
    for (int16_t v : c.samples) peak = std::max(peak, std::abs(int(v)));
    EXPECT_NEAR(peak, 0.5 * 32767, 40);
    // 220 Hz gliding up two octaves over 0.95 s: slow crossings early, four times as many late
    const double early = crossingsPerSecond(c, 2205, 4410), late = crossingsPerSecond(c, 35280, 4410);
    // The windows span 0.05 to 0.15 s and 0.8 to 0.9 s, both inside the glide and not at its ends.
    // So the early pitch is already above 220 Hz, and the ratio expected is 3.2 rather than the
    // full 4 of two octaves.
    EXPECT_NEAR(early, 2 * 240.0, 40);
    EXPECT_NEAR(late / early, 3.2, 0.5);
    // A last sample away from zero would be heard as a click when the voice ends.
    EXPECT_EQ(c.samples.back(), 0);

    AudioClip a4 = one(R"({"seconds": 0.5, "peak": 0.3, "tones": [{"note": 69, "wave": "triangle", "env": [0, 0, 1, 0], "hold": 0.5}]})");
    // Note 69 is 440 Hz, which crosses zero 880 times a second. The window of 20000 samples stays
    // inside the 22050 of the half-second clip, so the count is not diluted.
    EXPECT_NEAR(crossingsPerSecond(a4, 0, 20000), 880.0, 10);
}

TEST(Synth, LoopsAreCutToTheirLengthWithoutAStepAtTheSeam) {
    // Two ways to make a loop, both rendered longer than they play. The first has half a second
    // beyond its 2 s to crossfade with; in the second a tone begun at 1.5 s still sounds at the 2
    // s cut, so its tail must carry over the seam.
    const char* loops[] = {
        R"({"seconds": 2.5, "peak": 0.3, "loop": {"length": 2, "crossfade": 0.5},
            "wind": {"lfos": [{"base": 0.6, "depth": 0.4, "sines": [[1, 0]]}],
                     "bands": [{"cutoff": 400, "poles": 2, "gain": 2, "lfos": [0]}]}})",
        R"({"seconds": 3, "peak": 0.3, "loop": {"length": 2, "wrap": true},
            "tones": [{"at": 1.5, "note": 60, "env": [0.2, 0.2, 0.5, 0.8], "hold": 0.3}]})",
    };
    for (const char* r : loops) {
        SCOPED_TRACE(r);
        AudioClip c = one(r, 22050);
        // Two seconds at 22050 Hz, whatever the recipe's own "seconds" says.
        ASSERT_EQ(c.samples.size(), 44100u);
        int typical = 0;
        for (size_t i = 1; i < c.samples.size(); ++i)
            typical = std::max(typical, std::abs(int(c.samples[i]) - int(c.samples[i - 1])));
        // The largest step between neighbouring samples is the yardstick for the jump from the
        // last sample back to the first. A silent clip would meet the next check with 0 <= 0, so
        // it is ruled out here.
        EXPECT_GT(typical, 0);
        EXPECT_LE(std::abs(int(c.samples.front()) - int(c.samples.back())), typical);
    }
}

TEST(Synth, BrokenRecipesAreLoggedAndLeftOutTheRestIsMade) {
    // Each entry is valid JSON, so the refusal has to come from the synthesiser. Some faults show
    // only when two values are compared: the wind band names lfo 2 where the recipe lists none,
    // and the loop of 5 s is longer than its 0.2 s clip.
    const char* bad[] = {
        R"({"peak": 0.3})",
        R"({"seconds": 0.2, "peak": 2})",
        R"({"seconds": 0.2, "peak": 0.3, "tones": [{"note": 60, "wave": "square"}]})",
        R"({"seconds": 0.2, "peak": 0.3, "tones": [{"note": 900}]})",
        R"({"seconds": 0.2, "peak": 0.3, "tones": [{"note": 60, "env": [0.1, 0.1]}]})",
        R"({"seconds": 0.2, "peak": 0.3, "tones": {"note": 60}})",
        R"({"seconds": 0.2, "peak": 0.3, "noise": [{"cutoff": [0, 100]}]})",
        R"({"seconds": 0.2, "peak": 0.3, "noise": [{"cutoff": 500, "seed": -3}]})",
        R"({"seconds": 0.2, "peak": 0.3, "wind": {"bands": [{"cutoff": 300, "lfos": [2]}]}})",
        R"({"seconds": 0.2, "peak": 0.3, "wind": {"bands": [{"cutoff": 300, "poles": 40}]}})",
        R"({"seconds": 0.2, "peak": 0.3, "loop": {"length": 5}})",
        R"("a recipe")",
    };
    for (const char* r : bad) {
        SCOPED_TRACE(r);
        // A fresh capture each time round, so the message looked for below cannot be left over
        // from an earlier recipe.
        LogCapture log;
        // The broken sound stands before the fine one, so the fine one is made only if the work
        // goes on after a failure.
        auto doc = pa::parseJson(std::string(R"({"sounds": {"broken": )") + r +
                               R"(, "fine": {"seconds": 0.1, "peak": 0.3, "tones": [{"note": 72}]}}})");
        auto clips = synthesizeSounds(doc, "test.json", 8000);
        ASSERT_EQ(clips.size(), 1u);
        EXPECT_EQ(clips[0].name, "fine");
        EXPECT_TRUE(log.contains("test.json sound \"broken\""));
    }
    // A document that is not an object, or a file that cannot be opened, gives an empty list and
    // no exception; the missing file is also named in the log.
    LogCapture log;
    EXPECT_TRUE(synthesizeSounds(Json::array(), "list.json").empty());
    EXPECT_TRUE(synthesizeSoundFile("/nonexistent/sounds.json").empty());
    EXPECT_TRUE(log.contains("/nonexistent/sounds.json"));
}

TEST(Synth, IsDeterministicAndFollowsTheSampleRate) {
    const char* r = R"({"seconds": 0.3, "peak": 0.3, "tones": [{"note": 70}], "noise": [{"cutoff": [2000, 300], "seed": 9}]})";
    AudioClip a = one(r, 22050), b = one(r, 22050);
    // Compared sample for sample without tolerance. The recipe includes noise, so random state
    // carried over from one run to the next would show here.
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_EQ(a.sampleRate, 22050);
    EXPECT_EQ(a.samples.size(), 6615u);
    // a nonsense rate falls back to the default instead of making empty clips
    EXPECT_EQ(one(r, 0).sampleRate, 44100);
}

// A device that plays nothing keeps time by clip length: the lengths must match the real clips.
TEST(Synth, LengthsOnlyKeepsEveryLengthAndSynthesisesNothing) {
    // The two looped sounds have a loop length shorter than their "seconds", so a dry run that
    // merely multiplied seconds by the rate would get them wrong: "bed" asks for 1.5 s but loops
    // at 1.0 s, which is 22050 samples.
    const auto doc = pa::parseJson(R"({"sounds": {
        "tone": {"seconds": 0.3, "peak": 0.3, "tones": [{"note": 70}], "noise": [{"cutoff": [2000, 300]}]},
        "bed": {"seconds": 1.5, "peak": 0.2, "wind": {"bands": [{"cutoff": 300}]}, "loop": {"length": 1.0, "crossfade": 0.25}},
        "song": {"seconds": 1.2, "peak": 0.2, "tones": [{"note": 60, "hold": 0.9}], "loop": {"length": 1.0, "wrap": true}}}})");
    auto real = synthesizeSounds(doc, "test", 22050);
    auto dry = synthesizeSounds(doc, "test", 22050, true);
    ASSERT_EQ(real.size(), 3u);
    ASSERT_EQ(dry.size(), real.size());
    for (size_t i = 0; i < real.size(); ++i) {
        EXPECT_EQ(dry[i].name, real[i].name);
        // A dry clip carries its sample count in silentSamples and leaves samples empty; seconds()
        // has to give the very same value from either.
        EXPECT_EQ(dry[i].silentSamples, real[i].samples.size()) << real[i].name;
        EXPECT_EQ(dry[i].seconds(), real[i].seconds()) << real[i].name;
        EXPECT_TRUE(dry[i].samples.empty()) << "no samples are made";
        // Keeps the comparison meaningful: the real run must have produced sound, not just buffers
        // of the right size.
        EXPECT_TRUE(std::any_of(real[i].samples.begin(), real[i].samples.end(), [](int16_t v) { return v != 0; }));
    }
    EXPECT_EQ(synthesizeSounds(doc, "test", 22050)[0].samples, real[0].samples);  // the next real run is real again
    EXPECT_FALSE(makeSilentAudio()->playsSamples());
}

// Builds a clip of zeros at 1000 samples a second, so 0.5 s is 500 samples. Only the length
// matters to these tests.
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

    // Two voices of the same clip run side by side under separate ids, and 0 is kept for "no
    // voice".
    VoiceId once = dev->play("short", 1.0f, false);
    VoiceId loop = dev->play("short", 0.5f, true);
    ASSERT_NE(once, 0);
    ASSERT_NE(loop, 0);
    EXPECT_NE(once, loop);
    dev->advance(0.3f);
    EXPECT_TRUE(dev->isPlaying(once));
    // The total is now 0.6 s, past the clip's 0.5 s, so the single voice has ended while the loop
    // goes round.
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
