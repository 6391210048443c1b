// The shipped seed mill on Timber Isle: wheat from the silo rides the player's cart into the
// mill, and seed packs come out of it.
#include <gtest/gtest.h>

#include "game/game.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "stations/factory.h"
#include "support/timber_isle.h"

using namespace pa;

// Adds nothing to the shared fixture, which supplies the engine, prefs, log capture, load() and
// tick(). It only gives these tests a suite of their own.
struct FactoryContent : test::TimberIsleTest {};

TEST_F(FactoryContent, TheSeedMillOnTimberIsleTurnsSiloBasketsIntoSeedPacks) {
    ASSERT_TRUE(load());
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

    // Adding the difference sets the stock to exactly 8 whatever the scene began with. At four per
    // basket that is two baskets and nothing left, which the checks below count on.
    inv->AddResource("Wheat", 8 - inv->GetCount("Wheat"));
    player->setPosition(silos.front()->object().position());
    tick(4.0f);
    EXPECT_EQ(cart->GetResourcesCount("Wheat"), 2) << "two baskets of four";
    EXPECT_EQ(inv->GetCount("Wheat"), 0);
    EXPECT_EQ(cartPile->stack()->contents(), (std::vector<std::string>{"Wheat", "Wheat"}));

    player->setPosition(intakes.front()->object().position());
    tick(1.5f);
    EXPECT_EQ(cart->GetResourcesCount("Wheat"), 0) << "unloaded into the mill";
    // The stock of packs is read before the player visits the outlet, so the last check measures
    // just what this visit brought in, even if the player already owned some.
    const int32_t seeds = inv->GetCount("Seed/Wheat");
    // The milling delay runs from the unloading, so part of it has already passed during the tick
    // above.
    tick(3.5f);
    EXPECT_EQ(outlets.front()->storage->GetResourcesCount("Seed/Wheat"), 2) << "milled after the delay";
    player->setPosition(outlets.front()->object().position());
    tick(1.5f);
    EXPECT_EQ(inv->GetCount("Seed/Wheat") - seeds, 2);
    for (auto& l : cap.lines())
        if (l.level == LogLevel::Error) ADD_FAILURE() << l.text;
}

TEST_F(FactoryContent, BoughtMillLevelsSpeedTheMillAndTheSiloAndEnlargeItsStoresAfterARestart) {
    // The levels must be in the prefs before load(), because the test stands for a restart in
    // which they come from the save and no upgrade is bought.
    prefs->setString("Upgrades", R"({"items":[{"activityType":"Mill","level":2}]})");
    ASSERT_TRUE(load());
    tick(1.0f);
    Scene& scene = *engine.activeScene();
    auto mills = scene.findComponents<FactoryTransferItemsInStorage>();
    auto silos = scene.findComponents<SiloArea>();
    ASSERT_EQ(mills.size(), 1u);
    ASSERT_EQ(silos.size(), 1u);
    auto* speed = mills.front()->object().get<FactoryUpgradeSpeed>();
    auto* silo = silos.front()->object().get<SiloUpgrade>();
    ASSERT_TRUE(speed && silo);
    EXPECT_FLOAT_EQ(mills.front()->currentTransferDuration, mills.front()->transferDuration - 2 * speed->increaseSpeed);
    EXPECT_FLOAT_EQ(silos.front()->currentProductionDuration, silos.front()->ProductionDuration - 2 * silo->increaseSpeed);
    ResourcesStorage* intake = mills.front()->storageFactoryInput->storage.get();
    // Each level adds one basket. The exact +2 also needs an authored capacity of at most 8, since
    // capacities are held to 10.
    EXPECT_EQ(intake->currentMaxBasketsCount, intake->MaxBasketsCount + 2);
}
