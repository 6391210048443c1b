// The shipped world: the first island's spots, badges and bridges, and the islands they open.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "economy/badge_ui.h"
#include "economy/badges.h"
#include "activities/upgrades.h"
#include "game/game.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "world/extenders.h"
#include "world/island_extend_area.h"
#include "world/land.h"

using namespace pa;

namespace {

// Runs the shipped content on a store that the caller owns and must keep alive. Building a second
// one on the same store acts as a restart of the game. Check ok before using scene(), which
// dereferences the active scene.
struct ShippedWorld {
    Engine engine{PA_CONTENT_DIR};
    // Starts capturing before the constructor body runs, so noErrors also sees errors logged while
    // the assets and the scene load.
    LogCapture cap;
    explicit ShippedWorld(PrefsStore* prefs) {
        engine.services().prefs = prefs;
        registerGameTypes(engine.types());
        // The scene is loaded only if the assets were, and a failure of either leaves ok false.
        ok = engine.loadAssets() && engine.loadScene("Main");
        tick(3);
    }
    bool ok = false;
    Scene& scene() { return *engine.activeScene(); }
    void tick(int frames) {
        for (int i = 0; i < frames; ++i) engine.tick(1.0f / 60);
    }
    // by name, inactive objects included
    GameObject* find(const std::string& name) {
        // Objects waiting to be destroyed are skipped, so a spot that is already on its way out
        // counts as gone.
        for (auto& o : scene().objects())
            if (!o->destroyPending() && o->name == name) return o.get();
        return nullptr;
    }
    InventoryDataContext* inventory() { return engine.assets().get<InventoryDataContext>("Inventory"); }
    BadgesHolderDataContext* badges() { return engine.assets().get<BadgesHolderDataContext>("Badges"); }
    UnlockedUpgradesDataContext* unlocked() { return engine.assets().get<UnlockedUpgradesDataContext>("UnlockedUpgrades"); }
    GameObject* player() {
        // Null when no object has the tag, and the tests use the result without checking it.
        auto all = scene().findAllWithTag("Player");
        return all.empty() ? nullptr : all.front();
    }
    void noErrors() {
        for (auto& l : cap.lines())
            if (l.level == LogLevel::Error) ADD_FAILURE() << l.text;
    }
};

TEST(WorldContent, TheFirstIslandsSpotOpensWithItsBadgeAndPaysForTimberIsle) {
    auto prefs = makeMemoryPrefs();
    {
        ShippedWorld w(prefs.get());
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(islandsInWorld(w.scene()), 1);
        GameObject* spotObj = w.find("Extension Spot 2");
        ASSERT_NE(spotObj, nullptr);
        auto* spot = spotObj->get<IslandExtendArea>();
        ASSERT_NE(spot, nullptr);
        EXPECT_FALSE(spot->IsUnlocked());
        // Read now because the spot object is destroyed after the payment and the pointer must not
        // be used then.
        const int64_t price = spot->numOfRequiredResource;  // the spot is gone once paid
        EXPECT_EQ(w.unlocked()->GetUnlocked("Chop"), 1) << "the first island's levels only";
        GameObject* bridge = w.find("Bridge to Timber Isle");
        ASSERT_NE(bridge, nullptr);
        EXPECT_FALSE(bridge->activeSelf());

        // standing on a locked spot with coins pays nothing
        w.inventory()->AddResource("Coin", 1000);
        w.player()->setPosition(spotObj->position());
        w.tick(30);
        EXPECT_EQ(w.inventory()->GetCount("Coin"), 1000);

        w.badges()->UnlockBadge("Harvest");
        // No tick lies between the badge and this check, so the spot hears of the badge during the
        // UnlockBadge call.
        EXPECT_TRUE(spot->IsUnlocked());
        auto* popup = w.scene().findComponent<BadgeUnlockedNotificationWindow>(true);
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(popup->IsOpen()) << "the badge is announced";
        EXPECT_EQ(popup->showing(), "Harvest");
        w.tick(30);
        EXPECT_TRUE(popup->IsOpen());
        EXPECT_FLOAT_EQ(popup->canvasGroup()->alpha, 1.0f) << "shown, not only open";
        // The player has stood on the spot since before it was unlocked, so payment has to start
        // without stepping on again. The limit is 600 frames, ten seconds of game time.
        for (int i = 0; i < 600 && !w.find("Timber Isle"); ++i) w.tick(1);
        ASSERT_NE(w.find("Timber Isle"), nullptr);
        EXPECT_EQ(w.inventory()->GetCount("Coin"), 1000 - price);
        w.tick(2);
        EXPECT_EQ(islandsInWorld(w.scene()), 2);
        EXPECT_TRUE(bridge->activeSelf());
        EXPECT_EQ(w.unlocked()->GetUnlocked("Chop"), 2);
        EXPECT_EQ(w.find("Extension Spot 2"), nullptr);
        ASSERT_NE(w.find("Extension Spot 3"), nullptr) << "Timber Isle leads on";
        w.tick(60);  // grown to its size
        EXPECT_EQ(w.find("Timber Isle")->position(), glm::vec3(62, 0, 0));
        EXPECT_EQ(w.find("Extension Spot 3")->position(), glm::vec3(62, 0, 15)) << "on Timber Isle's far shore";
        EXPECT_NE(w.find("Timber Grove"), nullptr);
        // Pausing writes the state to the store, from which the second world below is built.
        w.engine.pause(true);
        w.noErrors();
    }
    // The first world was destroyed at the end of the block, so the two share nothing but the
    // store.
    ShippedWorld again(prefs.get());
    ASSERT_TRUE(again.ok);
    EXPECT_NE(again.find("Timber Isle"), nullptr) << "recreated at load";
    EXPECT_EQ(again.find("Extension Spot 2"), nullptr);
    EXPECT_TRUE(again.find("Bridge to Timber Isle")->activeSelf());
    EXPECT_TRUE(again.badges()->IsUnlocked("Harvest"));
    EXPECT_EQ(again.unlocked()->GetUnlocked("Chop"), 2);
    again.noErrors();
}

TEST(WorldContent, AStoreWithEveryIslandPaidBuildsTheWholeWorldAtLoad) {
    auto prefs = makeMemoryPrefs();
    for (const char* key : {"Island_2", "Island_3", "Island_4", "Island_5"})
        prefs->setString(key, R"({"NumOfRequiredResource":100000,"IsUnlocked":true})");
    ShippedWorld w(prefs.get());
    ASSERT_TRUE(w.ok);
    // One island is there from the start and four are paid for. Islands created at load bring
    // further spots with them, so the chain has to finish within the three frames that the
    // constructor runs.
    EXPECT_EQ(islandsInWorld(w.scene()), 5);
    std::vector<int32_t> indexes;
    for (Land* l : w.scene().findComponents<Land>()) indexes.push_back(l->index);
    // Sorted so that the comparison does not depend on the order in which the scene lists its
    // objects.
    std::sort(indexes.begin(), indexes.end());
    EXPECT_EQ(indexes, (std::vector<int32_t>{1, 2, 3, 4, 5}));
    for (const char* place : {"Timber Grove", "Quarry", "Bamboo Field", "Panda Pen", "Ice Field", "Magic Circle"})
        EXPECT_NE(w.find(place), nullptr) << place;
    EXPECT_TRUE(w.scene().findComponents<IslandExtendArea>(true).empty()) << "every spot is paid";

    // the extra panda on Bamboo Isle is bought on its own spot
    GameObject* pandaSpot = w.find("Panda Spot");
    ASSERT_NE(pandaSpot, nullptr);
    GameObject* second = w.find("Second Panda");
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->activeSelf());
    w.tick(60);  // the islands have grown to their size
    // Covers both purchases: the panda costs 500 and leaves 1500, then the row costs 800 and
    // leaves 700.
    w.inventory()->AddResource("Coin", 2000);
    w.player()->setPosition(pandaSpot->position());
    for (int i = 0; i < 600 && !second->activeSelf(); ++i) w.tick(1);
    EXPECT_TRUE(second->activeSelf());
    EXPECT_EQ(w.inventory()->GetCount("Coin"), 1500);

    // the bamboo field grows by a row bought on its pad, and keeps it
    GameObject* pad = w.find("Field Pad");
    GameObject* row = w.find("Extra Row");
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->activeSelf());
    w.player()->setPosition(pad->position());
    // Ends as soon as the row appears, or after 600 frames, in which case the next check fails.
    for (int i = 0; i < 600 && !row->activeSelf(); ++i) w.tick(1);
    EXPECT_TRUE(row->activeSelf());
    EXPECT_EQ(w.inventory()->GetCount("Coin"), 700);
    EXPECT_FALSE(w.find("Row Fence")->activeSelf());
    w.engine.pause(true);
    // The empty object as default turns a missing record into failed checks, with -1 for the count
    // and size 0 for the states, instead of a parse error.
    Json record = pa::parseJson(prefs->getString("Bamboo Field", "{}"));
    EXPECT_EQ(record.value("upgradesCount", -1), 1) << record;
    EXPECT_EQ(record["areaStates"].size(), 9u) << "the hidden row's plots are saved too";
    w.noErrors();
}

}  // namespace
