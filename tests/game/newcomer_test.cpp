/*
 * Plays the shipped "Main" scene in fixed ticks, with saves held in memory, and checks what a new
 * player sees and gets at the shop, stall, warehouse and upgrade board. A test sets the farmer's
 * goods through the inventory, puts him on a place's pad, lets the engine tick so the place can
 * react, then reads the inventory, notes, buttons and panels. Button taps are made by calling
 * click() directly. Tests that measure screen rectangles draw the UI once first, and tests about
 * fading aim the live view by hand. Two table tests at the end of the unnamed namespace check note
 * texts without an engine.
 */
#include <algorithm>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "core/inventory.h"
#include "economy/shop.h"
#include "economy/upgrade_ui.h"
#include "economy/warehouse.h"
#include "economy/warehouse_ui.h"
#include "game/game.h"
#include "game/places.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "ui/flight.h"
#include "ui/floating_note.h"
#include "platform/services.h"
#include "platform/render.h"
#include "activities/animator.h"
#include "ui/see_through.h"
#include "ui/screen_projector.h"

using namespace pa;

namespace {

// The live view as a camera at this place would aim it.
void aimCamera(Engine& engine, glm::vec3 at) {
    // Just the position is set; the rest of the camera keeps its defaults, so callers choose the
    // view by the offset they add to a point.
    gfx::Camera cam;
    cam.position = at;
    engine.services().view.aim(cam, glm::vec2(1280, 720));
}

// The shipped island as a newcomer meets it: where to stand, and what a place says it did.
struct NewcomerTest : ::testing::Test {
    // Declared before the engine, which gets a bare pointer to it: members are destroyed in
    // reverse order, so the store outlives the engine. It also lets a second engine in the same
    // test read what the first one saved.
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    Engine engine{PA_CONTENT_DIR};
    // Both pointers are borrowed from the engine's assets and scene and are filled in by SetUp.
    InventoryDataContext* inv = nullptr;
    GameObject* player = nullptr;

    void SetUp() override {
        // The store and the game's types are handed over before assets and scene are loaded. The
        // restart test repeats this order for its second engine.
        engine.services().prefs = prefs.get();
        registerGameTypes(engine.types());
        ASSERT_TRUE(engine.loadAssets());
        ASSERT_TRUE(engine.loadScene("Main"));
        inv = engine.assets().get<InventoryDataContext>("Inventory");
        player = engine.activeScene()->findByContentId("player");
        ASSERT_NE(player, nullptr);
        // About a dozen ticks let the scene settle before the test body starts.
        run(0.2f);
    }
    void run(float seconds) {
        // Time here is counted in ticks of a sixtieth of a second, not by the clock, so a run is
        // as fast as the machine allows. For example, run(0.5f) makes about 30 ticks.
        for (float t = 0; t < seconds; t += 1.0f / 60) engine.tick(1.0f / 60);
    }
    GameObject* obj(const char* id) { return engine.activeScene()->findByContentId(id); }
    // The pad of a place, in world space.
    glm::vec3 padOf(GameObject* place) {
        for (GameObject* c : place->children())
            if (c->name == "Pad") return c->position();
        // This failure does not stop the test: the place's own position is returned, so the caller
        // carries on with a usable point and the report names the place.
        ADD_FAILURE() << place->name << " has no pad";
        return place->position();
    }
    // The farmer is put down at the point rather than walked there, so nothing on the way can stop
    // him. The ticks afterwards give triggers and windows time to notice him.
    void standAt(glm::vec3 p) {
        player->setPosition(p);
        run(0.3f);
    }
};

TEST_F(NewcomerTest, ThePadIsWhereTheSeedStallSellsAndItSaysWhatItSoldForWhat) {
    GameObject* stall = nullptr;
    for (auto* s : engine.activeScene()->findComponents<SeedStand>()) stall = &s->object();
    ASSERT_NE(stall, nullptr);
    // Adding the wanted count minus the held one sets the count exactly, whatever the game starts
    // with; the difference may be negative. Wheat is left 10 short of 30 and carrots already stand
    // at 30, which is why the receipt below names wheat alone.
    inv->AddResource("Seed/Wheat", 20 - inv->GetCount("Seed/Wheat"));
    inv->AddResource("Seed/Carrot", 30 - inv->GetCount("Seed/Carrot"));
    inv->AddResource("Coin", 50);
    // behind the stall, out of sight of the camera, nothing happens
    standAt(stall->position() + glm::vec3(0, 0, 2.5f));
    // The full 50 also shows that the farmer started without coins, since 50 were added rather
    // than set.
    EXPECT_EQ(inv->GetCount("Coin"), 50);
    // He is moved away from the stall first, so that stepping on the pad is a visit of its own.
    standAt(glm::vec3(0, 0, 0));
    standAt(padOf(stall));
    EXPECT_EQ(inv->GetCount("Seed/Wheat"), 30);
    // Ten wheat seeds, from 20 to 30, cost ten coins, from 50 to 40.
    EXPECT_EQ(inv->GetCount("Coin"), 40);
    auto* note = obj("seedNote")->get<FloatingNote>();
    EXPECT_EQ(note->Text(), "+10 wheat seeds for 10 coins");
    EXPECT_GT(obj("seedNote")->get<CanvasGroup>()->alpha, 0.9f);
    // The note is temporary: four seconds later it must have faded out.
    run(4.0f);
    EXPECT_LT(obj("seedNote")->get<CanvasGroup>()->alpha, 0.01f);
}

TEST_F(NewcomerTest, EveryPlaceToActHasAPadOnTheCameraSideInsideItsTrigger) {
    // The view looks from 17 up and 13.5 towards negative z, so the camera side of a place is its
    // lower z side. Heights are left out of the distances below.
    const glm::vec3 camera = player->position() + glm::vec3(0, 17, -13.5f);
    for (const char* id : {"shop", "warehouse", "upgradeBoard", "wheatField", "carrotField", "treeGrove", "rockSpot"}) {
        GameObject* place = obj(id);
        ASSERT_NE(place, nullptr) << id;
        glm::vec3 pad = padOf(place);
        // nearer the camera than the place itself
        EXPECT_LT(glm::distance(glm::vec2(pad.x, pad.z), glm::vec2(camera.x, camera.z)),
                  glm::distance(glm::vec2(place->position().x, place->position().z), glm::vec2(camera.x, camera.z)))
            << id;
        // and the place's trigger covers it
        bool covered = false;
        for (auto* c : place->getAll<Collider>()) {
            if (!c->isTrigger) continue;
            // The pad is brought into the place's own space, where the collider's centre and size
            // are given, so a turned or scaled place is measured correctly. With a size of 4 along
            // x, the pad may lie up to 2 from the centre. Height is ignored, and one covering
            // trigger is enough.
            glm::vec3 local = glm::inverse(place->worldMatrix()) * glm::vec4(pad, 1);
            glm::vec3 d = glm::abs(local - c->center);
            covered = covered || (d.x <= c->size.x * 0.5f && d.z <= c->size.z * 0.5f);
        }
        EXPECT_TRUE(covered) << id;
    }
}

TEST_F(NewcomerTest, TheShopStopsTheFarmerAndFadesWhileItHidesHim) {
    GameObject* shop = obj("shop");
    auto* fade = shop->getInChildren<SeeThrough>();
    ASSERT_NE(fade, nullptr);
    MeshRenderer* roof = nullptr;
    // Takes the first part taller than the flat limit, since the test needs a part that is
    // expected to fade.
    for (auto* r : shop->getAllInChildren<MeshRenderer>())
        if (!roof && r->size.y > SeeThrough::kFlat) roof = r;
    ASSERT_NE(roof, nullptr);
    standAt(glm::vec3(0, 0, -8));
    auto& in = engine.services().input;
    for (int i = 0; i < 120; ++i) {  // two seconds of walking at the shop, towards the camera
        in.beginFrame();
        // The axis is set again after beginFrame on each pass, and the camera follows the farmer's
        // new position before the tick, so the fade is judged from where he stands now.
        in.keyAxis = glm::vec2(0, -1);
        aimCamera(engine, player->position() + glm::vec3(0, 17, -13.5f));
        engine.tick(1.0f / 60);
    }
    in.keyAxis = glm::vec2(0);
    // the counter's far side stops him, short of its middle
    EXPECT_GT(player->position().z, shop->position().z + 0.5f);
    EXPECT_TRUE(fade->Covering());
    EXPECT_LT(roof->color.a, 0.5f);
    EXPECT_LT(obj("shopBoard")->get<CanvasGroup>()->alpha, 0.5f) << "the name board hides his head";
    // out on the pad the shop hides no one and is solid again
    aimCamera(engine, padOf(shop) + glm::vec3(0, 17, -13.5f));
    standAt(padOf(shop));
    run(1.0f);
    EXPECT_FALSE(fade->Covering());
    EXPECT_EQ(roof->color.a, 1.0f);
    EXPECT_EQ(obj("shopBoard")->get<CanvasGroup>()->alpha, 1.0f);
    engine.services().view.reset();
}

TEST_F(NewcomerTest, HiringShowsTheWorkersRowsAtOnceWithoutAGap) {
    auto* wh = obj("warehouse")->get<Warehouse>();
    ASSERT_NE(wh, nullptr);
    // Gives at least the price of hiring, so the click below can be paid for.
    inv->AddResource("Coin", wh->GetHirePrice());
    standAt(padOf(obj("warehouse")));
    run(0.5f);
    GameObject* hire = obj("rowHire");
    ASSERT_TRUE(hire->activeInHierarchy());
    obj("rowHireBuy")->get<Button>()->click();
    EXPECT_TRUE(wh->HasWorker());
    EXPECT_FALSE(hire->activeSelf()) << "the hire row goes while the window is open";
    EXPECT_TRUE(obj("rowSpeed")->activeSelf());
    EXPECT_TRUE(obj("rowStorage")->activeSelf());
    // the rows close up: the first one shown sits at the top of the list
    UiSystem ui(engine.services());
    std::vector<gfx::UiCmd> cmds;
    // The commands are not looked at; the draw is made so that the rectangles read next come from
    // a layout done after the hire row went away.
    ui.draw({&engine.persistent(), engine.activeScene()}, cmds);
    EXPECT_NEAR(obj("rowSpeed")->get<UiRect>()->rect().y, obj("rowSpeed")->parent()->get<UiRect>()->rect().y, 0.5f);
}

TEST_F(NewcomerTest, ATapTheCoinsCannotPayShakesTheButtonAndSaysWhatIsMissing) {
    auto* ups = engine.assets().get<UpgradesDataContext>("Upgrades");
    ASSERT_NE(ups, nullptr);
    // Unlocking makes the first level available to buy but does not buy it: the level is still 0
    // after the refused tap.
    ups->UnlockUpgrade("Chop", 1);
    const int64_t cost = ups->GetActivityCost("Chop");
    // More than 3 is needed so that the farmer still holds at least one coin when he is 3 short.
    ASSERT_GT(cost, 3);
    inv->AddResource("Coin", cost - 3 - inv->GetCount("Coin"));
    standAt(padOf(obj("upgradeBoard")));
    ASSERT_TRUE(obj("upgradesPanel")->activeInHierarchy());
    auto* row = obj("upChop")->get<UpgradeButton>();
    GameObject* buy = obj("upChopBuy");
    ASSERT_TRUE(row && buy && buy->activeInHierarchy());
    // Place and colour are noted before the first tap, because they are what the button must
    // return to later.
    const glm::vec2 rest = buy->get<UiRect>()->position;
    const glm::vec4 calm = buy->get<Button>()->normalColor;

    buy->get<Button>()->click();
    EXPECT_EQ(ups->GetActivityLevel("Chop"), 0);
    EXPECT_EQ(inv->GetCount("Coin"), cost - 3) << "a refusal takes nothing";
    EXPECT_TRUE(obj("upgradePopup")->activeSelf());
    EXPECT_EQ(obj("upOfferMissing")->get<Label>()->text, "3 more coins needed");
    // The peaks over 20 ticks are kept, not the last values, because a shake passes through its
    // rest position. Redness is red minus green, so it is compared with the same difference in the
    // calm colour.
    float shook = 0, reddest = 0;
    for (int i = 0; i < 20; ++i) {
        engine.tick(1.0f / 60);
        shook = std::max(shook, std::abs(buy->get<UiRect>()->position.x - rest.x));
        const glm::vec4 c = buy->get<Button>()->normalColor;
        reddest = std::max(reddest, c.r - c.g);
    }
    EXPECT_GT(shook, 4.0f);
    EXPECT_GT(reddest, calm.r - calm.g + 0.2f);
    // a second tap mid-shake starts over from rest, and the button comes back where it was
    buy->get<Button>()->click();
    run(1.0f);
    EXPECT_FALSE(row->refusing());
    // Compared exactly, not nearly: small leftovers would add up over repeated taps and the button
    // would creep away.
    EXPECT_EQ(buy->get<UiRect>()->position, rest);
    EXPECT_EQ(buy->get<Button>()->normalColor, calm);

    // closing the window mid-shake leaves the button at rest too
    buy->get<Button>()->click();
    // One tick puts the button in mid-shake. No tick follows the closing, so the hiding itself has
    // to put the button back.
    engine.tick(1.0f / 60);
    obj("upgradesPanel")->setActive(false);
    EXPECT_EQ(buy->get<UiRect>()->position, rest);
    obj("upgradesPanel")->setActive(true);

    // with the coins it buys, no shake
    inv->AddResource("Coin", 3);
    buy->get<Button>()->click();
    EXPECT_EQ(ups->GetActivityLevel("Chop"), 1);
    EXPECT_FALSE(row->refusing());
}

TEST_F(NewcomerTest, TheUpgradeBoardShowsItsRowsCloseTogetherWithNoEmptyRowsBelow) {
    standAt(padOf(obj("upgradeBoard")));
    GameObject* panel = obj("upgradesPanel");
    ASSERT_TRUE(panel->activeInHierarchy());
    UiSystem ui(engine.services());
    std::vector<gfx::UiCmd> cmds;
    ui.draw({&engine.persistent(), engine.activeScene()}, cmds);
    std::vector<glm::vec4> rows;
    size_t authored = 0;
    // The true argument brings in the rows that are switched off as well, so authored counts the
    // whole panel while rows holds just those on show.
    for (auto* b : panel->getAllInChildren<UpgradeButton>(true)) {
        ++authored;
        if (b->object().activeInHierarchy()) rows.push_back(b->object().get<UiRect>()->rect());
    }
    ASSERT_GE(rows.size(), 2u);
    ASSERT_LT(rows.size(), authored) << "the board offers fewer upgrades than the panel holds";
    // Sorted column by column and downwards within a column, so neighbours in the list are
    // neighbours on screen.
    std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    const glm::vec4 box = panel->get<UiRect>()->rect();
    // Starts inside out, so the first row replaces all four edges. Rectangles hold left, top,
    // width and height, while span holds edges.
    glm::vec4 span{1e9f, 1e9f, -1e9f, -1e9f};  // left, top, right, bottom of the rows
    for (size_t i = 0; i < rows.size(); ++i) {
        const glm::vec4 r = rows[i];
        EXPECT_TRUE(r.x >= box.x - 0.5f && r.y >= box.y - 0.5f && r.x + r.z <= box.x + box.z + 0.5f &&
                    r.y + r.w <= box.y + box.w + 0.5f)
            << "row " << i << " leaves the panel";
        if (i > 0 && r.x == rows[i - 1].x) {  // one after the other in a column, a fixed gap apart
            // The first two rows set the gap for the rest, which relies on them sharing a column.
            // With a row at 100 that is 40 high and the next at 150, the gap is 10, and the others
            // may differ by 1.
            EXPECT_NEAR(r.y - (rows[i - 1].y + rows[i - 1].w), rows[1].y - (rows[0].y + rows[0].w), 1.0f);
        }
        span = {std::min(span.x, r.x), std::min(span.y, r.y), std::max(span.z, r.x + r.z), std::max(span.w, r.y + r.w)};
    }
    // round the rows only the panel's margins, not a row's or a column's worth of nothing
    const float row = rows[0].w, column = rows[0].z;
    EXPECT_LT(box.y + box.w - span.w, row * 0.5f);
    EXPECT_LT(span.x - box.x, column * 0.5f);
    EXPECT_LT(box.x + box.z - span.z, column * 0.5f);
}

// Whether a world point lies inside one of the object's unit meshes (grown by `slack`).
bool insideAMesh(GameObject* o, glm::vec3 p, float slack) {
    for (auto* r : o->getAll<MeshRenderer>()) {
        glm::mat4 m = glm::scale(glm::translate(o->worldMatrix(), r->offset) * glm::mat4_cast(r->rotation), r->size);
        glm::vec3 local = glm::inverse(m) * glm::vec4(p, 1);
        glm::vec3 margin = 0.5f + slack / glm::max(r->size, glm::vec3(1e-3f));
        if (glm::all(glm::lessThanEqual(glm::abs(local), margin))) return true;
    }
    return false;
}

TEST_F(NewcomerTest, TheFarmerFacesTheCameraAndHoldsEachToolInHisPawThroughTheSwing) {
    // the first thing a newcomer sees is the panda's face
    EXPECT_LT(player->forward().z, -0.9f);
    GameObject* hand = obj("hand");
    GameObject* arm = player->findChild("ArmR");
    ASSERT_TRUE(hand && arm);
    auto* anim = player->get<Animator>();
    ASSERT_NE(anim, nullptr);
    for (GameObject* tool : hand->children()) {
        // Children of the hand without a mesh have nothing to grip and are passed over.
        if (tool->getAll<MeshRenderer>().empty()) continue;
        tool->setActive(true);
        anim->SetTrigger("Chop");
        glm::vec3 first{0};
        float moved = 0;
        // Thirty ticks are half a second. The paw is checked in every one of them, since a tool
        // may slip for a few frames and be right again at the end.
        for (int i = 0; i < 30; ++i) {  // one swing: the paw grips the tool all the way
            engine.tick(1.0f / 60);
            const glm::vec3 paw = hand->position();
            EXPECT_TRUE(insideAMesh(arm, paw, 0.02f)) << tool->name << " frame " << i << ": the hand left the arm";
            EXPECT_TRUE(insideAMesh(tool, paw, 0.03f)) << tool->name << " frame " << i << ": the tool floats";
            // The starting point is taken after the first tick and the largest distance from it is
            // kept, because a swing that returns would show little movement at its end.
            if (i == 0) first = tool->position();
            moved = std::max(moved, glm::distance(first, tool->position()));
        }
        EXPECT_GT(moved, 0.2f) << tool->name << " stays put while the arm swings";
        // The swing is ended and the tool put away before the next one, so that one tool at a time
        // is tested by this loop.
        anim->SetTrigger("Done");
        tool->setActive(false);
    }
}

TEST_F(NewcomerTest, TheWarehouseBadgeComesBackAfterARestart) {
    auto* wh = obj("warehouse")->get<Warehouse>();
    // Covers both purchases made below, the worker and the bigger storage.
    inv->AddResource("Coin", wh->GetHirePrice() + wh->GetStoragePrice());
    standAt(padOf(obj("warehouse")));
    run(0.5f);
    obj("rowHireBuy")->get<Button>()->click();
    obj("rowStorageBuy")->get<Button>()->click();
    ASSERT_TRUE(wh->HasWorker());
    const std::string shown = obj("whCapText")->get<Label>()->text;
    // If the badge still read 0/20, comparing it after the restart would not show that the bought
    // storage was kept.
    ASSERT_NE(shown, "0/20") << "the bigger storage shows in the badge";
    run(1.0f);
    EXPECT_GT(obj("warehouseCapacity")->get<CanvasGroup>()->alpha, 0.9f);
    // The first engine quits before the second one loads from the same store, so whatever is saved
    // on quitting is there to be read.
    engine.quit();

    Engine again{PA_CONTENT_DIR};
    again.services().prefs = prefs.get();
    registerGameTypes(again.types());
    ASSERT_TRUE(again.loadAssets());
    ASSERT_TRUE(again.loadScene("Main"));
    // The farmer is not sent to the warehouse this time: the badge has to open by itself from what
    // was stored.
    for (int i = 0; i < 60; ++i) again.tick(1.0f / 60);
    GameObject* badge = again.activeScene()->findByContentId("warehouseCapacity");
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->activeInHierarchy());
    EXPECT_TRUE(badge->get<WarehouseCapacityUI>()->IsOpen());
    EXPECT_GT(badge->get<CanvasGroup>()->alpha, 0.9f);
    EXPECT_EQ(again.activeScene()->findByContentId("whCapText")->get<Label>()->text, shown);
}

TEST_F(NewcomerTest, ASaleRollsTheCoinCounterUpAndSaysWhatWaitsForTheNextLot) {
    ResourceCounter* coins = nullptr;
    // Counters are looked for among the persistent objects and then in the scene; if both hold one
    // for coins, the scene's is used.
    for (auto* c : engine.persistent().findComponents<ResourceCounter>())
        if (c->resource == "Coin") coins = c;
    for (auto* c : engine.activeScene()->findComponents<ResourceCounter>())
        if (c->resource == "Coin") coins = c;
    ASSERT_NE(coins, nullptr);
    Label* count = coins->_countText.get();
    ASSERT_NE(count, nullptr);
    const int32_t before = inv->GetCount("Coin");
    inv->AddResource("Log", 8);  // two lots of three, two logs kept
    standAt(padOf(obj("shop")));
    auto* note = obj("shopNote")->get<FloatingNote>();
    EXPECT_EQ(note->Text(), "Kept for the next lot: 2 logs");
    EXPECT_GT(obj("shopNote")->get<CanvasGroup>()->alpha, 0.9f);
    bool between = false;
    // Waits up to ten seconds of play for the coins to arrive and stops at the tick that credits
    // them, so the roll is watched from its start.
    for (int i = 0; i < 600 && inv->GetCount("Coin") == before; ++i) engine.tick(1.0f / 60);
    const int32_t after = inv->GetCount("Coin");
    // A gain of at least 2 is needed, or there would be no whole number between the old and new
    // counts for the counter to show.
    ASSERT_GT(after, before + 1) << "the sale is credited";
    for (int i = 0; i < 60; ++i) {
        engine.tick(1.0f / 60);
        const int32_t shown = coins->shownCount();
        // Looks for a value strictly between the two counts, while the check below keeps the
        // counter from passing the real one. After 60 ticks it must have arrived.
        between = between || (shown > before && shown < after);
        EXPECT_LE(shown, after);
    }
    EXPECT_TRUE(between) << "the counter jumps instead of rolling";
    EXPECT_EQ(count->text, std::to_string(after));
    // a spend shows at once
    inv->AddResource("Coin", -1);
    // A single tick is allowed here, so a counter that rolled down slowly could fail.
    engine.tick(1.0f / 60);
    EXPECT_EQ(count->text, std::to_string(after - 1));
}

TEST(ShopWaitingNote, NamesWhatIsKeptInTheShopsOrder) {
    // The note follows this list, not the map's sorted keys: Rock/Stone sorts before Wheat, yet
    // wheat is named first. Goods held at zero count as not kept, and with nothing kept the note
    // is empty.
    const std::vector<std::string> order{"Wheat", "Carrot", "Log", "Rock/Stone", "Seed/Wood"};
    struct Case {
        std::map<std::string, int32_t> kept;
        const char* note;
    } cases[] = {
        {{}, ""},
        {{{"Log", 0}}, ""},
        {{{"Log", 1}}, "Kept for the next lot: 1 log"},
        {{{"Rock/Stone", 2}, {"Wheat", 3}}, "Kept for the next lot: 3 wheat, 2 stones"},
        {{{"Seed/Wood", 1}, {"Carrot", 2}}, "Kept for the next lot: 2 carrots, 1 wood seed"},
    };
    for (const Case& c : cases) EXPECT_EQ(Shop::WaitingNote(order, c.kept), c.note);
}

TEST(SeedStandReceipt, NamesEachKindAndThePrice) {
    // Singular or plural is chosen for each kind by its own count, and for the coins by the price;
    // a price of 0 reads as free.
    EXPECT_EQ(SeedStand::Receipt({{"Seed/Wheat", 12}, {"Seed/Carrot", 1}}, 13, "Coin"),
              "+12 wheat seeds, +1 carrot seed for 13 coins");
    EXPECT_EQ(SeedStand::Receipt({{"Seed/Wheat", 12}}, 0, "Coin"), "+12 wheat seeds, free");
    EXPECT_EQ(SeedStand::Receipt({{"Seed/Wheat", 1}}, 1, "Coin"), "+1 wheat seed for 1 coin");
}

}  // namespace

// The later islands' goods take no room in the counters' bar until the farmer holds some;
// from then on their counters stay, so the bar does not jump at each sale.
TEST_F(NewcomerTest, ALaterIslandsCounterShowsFromTheFirstOneHeld) {
    for (const char* good : {"Potato", "Cabbage"}) {
        SCOPED_TRACE(good);
        ResourceCounter* counter = nullptr;
        // Hidden counters have to be included in the search, since the one wanted is switched off
        // until some of the good is held.
        for (auto* c : engine.activeScene()->findComponents<ResourceCounter>(true))
            if (c->resource == good) counter = c;
        ASSERT_NE(counter, nullptr);
        EXPECT_FALSE(counter->object().activeSelf()) << "shown with none held";
        inv->AddResource(good, 3);
        // Waits a little longer than the counter's roll, so the text has reached 3 when it is
        // read.
        run(ResourceCounter::kRollSeconds + 0.1f);
        EXPECT_TRUE(counter->object().activeSelf());
        EXPECT_EQ(counter->_countText->text, "3");
        inv->AddResource(good, -3);
        run(0.1f);
        EXPECT_TRUE(counter->object().activeSelf()) << "sold out, the counter stays";
    }
    ResourceCounter* wood = nullptr;
    for (auto* c : engine.activeScene()->findComponents<ResourceCounter>(true))
        if (c->resource == "Seed/Wood") wood = c;
    ASSERT_NE(wood, nullptr);
    // The contrast to the goods above: this counter is on without anything having been added.
    EXPECT_TRUE(wood->object().activeSelf()) << "the first island's counters show from the start";
}
