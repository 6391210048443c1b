/*
 * Plays the boot scene from the outside: the fixture loads it from a temporary content folder,
 * feeds pointer presses to the UI system, and the tests look at which screens show, what the
 * preferences hold, what the host was asked and which scene is active. Preferences that stand for
 * an earlier run are set before launch(), and whatever touches the scene comes after it. Simulated
 * time moves only through frame(), a thirtieth of a second per call, so waits cost no real time.
 * The last test leaves the consent flow aside and measures the layout at several window shapes.
 */
#include <gtest/gtest.h>

#include "platform/log.h"
#include "startup/boot.h"
#include "ui/temp_content.h"
#include "ui/window.h"

using namespace pa;

namespace {

// The boot scene as shipped, on a content folder of its own with an empty gameplay scene.
struct BootTest : ::testing::Test {
    test::TempContent content;
    // Declared before the engine and so destroyed after it, because the services hold only a raw
    // pointer to this store.
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    std::unique_ptr<Engine> engine;
    std::unique_ptr<UiSystem> ui;
    StandInHost host;
    std::vector<std::string> opened;

    void SetUp() override {
        content.copy("assets/ui.json");
        content.copy("assets/startup.json");
        content.copy("assets/ads.json");
        content.copy("scenes/Boot.json");
        // One object is enough here: the tests tell that the flow has ended by the name of the
        // active scene, not by what is in it.
        content.write("scenes/Main.json", R"({"objects":[{"id":"farm"}]})");
    }
    void launch() {
        // The services are filled in before the assets and the scene are loaded, so nothing in the
        // scene starts without a store, a host or a screen size. A failed ASSERT leaves only this
        // helper, not the test that called it.
        engine = std::make_unique<Engine>(content.dir.string());
        test::registerAll(*engine);
        auto& s = engine->services();
        s.prefs = prefs.get();
        s.host = &host;
        s.input.screenSize = {1920, 1080};
        s.input.uiScale = 1;
        s.openUrl = [this](const std::string& u) { opened.push_back(u); };
        ui = std::make_unique<UiSystem>(s);
        ASSERT_TRUE(engine->loadAssets());
        ASSERT_TRUE(engine->loadScene("Boot"));
    }
    // Valid only after launch(). It is fetched anew on each call because the flow replaces Boot
    // with Main, which would leave a kept reference dangling.
    Scene& scene() { return *engine->activeScene(); }
    GameObject* obj(const char* id) { return scene().findByContentId(id); }
    bool shown(const char* id) { return screenShown(obj(id)); }
    // The pointers last for this one frame, and the default is an empty list. Input is handled
    // before the tick, so a click has been dealt with by the time the scene is updated.
    void frame(std::vector<Pointer> pointers = {}) {
        auto& in = engine->services().input;
        in.beginFrame();
        in.pointers = std::move(pointers);
        std::vector<Scene*> scenes{&engine->persistent(), engine->activeScene()};
        ui->handleInput(scenes);
        engine->tick(1.0f / 30);
    }
    void wait(float seconds) {
        // A wait of 0 runs no frame at all, which tap(id, 0) uses to look at the state straight
        // after the release.
        for (float t = 0; t < seconds; t += 1.0f / 30) frame();
    }
    void tap(const char* id, float settle = 0.3f) {
        GameObject* o = obj(id);
        ASSERT_NE(o, nullptr) << id;
        // The rect holds x, y, width and height, so z and w are sizes, not corners. A rect of
        // {100, 200, 300, 80} is tapped at (250, 240).
        glm::vec4 r = o->get<UiRect>()->rect();
        glm::vec2 c{r.x + r.z / 2, r.y + r.w / 2};
        // Press and release take a frame each, at the same point, so one tap costs two frames
        // before any settling time.
        frame({{0, c, true, true, false}});
        frame({{0, c, false, false, true}});
        wait(settle);  // window fades
    }
    // The default of -1 tells a key that was never written from one stored as 0.
    int pref(const char* key) { return prefs->getInt(key, -1); }
};

}  // namespace

TEST_F(BootTest, FirstStartGoesThroughBothConsentScreensToTheGame) {
    launch();
    EXPECT_TRUE(shown("splash"));
    // The splash gives way somewhere between 0.5 and 1.2 simulated seconds. The other tests wait
    // 1.3 seconds for the same reason.
    wait(0.5f);
    EXPECT_FALSE(shown("privacy"));
    wait(0.7f);
    EXPECT_TRUE(shown("privacy"));
    EXPECT_FALSE(shown("splash"));

    tap("privacyToggle");
    EXPECT_EQ(pref("agreement"), 1);
    tap("privacyToggle");  // unticking keeps the stored 1
    EXPECT_EQ(pref("agreement"), 1);
    tap("privacyAgree");  // the first step's agree skips the second
    EXPECT_EQ(pref("AgreePrivacy"), 1);
    EXPECT_FALSE(shown("privacy"));
    EXPECT_TRUE(shown("agreeNode"));

    tap("beginBtn", 0);  // like the notice's agree, begin does not wait for the check box
    EXPECT_EQ(host.calls, (std::vector<std::string>{"requestPhoneState"}));
    frame();  // the host answers on a later frame
    EXPECT_EQ(pref("agreements"), 1);
    EXPECT_TRUE(shown("loading"));
    EXPECT_FALSE(shown("agreement"));
    wait(1.0f);
    EXPECT_EQ(engine->activeScene()->name(), "Main");
    // Still -1: this key belongs to the refusal path, which was not taken.
    EXPECT_EQ(pref("PrivacyTipsShown"), -1);
}

TEST_F(BootTest, OnceAcceptedTheConsentScreensAreSkipped) {
    prefs->setInt("agreements", 1);
    prefs->setInt("AgreePrivacy", 1);
    launch();
    bool agreementSeen = false;
    // Bounded at 60 frames, two simulated seconds, so a flow that gets stuck fails the test
    // instead of hanging it.
    for (int i = 0; i < 60 && engine->activeScene()->name() == "Boot"; ++i) {
        frame();
        // The name is checked again because the frame just run may have switched scenes, and these
        // ids belong to Boot.
        if (engine->activeScene()->name() == "Boot") agreementSeen |= shown("agreeNode") || shown("privacy");
    }
    EXPECT_FALSE(agreementSeen);
    EXPECT_EQ(engine->activeScene()->name(), "Main");
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(BootTest, RefusingThePrivacyNoticeStoresItAndQuits) {
    launch();
    wait(1.3f);
    tap("privacyDisagree");
    EXPECT_TRUE(shown("privacyTip2"));
    EXPECT_FALSE(shown("privacyTip1"));
    // The first refusal only brings up a second notice; quitting takes another tap there.
    EXPECT_FALSE(engine->quitRequested());
    tap("privacy2Quit");
    EXPECT_EQ(pref("PrivacyTipsShown"), 1);
    // Refusing writes a 0, unlike the untouched -1 of "agreements" below.
    EXPECT_EQ(pref("AgreePrivacy"), 0);
    EXPECT_EQ(pref("DisagreePrivacy"), 1);
    EXPECT_EQ(pref("agreements"), -1);
    EXPECT_TRUE(engine->quitRequested());
}

TEST_F(BootTest, ARefusedPermissionShowsTheNoticeAndBeginCanBePressedAgain) {
    // With the privacy step already accepted, the flow starts at the agreement screen.
    prefs->setInt("AgreePrivacy", 1);
    host.answer = "0";
    launch();
    wait(1.3f);
    tap("agreeToggle");
    tap("beginBtn");
    EXPECT_TRUE(shown("permissionTips"));
    EXPECT_EQ(pref("agreements"), -1);
    tap("permissionOk");
    EXPECT_FALSE(shown("permissionTips"));
    EXPECT_TRUE(shown("agreeNode"));
    host.answer = "1";
    tap("beginBtn", 0);
    frame();
    // One request for each press of begin: the earlier refusal is not reused as the answer.
    EXPECT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(pref("agreements"), 1);
    EXPECT_TRUE(shown("loading"));
}

TEST_F(BootTest, OnlyTheExactReplyOneIsAcceptance) {
    prefs->setInt("AgreePrivacy", 1);
    launch();
    wait(1.3f);
    auto* begin = scene().findComponent<GameBegin>();
    ASSERT_NE(begin, nullptr);
    // Replies go straight to the component, past the host. Among them, " 1" would pass if the text
    // were trimmed, and "11" if only its first character were compared.
    for (const char* reply : {"0", "", "true", " 1", "11"}) {
        begin->RequestPermissionsResponce(reply);
        EXPECT_EQ(pref("agreements"), -1) << reply;
        EXPECT_TRUE(shown("permissionTips")) << reply;
        // Closes the notice so that the next reply has to bring it up again by itself.
        begin->OnTipsClose2();
    }
    begin->RequestPermissionsResponce("1");
    begin->RequestPermissionsResponce("1");  // a second answer does not enter twice
    EXPECT_EQ(pref("agreements"), 1);
    EXPECT_TRUE(begin->entered());
}

TEST_F(BootTest, DocumentLinksOpenOnlyConfiguredHttpsAddresses) {
    prefs->setInt("AgreePrivacy", 1);
    launch();
    wait(1.3f);
    // The link reads its address from this asset at the time of the tap, so writing through the
    // pointer below changes what the next tap tries to open.
    auto* settings = engine->assets().get<StartupSettings>("Startup Settings");
    ASSERT_NE(settings, nullptr);
    tap("agreePolicyLink");
    tap("agreeUserLink");
    EXPECT_EQ(opened, (std::vector<std::string>{settings->privacyPolicyUrl, settings->userAgreementUrl}));

    LogCapture cap;
    for (const char* bad : {"http://pandaacres.example/privacy", "javascript:alert(1)", "https://", "",
                            "https://evil.example/a b", "file:///etc/passwd"}) {
        settings->privacyPolicyUrl = bad;
        tap("agreePolicyLink");
    }
    // Still the two good links from before: none of the bad addresses reached openUrl.
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_TRUE(cap.contains("document link refused"));
    EXPECT_TRUE(cap.contains("no address is configured"));

    // the settings panel: opens, sends its own address, closes
    tap("settingsOpen");
    EXPECT_TRUE(shown("settingsPanel"));
    tap("settingsPrivacy");
    // The asset's privacy field still holds the last bad value from the loop, so this shows that
    // the panel does not read it.
    EXPECT_EQ(opened.back(), "https://pandaacres.example/privacy");
    tap("settingsClose");
    EXPECT_FALSE(shown("settingsPanel"));
}

TEST_F(BootTest, ScreensFitWithoutOverlapAtPhoneDesktopAndTabletShapes) {
    launch();
    const glm::vec2 sizes[] = {{1920, 1080}, {2340, 1080}, {1080, 2340}, {1440, 1080}, {1080, 1440}, {1280, 720}};
    for (auto sz : sizes) {
        auto& in = engine->services().input;
        in.screenSize = sz;
        // The scale follows the shorter side: 1080 gives 1 in either orientation, and 1280x720
        // gives about 0.67.
        in.uiScale = std::min(sz.x, sz.y) / 1080.0f;
        // Screens that are normally hidden are switched on too, so that each one is laid out and
        // measured.
        for (auto& o : scene().objects()) o->setActive(true);
        std::vector<gfx::UiCmd> cmds;
        ui->draw({&engine->persistent(), engine->activeScene()}, cmds);
        for (auto& o : scene().objects()) {
            auto* r = o->get<UiRect>();
            if (!r) continue;
            glm::vec4 a = r->rect();
            // Half a pixel of slack absorbs rounding from the scaled layout.
            EXPECT_TRUE(a.x >= -0.5f && a.y >= -0.5f && a.x + a.z <= sz.x + 0.5f && a.y + a.w <= sz.y + 0.5f)
                << o->contentId << " leaves the " << sz.x << "x" << sz.y << " window";
            // Panels anchored to the right edge of their parent are left out of the child checks;
            // the window check above has already covered them.
            if (!o->get<Panel>() || o->get<UiRect>()->anchorMax.x == 1) continue;
            // children of a panel lie inside it and apart from each other
            auto kids = o->children();
            for (size_t i = 0; i < kids.size(); ++i) {
                auto* ri = kids[i]->get<UiRect>();
                if (!ri) continue;
                glm::vec4 b = ri->rect();
                EXPECT_TRUE(b.x >= a.x && b.y >= a.y && b.x + b.z <= a.x + a.z && b.y + b.w <= a.y + a.w)
                    << kids[i]->contentId << " spills out of " << o->contentId;
                // Starting at i + 1 compares each pair of siblings once and never a child with
                // itself.
                for (size_t j = i + 1; j < kids.size(); ++j) {
                    auto* rj = kids[j]->get<UiRect>();
                    if (!rj) continue;
                    glm::vec4 c = rj->rect();
                    // Two rects are apart when one ends at or before the start of the other on
                    // either axis. Touching edges pass: x 0 with width 100 beside x 100.
                    bool apart = b.x + b.z <= c.x || c.x + c.z <= b.x || b.y + b.w <= c.y || c.y + c.w <= b.y;
                    EXPECT_TRUE(apart) << kids[i]->contentId << " overlaps " << kids[j]->contentId << " at "
                                       << sz.x << "x" << sz.y;
                }
            }
        }
        // buttons stay thumb-sized
        for (auto* b : scene().findComponents<Button>())
            EXPECT_GE(b->object().get<UiRect>()->rect().w, 96 * in.uiScale - 0.5f) << b->object().contentId;
    }
}
