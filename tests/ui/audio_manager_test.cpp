/*
 * Tests that a manager turns named sound requests into voices on an audio device, and that haptic
 * requests are thinned to a minimum gap. Most cases share a fixture holding a wrapped silent
 * device, a small sound catalogue and a scene. A test asks the manager for a sound, moves
 * simulated time forward in fixed steps, then compares the list of plays that reached the device
 * with what it expects. One case runs a whole engine through repeated scene loads, and the last
 * drives the haptics limiter with its own clock and table of request times.
 */
#include <gtest/gtest.h>

#include "platform/log.h"
#include "ui/audio_manager.h"
#include "ui/temp_content.h"
#include "ui/vibration_manager.h"

using namespace pa;

namespace {

// The sample count is the length times the rate of 1000, so 0.5 s gives 500 samples, all zero
// because only their number matters here.
AudioClip clip(const std::string& name, float seconds) {
    AudioClip c;
    c.name = name;
    c.sampleRate = 1000;
    c.samples.resize(size_t(seconds * 1000));
    return c;
}

// The silent device, with the volumes it was given kept for checks.
struct RecordingAudio : AudioDevice {
    std::unique_ptr<AudioDevice> inner = makeSilentAudio();
    std::vector<std::string> played;
    std::map<VoiceId, float> volume;
    void addClip(const AudioClip& c) override { inner->addClip(c); }
    bool hasClip(const std::string& n) const override { return inner->hasClip(n); }
    // A zero id means that nothing started, so it is passed back without being recorded; `played`
    // therefore counts real starts, not requests.
    VoiceId play(const std::string& c, float v, bool loop) override {
        VoiceId id = inner->play(c, v, loop);
        if (id) played.push_back(c), volume[id] = v;
        return id;
    }
    // The volume is kept only in the map and is not forwarded to the inner device.
    void setVolume(VoiceId id, float v) override { volume[id] = v; }
    void stop(VoiceId id) override { inner->stop(id); }
    bool isPlaying(VoiceId id) const override { return inner->isPlaying(id); }
    void advance(float dt) override { inner->advance(dt); }
};

struct AudioTest : ::testing::Test {
    Services services;
    RecordingAudio audio;
    AssetDb assets;
    // Declared after the services, device and assets, so it is destroyed before them.
    Scene scene{services};
    AudioManager* manager = nullptr;

    void SetUp() override {
        services.audio = &audio;
        services.assets = &assets;
        audio.addClip(clip("short", 0.5f));
        audio.addClip(clip("long", 2.0f));
        audio.addClip(clip("hum", 1.0f));
        auto sfx = std::make_unique<SFXDatatset>();
        // Each entry gives a name, its candidate clips, whether it loops, and its volume. "Ghost"
        // names a clip that was never added to the device.
        sfx->_items = {{"Pluck", {{"short"}, false, 0.8f}},
                       {"Mixed", {{"short", "long"}, false, 0.8f}},
                       {"Machine", {{"hum"}, true, 0.6f}},
                       {"Ghost", {{"not-a-clip"}, false, 1.0f}}};
        assets.add("SFX Dataset", std::move(sfx));
        manager = AudioManager::Instance(services, &scene);
    }
    // Steps of 0.05 s move the clock and the device before the scene ticks, so components see the
    // new time and voice state. The 1e-4 margin absorbs float rounding in `t`, which could
    // otherwise add a step: 0.05 gives one step and 0.4 gives eight.
    void run(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += 0.05f) {
            services.clock.advance(0.05f);
            audio.advance(0.05f);
            scene.tick();
        }
    }
    size_t plays(const std::string& c) const { return size_t(std::count(audio.played.begin(), audio.played.end(), c)); }
};

}  // namespace

TEST_F(AudioTest, InstanceIsCreatedOnceAndFindsTheCatalogue) {
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->object().name, "AudioManager");
    EXPECT_EQ(AudioManager::Instance(services, &scene), manager);
    EXPECT_NE(manager->_sfxData, nullptr);
    // a second manager brought in by content removes itself
    GameObject* dup = scene.createObject("another");
    // The duplicate is still expected to need a tick, so the count is checked only after one step.
    dup->addComponent<AudioManager>();
    run(0.05f);
    EXPECT_EQ(scene.findComponents<AudioManager>().size(), 1u);
    EXPECT_EQ(AudioManager::Instance(services, &scene), manager);
}

TEST_F(AudioTest, ALoopStartedTwicePlaysOnce) {
    manager->PlaySound("Machine");
    manager->PlaySound("Machine");
    EXPECT_EQ(plays("hum"), 1u);
    EXPECT_TRUE(manager->IsLoopPlaying("Machine"));
}

TEST_F(AudioTest, WaitingOneShotsHoldWhileTheClipThatPlayedSounds) {
    // With false as second argument a request is dropped while the name still sounds, so three
    // requests in the same instant give one play.
    for (int i = 0; i < 3; ++i) manager->PlaySound("Pluck", false);
    EXPECT_EQ(plays("short"), 1u);
    run(0.6f);  // the clip has ended
    manager->PlaySound("Pluck", false);
    manager->PlaySound("Pluck", false);
    EXPECT_EQ(plays("short"), 2u);  // the second waits for the new play
    manager->PlaySound("Pluck", true);  // plain one-shots always play
    EXPECT_EQ(plays("short"), 3u);
}

TEST_F(AudioTest, TheStillPlayingCheckUsesThePlayedClipNotANewPick) {
    // two clips of different length: whichever played decides how long the name waits
    for (int round = 0; round < 8; ++round) {
        size_t before = audio.played.size();
        manager->PlaySound("Mixed", false);
        ASSERT_EQ(audio.played.size(), before + 1);
        bool wasLong = audio.played.back() == "long";
        // After 1 s the 0.5 s clip has ended but the 2 s clip has not. The repeat is thus refused
        // after "long" (one play this round) and accepted after "short" (two), whichever clip was
        // picked.
        run(1.0f);
        manager->PlaySound("Mixed", false);
        EXPECT_EQ(audio.played.size(), before + (wasLong ? 1 : 2)) << "round " << round;
        // Longer than the longest clip, so the next round starts in silence.
        run(2.1f);
    }
}

TEST_F(AudioTest, StopFadesTheLoopAndPlayDuringTheFadeKeepsIt) {
    // The third argument asks for a fade in: the loop begins at volume 0 and must reach its
    // catalogue volume of 0.6 within 0.4 s.
    manager->PlaySound("Machine", true, true);
    EXPECT_FLOAT_EQ(manager->LoopVolume("Machine"), 0);
    run(0.4f);
    EXPECT_NEAR(manager->LoopVolume("Machine"), 0.6f, 1e-4);

    manager->StopSound("Machine", true);
    run(0.1f);
    EXPECT_TRUE(manager->IsLoopPlaying("Machine"));
    EXPECT_LT(manager->LoopVolume("Machine"), 0.6f);
    // This must turn the fade around on the voice already running. The volume returns to 0.6 and
    // the play count stays at 1; a restart would make it 2.
    manager->PlaySound("Machine");  // asked again while fading out
    run(0.5f);
    EXPECT_TRUE(manager->IsLoopPlaying("Machine"));
    EXPECT_NEAR(manager->LoopVolume("Machine"), 0.6f, 1e-4);
    EXPECT_EQ(plays("hum"), 1u);

    manager->StopSound("Machine", true);
    run(0.4f);
    EXPECT_FALSE(manager->IsLoopPlaying("Machine"));
    manager->PlaySound("Machine");
    EXPECT_TRUE(manager->IsLoopPlaying("Machine"));
    // Without the fade argument the loop ends at once, with no tick before the check.
    manager->StopSound("Machine");
    EXPECT_FALSE(manager->IsLoopPlaying("Machine"));
}

TEST_F(AudioTest, UnknownNamesStopOnOneShotsAndMissingClipsAreQuietOrLoggedOnce) {
    LogCapture cap;
    manager->PlaySound("Nothing");
    manager->StopSound("Pluck");  // not a loop: nothing
    EXPECT_TRUE(cap.lines().empty());
    // The name is in the catalogue but its clip is not on the device, which earns a warning; the
    // repeat must not add another.
    manager->PlaySound("Ghost");
    manager->PlaySound("Ghost");
    EXPECT_EQ(cap.count(LogLevel::Warning), 1);
    EXPECT_TRUE(audio.played.empty());
}

TEST(AudioEngine, OneManagerLivesInThePersistentSceneAcrossLoads) {
    test::TempContent content;
    content.write("scenes/A.json", R"({"objects":[{"id":"sound","components":[{"type":"AudioManager"}]}]})");
    Engine engine(content.dir.string());
    test::registerAll(engine);
    auto audio = makeSilentAudio();
    engine.services().audio = audio.get();
    engine.loadAssets();
    // Each load of scene A brings its own AudioManager. After one tick the persistent scene must
    // still hold exactly one and the active scene none.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(engine.loadScene("A"));
        engine.tick(0.02f);
        EXPECT_EQ(engine.persistent().findComponents<AudioManager>().size(), 1u);
        EXPECT_TRUE(engine.activeScene()->findComponents<AudioManager>().empty());
    }
    AudioManager* m = AudioManager::Instance(engine.services());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(&m->scene(), &engine.persistent());
}

// The gap must be longer than 0.1 s and runs from the last pulse felt, not the last request. In
// the burst, 0.5 is felt, 0.55 is dropped, 0.65 is felt at 0.15 s after the first, and 0.7 is
// dropped, giving 2. Counting from the dropped 0.55 would leave only 0.1 s before 0.65 and refuse
// it.
TEST(Vibration, AtMostOnePulsePerGap) {
    struct CountingHaptics : Haptics {
        int n = 0;
        void lightImpact() override { ++n; }
    };
    struct Case {
        const char* what;
        std::vector<float> at;  // game times of the requests
        int felt;
    };
    const Case cases[] = {
        {"0.05 s apart", {0.5f, 0.55f}, 1},
        {"exactly 0.1 s apart", {0.5f, 0.6f}, 1},
        {"0.15 s apart", {0.5f, 0.65f}, 2},
        {"a burst lets one through per gap", {0.5f, 0.55f, 0.65f, 0.7f}, 2},
        {"the first request at time zero still limits", {0.0f, 0.05f}, 1},
    };
    for (auto& c : cases) {
        Services s;
        CountingHaptics h;
        s.haptics = &h;
        // The limiter's state outlives each `Services`, so without this a case would be measured
        // against a pulse timed on the previous case's clock.
        VibrationManager::Reset();
        for (float t : c.at) {
            while (s.clock.time() < t - 1e-6) s.clock.advance(std::min(0.05f, t - float(s.clock.time())));
            VibrationManager::Haptic(s);
        }
        EXPECT_EQ(h.n, c.felt) << c.what;
    }
    // Leaves no pulse time behind for tests that run later in the same process.
    VibrationManager::Reset();
}
