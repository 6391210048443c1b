// Skins and vehicles on small fixtures: unlocking by adverts, what is stored and when, the
// skin buttons and panels, riding and its speed, parked vehicles.
#include <gtest/gtest.h>

#include "activities/activity.h"
#include "activities/movement.h"
#include "activities/player.h"
#include "activities/player_speed.h"
#include "ads/ads_fixture.h"
#include "platform/physics.h"
#include "skins/character_skin.h"
#include "skins/skin_ui.h"
#include "skins/vehicles.h"

using namespace pa;
using pa::test::AdsWorld;

namespace {

// Checks the skin and vehicle components on small scenes built by hand over the advert fixture.
// Catalogues makes the entries, the two lists and the event channels, and the buttons, the offer
// and the Rider meet only through those. A tap on a locked entry plays an advert, which raises its
// count and announces a refresh; a tap on an open one records the choice and raises the change or
// ride channel, which the Rider answers by mounting. An AdsWorld comes first, then Catalogues,
// then a Rider, and stored values must be in the preferences before controller() reads them.
struct NamedActivity : Activity {
    // Does nothing, so an instance only carries its activity name through the start channel.
    void StartActivity() override {}
};

// Two catalogues and their channels, over the advert world's store.
struct Catalogues {
    // Held by reference, so the world has to outlive the catalogues; the tests declare it first.
    AdsWorld& w;
    std::vector<CharacterSkin*> skins, vehicles;
    SkinsContainer* skinList = nullptr;
    SkinsContainer* vehicleList = nullptr;
    EventSO<>* changed = nullptr;
    EventSO<>* refresh = nullptr;
    EventSO<int>* ride = nullptr;

    // One entry is made for each price, and its position shows in its id and its stored key: the
    // second skin is Skins/S1, with its count under Skin_S1.
    Catalogues(AdsWorld& world, std::vector<int> skinPrices, std::vector<int> vehiclePrices) : w(world) {
        AssetDb& db = w.engine->assets();
        std::vector<Asset*> all;
        for (size_t i = 0; i < skinPrices.size(); ++i) {
            auto* s = db.add("Skins/S" + std::to_string(i), std::make_unique<CharacterSkin>());
            s->skinName = "Skin " + std::to_string(i);
            s->skinAdsPrice = skinPrices[i];
            skins.push_back(s);
            all.push_back(s);
        }
        for (size_t i = 0; i < vehiclePrices.size(); ++i) {
            auto* v = db.add("Vehicles/V" + std::to_string(i), std::make_unique<CharacterSkin>());
            v->skinAdsPrice = vehiclePrices[i];
            vehicles.push_back(v);
            all.push_back(v);
        }
        skinList = db.add("Skins", std::make_unique<SkinsContainer>());
        vehicleList = db.add("Vehicles", std::make_unique<SkinsContainer>());
        changed = db.add("Changed", std::make_unique<EventSO<>>());
        refresh = db.add("Refresh", std::make_unique<EventSO<>>());
        ride = db.add("Ride", std::make_unique<EventSO<int>>());
        all.push_back(skinList);
        all.push_back(vehicleList);
        // These assets are made in code, so the services are set and onEnable is called by hand,
        // the services first so that onEnable can use them.
        for (Asset* a : all) {
            a->services = &w.engine->services();
            a->onEnable();
        }
        skinList->Skins = skins;
        vehicleList->Skins = vehicles;
        // The chosen vehicle is kept in the skin list's chosenVehicle. If the vehicle list saved
        // its own pick as well, it would overwrite the worn skin.
        vehicleList->savesChoices = false;
    }
    PrefsStore& prefs() { return *w.prefs; }
    Scene& scene() { return w.engine->persistent(); }
    // Both lists are assigned between beginBuild and endBuild. Tests read the catalogues straight
    // after this call, so the stored choices must be loaded by the time it returns.
    SkinsController* controller() {
        Scene& s = scene();
        s.beginBuild();
        GameObject* o = s.createObject("Skins");
        auto* c = o->addComponent<SkinsController>();
        c->_skinsContainer = skinList;
        c->_vehiclesContainer = vehicleList;
        s.endBuild({o});
        return c;
    }
    LoadOrWatchCharacterSkin* buttons() {
        auto* b = scene().createObject("Buttons")->addComponent<LoadOrWatchCharacterSkin>();
        b->skinsContainer = skinList;
        b->vehicleSkinsContainer = vehicleList;
        b->OnChangeCharacterSkinFromUI = changed;
        b->OnWatchSkinAdsLoadUISkinsAgain = refresh;
        b->OnChangeVehicleSkinFromUI = ride;
        return b;
    }
};

// A rider: controller, slowdowns wired through the player, and mounted vehicles whose
// speeds are given (index 0 rides nothing).
struct Rider {
    GameObject* obj = nullptr;
    ThirdPersonController* tpc = nullptr;
    VehiclesOnPlayer* vehicles = nullptr;
    ActivityEventSO* start = nullptr;
    EventSO<>* finish = nullptr;
    EventSO<>* exitFactory = nullptr;

    // A speed is what the mount adds to walking, and its position is the vehicle index. With {0,
    // 2, 3}, vehicle 2 gives 5 + 3 = 8; the first number is never read.
    Rider(Catalogues& c, std::vector<float> speeds) {
        // channels live as long as the components that listen to them
        AssetDb& db = c.w.engine->assets();
        start = db.add("Start", std::make_unique<ActivityEventSO>());
        finish = db.add("Finish", std::make_unique<EventSO<>>());
        exitFactory = db.add("ExitFactory", std::make_unique<EventSO<>>());
        Scene& s = c.scene();
        s.beginBuild();
        obj = s.createObject("Rider");
        obj->tag = "Player";
        tpc = obj->addComponent<ThirdPersonController>();
        // The same 5 as _normalSpeed below, so the speed given back after slow work is the one the
        // rider started with.
        tpc->MoveSpeed = 5;
        auto* slow = obj->addComponent<PlayerSpeedController>();
        // Only an activity named "Grow" slows this rider, to 3; other names leave the walking
        // speed at 5.
        slow->_slowSpeedAreas = {"Grow"};
        slow->_slowSpeed = 3;
        slow->_normalSpeed = 5;
        auto* p = obj->addComponent<Player>();
        p->startActivityEvent = start;
        p->finishActivityEvent = finish;
        vehicles = obj->addComponent<VehiclesOnPlayer>();
        vehicles->_onStartActivity = start;
        vehicles->_onFinishActivity = finish;
        vehicles->_OnExitFactory = exitFactory;
        vehicles->skinsContainer = c.skinList;
        vehicles->vehicleSkinsContainer = c.vehicleList;
        vehicles->OnChangeVehicleSkinFromUI = c.ride;
        vehicles->OnWatchSkinAdsLoadUISkinsAgain = c.refresh;
        // Index 0 means on foot, so its slot holds no object and real mounts start at 1.
        vehicles->Vehicles.emplace_back(nullptr);
        for (size_t i = 1; i < speeds.size(); ++i) {
            GameObject* m = s.createObject("Mount " + std::to_string(i), obj);
            // Switched off before the speed component is added, so that no bonus counts until the
            // vehicle is ridden.
            m->setActive(false);
            m->addComponent<VehicleSpeed>()->vehicleSpeed = speeds[i];
            vehicles->Vehicles.emplace_back(m);
        }
        s.endBuild({obj});
    }
    float speed() const { return tpc->MoveSpeed; }
};

}  // namespace

// An entry is open once the count reaches the price. At 2 of 3 it is locked and one more advert
// makes 3; at 3 of 2 it is open and the count stays 3 instead of growing or being cut back.
TEST(SkinCatalogue, AnEntryUnlocksOnceItsPriceIsReachedAndCountingStopsThere) {
    struct Case {
        int price, watched;
        bool unlocked;
        int afterAnotherAdvert;
    } cases[] = {
        {3, 2, false, 3},
        {3, 3, true, 3},
        {2, 3, true, 3},  // the price was lowered below a count already watched
        {0, 0, true, 0},
    };
    for (const Case& c : cases) {
        AdsWorld w("reward");
        Catalogues cat(w, {c.price}, {});
        CharacterSkin* s = cat.skins[0];
        s->numberOfWatchedAds = c.watched;
        EXPECT_EQ(s->AdsIsOpened(), c.unlocked) << c.price << "/" << c.watched;
        s->WatchSkinAds();
        EXPECT_EQ(s->numberOfWatchedAds, c.afterAnotherAdvert) << c.price << "/" << c.watched;
    }
}

// With three skins and three vehicles the valid indexes are 0 to 2, so a stored 7 or -1 falls back
// to 0. A count of -4 reads as 0, while 5 is kept although the price is only 1.
TEST(SkinSaving, StoredChoicesOutsideTheCataloguesAndNegativeCountsReadAsNothing) {
    struct Case {
        int skin, vehicle, count;
        int wornSkin, riddenVehicle, watched;
    } cases[] = {
        {1, 2, 1, 1, 2, 1},
        {7, 9, -4, 0, 0, 0},
        {-1, -2, 0, 0, 0, 0},
        {2, 3, 5, 2, 0, 5},  // one past the last vehicle
    };
    for (const Case& c : cases) {
        AdsWorld w("reward");
        Catalogues cat(w, {0, 1, 2}, {0, 1, 1});
        // Written before the controller exists, since that is what reads them.
        cat.prefs().setInt("Skin", c.skin);
        cat.prefs().setInt("Vehicle", c.vehicle);
        cat.prefs().setInt("Skin_S1", c.count);
        cat.controller();
        EXPECT_EQ(cat.skinList->playerCurrentSkin, c.wornSkin) << c.skin;
        EXPECT_EQ(cat.skinList->chosenVehicle, c.riddenVehicle) << c.vehicle;
        EXPECT_EQ(cat.skins[1]->numberOfWatchedAds, c.watched) << c.count;
        // Even after a bad stored index there is an entry to wear.
        EXPECT_TRUE(cat.skinList->Worn());
    }
}

// Starts the controller on a store nobody has written to, as on a first run.
TEST(SkinSaving, NoStoredKeysMeanTheFirstSkinNoVehicleAndNoAdverts) {
    AdsWorld w("reward");
    Catalogues cat(w, {0, 2}, {0, 1});
    cat.controller();
    EXPECT_EQ(cat.skinList->playerCurrentSkin, 0);
    EXPECT_EQ(cat.skinList->chosenVehicle, 0);
    for (CharacterSkin* s : cat.skins) EXPECT_EQ(s->numberOfWatchedAds, 0);
    for (CharacterSkin* v : cat.vehicles) EXPECT_EQ(v->numberOfWatchedAds, 0);
}

TEST(SkinSaving, AdvertsAndChoicesReachTheStoreAtOnceAndOnEveryPause) {
    AdsWorld w("reward");
    Catalogues cat(w, {0, 1}, {0, 1});
    SkinsController* ctrl = cat.controller();
    auto* buttons = cat.buttons();
    ASSERT_TRUE(w.waitReady());
    buttons->LoadSkinOrWatchAdsToOPenSkin(1);
    // Time for the advert to finish and pay. One is enough here, as skin 1 costs one.
    w.seconds(3);
    // a game killed now, without a pause or a quit, still has the advert and the choice
    EXPECT_EQ(cat.prefs().getInt("Skin_S1", -1), 1);
    // The entry is open now, so the same call chooses the skin instead of playing an advert.
    buttons->LoadSkinOrWatchAdsToOPenSkin(1);
    EXPECT_EQ(cat.prefs().getInt("Skin", -1), 1);
    // whatever else changed in memory is written at a pause
    cat.vehicles[1]->numberOfWatchedAds = 1;
    w.engine->persistent().pause(true);
    // The count was set directly on the entry, past the path that stores it at once, so only the
    // pause can have written it.
    EXPECT_EQ(cat.prefs().getInt("Skin_V1", -1), 1);
    // the vehicle catalogue's own pick never overwrites the worn skin
    cat.vehicleList->CangeCurrentPlayerSkin(0);
    EXPECT_EQ(cat.prefs().getInt("Skin", -1), 1);
    (void)ctrl;
}

TEST(SkinButtons, TheLastAdvertOfAPriceUnlocksAndReportsButTheSkinWaitsForATap) {
    AdsWorld w("reward");
    Catalogues cat(w, {0, 3}, {});
    // One advert short of the price of 3, so a single reward unlocks it.
    cat.skins[1]->numberOfWatchedAds = 2;
    auto* buttons = cat.buttons();
    std::vector<std::string> clicks, unlocks;
    AdSdkManager::Reports.buttonClick = [&](const std::string& type, const std::string& pos) {
        clicks.push_back(type + ":" + pos);
    };
    // The reporter outlives this test and the lambda writes to a local, so it is removed at the
    // end under the same key, the address of the list.
    SkinAnalytics::skinUnlocked().Add(&unlocks, [&](const std::string& id) { unlocks.push_back(id); });
    int swaps = 0;
    cat.changed->AddListener(&swaps, "count", [&] { ++swaps; });
    // the panel shows the count after the list is refreshed
    GameObject* card = cat.scene().createObject("Card");
    auto* panel = card->addComponent<SkinPanalUI>();
    GameObject* open = cat.scene().createObject("Open", card);
    open->setActive(false);
    panel->ActivatedIcon = open;
    panel->AdsCount = cat.scene().createObject("Ads", card)->addComponent<Label>();
    auto* list = cat.scene().createObject("List")->addComponent<LoadCharacterSkins>();
    list->skinsContainer = cat.skinList;
    // The one panel stands in both places, so filling the list writes skin 0 and then skin 1 over
    // it, leaving skin 1's count to check.
    list->skinUI = {panel, panel};
    // Connects the refresh to the list, so the panel can only show 3/3 if the buttons announce the
    // new count.
    cat.refresh->AddListener(list, &LoadCharacterSkins::LoadSkinsInUI);

    ASSERT_TRUE(w.waitReady());
    buttons->LoadSkinOrWatchAdsToOPenSkin(1);
    // Both taps come before any frame has passed. If the second were taken too, there would be a
    // second click report.
    buttons->LoadSkinOrWatchAdsToOPenSkin(1);  // a second tap while the first plays counts nothing
    w.seconds(3);
    EXPECT_EQ(cat.skins[1]->numberOfWatchedAds, 3);
    // Reported names count from one, so index 1 becomes rv_skin_2 and unlock_skin_2.
    EXPECT_EQ(clicks, std::vector<std::string>{"rv:rv_skin_2"});
    EXPECT_EQ(unlocks, std::vector<std::string>{"unlock_skin_2"});
    EXPECT_TRUE(open->activeSelf());
    EXPECT_EQ(panel->AdsCount->text, "3/3");
    EXPECT_EQ(cat.skinList->playerCurrentSkin, 0);
    EXPECT_EQ(swaps, 0);

    buttons->LoadSkinOrWatchAdsToOPenSkin(1);
    EXPECT_EQ(cat.skinList->playerCurrentSkin, 1);
    EXPECT_EQ(swaps, 1);
    // Choosing an entry that is already open must not report the unlock again.
    EXPECT_EQ(unlocks.size(), 1u);
    SkinAnalytics::skinUnlocked().Remove(&unlocks);
}

// Runs once with an advert closed early and once with one that fails. The price list {0, 0, 2}
// gives a free skin at 1 and a locked one at 2.
TEST(SkinButtons, AFreeSkinIsWornAtOnceAndARefusedAdvertGrantsNothing) {
    for (const char* script : {"closed", "fail"}) {
        AdsWorld w(script);
        Catalogues cat(w, {0, 0, 2}, {});
        auto* buttons = cat.buttons();
        buttons->LoadSkinOrWatchAdsToOPenSkin(1);
        EXPECT_EQ(cat.skinList->playerCurrentSkin, 1);
        // The result is left unchecked, so the tap below is tried under both scripts whether or
        // not an advert became ready.
        w.waitReady(3);
        buttons->LoadSkinOrWatchAdsToOPenSkin(2);
        w.seconds(3);
        EXPECT_EQ(cat.skins[2]->numberOfWatchedAds, 0) << script;
        // The waiting state has to end without a reward too, not just after a paid advert.
        EXPECT_FALSE(buttons->WaitingForAdvert()) << script;
        // indexes outside the catalogue are refused
        buttons->LoadSkinOrWatchAdsToOPenSkin(-1);
        // Index 3 is one past the last of the three skins. The worn skin must stay 1 after both
        // refused taps.
        buttons->LoadSkinOrWatchAdsToOPenSkin(3);
        EXPECT_EQ(cat.skinList->playerCurrentSkin, 1);
    }
}

// Four entries meet a single panel: filling the list shows entry 0 there and must not run past the
// end of the panels.
TEST(SkinButtons, APanelListShorterThanTheCatalogueFillsWhatItHas) {
    AdsWorld w("reward");
    Catalogues cat(w, {0, 1, 2, 3}, {});
    auto* panel = cat.scene().createObject("Card")->addComponent<SkinPanalUI>();
    panel->skinUIName = cat.scene().createObject("Name")->addComponent<Label>();
    auto* list = cat.scene().createObject("List")->addComponent<LoadCharacterSkins>();
    list->skinsContainer = cat.skinList;
    list->skinUI = {panel};
    list->LoadSkinsInUI();
    EXPECT_EQ(panel->skinUIName->text, "Skin 0");
    // Entry 9 does not exist and is ignored. Entry 3 does, and it appears on the only panel
    // although the list has no panel at index 3.
    list->LoadSkinAttiributes(9);
    list->LoadSkinAttiributes(3);
    EXPECT_EQ(panel->skinUIName->text, "Skin 3");
}

// Riding vehicle 2 gives 5 + 3 = 8. Starting "Chop" drops it to 5 and "Grow" to 3, and finishing
// must return exactly 8 either way.
TEST(Vehicles, WorkPutsTheVehicleAwayAndGivesTheSpeedBackExactly) {
    struct Case {
        const char* activity;
        float whileWorking;
    } cases[] = {{"Chop", 5.0f}, {"Grow", 3.0f}};  // a plain one, and one that slows the farmer
    for (const Case& c : cases) {
        AdsWorld w("reward");
        Catalogues cat(w, {0}, {0, 0, 0});
        Rider r(cat, {0, 2, 3});
        EXPECT_EQ(r.speed(), 5.0f);
        cat.ride->Invoke(2);
        EXPECT_EQ(r.speed(), 8.0f);
        EXPECT_TRUE(r.vehicles->Mounted(2)->activeSelf());
        NamedActivity act;
        act._activityName = c.activity;
        // Repeating the cycle would reveal a bonus that is added or removed once too often, which
        // a single round could miss.
        for (int round = 0; round < 3; ++round) {
            r.start->Invoke(&act);
            EXPECT_EQ(r.speed(), c.whileWorking) << c.activity;
            EXPECT_FALSE(r.vehicles->Mounted(2)->activeSelf());
            // While the vehicle is put away the rider counts as on foot, yet the choice is
            // remembered for the finish.
            EXPECT_EQ(r.vehicles->Ridden(), 0);
            // leaving a building gets the rider back on, and the finish after it adds nothing more
            if (round == 1) {
                // In this round the rider is mounted before the work ends, so the finish meets a
                // vehicle already in use; adding its bonus again would give 11.
                r.exitFactory->Invoke();
                EXPECT_EQ(r.vehicles->Ridden(), 2);
            }
            r.finish->Invoke();
            EXPECT_EQ(r.speed(), 8.0f) << c.activity << " round " << round;
            EXPECT_EQ(r.vehicles->Ridden(), 2);
        }
        // asking for the speed again never adds it twice
        r.vehicles->Mounted(2)->get<VehicleSpeed>()->ChangeSpeed();
        EXPECT_EQ(r.speed(), 8.0f);
        // Changing mounts takes off the old bonus before adding the new one: 5 + 2 = 7, not 10.
        cat.ride->Invoke(1);
        EXPECT_EQ(r.speed(), 7.0f);
        cat.ride->Invoke(0);
        EXPECT_EQ(r.speed(), 5.0f);
        // riding nothing: work changes nothing and the farmer stays on foot afterwards
        r.start->Invoke(&act);
        r.finish->Invoke();
        EXPECT_EQ(r.speed(), 5.0f);
        EXPECT_EQ(r.vehicles->Ridden(), 0);
    }
}

// The offer and the Rider share the ride channel. The first tap pays the last of two adverts and
// only unlocks; the second raises the channel and mounts.
TEST(Vehicles, AnUnlockReportsOnceAndMountsOnlyWhenChosen) {
    AdsWorld w("reward");
    Catalogues cat(w, {0}, {0, 2});
    cat.vehicles[1]->numberOfWatchedAds = 1;
    Rider r(cat, {0, 2});
    auto* offer = cat.scene().createObject("Offer")->addComponent<LoadOrWatchVehicleSkin>();
    offer->skinsContainer = cat.skinList;
    offer->vehicleSkinsContainer = cat.vehicleList;
    // On this component the field takes the channel carrying a vehicle index, the one the Rider
    // listens to, despite its name.
    offer->OnChangeCharacterSkinFromUI = cat.ride;
    offer->OnWatchSkinAdsLoadUISkinsAgain = cat.refresh;
    offer->ind = 1;
    std::vector<std::string> unlocks, clicks;
    SkinAnalytics::vehicleUnlocked().Add(&unlocks, [&](const std::string& id) { unlocks.push_back(id); });
    AdSdkManager::Reports.buttonClick = [&](const std::string&, const std::string& pos) { clicks.push_back(pos); };
    ASSERT_TRUE(w.waitReady());
    offer->loadskin();
    w.seconds(3);
    // Counted from one, as for skins: vehicle index 1 is reported as 2.
    EXPECT_EQ(unlocks, std::vector<std::string>{"unlock_vehicle_2"});
    EXPECT_EQ(clicks, std::vector<std::string>{"rv_main_vechicle_2"});
    EXPECT_EQ(r.vehicles->Ridden(), 0);
    EXPECT_EQ(r.speed(), 5.0f);
    offer->loadskin();  // unlocked: the vehicle-chosen channel mounts it
    EXPECT_EQ(r.vehicles->Ridden(), 1);
    EXPECT_EQ(r.speed(), 7.0f);
    EXPECT_EQ(cat.prefs().getInt("Vehicle", -1), 1);
    EXPECT_EQ(unlocks.size(), 1u);
    // Only indexes 0 and 1 exist here. The ridden vehicle stays as it was instead of falling back
    // to walking.
    cat.ride->Invoke(5);  // beyond the catalogue: ignored
    EXPECT_EQ(r.vehicles->Ridden(), 1);
    SkinAnalytics::vehicleUnlocked().Remove(&unlocks);
}

// Two walkers that differ only in their tag enter the same trigger, so the tag alone decides who
// gets the offer.
TEST(Vehicles, AParkedVehicleOffersItselfToTheFarmerOnly) {
    AdsWorld w("reward");
    Catalogues cat(w, {0}, {0, 1});
    Scene& s = cat.scene();
    auto* opened = w.engine->assets().add("Opened", std::make_unique<EventSO<int>>());
    std::vector<int> offers;
    opened->AddListener(&offers, "seen", [&](int i) { offers.push_back(i); });
    s.beginBuild();
    GameObject* parked = s.createObject("Parked");
    auto* trigger = parked->addComponent<Collider>();
    trigger->isTrigger = true;
    trigger->radius = 1.5f;
    auto* v = parked->addComponent<VehicleInScene>();
    v->vehicleSkin = cat.vehicleList;
    v->vehicleIndex = 1;
    v->EnableUIForSkinInScene = opened;
    s.endBuild({parked});
    auto walker = [&](const char* tag) {
        GameObject* o = s.createObject(tag);
        o->tag = tag;
        // Well outside the trigger's radius of 1.5, so moving to 0.5 later is a real entry.
        o->setPosition({10, 0, 0});
        o->addComponent<Collider>()->dynamic = true;
        return o;
    };
    GameObject* worker = walker("Worker");
    GameObject* player = walker("Player");
    // Lets the physics see both walkers outside before either one moves in.
    w.frames(2);
    worker->setPosition({0.5f, 0, 0});
    w.frames(2);
    EXPECT_TRUE(offers.empty());
    player->setPosition({0.5f, 0, 0});
    w.frames(2);
    // A single offer carrying the parked vehicle's index: the worker still standing inside adds
    // none, and the second frame does not repeat it.
    EXPECT_EQ(offers, std::vector<int>{1});
}

namespace {
// Counts the operation a game event's response names.
struct MovementProbe : Component {
    // Adds up over the whole test and is not reset between rounds.
    int freed = 0;
    bool callOperation(std::string_view name) override {
        // Returning false tells the caller that this component has no such operation.
        if (name != "EnableMovement") return false;
        ++freed;
        return true;
    }
};
}  // namespace

// Work locks the skins button and closes the wardrobe. Movement is given back only if the wardrobe
// was open, since otherwise the hold on the farmer belongs to the activity.
TEST(SkinButtons, TheSkinsButtonStepsAsideWhileTheFarmerWorksAndFreesOnlyAHeldFarmer) {
    AdsWorld w("reward");
    Catalogues cat(w, {0}, {0});
    Scene& s = cat.scene();
    AssetDb& db = w.engine->assets();
    auto* start = db.add("Start", std::make_unique<ActivityEventSO>());
    auto* finish = db.add("Finish", std::make_unique<EventSO<>>());
    auto* freeMovement = db.add("EnableMovement", std::make_unique<GameEvent>());
    auto* windowVar = db.add("Window", std::make_unique<GameObjectVariable>());
    auto* probe = s.createObject("Movement")->addComponent<MovementProbe>();
    s.beginBuild();
    GameObject* l = s.createObject("Listener");
    auto* listener = l->addComponent<GameEventListener>();
    listener->event = freeMovement;
    // Raising the event calls this operation on the probe, which is how the test sees that
    // movement was freed.
    listener->responses.push_back({probe, "EnableMovement"});
    GameObject* window = s.createObject("Wardrobe");
    // The window and the button share this variable and have no direct reference to each other, so
    // the button reaches the wardrobe through it.
    window->addComponent<SkinsUI>()->skinsUISO = windowVar;
    GameObject* b = s.createObject("Skins Button");
    auto* store = b->addComponent<SkinStore>();
    store->skinUIButton = s.createObject("Bg", b)->addComponent<Button>();
    store->skinUIIcon = s.createObject("Icon", b)->addComponent<Image>();
    GameObject* lock = s.createObject("Lock", b);
    store->closeIcon = lock;
    store->OnEnableMovement = freeMovement;
    store->skinsUISO = windowVar;
    store->_onStartActivity = start;
    store->_onFinishActivity = finish;
    s.endBuild({l, window, b});
    // Nothing in the test switches the window off before this point, so it must have done so
    // itself while the scene was built.
    EXPECT_FALSE(window->activeSelf()) << "the window hides itself until opened";

    NamedActivity act;
    // The closed case has to run first: the probe's count must still be 0 after it and become 1
    // after the open case.
    for (bool windowOpen : {false, true}) {
        window->setActive(windowOpen);
        start->Invoke(&act);
        EXPECT_FALSE(store->Enabled());
        EXPECT_TRUE(lock->activeSelf());
        // While locked the icon takes the store's own colour, and after the finish it returns to
        // plain white.
        EXPECT_EQ(store->skinUIIcon->color, store->color);
        EXPECT_FALSE(window->activeSelf());
        EXPECT_EQ(probe->freed, windowOpen ? 1 : 0) << "an in-place activity keeps its hold on the farmer";
        finish->Invoke();
        EXPECT_TRUE(store->Enabled());
        EXPECT_FALSE(lock->activeSelf());
        EXPECT_EQ(store->skinUIIcon->color, glm::vec4(1));
    }
}
