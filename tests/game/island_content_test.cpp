// The shipped island as a player meets it: the loaded Main scene, its notices, its upgrades
// and its save ids. These tests read the real content, so a component that exists in code
// but is not placed in the scene fails here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "activities/activity_animation_controller.h"
#include "activities/resource_indicator.h"
#include "activities/upgrades.h"
#include "core/event_channels.h"
#include "core/inventory.h"
#include "core/save_system.h"
#include "economy/badges.h"
#include "economy/shop.h"
#include "economy/resource_basket.h"
#include "economy/upgrade_ui.h"
#include "economy/warehouse.h"
#include "farming/farm_activities.h"
#include "farming/farm_area_saver.h"
#include "game/game.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "stacks/full_stack_feedback.h"
#include "stations/chopping.h"
#include "ui/flight.h"
#include "ui/notices.h"

namespace fs = std::filesystem;
using namespace pa;

namespace {

// Each TEST_F gets a fresh Island, with its own empty data directory and its own headless Game
// running Main, so coins, upgrades and badges from one test do not reach the next. Game time moves
// only through run(), so a check made straight after a call sees the state before the next frame.
// cap is a member, so it exists before SetUp loads the scene.
struct Island : ::testing::Test {
    fs::path dir;
    std::unique_ptr<Game> game;
    LogCapture cap;

    void SetUp() override {
        // mkdtemp overwrites the six X's in place, which is why this is a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/pa-island-XXXXXX";
        dir = mkdtemp(tmpl);
        start();
    }
    // The game quits and is destroyed before its data directory goes, so nothing is still using
    // the store when it is removed. The error_code overload keeps a failed removal from throwing
    // out of the teardown.
    void TearDown() override {
        if (game) game->quit();
        game.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void start() {
        GameOptions o;
        o.headless = true;
        o.dataDir = dir.string();
        o.contentDir = PA_CONTENT_DIR;
        o.scene = "Main";
        o.autosaveSeconds = 0;
        o.quiet = true;
        game = std::make_unique<Game>(o);
        // A failed ASSERT here returns from start() only, so the frames below do not run on a game
        // that failed to start.
        ASSERT_TRUE(game->start());
        run(0.1f);
    }
    // Steps whole frames of 1/60 s and rounds up: run(0.01f) is still one frame, run(1.0f / 60) is
    // exactly one, and run(0) is none.
    void run(float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 60) game->frame(1.0f / 60);
    }
    Scene& scene() { return *game->engine().activeScene(); }
    // By name, hidden objects included.
    GameObject* find(const std::string& name) {
        GameObject* o = nullptr;
        // Objects already marked for destruction are skipped, so a name reused after a removal
        // finds the live object. With several of one name, the first in the scene's order wins.
        for (auto& obj : scene().objects())
            if (!obj->destroyPending() && obj->name == name) {
                o = obj.get();
                break;
            }
        // EXPECT records the failure and carries on, so a missing name still returns null to the
        // caller; a chained find(...)->get<...>() would then dereference it.
        EXPECT_NE(o, nullptr) << name;
        return o;
    }
    template <class T>
    T* asset(const std::string& id) {
        // The lookup needs both the id and the type T, and a miss comes back as null after the
        // failure is recorded, as in find().
        T* a = game->engine().assets().get<T>(id);
        EXPECT_NE(a, nullptr) << id;
        return a;
    }
    InventoryDataContext& inventory() { return *asset<InventoryDataContext>("Inventory"); }
    // AddResource takes a difference, so the wanted count is turned into one: asking for 0 with 10
    // held adds -10.
    void setCount(const std::string& r, int64_t n) { inventory().AddResource(r, n - inventory().GetCount(r)); }
    GameObject* player() { return find("Panda Farmer"); }
    // Walks the player (at once) to a place and lets the physics notice.
    void standAt(glm::vec3 p) {
        player()->setPosition(p);
        run(0.2f);
    }
    // Stands on the place's trigger (its marked pad), wherever the layout puts it.
    void standIn(const std::string& place) {
        GameObject* o = find(place);
        // The first trigger collider decides the spot. Its centre is turned from local to world
        // space and the height is dropped by the (1, 0, 1) factor, so a centre at (2, 0.5, 4) puts
        // the player at (2, 0, 4). A place without a trigger falls back to a point just beside its
        // origin.
        for (Collider* c : o->getAll<Collider>())
            if (c->isTrigger) return standAt(o->transformPoint(c->center) * glm::vec3(1, 0, 1));
        standAt(o->position() + glm::vec3(0, 0, 0.3f));
    }
    // The tests count on this spot lying outside the triggers they use; a layout change that puts
    // one here breaks their "leaving" checks.
    void leaveEverything() { standAt({0, 0, -3}); }
};

// Every "@id" that the Main scene and the templates it places name.
std::set<std::string> assetsNamedByMain() {
    const std::string root = PA_CONTENT_DIR;
    // Templates are indexed by id first, because the walk below meets them as "$id" references in
    // any order.
    std::map<std::string, nlohmann::json> templates;
    for (auto& f : fs::directory_iterator(root + "/templates")) {
        auto doc = pa::parseJson(std::ifstream(f.path()), false);
        for (auto& t : doc["templates"]) templates[t["id"].get<std::string>()] = t;
    }
    std::set<std::string> named, seen;
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& j) {
        if (j.is_string()) {
            const std::string s = j.get<std::string>();
            if (s.size() > 1 && s[0] == '@') named.insert(s.substr(1));
            // Inserting into seen before descending means each template is walked once, so
            // templates that name each other cannot recurse for ever. A "$" string that matches no
            // template is ignored.
            if (s.size() > 1 && s[0] == '$' && seen.insert(s.substr(1)).second && templates.count(s.substr(1)))
                walk(templates[s.substr(1)]);
        } else if (j.is_array() || j.is_object()) {
            // Iterating a JSON object this way yields its values, so ids used as keys are not
            // collected.
            for (auto& e : j) walk(e);
        }
    };
    walk(pa::parseJson(std::ifstream(root + "/scenes/Main.json"), false));
    return named;
}

// Listener count of an event channel; -1 for anything else.
long listenersOf(Asset* a) {
    // dynamic_cast of null gives null, so an id that resolves to no asset ends at -1 like any
    // other non-channel. A channel with a new payload type needs its own line here, or the test
    // below passes over it.
    if (auto* e = dynamic_cast<EventSO<>*>(a)) return long(e->listenerCount());
    if (auto* e = dynamic_cast<EventSO<std::string>*>(a)) return long(e->listenerCount());
    if (auto* e = dynamic_cast<EventSO<int>*>(a)) return long(e->listenerCount());
    if (auto* e = dynamic_cast<EventSO<Activity*>*>(a)) return long(e->listenerCount());
    return -1;
}

TEST_F(Island, EveryChannelTheSceneNamesIsHeardInIt) {
    // Heard by parts of the game still to come; each names what will hear it.
    const std::map<std::string, std::string> later = {};
    // Counts the ids that turned out to be channels. The minimum checked at the end keeps the test
    // from passing when the walk finds next to nothing.
    int channels = 0;
    for (const std::string& id : assetsNamedByMain()) {
        Asset* a = game->engine().assets().get<Asset>(id);
        const long n = listenersOf(a);
        if (n < 0) continue;
        ++channels;
        if (later.count(id)) {
            EXPECT_EQ(n, 0) << id << " is heard now: take it off the list of later listeners";
            continue;
        }
        EXPECT_GT(n, 0) << id << " is raised in the Main scene but nothing there hears it";
    }
    EXPECT_GE(channels, 8);
}

// Takes each activity on the board from level 0 to its maximum and measures the player's figure
// after every purchase, so an upgrade that only takes coins fails.
TEST_F(Island, EveryUpgradeOnSaleChangesWhatItSays) {
    auto* upgrades = asset<UpgradesDataContext>("Upgrades");
    auto* board = find("Upgrade Board")->get<UpgradesBuilding>();
    ASSERT_NE(board, nullptr);
    auto* hands = player()->get<ActivityAnimationController>();
    ASSERT_NE(hands, nullptr);
    // What each level on sale changes, as the player would measure it.
    const std::map<std::string, std::function<float()>> figures = {
        {"Grow", [&] { return hands->growingRadius; }},
        {"Chop", [&] { return float(StackCapacityOf(&inventory(), "Log")); }},
        {"ChopRock", [&] { return float(StackCapacityOf(&inventory(), "Rock/Stone")); }},
    };
    ASSERT_FALSE(board->WarehouseActivityUpdates.empty());
    std::map<std::string, std::vector<float>> seen;
    for (const std::string& activity : board->WarehouseActivityUpdates) {
        SCOPED_TRACE(activity);
        ASSERT_TRUE(figures.count(activity)) << "on sale with no effect a player could see";
        const int32_t max = upgrades->GetActivityMaxLevel(activity);
        ASSERT_GT(max, 0);
        // The cap is raised to the top level before buying, and the first figure is recorded
        // before any purchase, so index 0 in seen is level 0.
        upgrades->unlockedUpgrades->UnlockUpgrade(activity, max);  // as the islands will
        seen[activity].push_back(figures.at(activity)());
        for (int32_t level = 1; level <= max; ++level) {
            // The cost is read again for each level, and the player holds exactly that many coins
            // when buying.
            setCount("Coin", upgrades->GetActivityCost(activity));
            ASSERT_TRUE(upgrades->UpgradeActivity(activity)) << "level " << level;
            seen[activity].push_back(figures.at(activity)());
            EXPECT_GT(seen[activity].back(), seen[activity][seen[activity].size() - 2]) << "level " << level;
        }
    }
    EXPECT_EQ(seen["Grow"][0], 0.5f);
    EXPECT_EQ(seen["Grow"][1], 1.5f);
    // Six figures are the start plus five levels at 6 more each: 12 + 5 * 6 = 42. Comparing whole
    // vectors also pins the number of levels, so adding one in content means extending this list.
    const std::vector<float> carry{12, 18, 24, 30, 36, 42};
    EXPECT_EQ(seen["Chop"], carry);
    EXPECT_EQ(seen["ChopRock"], carry);
    // the rack on the back grows with the capacity: L + 2 units high
    EXPECT_FLOAT_EQ(player()->findChild("LogRack")->localScale().y, 7.0f);
}

TEST_F(Island, NoTwoSaveablesShareASaveId) {
    // emplace keeps the first owner of an id and reports fresh as false for the second, which lets
    // the message name both objects. Hidden objects are included, since they can hold a save id
    // too.
    auto check = [&](const char* where) {
        std::map<std::string, std::string> ids;
        for (Saveable* s : scene().findComponents<Saveable>(true)) {
            auto [it, fresh] = ids.emplace(s->SaveId(), s->object().name);
            EXPECT_TRUE(fresh) << where << ": " << s->object().name << " and " << it->second << " share \"" << s->SaveId()
                               << "\"";
        }
        EXPECT_FALSE(cap.contains("is used by both")) << where;
        return ids;
    };
    auto ids = check("Main");
    EXPECT_TRUE(ids.count("Wheat Field") && ids.count("Carrot Field")) << "one farm record per field";
    // a hired worker's basket takes its id from its warehouse
    auto* wh = find("Warehouse")->get<Warehouse>();
    setCount("Coin", wh->GetHirePrice());
    wh->HireWorker();
    run(0.2f);
    // The basket is looked for in the persistent scene as well as the active one, and each one
    // found must carry the id derived from the warehouse that hired the worker.
    for (Scene* s : {&game->engine().persistent(), &scene()})
        for (ResourceBasket* b : s->findComponents<ResourceBasket>(true))
            EXPECT_EQ(b->SaveId(), ResourceBasket::IdFor(wh->SaveId()));
    check("Main with a worker");
    // Every shipped scene is loaded in turn into the same running game, Main included, and check()
    // then looks at whichever scene is active.
    for (auto& f : fs::directory_iterator(std::string(PA_CONTENT_DIR) + "/scenes")) {
        const std::string name = f.path().stem().string();
        SCOPED_TRACE(name);
        ASSERT_TRUE(game->engine().loadScene(name));
        run(0.05f);
        check(name.c_str());
    }
}

TEST_F(Island, WalkingIntoAFieldWithoutSeedsShowsWhatIsMissing) {
    auto* notice = find("Not Enough Notice");
    auto* group = notice->get<CanvasGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->alpha, 0.0f);
    setCount("Seed/Wheat", 0);
    standIn("Wheat Field");
    EXPECT_GT(group->alpha, 0.5f);
    EXPECT_EQ(notice->findChild("Count")->get<Label>()->text, "6");
    EXPECT_EQ(notice->findChild("Icon")->get<Image>()->icon, "Seed");
    // standIn() has already run 0.2 s, so the notice has about 1.8 s from arrival to fade
    // completely.
    run(1.6f);
    EXPECT_EQ(group->alpha, 0.0f) << "the notice fades out again";
}

TEST_F(Island, ATapOnAnUpgradeWithoutCoinsOffersItForAnAdvert) {
    setCount("Coin", 0);
    standIn("Upgrade Board");
    GameObject* offer = find("Upgrade Offer");
    EXPECT_FALSE(offer->activeSelf());
    auto* row = find("Upgrade Watering")->get<UpgradeButton>();
    ASSERT_NE(row, nullptr);
    // Calls the button's handler directly, with the coin count at 0. The Watering row sells the
    // "Grow" activity, and its level must still be 0 once the offer is open.
    row->Upgrade();
    EXPECT_TRUE(offer->activeSelf());
    EXPECT_EQ(offer->get<UpgradesPopup>()->activity(), "Grow");
    EXPECT_EQ(asset<UpgradesDataContext>("Upgrades")->GetActivityLevel("Grow"), 0);
    leaveEverything();
    EXPECT_FALSE(offer->activeSelf()) << "leaving the board closes the offer";

    // the seed stand and the warehouse flash the no-coins text
    auto* noCoins = find("No Coins")->get<Label>();
    EXPECT_EQ(noCoins->color.a, 0.0f);
    // Raises the channel itself instead of visiting the stand or the warehouse, so this covers
    // only the text's reaction.
    asset<EventSO<>>("OnNotEnoughCoins")->Invoke();
    run(0.1f);
    EXPECT_GT(noCoins->color.a, 0.5f);
}

TEST_F(Island, ASaleFliesIconsToTheShopThenShowsCoinsBadgeAndOffer) {
    auto* shop = find("Shop")->get<Shop>();
    auto* burst = find("Shop Burst")->get<UIResoureceGenerator>();
    auto* badge = find("Shop Badge")->get<AddToInventoryAnimation>();
    ASSERT_TRUE(shop && burst && badge);
    setCount("Wheat", 10);
    const int64_t coins = inventory().GetCount("Coin");
    standIn("Shop");
    EXPECT_GT(burst->liveIcons(), 0u) << "the goods fly from their counter to the shop";
    bool badgeShown = false, coinsHopped = false;
    // The badge and the coins are short-lived, so three seconds are sampled frame by frame and |=
    // remembers a single sighting; one look at the end could miss both.
    for (int i = 0; i < 180; ++i) {
        run(1.0f / 60);
        badgeShown |= badge->alpha() > 0.5f;
        for (Particle* p : scene().findComponents<Particle>()) coinsHopped |= p->object().activeInHierarchy();
    }
    EXPECT_TRUE(badgeShown) << "the +N badge rises over the shop";
    EXPECT_TRUE(coinsHopped) << "coins hop out of the shop";
    EXPECT_GT(inventory().GetCount("Coin"), coins);
    EXPECT_TRUE(find("Sale Offer")->activeSelf()) << "the double-sale offer";
    leaveEverything();
    EXPECT_FALSE(find("Sale Offer")->activeSelf());

    // an empty visit shows the price list, one entry per good the shop buys
    run(1.5f);
    standIn("Shop");
    run(0.5f);
    GameObject* list = find("Shop Prices");
    EXPECT_GT(list->localScale().x, 0.9f);
    // Compared with the shop's own list rather than a fixed number, so a new good in content needs
    // no change here.
    EXPECT_EQ(find("Entries")->children().size(), shop->Resources().size());
}

TEST_F(Island, AFullBagFlashesItsMarkerAndTheText) {
    // This local cap hides the fixture's log capture for the rest of the test.
    const int32_t cap = StackCapacityOf(&inventory(), "Log");
    ASSERT_GT(cap, 0);
    setCount("Log", cap);
    standIn("Tree Grove");
    run(0.05f);
    auto* text = find("Bag Full")->get<FullStackText>();
    EXPECT_GT(text->Alpha(), 0.5f);
    float logMarker = 0, stoneMarker = 0;
    // The conditional picks which variable to assign: the "Log" marker writes logMarker, and any
    // other resource's marker writes stoneMarker.
    for (FullStack* m : scene().findComponents<FullStack>(true))
        (m->resourceType == "Log" ? logMarker : stoneMarker) = m->Alpha();
    EXPECT_GT(logMarker, 0.5f);
    EXPECT_EQ(stoneMarker, 0.0f) << "only the full pile's marker flashes";
    run(1.2f);
    EXPECT_EQ(text->Alpha(), 0.0f);

    // a full warehouse shows its sign until goods are taken out of it
    auto* sign = find("Warehouse Full")->get<NotifyFullCapacity>();
    EXPECT_FALSE(sign->Shown());
    asset<EventSO<std::string>>("OnStorageFull")->Invoke("Wheat");
    EXPECT_TRUE(sign->Shown());
    // Any addition to the inventory clears the sign; this channel carries no resource name.
    asset<EventSO<>>("OnAddToInventory")->Invoke();
    EXPECT_FALSE(sign->Shown());
}

TEST_F(Island, AreaIndicatorsShowWhatAFieldGivesAndHideWhileThePlayerWorksThere) {
    std::map<std::string, ResourceIndicator*> byArea;
    for (ResourceIndicator* r : scene().findComponents<ResourceIndicator>(true))
        if (r->_area) byArea[r->_area->object().name] = r;
    for (const char* area : {"Wheat Field", "Carrot Field", "Tree Grove", "Rock Spot"}) EXPECT_TRUE(byArea.count(area)) << area;
    // operator[] inserts a null entry for a missing name, so the ASSERT below has to come before
    // the first use.
    ResourceIndicator* wheat = byArea["Wheat Field"];
    ASSERT_NE(wheat, nullptr);
    EXPECT_EQ(wheat->_countText->text, "+6");
    EXPECT_EQ(wheat->_consumedCountText->text, "-6");
    standIn("Wheat Field");
    // Only the indicator of the field being worked hides; the grove's stays up at the same moment.
    EXPECT_FALSE(wheat->shown());
    EXPECT_TRUE(byArea["Tree Grove"]->shown());
    leaveEverything();
    EXPECT_TRUE(wheat->shown());
}

TEST_F(Island, TreesSwayAndShakeWhenHit) {
    auto trees = scene().findComponents<CuttableObject>(true);
    int swaying = 0;
    // Only the first tree that yields "Log" is tested. The break leaves swaying at 1, while a
    // scene without such a tree leaves it at 0 and fails at the end.
    for (CuttableObject* t : trees) {
        if (t->producedResource != "Log") continue;
        ASSERT_FALSE(t->Shakers().empty()) << t->object().name;
        Shaker* s = t->Shakers().front().get();
        EXPECT_GE(s->frequency(), 1.0f);
        EXPECT_LE(s->frequency(), 2.0f);
        EXPECT_GE(s->amplitude(), 0.1f);
        ++swaying;
        // The sway's amplitude is read before the hit; the hit must raise it to 0.5 at once, with
        // no frame in between, and half a second later it must be back at 0.15 or less.
        t->Chop(nullptr);
        EXPECT_FLOAT_EQ(s->amplitude(), 0.5f) << "a hit shakes at full strength";
        run(0.5f);
        EXPECT_LE(s->amplitude(), 0.15f) << "and settles back into the sway";
        break;
    }
    EXPECT_EQ(swaying, 1);
}

// What the farmer first chops earns its badge, as a first harvest does.
TEST_F(Island, TheFirstLogAndTheFirstStoneEarnTheirBadges) {
    auto* badges = asset<BadgesHolderDataContext>("Badges");
    for (auto [resource, badge] : {std::pair{"Log", "Lumberjack"}, std::pair{"Rock/Stone", "Quarry"}}) {
        // Checked before the chop, so on the second pass it also shows that felling a tree did not
        // unlock "Quarry".
        EXPECT_FALSE(badges->IsUnlocked(badge)) << badge;
        for (CuttableObject* c : scene().findComponents<CuttableObject>(true))
            if (c->producedResource == resource) {
                c->Chop(nullptr);
                break;
            }
        run(0.1f);
        EXPECT_TRUE(badges->IsUnlocked(badge)) << badge;
    }
}

}  // namespace
