// --look-at puts the farmer beside a named place once the world is loaded, for pictures of
// far islands; a name the world does not hold leaves the farmer where the game put him.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "game/game.h"
#include "game/places.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/prefs.h"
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

// Wherever the named place lies, the farmer lands on ground he can walk, not in the sea: the
// bridges' middles are over water, and so is the spot in front of a bridge along the shore.
TEST(LookAt, TheFarmerStandsOnWalkableGroundBesideEveryShippedPlace) {
    struct Case {
        const char* place;
        bool allIslands;  // a store with every island paid, else a fresh game
    };
    const Case cases[] = {
        {"Bridge to Timber Isle", true}, {"Bridge to Stone Isle", true}, {"Bridge to Bamboo Isle", true},
        {"Bridge to Frost Isle", true},  {"Timber Isle", true},          {"Stone Isle", true},
        {"Bamboo Isle", true},           {"Frost Isle", true},           {"Shop", true},
        {"Timber Grove", true},          {"Quarry", true},               {"Panda Pen", true},
        {"Magic Circle", true},          {"Ice Field", true},            {"Flowers 3", false},
    };
    Log::setQuiet(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.place) + (c.allIslands ? ", every island paid" : ", a fresh game"));
        const fs::path dir = fs::temp_directory_path() / ("pa-look-at-ground-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        GameOptions o;
        o.headless = true;
        o.autosaveSeconds = 0;
        o.dataDir = dir.string();
        o.lookAt = c.place;
        if (c.allIslands) {
            auto store = openSqlitePrefs(prefsPathFor(o));
            ASSERT_NE(store, nullptr);
            for (int i = 2; i <= 5; ++i) {
                store->setString("Island_" + std::to_string(i), R"({"NumOfRequiredResource":100000,"IsUnlocked":true})");
                store->setString("Bridge_" + std::to_string(i), "True");
            }
        }
        {
            Game game(o);
            ASSERT_TRUE(game.start());
            Scene& scene = *game.engine().activeScene();
            for (int i = 0; i < 90; ++i) game.frame(1.0f / 60);
            GameObject* place = nullptr;
            for (auto& obj : scene.objects())
                if (!place && !obj->destroyPending() && obj->name == c.place) place = obj.get();
            ASSERT_NE(place, nullptr);
            const glm::vec3 farmer = scene.findAllWithTag("Player").front()->position();
            auto ground = scene.physics().raycast(farmer + glm::vec3(0, 2, 0), {0, -1, 0}, 2.5f,
                                                  kWalkableGroundLayers, false);
            EXPECT_TRUE(ground.has_value()) << "in the water at " << farmer.x << ", " << farmer.z;
            const float away = glm::length(glm::vec2(farmer.x - place->position().x, farmer.z - place->position().z));
            EXPECT_LE(away, 3.5f) << "beside the place";
            game.quit();
        }
        fs::remove_all(dir);
    }
    Log::setQuiet(false);
}
