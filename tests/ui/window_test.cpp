/*
 * Checks how windows fade and run their callbacks, and how the loading screen hands over to the
 * gameplay scene. Window tests build objects in a bare scene and record callbacks by name; loading
 * tests write scene files to a temporary folder and run an engine on them. Time moves only when a
 * test steps it, so a check between steps can catch a fade halfway.
 */
#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/prefs.h"
#include "ui/loading_screen.h"
#include "ui/temp_content.h"
#include "ui/window.h"

using namespace pa;

namespace {

struct WindowTest : ::testing::Test {
    Services services;
    Scene scene{services};
    std::vector<std::string> calls;

    // The flag is set before attach because the window reads it while being attached: a window
    // made with true is open before the first tick. The object owns the window, and the returned
    // pointer is only borrowed.
    Window* make(bool openOnAwake = false) {
        GameObject* o = scene.createObject("w");
        auto w = std::make_unique<Window>();
        w->_openOnAwake = openOnAwake;
        return static_cast<Window*>(o->attach(std::move(w)));
    }
    void run(float seconds) {
        // The small margin keeps float drift from adding a step: 0.1 s gives 5 steps of 0.02 s,
        // not 6.
        for (float t = 0; t < seconds - 1e-4f; t += 0.02f) {
            services.clock.advance(0.02f);
            scene.tick();
        }
    }
    // The text is captured by value because the callback may run long after this call has
    // returned.
    Window::Callback note(std::string s) {
        return [this, s] { calls.push_back(s); };
    }
};

}  // namespace

TEST_F(WindowTest, StartsClosedInvisibleAndIgnoringPointers) {
    Window* w = make();
    CanvasGroup* g = w->canvasGroup();
    EXPECT_FALSE(w->IsOpen());
    EXPECT_EQ(g->alpha, 0);
    EXPECT_FALSE(g->interactable);
    EXPECT_FALSE(g->blocksPointer);

    Window* awake = make(true);
    EXPECT_TRUE(awake->IsOpen());
    run(0.3f);
    EXPECT_EQ(awake->canvasGroup()->alpha, 1);
    EXPECT_TRUE(awake->canvasGroup()->interactable);
}

TEST_F(WindowTest, OpenRunsItsCallbackAfterTheFadeThenBecomesInteractable) {
    Window* w = make();
    w->Open(note("opened"));
    EXPECT_TRUE(w->IsOpen());  // at once, before the fade ends
    // 0.1 s falls inside the fade and 0.25 s, reached below, is past it. Between the two the
    // window counts as open but takes no input.
    run(0.1f);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(w->canvasGroup()->interactable);
    w->Open(note("second"));  // ignored while opening: its callback is not kept
    run(0.15f);
    EXPECT_EQ(calls, (std::vector<std::string>{"opened"}));
    EXPECT_TRUE(w->canvasGroup()->interactable);
    EXPECT_FLOAT_EQ(w->canvasGroup()->alpha, 1);
    // Nothing is left waiting, so neither callback can run on a later opening.
    EXPECT_EQ(w->pendingOpenCallbacks(), 0u);
}

TEST_F(WindowTest, CloseRunsItsCallbackAtOnceThenFadesOut) {
    Window* w = make(true);
    run(0.3f);
    w->Close(note("closed"));
    EXPECT_EQ(calls, (std::vector<std::string>{"closed"}));
    EXPECT_FALSE(w->IsOpen());
    EXPECT_FALSE(w->canvasGroup()->blocksPointer);
    run(0.25f);
    EXPECT_FLOAT_EQ(w->canvasGroup()->alpha, 0);
    w->Close(note("again"));  // closed already
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(WindowTest, CloseDuringTheFadeInEndsInvisibleAndNotInteractable) {
    Window* w = make();
    w->Open(note("opened"));
    run(0.1f);
    w->Close();
    run(0.5f);
    CanvasGroup* g = w->canvasGroup();
    EXPECT_FALSE(w->IsOpen());
    EXPECT_FLOAT_EQ(g->alpha, 0);
    EXPECT_FALSE(g->interactable);
    EXPECT_FALSE(g->blocksPointer);
    // The callback was waiting for the end of a fade that Close cut short, so it is dropped, not
    // run late.
    EXPECT_TRUE(calls.empty());

    // and it still opens properly afterwards
    w->Open();
    run(0.3f);
    EXPECT_FLOAT_EQ(g->alpha, 1);
    EXPECT_TRUE(g->interactable);
}

TEST_F(WindowTest, OpenDuringTheFadeOutComesBackFromWhereItWas) {
    Window* w = make(true);
    run(0.3f);
    w->Close();
    // Stops partway through the fade-out, so Open has to turn round a fade that is still running.
    run(0.1f);
    float mid = w->canvasGroup()->alpha;
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 1);
    w->Open();
    run(0.3f);
    EXPECT_FLOAT_EQ(w->canvasGroup()->alpha, 1);
    EXPECT_TRUE(w->canvasGroup()->blocksPointer);
}

TEST_F(WindowTest, BubblePopsInAndOut) {
    GameObject* o = scene.createObject("bubble");
    auto* b = o->addComponent<BubbleWindow>();
    auto* text = o->addComponent<Label>();
    b->_messageText = text;
    b->Message("Full!");
    EXPECT_EQ(text->text, "Full!");
    b->Open();
    // Open puts the scale at 0 within the call and the ticks grow it, so this check has to come
    // before the first step.
    EXPECT_FLOAT_EQ(o->localScale().x, 0);
    run(0.3f);
    EXPECT_NEAR(o->localScale().x, 1, 1e-4);
    b->Close();
    run(0.3f);
    EXPECT_NEAR(o->localScale().x, 0, 1e-4);
    EXPECT_FALSE(b->IsOpen());
}

// ---- loading screen ----

namespace {

// GAME is a slot that start() fills with the scene name. Its find takes the first match, so the
// same capitals must not appear earlier in the text.
const char* kLoadScene = R"({"objects":[{"id":"screen","components":[
  {"type":"SplashWindow","_title":"#title","_progress":"#bar:0","_loadingText":"#text:0","gameplayScene":"GAME"}],
  "children":[{"id":"title"},{"id":"bar","components":[{"type":"ProgressBar"}]},
              {"id":"text","components":[{"type":"Label"}]}]}]})";

struct LoadingTest : ::testing::Test {
    test::TempContent content;
    std::unique_ptr<Engine> engine;
    void start(const std::string& gameplay) {
        std::string s = kLoadScene;
        s.replace(s.find("GAME"), 4, gameplay);
        // The order matters: the file is written before the engine loads it, and the types are
        // registered before the scene that names them is read.
        content.write("scenes/Load.json", s);
        engine = std::make_unique<Engine>(content.dir.string());
        test::registerAll(*engine);
        engine->loadAssets();
        ASSERT_TRUE(engine->loadScene("Load"));
    }
    SplashWindow* screen() { return engine->activeScene()->findComponent<SplashWindow>(); }
};

}  // namespace

TEST_F(LoadingTest, LoadsTheGameplaySceneBehindTheBarAndCountsDots) {
    content.write("scenes/Main.json", R"({"objects":[{"id":"farm"}]})");
    start("Main");
    engine->tick(0.02f);
    auto* bar = engine->activeScene()->findComponent<ProgressBar>();
    auto* text = engine->activeScene()->findComponent<Label>();
    EXPECT_EQ(text->text, "Loading ");
    float last = 0;
    // bar belongs to the loading scene, so it is read only while that scene is still active. The
    // limit of 40 ticks, 0.8 s, ends the loop if the change never comes.
    for (int i = 0; i < 40 && engine->activeScene()->name() == "Load"; ++i) {
        EXPECT_GE(bar->fill, last);
        last = bar->fill;
        engine->tick(0.02f);
    }
    EXPECT_GT(last, 0);
    EXPECT_EQ(engine->activeScene()->name(), "Main");
}

TEST_F(LoadingTest, LoadingTextCyclesThroughDots) {
    start("Nowhere");  // the text runs even while the screen waits
    engine->tick(0.02f);
    std::vector<std::string> seen;
    auto* text = engine->activeScene()->findComponent<Label>();
    for (int s = 0; s < 5; ++s) {
        seen.push_back(text->text);
        // Ten ticks of 0.1 s put one second between samples: the text gains a dot each second and
        // starts again after three.
        for (int i = 0; i < 10; ++i) engine->tick(0.1f);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Loading ", "Loading .", "Loading ..", "Loading ...", "Loading "}));
}

TEST_F(LoadingTest, AMissingOrBrokenGameplaySceneIsLoggedAndTheScreenStays) {
    struct Case {
        const char* scene;
        const char* file;  // null = no such file
    };
    // One scene has no file and the other has a file that does not parse; both must end in the
    // same failed state and message.
    const Case cases[] = {{"Nowhere", nullptr}, {"Broken", "{ not json"}};
    for (auto& c : cases) {
        if (c.file) content.write(std::string("scenes/") + c.scene + ".json", c.file);
        // The capture begins before start(), so messages logged while the engine loads are caught
        // too. Each round builds a new engine on the same folder.
        LogCapture cap;
        start(c.scene);
        for (int i = 0; i < 30; ++i) engine->tick(0.02f);
        EXPECT_EQ(engine->activeScene()->name(), "Load") << c.scene;
        ASSERT_NE(screen(), nullptr);
        EXPECT_TRUE(screen()->failed()) << c.scene;
        EXPECT_TRUE(cap.contains("loading screen: the gameplay scene '" + std::string(c.scene) +
                                 "' could not be loaded"))
            << c.scene;
    }
}
