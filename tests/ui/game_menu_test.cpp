// Escape (the back button) on the shipped island: it closes the window on top, the way that
// window's own close button does, and opens the menu only when no window is open.
#include <gtest/gtest.h>

#include "game/game.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "ui/game_menu.h"
#include "ui/window.h"

using namespace pa;

namespace {

struct GameMenuTest : ::testing::Test {
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    Engine engine{PA_CONTENT_DIR};

    void SetUp() override {
        engine.services().prefs = prefs.get();
        registerGameTypes(engine.types());
        ASSERT_TRUE(engine.loadAssets());
        ASSERT_TRUE(engine.loadScene("Main"));
        tick(10);
    }
    GameObject* obj(const char* id) { return engine.activeScene()->findByContentId(id); }
    void tick(int frames) {
        for (int i = 0; i < frames; ++i) engine.tick(1.0f / 60);
    }
    void back() {
        engine.services().input.back = true;
        tick(1);
        engine.services().input.back = false;
        tick(30);  // past every fade
    }
    static bool shown(GameObject* o) {
        if (!o->activeInHierarchy()) return false;
        if (auto* w = o->get<Window>()) return w->IsOpen();
        return true;
    }
    bool menuOpen() { return obj("menu")->get<GameMenu>()->IsOpen(); }
};

TEST_F(GameMenuTest, EscapeClosesTheWindowOnTopAndOpensTheMenuOnlyOverThePlay) {
    ASSERT_NE(obj("menu"), nullptr);
    // the windows a player can have open while playing, each opened as the game opens it
    const char* windows[] = {"badgePopup", "badgesWindow", "vehicleOffer", "wardrobe",   "awayWindow",
                             "harvestBonus", "shopOffer",  "upgradePopup", "upgradesPanel"};
    for (const char* id : windows) {
        SCOPED_TRACE(id);
        GameObject* w = obj(id);
        ASSERT_NE(w, nullptr);
        ASSERT_FALSE(shown(w)) << "open at the start";
        w->setActive(true);
        if (auto* win = w->get<Window>()) win->Open();
        tick(30);
        ASSERT_TRUE(shown(w));
        back();
        EXPECT_FALSE(shown(w)) << "Escape left it open";
        EXPECT_FALSE(menuOpen()) << "Escape opened the menu under it";
    }
    // two at once: the one drawn on top closes first
    obj("wardrobe")->setActive(true);
    obj("badgesWindow")->get<Window>()->Open();
    tick(30);
    back();
    EXPECT_FALSE(shown(obj("badgesWindow")));
    EXPECT_TRUE(shown(obj("wardrobe")));
    back();
    EXPECT_FALSE(shown(obj("wardrobe")));
    EXPECT_FALSE(menuOpen());

    // over the play itself Escape opens the menu, and closes it again
    back();
    EXPECT_TRUE(menuOpen());
    back();
    EXPECT_FALSE(menuOpen());
}

}  // namespace
