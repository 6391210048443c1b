// The shipped island's wardrobe and rides, on the loaded scene, with the scripted advert
// SDK answering every request with a reward.
#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "activities/activity.h"
#include "activities/movement.h"
#include "ads/ad_sdk_manager.h"
#include "economy/shop.h"
#include "game/game.h"
#include "platform/render.h"
#include "skins/character_skin.h"
#include "skins/skin_ui.h"
#include "skins/vehicles.h"
#include "stacks/resources_storage.h"
#include "platform/log.h"
#include "support/temp_dir.h"

using namespace pa;
namespace fs = std::filesystem;

namespace {

using TempDir = pa::test::TempDir;

// Runs the whole game headless on a data directory and steps it by hand, so the tests below act as
// a player would: find an asset or object by id, tap an operation, let frames pass, then look at
// the scene. Unlocking goes through ready(), tap() and seconds() in that order, once for each
// advert, and a further tap makes the choice. Pointers taken from scene() or asset() belong to the
// current game and die in restart(), so tests copy plain values first and look objects up again
// afterwards.
struct Island {
    fs::path dir;
    std::unique_ptr<Game> game;
    explicit Island(const fs::path& d) : dir(d) { start(); }
    // Separate from the constructor because a fatal gtest assertion needs a function returning
    // void. A failure leaves only this function, so the calling test still runs on.
    void start() {
        GameOptions o;
        o.headless = true;
        o.dataDir = dir.string();
        o.consent = "yes";
        o.adScript = "reward";
        o.autosaveSeconds = 0;
        game = std::make_unique<Game>(o);
        ASSERT_TRUE(game->start());
    }
    // The old game quits and is destroyed before the next one is built on the same directory, so
    // whatever the second one knows has come through storage.
    void restart() {
        game->quit();
        game.reset();
        start();
    }
    Scene& scene() { return *game->engine().activeScene(); }
    template <class T>
    T* asset(const char* id) {
        return game->engine().assets().get<T>(id);
    }
    GameObject* byId(const char* id) { return scene().findByContentId(id); }
    GameObject* player() {
        auto all = scene().findAllWithTag("Player");
        return all.empty() ? nullptr : all.front();
    }
    void seconds(double s) {
        // The count is cut to a whole number of frames: 0.5 seconds is 30 frames, and anything
        // under a sixtieth of a second is none.
        for (int i = 0; i < int(s * 60); ++i) game->frame(1.0f / 60.0f);
    }
    void ready() {
        // Waits at most 600 frames, ten seconds of game time, and stops at the first frame with an
        // advert ready.
        for (int i = 0; i < 600 && !AdSdkManager::Instance()->HasRewardVideo(); ++i) game->frame(1.0f / 60.0f);
        ASSERT_TRUE(AdSdkManager::Instance()->HasRewardVideo());
    }
    // The operation's argument, if it has one, follows the name after a space, as in
    // "LoadSkinOrWatchAdsToOPenSkin 2".
    bool tap(const char* target, const std::string& op) {
        UiCall c;
        c.target = target;
        c.operation = op;
        return c.run(scene());
    }
    // Watches adverts on the wardrobe until the entry is unlocked (each advert plays out).
    void unlock(CharacterSkin* entry, const char* target, const std::string& op) {
        // Ten rounds is the ceiling, so an entry priced above ten adverts fails the assertion
        // after the loop. An entry that is already open costs no advert.
        for (int i = 0; i < 10 && !entry->AdsIsOpened(); ++i) {
            ready();
            ASSERT_TRUE(tap(target, op));
            // Gives the advert time to play out and pay before the loop looks at the entry again.
            seconds(3);
        }
        ASSERT_TRUE(entry->AdsIsOpened());
    }
    // Looks are compared as whole lists, so a different number of pieces counts as a different
    // look just as a different colour does.
    std::vector<glm::vec4> colours(GameObject* o) {
        std::vector<glm::vec4> out;
        for (MeshRenderer* m : o->getAllInChildren<MeshRenderer>(true)) out.push_back(m->color);
        return out;
    }
};

}  // namespace

// Each skin is unlocked and worn in turn while the farmer stands in an activity area, which checks
// both the new look and that nothing keeps hold of the farmer he replaces.
TEST(SkinsContent, EverySkinDressesTheFarmerItsOwnWayAndTheChoiceOutlivesARestart) {
    TempDir d;
    Island island(d.path);
    auto* skins = island.asset<SkinsContainer>("Skins");
    auto* vehicles = island.asset<SkinsContainer>("Vehicles");
    ASSERT_TRUE(skins && vehicles);
    ASSERT_GE(skins->Count(), 5);
    ASSERT_GE(vehicles->Count(), 4);  // on foot and three rides
    EXPECT_EQ(skins->At(0)->skinAdsPrice, 0);
    island.seconds(1);
    GameObject* first = island.player();
    ASSERT_TRUE(first);
    const auto plain = island.colours(first);
    const size_t plainPieces = plain.size();

    // the wardrobe opens from its button and lists every skin and ride
    ASSERT_TRUE(island.tap("#wardrobeButton", "OpenUI"));
    GameObject* wardrobe = island.byId("wardrobe");
    ASSERT_TRUE(wardrobe && wardrobe->activeInHierarchy());
    island.seconds(0.2);
    auto* card = island.byId("skinCard2")->get<SkinPanalUI>();
    EXPECT_EQ(card->skinUIName->text, skins->At(2)->skinName);
    EXPECT_EQ(card->AdsCount->text, "0/" + std::to_string(skins->At(2)->skinAdsPrice));

    // the farmer stands among the trees; a new look replaces him there, and the area lets the
    // old one go
    GameObject* shop = island.byId("treeGrove");
    ASSERT_TRUE(shop);
    auto* shopArea = shop->get<ActivityArea>();
    Collider* shopTrigger = nullptr;
    // If the object has several triggers, the last one is taken.
    for (Collider* c : shop->getAll<Collider>())
        if (c->isTrigger) shopTrigger = c;
    ASSERT_TRUE(shopArea && shopTrigger);
    // The trigger's centre is local to the grove, so it is turned into a world position before the
    // farmer is put there.
    first->setPosition(shop->transformPoint(shopTrigger->center));
    island.seconds(0.5);
    ASSERT_EQ(shopArea->InColliders(), 1);

    // Starting with the plain look means the first new skin is also compared with the one the
    // farmer began in.
    std::vector<std::vector<glm::vec4>> looks{plain};
    for (int i = 1; i < skins->Count(); ++i) {
        CharacterSkin* s = skins->At(i);
        island.unlock(s, "#skinButtons", "LoadSkinOrWatchAdsToOPenSkin " + std::to_string(i));
        // The skin from the previous round is still worn here: at i = 1 that is skin 0, at i = 2
        // it is skin 1.
        EXPECT_EQ(skins->playerCurrentSkin, i - 1) << "an unlock does not dress the farmer";
        GameObject* before = island.player();
        // Copied before the tap, because the swap replaces the object it is read from.
        const glm::vec3 at = before->position();
        ASSERT_TRUE(island.tap("#skinButtons", "LoadSkinOrWatchAdsToOPenSkin " + std::to_string(i)));
        island.seconds(0.2);
        GameObject* now = island.player();
        ASSERT_TRUE(now);
        EXPECT_NE(now, before);
        EXPECT_EQ(island.scene().findAllWithTag("Player").size(), 1u);
        EXPECT_LT(glm::length(now->position() - at), 0.2f);
        EXPECT_EQ(island.asset<GameObjectVariable>("Player/Object")->Value.get(), now);
        // Cameras that followed the old farmer must let go of him. Only the address is compared;
        // the old object is not read again.
        for (VirtualCamera* vc : island.scene().findComponents<VirtualCamera>(true))
            EXPECT_NE(vc->follow.raw(), before);
        // So soon after the swap the new farmer may not be counted yet, so zero passes here;
        // exactly one is required a second after the loop.
        EXPECT_LE(shopArea->InColliders(), 1) << "the area still counts the farmer that is gone";
        const auto look = island.colours(now);
        for (const auto& other : looks) EXPECT_NE(look, other) << s->skinName << " looks like another skin";
        looks.push_back(look);
    }
    // The last skin in the catalogue has to add pieces, not just recolour the ones the plain
    // farmer has.
    EXPECT_GT(looks.back().size(), plainPieces);
    island.seconds(1);
    EXPECT_EQ(shopArea->InColliders(), 1);

    // The index and the colours are plain copies, so they can still be compared once the restart
    // has destroyed the objects.
    const int worn = skins->playerCurrentSkin;
    const auto lastLook = island.colours(island.player());
    island.restart();
    island.seconds(1);
    EXPECT_EQ(island.asset<SkinsContainer>("Skins")->playerCurrentSkin, worn);
    EXPECT_EQ(island.colours(island.player()), lastLook);
    EXPECT_TRUE(island.asset<SkinsContainer>("Skins")->At(worn)->AdsIsOpened());
}

TEST(SkinsContent, AParkedVehicleIsOfferedRiddenFasterAndPutAwayForWork) {
    TempDir d;
    Island island(d.path);
    auto* vehicles = island.asset<SkinsContainer>("Vehicles");
    island.seconds(1);
    std::vector<VehicleInScene*> parked = island.scene().findComponents<VehicleInScene>();
    ASSERT_GE(parked.size(), 3u);
    for (VehicleInScene* p : parked) EXPECT_FALSE(p->vehiclePlacement->children().empty()) << p->object().name;

    GameObject* player = island.player();
    auto* tpc = player->get<ThirdPersonController>();
    const float walking = tpc->MoveSpeed;
    VehicleInScene* scooter = parked.front();
    const int index = scooter->vehicleIndex;
    CharacterSkin* ride = vehicles->At(index);
    // The ride has to start locked, or unlock() would return without an advert and the check after
    // it would prove nothing.
    ASSERT_TRUE(ride && !ride->AdsIsOpened());
    GameObject* offer = island.byId("vehicleOffer");
    ASSERT_TRUE(offer);
    EXPECT_FALSE(offer->activeSelf());
    // Standing at the scooter is what brings up the offer, which was hidden just before.
    player->setPosition(scooter->object().position());
    island.seconds(0.5);
    ASSERT_TRUE(offer->activeSelf());
    island.unlock(ride, "#vehicleOffer", "loadskin");
    EXPECT_EQ(tpc->MoveSpeed, walking) << "unlocking does not mount";
    ASSERT_TRUE(island.tap("#vehicleOffer", "loadskin"));
    auto* mounted = player->get<VehiclesOnPlayer>();
    ASSERT_TRUE(mounted);
    EXPECT_EQ(mounted->Ridden(), index);
    GameObject* model = mounted->Mounted(index);
    ASSERT_TRUE(model && model->activeInHierarchy());
    const float riding = tpc->MoveSpeed;
    EXPECT_GT(riding, walking);

    // work among the trees: off the vehicle, and back on after
    GameObject* shop = island.byId("treeGrove");
    auto* start = island.asset<ActivityEventSO>("OnStartActivity");
    auto* finish = island.asset<EventSO<>>("OnFinishActivity");
    Activity* sell = shop->get<Activity>();
    ASSERT_TRUE(start && finish && sell);
    // The start and finish channels are raised directly, so the test does not depend on how long
    // real work among the trees takes.
    start->Invoke(sell);
    EXPECT_FALSE(model->activeSelf());
    EXPECT_EQ(tpc->MoveSpeed, walking);
    finish->Invoke();
    EXPECT_TRUE(model->activeSelf());
    // Exact equality on purpose: putting the vehicle away and taking it out must not leave a
    // rounding error or a second bonus in the speed.
    EXPECT_EQ(tpc->MoveSpeed, riding);

    // the ride outlives a restart, and so does the count
    island.restart();
    island.seconds(1);
    GameObject* again = island.player();
    EXPECT_EQ(again->get<VehiclesOnPlayer>()->Ridden(), index);
    EXPECT_EQ(again->get<ThirdPersonController>()->MoveSpeed, riding);
    EXPECT_TRUE(island.asset<SkinsContainer>("Vehicles")->At(index)->AdsIsOpened());
}

// A new look replaces the farmer object: the goods on his back come with him (not the last
// save's), no two savers claim his cart, and a restart still finds them.
TEST(SkinsContent, ANewLookKeepsWhatTheFarmerCarries) {
    TempDir d;
    Island island(d.path);
    auto* skins = island.asset<SkinsContainer>("Skins");
    ASSERT_TRUE(skins && skins->Count() >= 2);
    island.seconds(1);
    auto* cart = island.player()->get<ResourcesStorage>();
    ASSERT_TRUE(cart);
    // These two logs are in memory only, so a new farmer filled from the last save would arrive
    // without them.
    cart->AddResource("Log", 2);  // picked up after the last save
    const auto carried = cart->resources();

    // Capturing starts before the swap, as the message about a shared save id would be logged
    // while the old and new farmers change places.
    LogCapture log;
    island.unlock(skins->At(1), "#skinButtons", "LoadSkinOrWatchAdsToOPenSkin 1");
    ASSERT_TRUE(island.tap("#skinButtons", "LoadSkinOrWatchAdsToOPenSkin 1"));
    island.seconds(1);
    auto* now = island.player()->get<ResourcesStorage>();
    // A different component shows the farmer really was replaced; otherwise the equal goods below
    // would mean nothing.
    ASSERT_TRUE(now && now != cart);
    EXPECT_EQ(now->resources(), carried);
    EXPECT_FALSE(log.contains("is used by both")) << "two savers claim one save id";

    island.restart();
    island.seconds(1);
    EXPECT_EQ(island.player()->get<ResourcesStorage>()->resources(), carried);
}
