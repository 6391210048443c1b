// The guided first steps on the shipped island: what a fresh start shows, how reports move
// the guides on, what survives a restart, and what bad saved values do.
#include "tutorial/tutorial.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/inventory.h"
#include "core/save_system.h"
#include "core/tutorial_channel.h"
#include "activities/upgrades.h"
#include "economy/badges.h"
#include "economy/warehouse.h"
#include "farming/farm_activities.h"
#include "farming/plant_area.h"
#include "game/game.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "tutorial/task_list.h"
#include "world/island_extend_area.h"
#include "world/land.h"

using namespace pa;
using nlohmann::json;

namespace {

constexpr int32_t kSeeds = int32_t(TutorialPhase::Seeds), kFarm = int32_t(TutorialPhase::Farm),
                  kShop = int32_t(TutorialPhase::Shop), kChop = int32_t(TutorialPhase::Chop);

struct Shipped {
    Engine engine{PA_CONTENT_DIR};
    LogCapture cap;
    explicit Shipped(PrefsStore* prefs) {
        engine.services().prefs = prefs;
        registerGameTypes(engine.types());
        ok = engine.loadAssets() && engine.loadScene("Main");
        tick(3);
    }
    bool ok = false;
    Scene& scene() { return *engine.activeScene(); }
    void tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine.tick(1.0f / 60);
    }
    GameObject* find(const std::string& name) {
        for (auto& o : scene().objects())
            if (!o->destroyPending() && o->name == name) return o.get();
        return nullptr;
    }
    TutorialChannel* channel() { return engine.assets().get<TutorialChannel>("Tutorial/Channel"); }
    Tutorial* tutorial() { return Tutorial::Instance(); }
    WaypointController* guide() { return tutorial() ? tutorial()->Current() : nullptr; }
    std::string shown() {
        WaypointController* g = guide();
        Waypoint* w = g ? g->Shown() : nullptr;
        return w ? w->object().name : "";
    }
    // a station reporting the step it just did, then a frame for the next guide to start
    void report(int32_t phase) {
        channel()->Achieve(phase);
        tick(2);
    }
    void save() { engine.assets().get<SaveableObject>("SaveableObject")->Save(); }
    GameObject* player() {
        auto all = scene().findAllWithTag("Player");
        return all.empty() ? nullptr : all.front();
    }
    // every step from the start to Timber Isle's spot (Waypoint 4.3), one level bought at the board
    void reportUpToTimberSpot() {
        constexpr int32_t kRock = int32_t(TutorialPhase::RockChop), kAI = int32_t(TutorialPhase::AI);
        for (int32_t p : {kSeeds, kFarm, kShop, kChop, kRock, kFarm, kShop, int32_t(TutorialPhase::Upgrade), kAI, kFarm,
                          kFarm, kShop, kChop, kRock, kFarm, kFarm, kShop})
            report(p);
    }
    // sets what the player holds of a resource
    void hold(const char* resource, int32_t n) {
        auto* inv = engine.assets().get<InventoryDataContext>("Inventory");
        inv->AddResource(resource, n - inv->GetCount(resource));
    }
    // the arrow shows and turns to the guide's detour `place`, or to `spot` when it leads to none
    ::testing::AssertionResult arrowLeadsTo(GameObject* place, GameObject* spot = nullptr) {
        GameObject* arrow = find("Waypoint Arrow");
        WaypointController* g = guide();
        if (!arrow || !g) return ::testing::AssertionFailure() << "no arrow or guide";
        if (!arrow->activeSelf()) return ::testing::AssertionFailure() << "the arrow is hidden";
        if (g->Detour() != place)
            return ::testing::AssertionFailure() << "the arrow leads to " << (g->Detour() ? g->Detour()->name : "the spot");
        GameObject* aim = place ? place : spot;
        if (!aim) return ::testing::AssertionFailure() << "nothing to turn to";
        const glm::vec3 to = aim->position() - arrow->position();
        const glm::vec3 ahead = arrow->rotation() * glm::vec3(0, 0, 1);
        const float facing = glm::dot(glm::normalize(glm::vec2(ahead.x, ahead.z)), glm::normalize(glm::vec2(to.x, to.z)));
        if (facing < 0.95f) return ::testing::AssertionFailure() << "the arrow turns away (" << facing << ")";
        return ::testing::AssertionSuccess();
    }
};

TEST(Tutorial, AFreshStartShowsTheFirstWaypointItsArrowAndItsObjectives) {
    auto prefs = makeMemoryPrefs();
    Shipped w(prefs.get());
    ASSERT_TRUE(w.ok);
    ASSERT_NE(w.tutorial(), nullptr);
    EXPECT_EQ(w.tutorial()->currentControllerIndex, 0);
    EXPECT_EQ(w.shown(), "Waypoint 0.0");
    EXPECT_EQ(w.tutorial()->GetCurrentPhase(), kSeeds);
    EXPECT_TRUE(w.channel()->Teaches(kSeeds));
    // the farmer starts far from the seed stall: the arrow points, no marker yet
    EXPECT_TRUE(w.find("Waypoint Arrow")->activeSelf());
    EXPECT_FALSE(w.find("Waypoint Marker")->activeSelf());
    TaskList* list = TaskList::Instance();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->Panel()->activeSelf());
    ASSERT_EQ(list->Tasks().size(), 3u);
    EXPECT_EQ(list->Tasks()[0]->Text(), "Get seeds at the seed stall");
    EXPECT_EQ(list->Tasks()[0]->TextColor(), TaskList::kHighlight);
    EXPECT_FALSE(list->Tasks()[0]->IsDone());

    // a report of another step changes nothing; the taught one moves the guide on
    w.report(kShop);
    EXPECT_EQ(w.shown(), "Waypoint 0.0");
    w.report(kSeeds);
    EXPECT_EQ(w.shown(), "Waypoint 0.1");
    EXPECT_EQ(w.tutorial()->GetCurrentPhase(), kFarm);
    EXPECT_TRUE(list->Tasks()[0]->IsDone());
    EXPECT_EQ(list->Tasks()[1]->TextColor(), TaskList::kHighlight);
}

TEST(Tutorial, TheArrowGivesWayToTheMarkerNearAWaypointAndBothHideInsideIt) {
    auto prefs = makeMemoryPrefs();
    Shipped w(prefs.get());
    ASSERT_TRUE(w.ok);
    w.report(kSeeds);  // the seed stall would take its step as soon as the farmer stood there
    GameObject* wp = w.find("Waypoint 0.1");
    ASSERT_EQ(w.shown(), "Waypoint 0.1");
    GameObject* arrow = w.find("Waypoint Arrow");
    GameObject* marker = w.find("Waypoint Marker");
    ASSERT_TRUE(wp && arrow && marker && w.player());
    const int radius = wp->get<Waypoint>()->radius;
    struct Case {
        float distance;
        bool arrowShown, markerShown;
    };
    // far, near but outside the ring's trigger, inside it
    for (Case c : {Case{radius + 3.0f, true, false}, Case{radius - 1.0f, false, true}, Case{0.0f, false, false}}) {
        w.player()->setPosition(wp->position() + glm::vec3(-c.distance, 0, 0));
        w.tick(4);
        EXPECT_EQ(arrow->activeSelf(), c.arrowShown) << "at " << c.distance;
        EXPECT_EQ(marker->activeSelf(), c.markerShown) << "at " << c.distance;
        if (c.markerShown) {
            EXPECT_FLOAT_EQ(marker->position().x, wp->position().x);
            EXPECT_FLOAT_EQ(marker->position().z, wp->position().z);
        }
    }
}

TEST(Tutorial, AGuideEndsWithNothingTaughtAndARepeatedReportCannotSkipTheNextGuide) {
    auto prefs = makeMemoryPrefs();
    Shipped w(prefs.get());
    ASSERT_TRUE(w.ok);
    w.report(kSeeds);
    w.report(kFarm);
    // the sale ends the first guide; a second sale in the same frame finds nothing taught
    w.channel()->Achieve(kShop);
    EXPECT_EQ(w.tutorial()->GetCurrentPhase(), int32_t(TutorialPhase::None));
    EXPECT_FALSE(w.channel()->Teaches(kShop));
    w.channel()->Achieve(kShop);
    EXPECT_EQ(w.tutorial()->currentControllerIndex, 1);
    EXPECT_FALSE(w.find("Guide 0 First Harvest")->activeSelf());
    // the tutorial opens the next guide itself, which shows its first step on its first frame
    w.tick(2);
    EXPECT_EQ(w.shown(), "Waypoint 1.0");
    EXPECT_EQ(w.tutorial()->GetCurrentPhase(), kChop);
    // a guide that is not the running one cannot advance the tutorial
    WaypointController* other = w.tutorial()->_controllers[3].get();
    w.tutorial()->IncreamentControllerIndex(other, nullptr, nullptr);
    EXPECT_EQ(w.tutorial()->currentControllerIndex, 1);
}

TEST(Tutorial, TheLastGuideEndsTheTutorialForGoodAndARestartKeepsItEnded) {
    auto prefs = makeMemoryPrefs();
    {
        Shipped w(prefs.get());
        ASSERT_TRUE(w.ok);
        const int32_t guides = w.tutorial()->GuideCount();
        for (int step = 0; step < 100 && w.tutorial(); ++step) w.report(w.channel()->phase);
        EXPECT_EQ(Tutorial::Instance(), nullptr);
        EXPECT_TRUE(w.channel()->finished);
        EXPECT_FALSE(w.channel()->running);
        EXPECT_EQ(w.find("Waypoint Arrow"), nullptr);
        EXPECT_EQ(w.find("Waypoint Marker"), nullptr);
        EXPECT_FALSE(TaskList::Instance()->Panel()->activeSelf()) << "the last objective hides the list";
        w.channel()->Achieve(kShop);  // later reports go nowhere
        w.tick(2);
        w.save();
        json saved = pa::parseJson(prefs->getString("Tutorial"));
        EXPECT_EQ(saved["value"], guides);
        EXPECT_EQ(saved["isActive"], false);
    }
    Shipped again(prefs.get());
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(Tutorial::Instance(), nullptr);
    EXPECT_TRUE(again.channel()->finished);
    EXPECT_EQ(again.find("Waypoint Arrow"), nullptr);
    for (int g = 0; g < 11; ++g) EXPECT_EQ(again.find("Waypoint " + std::to_string(g) + ".0")->activeSelf(), false);
}

TEST(Tutorial, AMidGuideSaveReturnsToTheSameWaypointAndAGuideNotRunKeepsItsSavedStep) {
    auto prefs = makeMemoryPrefs();
    // a guide further on, saved by an earlier run: it must not walk back at every save
    prefs->setString("Guide_3", R"({"WP":4,"isActivated":true})");
    {
        Shipped w(prefs.get());
        ASSERT_TRUE(w.ok);
        for (int32_t p : {kSeeds, kFarm, kShop}) w.report(p);
        w.report(kChop);
        w.report(int32_t(TutorialPhase::RockChop));
        ASSERT_EQ(w.shown(), "Waypoint 1.2");  // the third of the guide
        w.save();
        w.save();
        EXPECT_EQ(pa::parseJson(prefs->getString("Guide_1"))["WP"], 2);
        EXPECT_EQ(pa::parseJson(prefs->getString("Guide_3"))["WP"], 4);
    }
    Shipped again(prefs.get());
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.tutorial()->currentControllerIndex, 1);
    EXPECT_EQ(again.shown(), "Waypoint 1.2");
    EXPECT_EQ(again.tutorial()->GetCurrentPhase(), kFarm);
    // the objectives of the steps already done are ticked again
    TaskList* list = TaskList::Instance();
    ASSERT_EQ(list->Tasks().size(), 4u);
    EXPECT_TRUE(list->Tasks()[0]->IsDone());
    EXPECT_TRUE(list->Tasks()[1]->IsDone());
    EXPECT_FALSE(list->Tasks()[2]->IsDone());
    EXPECT_EQ(list->Tasks()[2]->TextColor(), TaskList::kHighlight);
}

TEST(Tutorial, BadSavedValuesAreClampedToTheAuthoredGuidesAndWaypoints) {
    struct Case {
        const char* tutorial;
        const char* guide0;
        int32_t index;      // the running guide after the start
        std::string shown;  // its shown waypoint; empty: the tutorial is over
    };
    const Case cases[] = {
        {R"({"value":0,"isActive":true,"isStarted":true})", R"({"WP":-5,"isActivated":true})", 0, "Waypoint 0.0"},
        {R"({"value":0,"isActive":true,"isStarted":true})", R"({"WP":2,"isActivated":true})", 0, "Waypoint 0.2"},
        // past the last waypoint (content changed since): the guide is finished
        {R"({"value":0,"isActive":true,"isStarted":true})", R"({"WP":99,"isActivated":true})", 1, "Waypoint 1.0"},
        {R"({"value":-3,"isActive":true,"isStarted":true})", R"({"WP":1,"isActivated":true})", 0, "Waypoint 0.1"},
        {R"({"value":99,"isActive":true,"isStarted":true})", R"({"WP":0,"isActivated":true})", -1, ""},
        {"not json", R"({"WP":"three"})", 0, "Waypoint 0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tutorial) + " / " + c.guide0);
        auto prefs = makeMemoryPrefs();
        prefs->setString("Tutorial", c.tutorial);
        prefs->setString("Guide_0", c.guide0);
        Shipped w(prefs.get());
        ASSERT_TRUE(w.ok);
        w.tick(3);
        if (c.index < 0) {
            EXPECT_EQ(w.tutorial(), nullptr);
            continue;
        }
        ASSERT_NE(w.tutorial(), nullptr);
        EXPECT_EQ(w.tutorial()->currentControllerIndex, c.index);
        EXPECT_EQ(w.shown(), c.shown);
    }
}

TEST(Tutorial, AnIslandOpensItsGuideOnAFreshUnlockOnlyNotWhenARestartRecreatesIt) {
    auto prefs = makeMemoryPrefs();
    // the tutorial waits at Timber Isle's guide, which no unlock has opened yet
    prefs->setString("Tutorial", R"({"value":5,"isActive":false,"isStarted":true})");
    {
        Shipped w(prefs.get());
        ASSERT_TRUE(w.ok);
        ASSERT_NE(w.tutorial(), nullptr);
        EXPECT_EQ(w.shown(), "");
        GameObject* spot = w.find("Extension Spot 2");
        ASSERT_NE(spot, nullptr);
        auto* area = spot->get<IslandExtendArea>();
        w.engine.assets().get<InventoryDataContext>("Inventory")->AddResource("Coin", area->numOfRequiredResource);
        w.engine.assets().get<BadgesHolderDataContext>("Badges")->UnlockBadge(area->unlockBadge);
        w.player()->setPosition(spot->position());
        w.tick(600);
        ASSERT_EQ(islandsInWorld(w.scene()), 2);
        EXPECT_EQ(w.shown(), "Waypoint 5.0");
        w.save();
    }
    // a restart with the island bought and the guide put away again (as content may do)
    prefs->setString("Tutorial", R"({"value":5,"isActive":false,"isStarted":true})");
    prefs->setString("Guide_5", R"({"WP":1,"isActivated":true})");
    Shipped again(prefs.get());
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(islandsInWorld(again.scene()), 2);
    EXPECT_EQ(again.shown(), "") << "the re-created island does not reopen its guide";
    again.save();
    EXPECT_EQ(pa::parseJson(prefs->getString("Guide_5"))["WP"], 1);
}

}  // namespace

namespace {

TEST(Tutorial, TheWorkButtonPulsesWhileTheFarmerStandsWhereTheTutorialPoints) {
    auto prefs = makeMemoryPrefs();
    Shipped w(prefs.get());
    ASSERT_TRUE(w.ok);
    w.report(kSeeds);
    GameObject* wp = w.find("Waypoint 0.1");
    GameObject* outline = w.scene().findByContentId("actOutline");
    ASSERT_TRUE(wp && outline && w.player());
    EXPECT_FALSE(outline->activeSelf());
    w.player()->setPosition(wp->position());
    w.tick(4);
    EXPECT_TRUE(outline->activeSelf()) << "in the marked field";
    w.player()->setPosition(wp->position() + glm::vec3(0, 0, -12));
    w.tick(4);
    EXPECT_FALSE(outline->activeSelf()) << "walked away";
}

}  // namespace

namespace {

// Each place of the first island teaches its step when the farmer does what it is for there.
TEST(Tutorial, ThePlacesOfTheFirstIslandReportTheirStep) {
    struct Case {
        const char* place;
        TutorialPhase phase;
        const char* goods;  // held before going there
    };
    const Case cases[] = {
        {"Seed Stand", TutorialPhase::Seeds, ""},
        {"Shop", TutorialPhase::Shop, "Wheat"},
        {"Warehouse", TutorialPhase::AI, ""},
        {"Upgrade Board", TutorialPhase::Upgrade, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        auto prefs = makeMemoryPrefs();
        Shipped w(prefs.get());
        ASSERT_TRUE(w.ok);
        std::vector<int32_t> heard;
        w.channel()->onPhaseAchieved.AddListener(&heard, "heard", [&heard](int32_t p) { heard.push_back(p); });
        w.tutorial()->SetCurrentPhase(int32_t(c.phase));
        if (*c.goods) w.engine.assets().get<InventoryDataContext>("Inventory")->AddResource(c.goods, 9);
        GameObject* place = w.find(c.place);
        ASSERT_NE(place, nullptr);
        // onto the place's own trigger
        glm::vec3 at = place->position();
        for (Collider* col : place->getAll<Collider>())
            if (col->isTrigger) at = place->transformPoint(col->center);
        w.player()->setPosition({at.x, 0, at.z});
        w.tick(10);
        EXPECT_EQ(heard, std::vector<int32_t>{int32_t(c.phase)});
        w.channel()->onPhaseAchieved.RemoveListener(&heard, "heard");
    }
}

}  // namespace

namespace {

TEST(Tutorial, ASecondTutorialRemovesItselfAndTheFirstRunsOn) {
    auto prefs = makeMemoryPrefs();
    Shipped w(prefs.get());
    ASSERT_TRUE(w.ok);
    Tutorial* first = w.tutorial();
    ASSERT_NE(first, nullptr);
    GameObject* o = w.scene().createObject("Another Tutorial");
    o->setActive(false);
    auto* second = o->addComponent<Tutorial>();
    second->_saveId = "Tutorial 2";
    o->setActive(true);
    w.tick(2);
    EXPECT_EQ(Tutorial::Instance(), first);
    EXPECT_EQ(o->get<Tutorial>(), nullptr);
    w.report(kSeeds);
    EXPECT_EQ(w.shown(), "Waypoint 0.1");
}

}  // namespace

namespace {

// A newcomer who buys two tool levels at the board where the tutorial expects one reaches
// Timber Isle's spot short of its price. The arrow leads him to earn and back until it is paid.
TEST(Tutorial, ShortOfCoinsOnTheSpotTheArrowLeadsToEarningAndBackUntilTheIslandIsPaid) {
    auto prefs = makeMemoryPrefs();
    Shipped w(prefs.get());
    ASSERT_TRUE(w.ok);
    auto* inv = w.engine.assets().get<InventoryDataContext>("Inventory");
    auto* upgrades = w.engine.assets().get<UpgradesDataContext>("Upgrades");
    ASSERT_TRUE(inv && upgrades);
    const auto set = [&w](const char* r, int32_t n) { w.hold(r, n); };
    for (int32_t p : {kSeeds, kFarm, kShop, kChop, int32_t(TutorialPhase::RockChop), kFarm, kShop}) w.report(p);
    ASSERT_EQ(w.shown(), "Waypoint 2.0") << "the upgrade board";
    set("Coin", 200);
    int bought = 0;
    for (const char* a : {"Grow", "Chop", "ChopRock"})
        if (bought < 2 && upgrades->UpgradeActivity(a)) ++bought;
    ASSERT_EQ(bought, 2);
    w.tick(2);
    if (w.tutorial()->GetCurrentPhase() == int32_t(TutorialPhase::Upgrade)) w.report(int32_t(TutorialPhase::Upgrade));
    for (int32_t p : {int32_t(TutorialPhase::AI), kFarm, kFarm, kShop, kChop, int32_t(TutorialPhase::RockChop), kFarm,
                      kFarm, kShop})
        w.report(p);
    ASSERT_EQ(w.shown(), "Waypoint 4.3") << "Timber Isle's spot";
    w.engine.assets().get<BadgesHolderDataContext>("Badges")->UnlockBadge("Harvest");
    // the spot leaves the scene once paid
    Ref<IslandExtendArea> spot = w.scene().findByContentId("spot2")->get<IslandExtendArea>();
    ASSERT_TRUE(spot && spot->IsUnlocked());
    // what the two levels left of the sales, and seeds for one more carrot harvest
    set("Coin", 20);
    set("Seed/Carrot", 6);
    set("Seed/Wheat", 0);

    GameObject* arrow = w.find("Waypoint Arrow");
    GameObject* carrots = w.scene().findByContentId("carrotField");
    GameObject* shop = w.scene().findByContentId("shop");
    ASSERT_TRUE(arrow && carrots && shop);
    WaypointController* guide = w.guide();
    const auto pointsAt = [&](GameObject* place) { return w.arrowLeadsTo(place); };

    int32_t paid = 0;
    for (int round = 0; round < 4 && spot; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        w.player()->setPosition(spot->object().position());
        w.tick(120);
        if (!spot) break;  // paid in full
        EXPECT_EQ(inv->GetCount("Coin"), 0);
        EXPECT_GT(spot->RequiredCount(), paid) << "what was held is paid in";
        paid = spot->RequiredCount();
        // standing on the spot with nothing to pay, the arrow shows the way to the carrots
        EXPECT_TRUE(pointsAt(carrots));

        // plant, water and cut the carrots
        w.player()->setPosition(carrots->position() + glm::vec3(0, 0, -2.75f));
        w.tick(30);
        GameObject* marker = w.find("Waypoint Marker");
        EXPECT_TRUE(marker->activeSelf() && marker->position().x == carrots->position().x)
            << "there, the marker floats over the field";
        auto* farming = carrots->get<FarmingActivity>();
        ASSERT_NE(farming, nullptr);
        farming->OnStartActivity();
        auto plots = carrots->getAllInChildren<PlantArea>();
        for (auto* p : plots) p->Farm(Ref<GameObject>(w.player()), 0, false);
        w.tick(2);
        EXPECT_TRUE(pointsAt(carrots) || !arrow->activeSelf()) << "the growing field stays the place";
        for (auto* p : plots) p->Grow(false);
        w.tick(150);
        for (auto* p : plots) p->Release(nullptr);
        w.tick(150);
        ASSERT_GT(inv->GetCount("Carrot"), 0);
        w.player()->setPosition(spot->object().position());
        w.tick(30);
        EXPECT_TRUE(pointsAt(shop)) << "carrots held: to the shop";

        w.player()->setPosition(shop->position() + glm::vec3(0, 0, -2.9f));
        w.tick(240);
        EXPECT_EQ(inv->GetCount("Carrot"), 0);
        ASSERT_GT(inv->GetCount("Coin"), 0);
        EXPECT_EQ(guide->Detour(), nullptr) << "coins again: back to the spot";
        set("Seed/Carrot", 6);
    }
    EXPECT_FALSE(spot) << "paid " << spot->RequiredCount() << " of " << spot->numOfRequiredResource;
    EXPECT_NE(w.find("Timber Isle"), nullptr);
    EXPECT_EQ(guide->Detour(), nullptr);
    EXPECT_EQ(w.shown(), "Waypoint 5.0") << "on to Timber Isle's grove";
}

}  // namespace

namespace {

// Where the arrow leads a player out of coins: a place he can work at with what he holds.
TEST(Tutorial, ThePlaceToEarnIsOneThePlayerCanWorkAtWithWhatHeHolds) {
    auto prefs = makeMemoryPrefs();
    Shipped w(prefs.get());
    ASSERT_TRUE(w.ok);
    auto* inv = w.engine.assets().get<InventoryDataContext>("Inventory");
    GameObject* carrots = w.scene().findByContentId("carrotField");
    struct Case {
        std::vector<std::pair<const char*, int32_t>> held;
        GameObject* working;  // the place the arrow led to last
        const char* place;
    };
    const Case cases[] = {
        {{{"Seed/Carrot", 6}, {"Seed/Wheat", 6}}, nullptr, "carrotField"},
        {{{"Seed/Wheat", 6}}, nullptr, "wheatField"},
        {{}, nullptr, "treeGrove"},  // no seeds: the trees are free
        {{}, carrots, "carrotField"},  // the seeds are in the ground: wait for the crop
        {{{"Seed/Carrot", 6}, {"Log", 2}}, carrots, "shop"},  // goods to sell first
        {{{"Rock/Stone", 1}}, nullptr, "shop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        for (const char* r : {"Seed/Carrot", "Seed/Wheat", "Log", "Rock/Stone", "Wheat", "Carrot"})
            inv->AddResource(r, -inv->GetCount(r));
        for (auto [r, n] : c.held) inv->AddResource(r, n);
        GameObject* to = w.tutorial()->PlaceToEarn(*inv, c.working);
        ASSERT_NE(to, nullptr);
        EXPECT_EQ(to, w.scene().findByContentId(c.place)) << to->name;
    }
}

}  // namespace

namespace {

// A newcomer who walks into the warehouse and leaves without hiring passes the worker step but
// never earns the Farmhand badge, so Stone Isle's spot stays locked where the arrow points. The
// arrow leads to the warehouse instead, to earn the hire first when he is short of it, and
// back to the spot once the badge is in.
TEST(Tutorial, ASpotLockedByAnUnearnedBadgeLeadsTheArrowToWhereTheBadgeIsEarned) {
    auto prefs = makeMemoryPrefs();
    Shipped w(prefs.get());
    ASSERT_TRUE(w.ok);
    auto* inv = w.engine.assets().get<InventoryDataContext>("Inventory");
    auto* badges = w.engine.assets().get<BadgesHolderDataContext>("Badges");
    ASSERT_TRUE(inv && badges);
    const auto set = [&w](const char* r, int32_t n) { w.hold(r, n); };
    constexpr int32_t kRock = int32_t(TutorialPhase::RockChop), kAI = int32_t(TutorialPhase::AI);
    w.reportUpToTimberSpot();
    ASSERT_EQ(w.shown(), "Waypoint 4.3") << "Timber Isle's spot";
    badges->UnlockBadge("Harvest");
    Ref<IslandExtendArea> timber = w.scene().findByContentId("spot2")->get<IslandExtendArea>();
    ASSERT_TRUE(timber);
    set("Coin", 60);
    w.player()->setPosition(timber->object().position());
    w.tick(240);
    ASSERT_FALSE(timber) << "Timber Isle is paid";
    for (int32_t p : {kChop, int32_t(TutorialPhase::Saw), kSeeds, kFarm, kShop}) w.report(p);
    ASSERT_EQ(w.shown(), "Waypoint 6.3") << "hire a farmhand";

    // in at the warehouse and out again, hiring nobody
    GameObject* warehouse = w.scene().findByContentId("warehouse");
    ASSERT_NE(warehouse, nullptr);
    w.player()->setPosition(warehouse->position());
    w.tick(30);
    w.player()->setPosition({0, 0, 0});
    w.tick(30);
    ASSERT_EQ(w.shown(), "Waypoint 7.0") << "the visit passes the step";
    for (int32_t p : {kFarm, kChop, kRock, kAI, kShop, kFarm, kFarm, kChop, kRock, kShop, kChop, kRock, kFarm, kAI,
                      kShop, kSeeds, kFarm, kAI, kShop})
        w.report(p);
    ASSERT_EQ(w.shown(), "Waypoint 10.4") << "Stone Isle's spot";
    ASSERT_FALSE(badges->IsUnlocked("Farmhand"));
    IslandExtendArea* stone = nullptr;
    for (IslandExtendArea* s : w.scene().findComponents<IslandExtendArea>())
        if (!s->object().destroyPending() && s->unlockBadge == "Farmhand") stone = s;
    ASSERT_NE(stone, nullptr);
    ASSERT_FALSE(stone->IsUnlocked());

    GameObject* arrow = w.find("Waypoint Arrow");
    GameObject* shop = w.scene().findByContentId("shop");
    ASSERT_TRUE(arrow && shop);
    const auto pointsAt = [&](GameObject* place) { return w.arrowLeadsTo(place, &stone->object()); };

    set("Coin", 100);
    w.player()->setPosition(stone->object().position());
    w.tick(60);
    EXPECT_EQ(inv->GetCount("Coin"), 100) << "a locked spot takes nothing";
    EXPECT_TRUE(pointsAt(warehouse)) << "on the locked spot: to the warehouse that hires";
    // short of the hire: earn first, then back to the warehouse
    set("Coin", 10);
    set("Carrot", 6);
    w.tick(60);
    EXPECT_TRUE(pointsAt(shop)) << "10 coins do not hire: carrots held, to the shop";
    set("Coin", 100);
    set("Carrot", 0);
    w.tick(60);
    EXPECT_TRUE(pointsAt(warehouse)) << "enough for the hire: to the warehouse";

    w.player()->setPosition(warehouse->position());
    w.tick(30);
    GameObject* marker = w.find("Waypoint Marker");
    EXPECT_TRUE(marker->activeSelf() && marker->position().x == warehouse->position().x)
        << "there, the marker floats over the warehouse";
    warehouse->get<Warehouse>()->HireWorker();
    w.tick(30);
    EXPECT_TRUE(badges->IsUnlocked("Farmhand"));
    EXPECT_TRUE(stone->IsUnlocked());
    w.player()->setPosition({0, 0, 0});
    w.tick(60);
    EXPECT_TRUE(pointsAt(nullptr)) << "the badge is in: back to the spot";

    Ref<IslandExtendArea> spot = stone;
    w.player()->setPosition(stone->object().position());
    w.tick(240);
    EXPECT_FALSE(spot) << "Stone Isle is paid";
    EXPECT_EQ(w.shown(), "Waypoint 11.0") << "on to the quarry";
}

}  // namespace

namespace {

// Where the tutorial's spots' badges are earned on the shipped island.
TEST(Tutorial, ABadgeIsEarnedAtTheWarehouseThatHiresForItElseAtItsAuthoredPlace) {
    auto prefs = makeMemoryPrefs();
    Shipped w(prefs.get());
    ASSERT_TRUE(w.ok);
    GameObject* warehouse = w.scene().findByContentId("warehouse");
    ASSERT_NE(warehouse, nullptr);
    struct Case {
        const char* badge;
        const char* place;  // content id; null: none
        int32_t price;
    };
    const Case cases[] = {{"Farmhand", "warehouse", 40}, {"Harvest", "wheatField", 0}, {"NoSuchBadge", nullptr, 0},
                          {"", nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.badge);
        const Tutorial::BadgeGoal goal = w.tutorial()->PlaceToEarnBadge(c.badge);
        EXPECT_EQ(goal.place, c.place ? w.scene().findByContentId(c.place) : nullptr);
        EXPECT_EQ(goal.price, c.price);
        if (c.price > 0) {
            EXPECT_EQ(goal.currency, "Coin");
        }
    }
    // hired already: the warehouse has nothing left to earn it with
    auto* inv = w.engine.assets().get<InventoryDataContext>("Inventory");
    inv->AddResource("Coin", 40);
    warehouse->get<Warehouse>()->HireWorker();
    EXPECT_EQ(w.tutorial()->PlaceToEarnBadge("Farmhand").place, nullptr);
}

}  // namespace

namespace {

// A player who paid Timber Isle's spot before the guide came to it (the island opens, the spot
// is gone) must not find the guide waiting at the empty place for ever.
TEST(Tutorial, AnIslandOpenedBeforeItsStepLetsTheGuideGoOn) {
    auto prefs = makeMemoryPrefs();
    prefs->setString("Island_2", R"({"NumOfRequiredResource":400,"IsUnlocked":true})");
    Shipped w(prefs.get());
    ASSERT_TRUE(w.ok);
    w.reportUpToTimberSpot();
    const std::string at = w.shown();
    ASSERT_TRUE(at == "Waypoint 4.3" || at == "Waypoint 5.0") << at;
    w.tick(150);
    EXPECT_EQ(w.shown(), "Waypoint 5.0") << "the step of the open island is done";
    EXPECT_EQ(w.tutorial()->GetCurrentPhase(), kChop);
}

}  // namespace
