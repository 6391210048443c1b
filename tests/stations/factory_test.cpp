/*
 * Exercises the factory stations in a small hand-built scene instead of the shipped content. Goods
 * pass from a character's cart into the input point's storage, through the machine after its delay
 * into the output point's storage, and from there into a cart, while the silo fills carts from the
 * inventory. The fixture builds the points once and then drives everything through a manual clock,
 * so each test places characters, advances whole frames and compares counts. Timed checks sit a
 * few frames either side of a deadline, which makes them sensitive to the frame length and to the
 * extra frame that walk() runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/inventory.h"
#include "core/save_system.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "stations/factory.h"
#include "support/inventory_assets.h"

using namespace pa;

namespace {

// A factory (input "Wheat" -> output "Flour", 2 s) with its two points and a silo, and
// characters with a cart of five that walk into the points through their triggers.
struct FactoryTest : ::testing::Test {
    // Members are destroyed in reverse order, so the scene goes first and the database, services
    // and prefs it works with outlive it. Keep scenePtr declared after them.
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    Services services;
    AssetDb db;
    std::unique_ptr<Scene> scenePtr;
    ResourcesInventory* table = nullptr;
    InventoryDataContext* inv = nullptr;
    BasketsSize* baskets = nullptr;

    FactoryInputArea* input = nullptr;
    FactoryOutputArea* output = nullptr;
    FactoryTransferItemsInStorage* machine = nullptr;
    SiloArea* silo = nullptr;

    // The services get their prefs and assets before the scene is made from them, and build()
    // comes last because it needs the scene, the basket sizes and the inventory.
    void SetUp() override {
        services.prefs = prefs.get();
        services.assets = &db;
        std::tie(table, inv) = test::addInventory(db);
        baskets = db.add("Baskets", std::make_unique<BasketsSize>());
        baskets->SetValue("Wheat", 4);
        enableAssets(services, {table, inv});
        db.add("SaveableObject", std::make_unique<SaveableObject>())->services = &services;
        scenePtr = std::make_unique<Scene>(services);
        build();
    }
    Scene& scene() { return *scenePtr; }
    // Makes a trigger box that characters can enter. The callers place their points 10 units
    // apart, so a character standing in one does not touch the next.
    GameObject* point(const char* name, glm::vec3 at) {
        GameObject* o = scene().createObject(name);
        o->setPosition(at);
        auto* c = o->addComponent<Collider>();
        c->shape = Shape::Box;
        c->size = glm::vec3(2);
        c->isTrigger = true;
        return o;
    }
    // The capacity is set before attach(), so the component already has it when it joins the
    // object. The object owns the component and the returned pointer merely refers to it.
    ResourcesStorage* storage(GameObject* on, int32_t max) {
        auto s = std::make_unique<ResourcesStorage>();
        s->MaxBasketsCount = max;
        return static_cast<ResourcesStorage*>(on->attach(std::move(s)));
    }
    void build() {
        GameObject* in = point("Input", {0, 0, 0});
        input = in->addComponent<FactoryInputArea>();
        input->storage = storage(scene().createObject("Intake", in), 10);
        input->_resource = "Wheat";
        GameObject* out = point("Output", {10, 0, 0});
        output = out->addComponent<FactoryOutputArea>();
        output->storage = storage(scene().createObject("Outlet", out), 10);
        output->_resource = "Flour";
        // The machine is wired to both points and given its duration before it is attached, so it
        // never sits in the scene without an input or output.
        auto m = std::make_unique<FactoryTransferItemsInStorage>();
        m->storageFactoryInput = input;
        m->storageFactoryOutput = output;
        m->transferDuration = 2;
        machine = static_cast<FactoryTransferItemsInStorage*>(scene().createObject("Mill")->attach(std::move(m)));
        GameObject* s = point("Silo", {20, 0, 0});
        silo = s->addComponent<SiloArea>();
        silo->basketsSize = baskets;
        silo->inventoryDataContext = inv;
        silo->_resource = "Wheat";
        // The triggers are added last, when each point already has its area component and
        // settings.
        for (GameObject* p : {in, out, s}) p->addComponent<ActivityAreaTrigger>();
        frame();
    }
    // A character with an empty cart, away from every point.
    GameObject* character(const char* name = "Carrier") {
        GameObject* o = scene().createObject(name);
        o->setPosition({50, 0, 50});
        storage(o, 5);
        o->addComponent<FactoryInputActivity>();
        o->addComponent<FactoryOutputActivity>();
        o->addComponent<SiloActivity>();
        o->addComponent<ActivitiesController>();
        auto* c = o->addComponent<Collider>();
        c->radius = 0.3f;
        c->dynamic = true;
        frame();
        return o;
    }
    static ResourcesStorage& cart(GameObject* c) { return *c->get<ResourcesStorage>(); }
    // Moves the character in one jump and runs a frame so the triggers notice the arrival or
    // departure. A null target sends it back to the empty corner where characters are created.
    // That frame counts towards any wait the point starts.
    void walk(GameObject* c, GameObject* to) {
        c->setPosition(to ? to->position() : glm::vec3(50, 0, 50));
        frame();
    }
    void frame(float dt = 1.0f / 60) {
        services.clock.advance(dt);
        scene().tick();
    }
    // Rounds to the nearest whole number of frames, so 0.55 s is 33 frames. Truncating could lose
    // a frame to floating-point error and shift the timed checks.
    void seconds(float s) {
        for (int i = 0, n = int(std::lround(s * 60.0f)); i < n; ++i) frame();
    }
    int32_t in(const std::string& r = "Wheat") const { return input->storage->GetResourcesCount(r); }
    int32_t out(const std::string& r = "Flour") const { return output->storage->GetResourcesCount(r); }
};

}  // namespace

TEST_F(FactoryTest, AnInputWithOnePlaceLeftTakesOneUnitAfterASecondThenStops) {
    GameObject* c = character();
    cart(c).AddResource("Wheat", 3);
    // With 9 of 10 places taken there is room for one of the three units in the cart.
    input->storage->AddResource("Wheat", 9);
    LogCapture cap;
    walk(c, &input->object());
    EXPECT_TRUE(c->get<FactoryInputActivity>()->IsDoingThisActivity());
    // Together with the frame inside walk() this makes 55 frames, just short of the one-second
    // wait. The next 12 frames take it past 60.
    seconds(0.9f);
    EXPECT_EQ(in(), 9);
    seconds(0.2f);
    EXPECT_EQ(in(), 10);
    EXPECT_EQ(cart(c).GetResourcesCount("Wheat"), 2);
    frame();
    EXPECT_FALSE(c->get<FactoryInputActivity>()->IsDoingThisActivity()) << "the input is full";
    EXPECT_TRUE(cap.contains("not enough resources"));
    // the controllers of other kinds ignore the point
    EXPECT_FALSE(c->get<FactoryOutputActivity>()->IsDoingThisActivity());
    EXPECT_FALSE(c->get<SiloActivity>()->IsDoingThisActivity());
}

// Each routine checks again after its wait, so two characters neither make goods twice nor
// overfill a point.
TEST_F(FactoryTest, TwoCharactersAtOnePointNeitherDuplicateNorOverfill) {
    LogCapture cap;
    GameObject* a = character("A");
    GameObject* b = character("B");
    output->storage->AddResource("Flour", 1);
    walk(a, &output->object());
    walk(b, &output->object());
    // Long enough for both one-second waits to end but too short for a second round, so both
    // characters try for the same single unit.
    seconds(1.5f);
    EXPECT_EQ(out(), 0);
    EXPECT_EQ(cart(a).GetResourcesCount("Flour") + cart(b).GetResourcesCount("Flour"), 1) << "one unit, one taker";

    walk(a, nullptr);
    walk(b, nullptr);
    input->storage->AddResource("Wheat", 9);
    cart(a).AddResource("Wheat", 2);
    cart(b).AddResource("Wheat", 2);
    machine->storageFactoryOutput.reset();  // nothing is converted away meanwhile
    walk(a, &input->object());
    walk(b, &input->object());
    seconds(1.5f);
    EXPECT_EQ(input->storage->BasketsCount, 10) << "never above its capacity";
    // The carts held 2 + 2 and the input had one free place, so 3 must remain. A lost or
    // duplicated unit would change this sum.
    EXPECT_EQ(cart(a).GetResourcesCount("Wheat") + cart(b).GetResourcesCount("Wheat"), 3);
}

TEST_F(FactoryTest, EachArrivalReachesTheOutputItsOwnDelayLater) {
    input->storage->AddResource("Wheat", 1);
    seconds(0.2f);
    input->storage->AddResource("Wheat", 1);
    seconds(1.8f - 1.0f / 60);
    EXPECT_EQ(out(), 0);
    seconds(2.0f / 60);
    EXPECT_EQ(out(), 1);
    seconds(0.2f);
    EXPECT_EQ(out(), 2);
    EXPECT_EQ(in(), 0);
}

TEST_F(FactoryTest, ATransferThatFindsItsInputDrainedGivesNothing) {
    input->storage->AddResource("Wheat", 2);
    seconds(1.0f);
    // A negative amount takes goods out. Both transfers are halfway through their 2 s at this
    // point, so they come due with an empty input. They must then give nothing and also leave the
    // count of running conversions at zero.
    input->storage->AddResource("Wheat", -2);  // someone emptied it meanwhile
    seconds(1.5f);
    EXPECT_EQ(out(), 0);
    EXPECT_EQ(machine->Converting(), 0);
}

TEST_F(FactoryTest, AFullOutputHoldsTheWorkBackUntilThereIsRoom) {
    output->storage->AddResource("Flour", 10);
    input->storage->AddResource("Wheat", 2);
    // Longer than the 2 s delay, so both transfers are due and held back by the full output alone.
    seconds(3.0f);
    EXPECT_EQ(out(), 10) << "capped, so a full output pile is never pushed";
    EXPECT_EQ(in(), 2) << "nothing is lost while it waits";
    output->storage->AddResource("Flour", -1);
    // A single frame is enough because the delay has already been served. One place was freed, so
    // one unit moves and the other goes on waiting in the input.
    frame();
    EXPECT_EQ(out(), 10);
    EXPECT_EQ(in(), 1);
}

TEST_F(FactoryTest, ASiloTurnsInventoryGoodsIntoBasketsAndNeverGivesThemFree) {
    GameObject* c = character();
    inv->AddResource("Wheat", 9);
    silo->ProductionDuration = 1.6f;
    // The upgrade is a plain local that is never attached to an object. Upgrade() works through
    // the pointer set here, so the test can call it directly.
    SiloUpgrade up;
    up.siloArea = silo;
    up.Upgrade(2);
    EXPECT_FLOAT_EQ(silo->currentProductionDuration, 0.6f) << "1.6 s less 2 x 0.5 s";
    walk(c, &silo->object());
    // With the frame from walk() this is 34 frames, or 0.57 s, still under the 0.6 s production
    // time. Six more frames reach 0.67 s and give one basket for 4 of the 9 goods.
    seconds(0.55f);
    EXPECT_EQ(cart(c).GetResourcesCount("Wheat"), 0);
    seconds(0.1f);
    EXPECT_EQ(cart(c).GetResourcesCount("Wheat"), 1);
    EXPECT_EQ(inv->GetCount("Wheat"), 5);
    seconds(2.0f);
    EXPECT_EQ(cart(c).GetResourcesCount("Wheat"), 2);
    EXPECT_EQ(inv->GetCount("Wheat"), 1) << "too little for a third basket";
    EXPECT_FALSE(c->get<SiloActivity>()->IsDoingThisActivity());

    // no restart while standing there; leaving and coming back serves again
    inv->AddResource("Wheat", 3);
    // The one unit left over plus these three would fill a basket of four. The cart still stays at
    // 2, because new stock does not wake an activity that has ended.
    seconds(1.0f);
    EXPECT_EQ(cart(c).GetResourcesCount("Wheat"), 2);
    walk(c, nullptr);
    walk(c, &silo->object());
    seconds(0.7f);
    EXPECT_EQ(cart(c).GetResourcesCount("Wheat"), 3);

    // The cart has room for two more baskets and there is plenty of stock, so the basket size
    // alone can stop the silo. A plain check that the stock covers the size would pass for 0 and
    // -1 and hand out baskets for nothing.
    for (int32_t size : {0, -1}) {
        SCOPED_TRACE(size);
        LogCapture cap;
        baskets->SetValue("Wheat", size);
        inv->AddResource("Wheat", 10);
        walk(c, nullptr);
        walk(c, &silo->object());
        seconds(2.0f);
        EXPECT_EQ(cart(c).GetResourcesCount("Wheat"), 3) << "a basket of no goods is not made";
        EXPECT_TRUE(cap.contains("no basket size"));
    }
}

TEST_F(FactoryTest, UpgradesClampTheCapacityAndNeverMakeADurationNegative) {
    // Lowered to 5 so that the clamp is seen on a store that starts below the limit, while the
    // output store already starts at 10.
    input->storage->MaxBasketsCount = 5;
    FactoryUpgradeCapacity cap;
    cap.factoryTransferItemsInStorage = machine;
    cap.Upgrade(9);
    EXPECT_EQ(input->storage->currentMaxBasketsCount, 10) << "5 + 9 is held to 10";
    EXPECT_EQ(output->storage->currentMaxBasketsCount, 10);
    FactoryUpgradeSpeed speed;
    speed.factoryTransferItemsInStorage = machine;
    speed.Upgrade(2);
    EXPECT_FLOAT_EQ(machine->currentTransferDuration, 1.0f);
    // Two levels took 2 s down to 1 s, so a level is worth 0.5 s. Ten levels would give 2 - 5 = -3
    // s, which is raised to the minimum instead.
    speed.Upgrade(10);
    EXPECT_FLOAT_EQ(machine->currentTransferDuration, kMinStationSeconds);
    SiloUpgrade silos;
    silos.siloArea = silo;
    silos.Upgrade(10);
    EXPECT_FLOAT_EQ(silo->currentProductionDuration, kMinStationSeconds);
}

TEST_F(FactoryTest, ThePilesFlyTowardsEachOther) {
    GameObject* c = character();
    GameObject* myPile = scene().createObject("Cart Pile", c);
    // The piles hang below the cart and below the intake's storage object, the places where a
    // transfer between the two has to find them.
    myPile->addComponent<ResourceStackManager>();
    GameObject* intakePile = scene().createObject("Intake Pile", &input->storage->object());
    intakePile->addComponent<ResourceStackManager>();
    cart(c).AddResource("Wheat", 1);
    walk(c, &input->object());
    // Just past the one-second wait, so one unit has been handed over and both piles have been
    // told where the other end is.
    seconds(1.1f);
    EXPECT_EQ(myPile->get<ResourceStackManager>()->targetPosition, input->object().position());
    EXPECT_EQ(intakePile->get<ResourceStackManager>()->targetPosition, c->position())
        << "the factory's pile takes the item from the character, not from the world's origin";
}

TEST_F(FactoryTest, StoragesKeepTheirGoodsAcrossARestart) {
    auto* saves = db.get<SaveableObject>("SaveableObject");
    ASSERT_NE(saves, nullptr);
    // Stands for one program start: a new scene with an empty cart whose saver uses the same id
    // each time. The prefs and the saveable object live in the fixture and carry over between
    // calls.
    auto build = [&] {
        scenePtr = std::make_unique<Scene>(services);
        GameObject* o = scene().createObject("Cart");
        storage(o, 5);
        auto saver = std::make_unique<ResourcesStorageSaver>();
        saver->_saveId = "Cart";
        o->attach(std::move(saver));
        frame();
        return o->get<ResourcesStorage>();
    };
    // The assignment in build() would create the new scene before destroying the old one.
    // Resetting first keeps the two from being alive together.
    scenePtr.reset();
    ResourcesStorage* s = build();
    s->AddResource("Wheat", 2);
    s->AddResource("Flour", 1);
    saves->Save();
    // The kinds are written in alphabetical order, although Wheat was added first.
    EXPECT_EQ(prefs->getString("Cart", ""), R"({"Flour":1,"Wheat":2})");
    scenePtr.reset();
    s = build();
    EXPECT_EQ(s->GetResourcesCount("Wheat"), 2);
    EXPECT_EQ(s->BasketsCount, 3);
    // Three kinds of bad save: valid JSON that is not an object, an object with a negative count,
    // and text that is not JSON. Each must give an empty cart and keep the original text under a
    // second key.
    for (const char* bad : {"[1]", R"({"Wheat":-3})", "nonsense"}) {
        SCOPED_TRACE(bad);
        LogCapture cap;
        prefs->setString("Cart", bad);
        // Cleared on each pass so that a copy left by the previous bad text cannot be mistaken for
        // this one's.
        prefs->deleteKey("Cart.unreadable");
        scenePtr.reset();
        s = build();
        EXPECT_EQ(s->BasketsCount, 0);
        EXPECT_EQ(prefs->getString("Cart.unreadable", ""), bad);
    }
}
