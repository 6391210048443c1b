#pragma once
// The guided first steps: an ordered list of guides, each an ordered list of waypoints in the
// world. An arrow at the farmer points to the shown waypoint; close by, a marker floats over
// it instead. Stations report a step done through the tutorial channel; the guide then shows
// its next waypoint, and a finished guide hands over to the next one.
#include <cstdint>
#include <string>
#include <vector>

#include "core/event_channels.h"
#include "core/inventory.h"
#include "core/save_system.h"
#include "core/tutorial_channel.h"
#include "economy/badges.h"
#include "economy/shop.h"
#include "economy/warehouse.h"
#include "platform/variables.h"

namespace pa {

// Stored as a 32-bit integer; Seeds and Upgrade are the seed stall's and the upgrade board's.
enum class TutorialPhase : int32_t { None = 0, Farm, Shop, Unlock, Chop, Saw, RockChop, Grinder, AI, Seeds, Upgrade };
// "Farm", "Shop", ...; "None" for an unknown value.
const char* PhaseName(int32_t phase);

class WaypointController;
class IslandExtendArea;

class Waypoint : public Component {
public:
    int32_t phase = 0;
    int32_t radius = 4;  // nearer than this, the marker replaces the arrow
    Ref<WaypointController> waypointController;
    int32_t waypointNumber = 0;
    bool inArea = false;

    template <class V>
    void fields(V& v) {
        v("phase", phase);
        v("radius", radius, kNotNegative);
        v("waypointController", waypointController);
        v("waypointNumber", waypointNumber);
    }

protected:
    void update() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    // A waypoint hidden with the farmer inside it never sees him leave.
    void onDisable() override;
};

struct WaypointComponents {
    Ref<Waypoint> waypoint;
    int32_t phase = 0;
    bool isAchieved = false;
    template <class V>
    void fields(V& v) {
        v("waypoint", waypoint);
        v("phase", phase);
    }
};

struct WaypointsData {
    int32_t WP = 0;
    bool isActivated = false;
    template <class V>
    void fields(V& v) {
        v("WP", WP);
        v("isActivated", isActivated);
    }
};

class WaypointController : public Saveable {
public:
    GameObjectVariable* player = nullptr;
    EventSO<>* waypointEnterEvent = nullptr;
    EventSO<>* waypointExitEvent = nullptr;
    float arrowTargetSmooth = 6.0f;
    int32_t TotalWaypoints = 0;
    std::vector<WaypointComponents> waypointList;
    int32_t nextWP = 0;
    Ref<GameObject> waypointArrow;
    Ref<GameObject> upArrow;
    Ref<GameObject> currentWaypoint;
    Ref<GameObject> arrowTarget;
    bool isActivated = true;

    template <class V>
    void fields(V& v) {
        Saveable::fields(v);
        v("player", player);
        v("waypointEnterEvent", waypointEnterEvent);
        v("waypointExitEvent", waypointExitEvent);
        v("arrowTargetSmooth", arrowTargetSmooth, kNotNegative);
        v("waypointList", waypointList);
        v("waypointArrow", waypointArrow);
        v("upArrow", upArrow);
        v("isActivated", isActivated);
    }

    std::string Save() override;
    void ChangeTarget();
    void AchievePhase();
    void CheckControllerEnd();
    void ResetnextWP();
    void Reset();
    void Resetwaypoints();
    void CheckAchievedwaypoints();
    void ShowArrow();
    void HideArrow();
    void ShowUpArrow(const glm::vec3& position);
    void HideUpArrow();
    void WaypointEnterEvent();
    void WaypointExitEvent();
    void CreateArrow();

    // Where the arrow points instead of the shown waypoint: while the shown step's island spot
    // waits for a badge, where that badge is earned; a place to earn at, while the spot (or that
    // badge's purchase) wants coins the player has run out of. None otherwise.
    GameObject* Detour() const { return _detour.get(); }

    // Ran its first frame: only then does it take reports.
    bool Started() const { return _started; }
    bool Finished() const { return _finished; }
    // The shown waypoint, none before the first frame and after the end.
    Waypoint* Shown() const;

protected:
    void Load() override;
    void onStart() override;
    void update() override;
    bool wantsUpdate() const override { return true; }

private:
    void finish();
    void updateDetour();
    void setDetour(GameObject* to, const IslandExtendArea* spot, bool earning);
    IslandExtendArea* spotOf(Waypoint& w);
    bool _started = false;
    bool _finished = false;
    Ref<Waypoint> _spotFor;  // the waypoint _spot was looked up for
    Ref<IslandExtendArea> _spot;
    double _spotLookedUp = -1;
    int _spotMisses = 0;  // lookups in a row that found no spot at the shown waypoint
    Ref<GameObject> _detour;
    Ref<GameObject> _latched;  // the place being worked at, kept while its work runs (a field grows)
    bool _earning = false;     // the detour is for coins, not for the badge
};

// A place to earn coins at, for a player who runs out of them on an island spot.
struct EarningPlace {
    Ref<GameObject> place;
    std::string needs;  // held to work there (a field's seeds); empty: always open
    template <class V>
    void fields(V& v) {
        v("place", place);
        v("needs", needs);
    }
};

// Where a badge that opens an island's spot is earned, for badges no worker hire earns.
struct BadgePlace {
    std::string badge;
    Ref<GameObject> place;
    template <class V>
    void fields(V& v) {
        v("badge", badge);
        v("place", place);
    }
};

class Tutorial : public Saveable {
public:
    std::vector<Ref<WaypointController>> _controllers;
    TutorialChannel* channel = nullptr;  // how the stations hear the step and report it
    int32_t _currentPhase = 0;
    int32_t currentControllerIndex = 0;
    // Where to earn when a spot is short of coins: the shop for goods held, else the first
    // of these the player can work at.
    Ref<Shop> _shop;
    std::vector<EarningPlace> _earningPlaces;
    // Where a spot's badge is earned: the warehouse that hires the worker it is for, else the
    // place authored for it.
    ResourceBadges* _hiredWorkerBadges = nullptr;
    Warehouses* _warehouses = nullptr;
    std::vector<BadgePlace> _badgePlaces;

    template <class V>
    void fields(V& v) {
        Saveable::fields(v);
        v("_controllers", _controllers);
        v("channel", channel);
        v("_shop", _shop);
        v("_earningPlaces", _earningPlaces);
        v("_hiredWorkerBadges", _hiredWorkerBadges);
        v("_warehouses", _warehouses);
        v("_badgePlaces", _badgePlaces);
    }

    // None when no tutorial runs (never created, or ended).
    static Tutorial* Instance();

    std::string Save() override;
    void ShowArrow();
    // Called by a guide that has run out of waypoints; a guide that is not the running one
    // changes nothing.
    void IncreamentControllerIndex(WaypointController* caller, GameObject* waypointArrow, GameObject* upArrow);
    void ResetnextWP();
    int32_t GetCurrentPhase() const { return _currentPhase; }
    void SetCurrentPhase(int32_t phase);
    void AchieveCurrentPhase();
    // An island unlocked for the first time opens its guide, when that guide is the running one.
    void OpenGuide(int32_t index);

    // Where coins are earned now by a player holding `inv`: the shop while it would buy
    // something held; else `working` while it is still one of the places; else the first place
    // the player can work at. None when nothing is authored.
    GameObject* PlaceToEarn(InventoryDataContext& inv, GameObject* working) const;
    GameObject* ShopObject() const;

    // Where `badge` is earned, and what it costs there (a hire's price in its currency; none
    // for an authored place). No place when the game knows none, or the hire is already made.
    struct BadgeGoal {
        GameObject* place = nullptr;
        std::string currency;
        int32_t price = 0;
    };
    BadgeGoal PlaceToEarnBadge(const std::string& badge) const;

    bool Ended() const { return _ended; }
    WaypointController* Current() const;
    int32_t GuideCount() const { return int32_t(_controllers.size()); }

protected:
    void onCreate() override;
    void Load() override;
    void onStart() override;
    void OnDestroyed() override;
    // Its ended state is still written after it leaves the scene.
    bool StaysRegisteredAfterDestroy() const override { return true; }

private:
    void onReport(int32_t phase);
    void end(GameObject* waypointArrow, GameObject* upArrow);
    bool _ended = false;
    bool _listening = false;
};

// On an island's extension spot: the guide the island opens when it is first unlocked.
class WaypointControllerSetter : public Component {
public:
    int32_t controllerIndex = -1;
    template <class V>
    void fields(V& v) {
        v("controllerIndex", controllerIndex);
    }

protected:
    void onStart() override;
    bool wantsUpdate() const override { return false; }
};

}  // namespace pa
