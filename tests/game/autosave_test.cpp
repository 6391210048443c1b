/*
 * Runs a headless game that autosaves every second, with a component in its persistent scene
 * counting the save and pause calls that reach it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "game/game.h"
#include "platform/engine.h"

using namespace pa;

namespace {

struct Listener : Component {
    int saves = 0, pauses = 0;
    void onSave() override { ++saves; }
    void onPause(bool) override { ++pauses; }
};

}  // namespace

// Advert pacing and analytics react to pauses: an autosave must not look like one.
TEST(AutosaveTest, AutosavesWriteWithoutAnnouncingAPause) {
    // The process id keeps test processes running side by side out of each other's saves.
    const std::string dir = (std::filesystem::temp_directory_path() / ("pa_autosave_" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(dir);
    GameOptions o;
    o.headless = true;
    o.quiet = true;
    o.dataDir = dir;
    o.contentDir = PA_CONTENT_DIR;
    o.autosaveSeconds = 1;
    {
        Game game(o);
        ASSERT_TRUE(game.start());
        auto* l = game.engine().persistent().createObject("listener")->addComponent<Listener>();
        // 185 frames, a little over three seconds, leave room for at least two autosaves.
        for (int i = 0; i < 60 * 3 + 5; ++i) game.frame(1.0f / 60);
        EXPECT_GE(l->saves, 2);
        EXPECT_EQ(l->pauses, 0);
        EXPECT_TRUE(game.progressSaved());
        game.pause(true);
        // A real pause does arrive, which shows that the zero above was not a deaf listener.
        EXPECT_EQ(l->pauses, 1);
        game.quit();
    }
    std::filesystem::remove_all(dir);
}
