// The shipped player's pile: logs fly in from the place of the work and fly out to it.
#include <gtest/gtest.h>

#include "game/game.h"
#include "platform/engine.h"
#include "stacks/stack_item_animations.h"
#include "stacks/stack_manager.h"

using namespace pa;

// The pile is reached through the inventory alone: changing the Log count pushes or pops a slot,
// and the slot's own flight then moves it. Both flights are watched on one slot, because with a
// single log carried the first slot is also the top one.
TEST(StackFlightsContent, ThePlayersLogsArcInFromTheWorkAndOutToTheMachine) {
    auto prefs = makeMemoryPrefs();
    Engine engine{PA_CONTENT_DIR};
    engine.services().prefs = prefs.get();
    registerGameTypes(engine.types());
    ASSERT_TRUE(engine.loadAssets() && engine.loadScene("Main"));
    // Whole frames are run, so 0.25 s gives 15 frames and 0.4 s gives 24.
    auto tick = [&](float seconds) {
        for (int i = 0, n = int(seconds * 60); i < n; ++i) engine.tick(1.0f / 60);
    };
    tick(0.5f);
    Scene& scene = *engine.activeScene();
    auto players = scene.findAllWithTag("Player");
    ASSERT_FALSE(players.empty());
    auto* back = players.front()->getInChildren<StackManager>(true);
    ASSERT_NE(back, nullptr);
    ItemStack* logs = back->GetStack("Log") ? back->GetStack("Log")->stack() : nullptr;
    ASSERT_NE(logs, nullptr);
    auto* place = engine.assets().get<Vector3Variable>("Chopping/ActivityLocation");
    ASSERT_NE(place, nullptr);
    auto* inv = engine.assets().get<InventoryDataContext>("Inventory");
    ASSERT_NE(inv, nullptr);

    // The place is set before the count changes, as the flight starts with that change.
    place->Value = players.front()->position() + glm::vec3(3, 0, 3);
    inv->AddResource("Log", 1);
    GameObject* slot = &logs->items.front()->object();
    ASSERT_NE(slot->get<AnimatedEnterStackItem>(), nullptr) << "the shipped slots fly";
    tick(1.0f / 60);
    // Only x and z are compared, so height added by the arc does not count.
    EXPECT_LT(glm::length(glm::vec2(slot->position().x - place->Value.x, slot->position().z - place->Value.z)), 0.3f)
        << "the log starts at the tree";
    tick(0.25f);
    const float midway = slot->position().y;
    tick(0.35f);
    const glm::vec3 rest = slot->position();
    EXPECT_GT(midway, rest.y + 0.2f) << "it arcs over the back before it lands";
    EXPECT_GT(glm::length(rest - place->Value), 2.0f) << "and lands on the back";

    place->Value = players.front()->position() + glm::vec3(-3, 0, 3);
    inv->AddResource("Log", -1);
    // Fifteen frames are half of a half-second flight; the 24 that follow carry it past the end.
    tick(0.25f);
    EXPECT_TRUE(slot->activeSelf()) << "shown for its whole flight out";
    EXPECT_GT(slot->position().y, rest.y + 1.0f) << "on its arc";
    tick(0.4f);
    EXPECT_FALSE(slot->activeSelf());
}
