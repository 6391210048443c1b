// The shipped seed mill on Timber Isle: wheat from the silo rides the player's cart into the
// mill, and seed packs come out of it.
#include <gtest/gtest.h>

#include "game/game.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "stations/factory.h"

using namespace pa;

TEST(FactoryContent, TheSeedMillOnTimberIsleTurnsSiloBasketsIntoSeedPacks) {
    auto prefs = makeMemoryPrefs();
    prefs->setString("Island_2", R"({"NumOfRequiredResource":100000,"IsUnlocked":true})");
    Engine engine{PA_CONTENT_DIR};
    LogCapture cap;
    engine.services().prefs = prefs.get();
    registerGameTypes(engine.types());
    ASSERT_TRUE(engine.loadAssets() && engine.loadScene("Main"));
    auto tick = [&](float seconds) {
        for (int i = 0, n = int(seconds * 60); i < n; ++i) engine.tick(1.0f / 60);
    };
    tick(1.0f);
    Scene& scene = *engine.activeScene();
    auto silos = scene.findComponents<SiloArea>();
    auto intakes = scene.findComponents<FactoryInputArea>();
    auto outlets = scene.findComponents<FactoryOutputArea>();
    ASSERT_EQ(silos.size(), 1u);
    ASSERT_EQ(intakes.size(), 1u);
    ASSERT_EQ(outlets.size(), 1u);
    auto* inv = engine.assets().get<InventoryDataContext>("Inventory");
    ASSERT_NE(inv, nullptr);
    GameObject* player = scene.findAllWithTag("Player").front();
    ResourcesStorage* cart = player->get<ResourcesStorage>();
    ASSERT_NE(cart, nullptr) << "the farmer pulls a cart";
    auto* cartPile = player->getInChildren<ResourceStackManager>(true);
    ASSERT_NE(cartPile, nullptr);

    inv->AddResource("Wheat", 8 - inv->GetCount("Wheat"));
    player->setPosition(silos.front()->object().position());
    tick(4.0f);
    EXPECT_EQ(cart->GetResourcesCount("Wheat"), 2) << "two baskets of four";
    EXPECT_EQ(inv->GetCount("Wheat"), 0);
    EXPECT_EQ(cartPile->stack()->contents(), (std::vector<std::string>{"Wheat", "Wheat"}));

    player->setPosition(intakes.front()->object().position());
    tick(1.5f);
    EXPECT_EQ(cart->GetResourcesCount("Wheat"), 0) << "unloaded into the mill";
    const int32_t seeds = inv->GetCount("Seed/Wheat");
    tick(3.5f);
    EXPECT_EQ(outlets.front()->storage->GetResourcesCount("Seed/Wheat"), 2) << "milled after the delay";
    player->setPosition(outlets.front()->object().position());
    tick(1.5f);
    EXPECT_EQ(inv->GetCount("Seed/Wheat") - seeds, 2);
    for (auto& l : cap.lines())
        if (l.level == LogLevel::Error) ADD_FAILURE() << l.text;
}
