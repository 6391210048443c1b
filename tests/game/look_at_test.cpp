// --look-at puts the farmer beside a named place once the world is loaded, for pictures of
// far islands; a name the world does not hold leaves the farmer where the game put him.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "game/game.h"
#include "platform/log.h"
#include "platform/scene.h"

using namespace pa;
namespace fs = std::filesystem;

TEST(LookAt, TheFarmerStartsBesideTheNamedPlaceOrStaysPut) {
    struct Case {
        const char* place;
        bool moves;
    };
    const Case cases[] = {
        {"Flowers 3", true},
        {"Timber Isle", false},  // not bought yet in a fresh game
        {"Nowhere", false},
        {"", false},  // no option at all
    };
    Log::setQuiet(true);
    for (const Case& c : cases) {
        const fs::path dir = fs::temp_directory_path() / ("pa-look-at-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        GameOptions o;
        o.headless = true;
        o.autosaveSeconds = 0;
        o.dataDir = dir.string();
        o.lookAt = c.place;
        {
            Game game(o);
            ASSERT_TRUE(game.start()) << c.place;
            Scene& scene = *game.engine().activeScene();
            auto players = scene.findAllWithTag("Player");
            ASSERT_FALSE(players.empty());
            const glm::vec3 before = players.front()->position();
            for (int i = 0; i < 30; ++i) game.frame(1.0f / 60);
            const glm::vec3 after = players.front()->position();
            if (c.moves) {
                const glm::vec3 at = scene.find(c.place)->position();
                EXPECT_NEAR(after.x, at.x, 0.2f) << c.place;
                EXPECT_NEAR(after.z, at.z - 3.0f, 0.2f) << c.place;
            } else {
                EXPECT_LT(glm::length(after - before), 0.2f) << c.place;
            }
            game.quit();
        }
        fs::remove_all(dir);
    }
    Log::setQuiet(false);
}
