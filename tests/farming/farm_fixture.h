/*
 * Runs farming activities in a real scene whose time moves only when a step is made. SetUp
 * prepares the services, the assets and an empty scene; a test then calls build, and after that
 * moves the player and steps the clock. Listeners turn some of the area's events into strings in
 * one list, which hasEvent searches. The raw pointers to the field, plots and player point into
 * the scene, so they are good only until TearDown.
 */
#pragma once
// A farm area of N plots in a row with its three activities, an inventory and a player that
// can walk in and out. Everything is built in one go, as content builds it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/inventory_assets.h"
#include "activities/activity.h"
#include "core/inventory.h"
#include "farming/farm_activities.h"
#include "farming/plant_area.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace pa::test {

constexpr int kPlotLayer = 8;

struct FarmFixture : ::testing::Test {
    // Services keeps a raw pointer to this store, so the store has to outlive everything that uses
    // the services.
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    Services services;
    AssetDb db;
    std::unique_ptr<Scene> scenePtr;
    ResourcesInventory* table = nullptr;
    InventoryDataContext* inv = nullptr;
    ActivityEventSO onEnter, onStart;
    // Only onNoSeeds gets a recorder here; onExit and onFinish leave nothing in events unless a
    // test adds its own listener.
    EventSO<> onExit, onFinish, onNoSeeds;
    RequiredResourceSO required;
    std::vector<std::string> events;

    GameObject* field = nullptr;
    ActivityArea* area = nullptr;
    FarmingActivity* farming = nullptr;
    GrowingActivity* growing = nullptr;
    ReleasingActivity* releasing = nullptr;
    std::vector<PlantArea*> plots;
    GameObject* player = nullptr;

    void SetUp() override {
        services.prefs = prefs.get();
        services.assets = &db;
        std::tie(table, inv) = test::addInventory(db);
        enableAssets(services, {table, inv});
        scenePtr = std::make_unique<Scene>(services);
        onEnter.AddListener(this, "rec", [this](Activity* a) { events.push_back("enter:" + a->_activityName); });
        onStart.AddListener(this, "rec", [this](Activity* a) { events.push_back("start:" + a->_activityName); });
        onNoSeeds.AddListener(this, "rec", [this] { events.push_back("no seeds"); });
    }
    void TearDown() override {
        // The scene goes first, while the events, assets and store that its components point to
        // still exist.
        scenePtr.reset();
    }
    Scene& scene() { return *scenePtr; }

    // Plot i starts in states[i]; plots past the end of the list keep their default state, and
    // surplus states are ignored. Call it once per test, since plots is appended to and never
    // cleared.
    void build(int plotCount, std::vector<GroundState> states = {}) {
        scene().beginBuild();
        field = scene().createObject("Wheat Field");
        auto* trigger = field->addComponent<Collider>();
        trigger->shape = Shape::Box;
        trigger->size = glm::vec3(12, 2, 4);
        trigger->isTrigger = true;
        area = field->addComponent<ActivityArea>();
        area->_onPlayerEnterArea = &onEnter;
        area->_onStartActivity = &onStart;
        area->_onPlayerExitArea = &onExit;
        area->_onFinishActivity = &onFinish;
        farming = field->addComponent<FarmingActivity>();
        farming->_activityName = "Farm";
        farming->_inventory = inv;
        farming->_consumedResource = "Seed/Wheat";
        farming->_requiredResource = &required;
        farming->_onNoEnoughResource = &onNoSeeds;
        farming->analytic_Map_name = "island_1";
        growing = field->addComponent<GrowingActivity>();
        growing->_activityName = "Grow";
        releasing = field->addComponent<ReleasingActivity>();
        releasing->_activityName = "Release";
        releasing->_producedResource = "Wheat";
        area->_initialActivity = farming;
        for (int i = 0; i < plotCount; ++i) {
            GameObject* o = scene().createObject("Plot " + std::to_string(i), field);
            // Plots stand 2 apart from x = -5, so plot 0 is at -5 and plot 5 at 5; with a radius
            // of 0.4 neighbours are 1.2 clear of each other.
            o->setLocalPosition(glm::vec3(-5.0f + 2.0f * float(i), 0, 0));
            o->layer = kPlotLayer;
            auto* c = o->addComponent<Collider>();
            c->radius = 0.4f;
            GameObject* seed = scene().createObject("Seed", o);
            GameObject* crop = scene().createObject("Crop", o);
            crop->addComponent<MeshRenderer>();
            auto* p = o->addComponent<PlantArea>();
            p->_inventory = inv;
            p->_consumedResource = "Seed/Wheat";
            p->_producedResource = "Wheat";
            p->slice = seed;
            p->plant = crop;
            if (size_t(i) < states.size()) p->state = states[size_t(i)];
            plots.push_back(p);
        }
        player = scene().createObject("Panda");
        player->tag = "Player";
        // Far from the field, so that the step at the end of build does not already count as
        // walking in.
        player->setPosition(glm::vec3(50, 0, 0));
        auto* body = player->addComponent<Collider>();
        body->dynamic = true;
        body->radius = 0.4f;
        scene().endBuild({field, player});
        step();
    }

    // The clock moves before the tick, so the components see the new time in that same tick.
    void step(float dt = 1.0f / 60.0f) {
        services.clock.advance(dt);
        scene().tick();
    }
    // Makes whole steps and rounds up: run(0.02) makes two steps, run(0) none.
    void run(float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 60.0f) step();
    }
    // Jumps to the middle of the field; the step gives the scene a tick in which to notice the new
    // position.
    void walkIn() {
        player->setPosition(glm::vec3(0, 0, 0));
        step();
    }
    void walkOut() {
        player->setPosition(glm::vec3(50, 0, 0));
        step();
    }
    // Sets the count rather than adding to it, by adding the difference: with 3 held, seeds(10)
    // adds 7 and seeds(0) adds -3.
    void seeds(int n) { inv->AddResource("Seed/Wheat", n - inv->GetCount("Seed/Wheat")); }
    int count(GroundState s) const {
        int n = 0;
        for (auto* p : plots) n += p->state == s;
        return n;
    }
    // Calls each plot directly, without the player walking in or the farming activity choosing
    // plots.
    void plantAll() {
        for (auto* p : plots) p->Farm(Ref<GameObject>(player), 0, false);
    }
    // Matches the whole recorded string, prefix included, such as "enter:Farm".
    bool hasEvent(const std::string& e) const {
        for (auto& x : events)
            if (x == e) return true;
        return false;
    }
};

}  // namespace pa::test
