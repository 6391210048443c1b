/*
 * Checks how piles follow counts, without flights. A change in the inventory or in a machine's
 * storage reaches the listening pile inside the same call, so most checks come straight after it;
 * frames are run for start-up, for destruction and for the layout pile's gradual removal. The
 * piles may show fewer items than are counted, because slots or capacity limit them, while the
 * count itself stays whole. The last test covers a basket that saves its amount as text and must
 * survive text it cannot read.
 */
#include <gtest/gtest.h>

#include "core/inventory.h"
#include "core/save_system.h"
#include "economy/resource_basket.h"
#include "economy/warehouse.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "stacks/item_stack.h"
#include "stacks/resource_stack.h"
#include "stacks/resources_storage.h"
#include "stacks/stack_layout.h"
#include "stacks/stack_manager.h"
#include "support/inventory_assets.h"

using namespace pa;

namespace {

// The scene is declared after the preferences, services and assets, so it is destroyed before them
// and its components can still reach them while they go.
struct StacksTest : ::testing::Test {
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    Services services;
    AssetDb db;
    Scene scene{services};
    ResourcesInventory* table = nullptr;
    InventoryDataContext* inv = nullptr;

    void SetUp() override {
        services.prefs = prefs.get();
        services.assets = &db;
        db.add("SaveableObject", std::make_unique<SaveableObject>())->services = &services;
        std::tie(table, inv) = test::addInventory(db);
        enableAssets(services, {table, inv});
    }
    void frame(float dt = 1.0f / 60) {
        services.clock.advance(dt);
        scene.tick();
    }
    // A pile object with n pre-placed slots.
    GameObject* pile(const std::string& name, int n, GameObject* parent = nullptr) {
        // The slots are created first and the stack is added last, so it finds them in place.
        GameObject* o = scene.createObject(name, parent);
        for (int i = 0; i < n; ++i) scene.createObject(name + std::to_string(i), o)->addComponent<StackItem>();
        o->addComponent<ItemStack>();
        return o;
    }
    // The inventory takes changes, not totals, so the difference is added: going from 12 to 11
    // adds -1. The subtraction is done in 64 bits so that it cannot overflow.
    void setCount(const std::string& r, int32_t n) { inv->AddResource(r, int64_t(n) - inv->GetCount(r)); }
    static std::vector<bool> shown(GameObject* p) {
        // Only each slot's own flag is read; a hidden parent would not show up here.
        std::vector<bool> out;
        for (auto* c : p->children()) out.push_back(c->activeSelf());
        return out;
    }
};

}  // namespace

TEST_F(StacksTest, PlayerPileFollowsTheInventoryUpToItsSlots) {
    GameObject* back = scene.createObject("back");
    GameObject* logs = pile("logs", 10, back);
    auto mc = std::make_unique<StackManager>();  // fields set before its creation hook, as content does
    mc->inventory = inv;
    mc->stacks = {{"Log", logs}};
    back->attach(std::move(mc));
    frame();
    frame();
    ItemStack* s = logs->get<ItemStack>();
    EXPECT_FALSE(s->enabled());

    setCount("Log", 3);
    EXPECT_EQ(shown(logs), (std::vector<bool>{1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(s->enabled());
    setCount("Log", 12);  // more than the slots: all ten, nothing beyond
    EXPECT_EQ(s->ItemsCount, 10);
    // The pile must compare the total with its slots and not just apply the change. Going from 12
    // to 11 still fills all ten, whereas taking one off the shown ten would leave nine. Only at 9
    // does the top slot go.
    setCount("Log", 11);
    EXPECT_EQ(s->ItemsCount, 10);
    setCount("Log", 9);
    EXPECT_EQ(s->ItemsCount, 9);
    EXPECT_FALSE(logs->children()[9]->activeSelf());
    setCount("Log", 0);
    EXPECT_EQ(shown(logs), std::vector<bool>(10, false));
    EXPECT_FALSE(s->enabled());
    // an unknown resource is ignored
    setCount("Wheat", 4);
    EXPECT_EQ(s->ItemsCount, 0);
}

TEST_F(StacksTest, PilesStandInARowSmallOnesTakingHalfTheRoom) {
    GameObject* back = scene.createObject("back");
    GameObject* a = pile("a", 10, back);
    GameObject* b = pile("b", 10, back);
    GameObject* c = pile("c", 10, back);
    auto mc = std::make_unique<StackManager>();
    mc->inventory = inv;
    mc->stacks = {{"Log", a}, {"Rock/Stone", b}, {"Wood", c}};
    back->attach(std::move(mc));
    frame();
    setCount("Log", 3);
    setCount("Rock/Stone", 5);
    // A pile of fewer than four items takes 0.2 and a larger one 0.4. Three logs put b at -0.2,
    // and its five stones put c at -0.2 - 0.4 = -0.6.
    EXPECT_FLOAT_EQ(a->localPosition().z, 0.0f);
    EXPECT_FLOAT_EQ(b->localPosition().z, -0.2f);
    EXPECT_FLOAT_EQ(c->localPosition().z, -0.6f);  // parked behind the shown ones
    // reaching four items takes the full width at once
    setCount("Log", 4);
    EXPECT_FLOAT_EQ(b->localPosition().z, -0.4f);
    // An empty pile takes no room, so b moves up to the front.
    setCount("Log", 0);
    EXPECT_FLOAT_EQ(b->localPosition().z, 0.0f);
}

TEST_F(StacksTest, MixedPilePullsFromTheMiddleAndKeepsTheOrder) {
    GameObject* o = scene.createObject("machine");
    for (int i = 0; i < 6; ++i) {
        GameObject* slot = scene.createObject("slot", o);
        slot->addComponent<StackItem>();
        slot->addComponent<GameStackItem<std::string>>();
        slot->addComponent<MeshRenderer>();
    }
    o->addComponent<ItemStack>();
    auto* st = o->addComponent<ResourceStack>();
    // Pushing fills the slots in order, so A is in slot 0 and D in slot 3.
    for (const char* r : {"A", "B", "C", "D"}) ASSERT_NE(st->Push(r), nullptr);
    // give C's slot a visual so the caller can animate it away
    GameObject* visualC = scene.createObject("visualC", o->children()[2]);

    // Asking for something the pile does not hold returns null and leaves the order as it was.
    EXPECT_EQ(st->Pop("E"), nullptr);
    EXPECT_EQ(st->contents(), (std::vector<std::string>{"A", "B", "C", "D"}));
    StackItem* got = st->Pop("C");
    ASSERT_NE(got, nullptr);
    // The visual is handed over through this field, already detached, so that closing the gap
    // cannot move or hide it while the caller animates it.
    EXPECT_EQ(st->poppedTransform.get(), visualC);
    EXPECT_EQ(visualC->parent(), nullptr);
    EXPECT_EQ(st->contents(), (std::vector<std::string>{"A", "B", "D"}));
    EXPECT_NE(st->Pop("A"), nullptr);
    EXPECT_EQ(st->contents(), (std::vector<std::string>{"B", "D"}));
    // the freed slot stays active (its item may still be flying out); only its own
    // renderer goes off, and the stale copy it held is hidden
    GameObject* freed = o->children()[2];
    EXPECT_FALSE(freed->get<MeshRenderer>()->enabled());
    for (GameObject* ch : freed->children()) EXPECT_FALSE(ch->activeSelf());

    // popping the top item hands its slot back still active
    GameObject* top = o->children()[1];
    // Both are switched on by hand, so the checks below see what this pop does and not what the
    // earlier ones left behind.
    top->setActive(true);
    top->get<MeshRenderer>()->setEnabled(true);
    StackItem* popped = st->Pop("D");
    ASSERT_NE(popped, nullptr);
    EXPECT_EQ(&popped->object(), top);
    EXPECT_TRUE(top->activeSelf());
    EXPECT_FALSE(top->get<MeshRenderer>()->enabled());
}

TEST_F(StacksTest, StorageCountsFeedItsPileAndAFullPileStopsTakingItems) {
    GameObject* factory = scene.createObject("factory");
    auto* storage = factory->addComponent<ResourcesStorage>();
    GameObject* o = scene.createObject("pile", factory);
    for (int i = 0; i < 3; ++i) {
        GameObject* slot = scene.createObject("slot", o);
        slot->addComponent<StackItem>();
        slot->addComponent<GameStackItem<std::string>>();
    }
    // The plain stack comes first, then the resource stack, then the manager that links them to
    // the storage; the other mixed pile is built in the same order.
    o->addComponent<ItemStack>();
    auto* st = o->addComponent<ResourceStack>();
    auto* mgr = o->addComponent<ResourceStackManager>();
    frame();
    std::vector<std::pair<std::string, int32_t>> heard;
    // The test's own address is the key under which it listens, and the same key removes it later.
    storage->SubscribeToResourceAdded(this, [&](const std::string& r, int32_t n) { heard.emplace_back(r, n); });

    storage->AddResource("Wood", 5);  // two more than the pile has slots
    EXPECT_EQ(storage->GetResourcesCount("Wood"), 5);
    EXPECT_EQ(st->contents().size(), 3u);
    storage->AddResource("Wood", -7);  // floors at zero and reports the real change
    EXPECT_EQ(storage->GetResourcesCount("Wood"), 0);
    EXPECT_EQ(storage->BasketsCount, 0);
    EXPECT_TRUE(st->contents().empty());
    storage->AddResource("Wood", -1);  // no change, no notice
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, int32_t>>{{"Wood", 5}, {"Wood", -5}}));

    // The asked size is held within bounds: 20 comes out as 10 and 1 comes out as 3.
    storage->UpgradeMaximumBasketsSize(20);
    EXPECT_EQ(storage->currentMaxBasketsCount, 10);
    storage->UpgradeMaximumBasketsSize(1);
    EXPECT_EQ(storage->currentMaxBasketsCount, 3);
    storage->ResitCartSize();
    EXPECT_EQ(storage->currentMaxBasketsCount, storage->MaxBasketsCount);
    storage->UnsubscribeToResourceAdded(this);
    // The frame lets the destruction finish before the storage changes again. The list of notices
    // stays at two because the test itself has stopped listening; the pile's part is that the last
    // call must not reach a component that is gone.
    scene.destroy(&mgr->object());
    frame();
    storage->AddResource("Wood", 2);  // the destroyed pile no longer listens
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(StacksTest, LayoutPileCapsAtCapacityAndRemovesEachItemOnce) {
    auto caps = std::make_unique<ResourcesInventory>();
    caps->_itemsList = {{"Log", 5}};
    // This table is not registered with the assets, so its enable hook is called by hand.
    caps->onEnable();
    inv->stackCapacities = caps.get();
    Template t{"LogItem", "", {}};
    GameObject* o = scene.createObject("layout");
    // The fields are filled in before the layout is attached, so they are already set when its
    // creation hook runs.
    auto lc = std::make_unique<StackLayout>();
    lc->inventory = inv;
    lc->resource = "Log";
    lc->resourcePrefab = &t;
    auto* l = static_cast<StackLayout*>(o->attach(std::move(lc)));
    setCount("Log", 8);
    // Eight logs are counted but the capacity is 5, so five items are built.
    frame();
    EXPECT_EQ(l->currentStackCount, 5);
    EXPECT_EQ(o->children().size(), 5u);
    // The removal is worked out from what is shown: five items down to three means two go, not the
    // five by which the count fell. If the Wheat update started the same removal again, only one
    // item would be left.
    setCount("Log", 3);
    setCount("Wheat", 1);  // another update while the removal runs must not remove more
    for (int i = 0; i < 40; ++i) frame();
    EXPECT_EQ(l->currentStackCount, 3);
    EXPECT_EQ(o->children().size(), 3u);
}

TEST_F(StacksTest, BasketSavesItsAmountAsDecimalText) {
    GameObject* wo = scene.createObject("warehouse");
    auto* w = wo->addComponent<Warehouse>();
    // Six is the room the basket has, as the adds below show.
    w->_storage = {6};
    GameObject* mushroom = scene.createObject("mushroom");
    mushroom->setActive(false);

    // a worker's basket loads once its warehouse names it, under the warehouse's id
    const std::string key = ResourceBasket::IdFor("Warehouse_Wheat");
    // A new basket waits and holds nothing yet. It is given its warehouse first and the id second,
    // and taking the id is what loads the saved amount, so the text must already be stored under
    // the key when this is called.
    auto makeBasket = [&] {
        auto* basket = scene.createObject("basket")->addComponent<ResourceBasket>();
        EXPECT_TRUE(basket->WaitingForWarehouse());
        basket->MyWarehouse = w;
        basket->TakeIdFrom("Warehouse_Wheat");
        EXPECT_EQ(basket->SaveId(), key);
        return basket;
    };
    prefs->setString(key, "5");
    ResourceBasket* b = makeBasket();
    b->_mushroom = mushroom;
    EXPECT_EQ(b->Amount(), 5);
    EXPECT_EQ(b->Save(), "5");
    // An add that does not fit is refused whole, without filling the room that is left. The amount
    // stays 5, which is why adding one afterwards makes exactly 6.
    EXPECT_FALSE(b->AddResources(2));  // 6 free places: 5 + 2 does not fit
    EXPECT_TRUE(b->AddResources(1));
    EXPECT_TRUE(mushroom->activeSelf());
    EXPECT_TRUE(b->IsFull());
    EXPECT_EQ(b->Save(), "6");
    b->Empty();
    EXPECT_FALSE(mushroom->activeSelf());
    EXPECT_EQ(b->Save(), "0");

    LogCapture cap;
    // One text is no number, one is negative and one only begins with a digit. Each must load as
    // 0; in particular "7x" must not be read as 7.
    for (const char* bad : {"abc", "-3", "7x"}) {
        scene.destroy(&b->object());
        frame();
        // The text is stored only after the old basket is gone, so nothing that basket does on its
        // way out can replace it.
        prefs->setString(key, bad);
        b = makeBasket();
        EXPECT_EQ(b->Amount(), 0) << bad;
    }
    EXPECT_TRUE(cap.contains("is not a count"));
    // Each unreadable text is kept beside the key: the first under the plain suffix, the third
    // under a numbered one.
    EXPECT_EQ(prefs->getString(key + ".unreadable"), "abc");
    EXPECT_EQ(prefs->getString(key + ".unreadable-3"), "7x") << "an earlier copy is never overwritten";
}
