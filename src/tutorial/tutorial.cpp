/*
 * Leads a new player through a chain of guides, each a chain of waypoints with a phase. The
 * tutorial opens one guide at a time; that guide shows one waypoint, sets the current phase and
 * turns an arrow towards the place to go. A phase reported on the channel that matches the current
 * one ends the step, and the guide shows its next waypoint or, after the last, hands over to the
 * following guide. Both levels save their index, and an index equal to the count means finished.
 * At a spot the player cannot pay for, the arrow makes a detour to where coins are earned.
 */
#include "tutorial/tutorial.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "tutorial/task_list.h"
#include "world/island_extend_area.h"

namespace pa {

namespace {
// The tutorial's saved record: the guide, whether its object was active, always started.
struct TutorialSaved {
    int32_t value = 0;
    bool isActive = false;
    bool isStarted = false;
    template <class V>
    void fields(V& v) {
        v("value", value);
        v("isActive", isActive);
        v("isStarted", isStarted);
    }
};

Tutorial* gInstance = nullptr;
Life gInstanceLife;

bool isPlayer(const Collider& c) {
    return c.object().tag == "Player";
}

// Drops the height, so distances are measured on the ground. The world's z ends up in the y of the
// result.
glm::vec2 flat(const glm::vec3& v) {
    return {v.x, v.z};
}
}  // namespace

// The place in the table is the phase number: 5 gives "Saw", while -1 and 11 fall outside and give
// "None". A new phase needs its name at the matching place.
const char* PhaseName(int32_t phase) {
    static const char* const names[] = {"None",     "Farm",    "Shop", "Unlock", "Chop",   "Saw",
                                        "RockChop", "Grinder", "AI",   "Seeds",  "Upgrade"};
    if (phase < 0 || phase >= int32_t(std::size(names))) return "None";
    return names[phase];
}

// ---- Waypoint ----

void Waypoint::update() {
    WaypointController* c = waypointController.get();
    if (!c || !c->player || !c->player->Value) return;
    // while the arrow points to a place to earn at, coming near that place is what counts
    GameObject* detour = c->Detour();
    const glm::vec3 at = detour ? detour->position() : object().position();
    const float distance = glm::length(flat(at) - flat(c->player->Value->position()));
    if (distance > float(radius)) {
        c->HideUpArrow();
        if (c->isActivated) c->ShowArrow();
        return;
    }
    c->HideArrow();
    if (inArea && !detour)
        c->HideUpArrow();
    else
        c->ShowUpArrow(at);
}

void Waypoint::onTriggerEnter(Collider& other) {
    if (!isPlayer(other)) return;
    inArea = true;
    if (WaypointController* c = waypointController.get()) c->WaypointEnterEvent();
}

void Waypoint::onTriggerExit(Collider& other) {
    if (!isPlayer(other)) return;
    inArea = false;
    if (WaypointController* c = waypointController.get()) c->WaypointExitEvent();
}

void Waypoint::onDisable() {
    // A waypoint switched off with the player still inside sends the exit event itself, so that an
    // enter is not left open when the step changes.
    if (!inArea) return;
    inArea = false;
    if (WaypointController* c = waypointController.get()) c->WaypointExitEvent();
}

// ---- WaypointController ----

void WaypointController::Load() {
    std::optional<std::string> text = Register();
    if (!text || text->empty()) return;
    WaypointsData d;
    std::string why;
    if (!fromJsonText(*text, d, &why)) {
        KeepUnreadable(why);
        Log::error("Guide " + SaveId() + ": its saved step is unreadable; starting it over");
        return;
    }
    const int32_t count = int32_t(waypointList.size());
    // a save from other content may point past the waypoints, or below the first
    if (d.WP < 0 || d.WP > count)
        Log::warn("Guide " + SaveId() + ": saved step " + std::to_string(d.WP) + " is outside 0.." +
                  std::to_string(count) + "; clamped");
    // The count itself is a legal value and means that every step is done; onStart then finishes
    // the guide without showing a waypoint.
    nextWP = std::clamp(d.WP, 0, count);
    isActivated = d.isActivated;
}

// While a guide runs, nextWP is one past the step on show, so an unfinished step is saved as
// nextWP - 1 and shown again after loading. With 3 waypoints and the second on show, nextWP is 2
// and 1 is saved. Once the last is achieved, nextWP is 3 and 3 is saved, which reads as finished.
std::string WaypointController::Save() {
    const int32_t count = int32_t(waypointList.size());
    WaypointsData d;
    d.isActivated = isActivated;
    if (!_started || count == 0) {
        // not run this time: what was loaded, unchanged
        d.WP = std::clamp(nextWP, 0, count);
    } else {
        const int32_t i = std::clamp(std::min(nextWP, count - 1), 0, count - 1);
        d.WP = waypointList[size_t(i)].isAchieved ? std::min(nextWP, count) : std::max(0, nextWP - 1);
    }
    return toJsonText(d);
}

void WaypointController::onStart() {
    if (!arrowTarget) {
        GameObject* t = scene().createObject("Arrow Target", &object());
        arrowTarget = t;
    }
    if (!waypointArrow) CreateArrow();
    // The order matters: the reset clears each achieved mark and sets the total, then the steps
    // before the loaded index are marked again. The other way round the marks would be lost.
    Resetwaypoints();
    CheckAchievedwaypoints();
    _started = true;
    // the objectives of the steps already done are ticked again
    if (TaskList* list = TaskList::Instance())
        for (int32_t i = 0; i < std::max(0, nextWP); ++i) list->SwitchToNextTask();
    if (nextWP >= TotalWaypoints) {
        finish();
        return;
    }
    if (GameObject* a = waypointArrow.get()) a->setActive(true);
    ChangeTarget();
}

void WaypointController::Resetwaypoints() {
    TotalWaypoints = int32_t(waypointList.size());
    for (auto& w : waypointList) {
        if (Waypoint* p = w.waypoint.get()) p->object().setActive(false);
        w.isAchieved = false;
    }
}

void WaypointController::CheckAchievedwaypoints() {
    const int32_t n = std::min(nextWP, int32_t(waypointList.size()));
    for (int32_t i = 0; i < n; ++i) waypointList[size_t(i)].isAchieved = true;
}

Waypoint* WaypointController::Shown() const {
    if (!currentWaypoint || _finished) return nullptr;
    return currentWaypoint->get<Waypoint>();
}

// Shows step nextWP and then moves the index past it, so afterwards the step on show is nextWP -
// 1. An index outside the list ends the guide. A step whose waypoint is gone still sets its phase,
// so a report can carry the guide on.
void WaypointController::ChangeTarget() {
    const int32_t n = nextWP;
    if (n >= TotalWaypoints || n < 0) {
        finish();
        return;
    }
    if (!currentWaypoint) {
        // On the first call nothing is on show yet, so the first waypoint stands in as the one to
        // switch off.
        if (Waypoint* first = waypointList.front().waypoint.get()) currentWaypoint = &first->object();
    }
    if (GameObject* shown = currentWaypoint.get()) shown->setActive(false);
    Waypoint* next = waypointList[size_t(n)].waypoint.get();
    currentWaypoint = next ? &next->object() : nullptr;
    if (next)
        next->object().setActive(true);
    else
        Log::warn("Guide " + SaveId() + ": step " + std::to_string(n) + " has no waypoint");
    nextWP += 1;
    if (Tutorial* t = Tutorial::Instance()) t->SetCurrentPhase(waypointList[size_t(nextWP - 1)].phase);
}

// Ends the guide once; the flag makes repeated calls harmless. The hand-over comes last because it
// may open the next guide, whose first step sets a new phase that clearing the phase afterwards
// would wipe out. The arrows go along as arguments so that the end of the last guide can destroy
// them.
void WaypointController::finish() {
    if (_finished) return;
    _finished = true;
    _detour.reset();
    _latched.reset();
    _earning = false;
    if (GameObject* shown = currentWaypoint.get()) shown->setActive(false);
    GameObject* arrow = waypointArrow.get();
    GameObject* up = upArrow.get();
    if (arrow) arrow->setActive(false);
    if (up) up->setActive(false);
    // the step just done is over: nothing is taught until the next guide shows its first step
    Tutorial* t = Tutorial::Instance();
    if (t && t->Current() == this) t->SetCurrentPhase(int32_t(TutorialPhase::None));
    object().setActive(false);
    if (t) t->IncreamentControllerIndex(this, arrow, up);
}

void WaypointController::AchievePhase() {
    if (!_started || _finished || waypointList.empty()) return;
    // Marks the step on show, which is one before nextWP. This must come before ChangeTarget,
    // which moves the index, and the mark on the last step is what lets Save write the guide as
    // finished.
    const size_t i = size_t(std::clamp(nextWP - 1, 0, int32_t(waypointList.size()) - 1));
    waypointList[i].isAchieved = true;
    if (TaskList* list = TaskList::Instance()) list->SwitchToNextTask();
    ChangeTarget();
}

void WaypointController::CheckControllerEnd() {
    if (_started && !_finished && nextWP - 1 >= TotalWaypoints) finish();
}

void WaypointController::ResetnextWP() {
    nextWP = 0;
    isActivated = true;
}

void WaypointController::Reset() {
    nextWP = 0;
    _finished = false;
    if (_started) ChangeTarget();
}

void WaypointController::ShowArrow() {
    if (GameObject* a = waypointArrow.get()) a->setActive(true);
}

void WaypointController::HideArrow() {
    if (GameObject* a = waypointArrow.get()) a->setActive(false);
}

void WaypointController::ShowUpArrow(const glm::vec3& position) {
    GameObject* u = upArrow.get();
    if (!u) return;
    // Only x and z follow the place; the arrow keeps its own height.
    u->setPosition({position.x, u->position().y, position.z});
    u->setActive(true);
}

void WaypointController::HideUpArrow() {
    if (GameObject* u = upArrow.get()) u->setActive(false);
}

void WaypointController::WaypointEnterEvent() {
    if (waypointEnterEvent) waypointEnterEvent->Invoke();
}

void WaypointController::WaypointExitEvent() {
    if (waypointExitEvent) waypointExitEvent->Invoke();
}

void WaypointController::CreateArrow() {
    Engine* engine = services().engine;
    GameObject* a = engine ? engine->instantiate("Waypoint Arrow", &scene()) : nullptr;
    if (!a) {
        Log::warn("Guide " + SaveId() + ": no \"Waypoint Arrow\" template; the guide shows no arrow");
        return;
    }
    a->name = "Waypoint Arrow";
    waypointArrow = a;
}

void WaypointController::update() {
    GameObject* arrow = waypointArrow.get();
    // A finished guide leaves the arrow alone, since finish has already hidden it and handed it
    // on.
    if (!isActivated || _finished) {
        if (arrow && !_finished) arrow->setActive(false);
        return;
    }
    GameObject* shown = currentWaypoint.get();
    if (!shown) return;
    updateDetour();
    const float dt = services().clock.dt();
    const glm::vec3 goal = _detour ? _detour->position() : shown->position();
    glm::vec3 aim = goal;
    if (GameObject* t = arrowTarget.get()) {
        // Moves the target a share of the remaining way each frame: with a smoothing of 5 and a dt
        // of 0.02 that is a tenth of the gap. The clamp keeps a long frame from carrying it past
        // the goal.
        const float f = std::clamp(arrowTargetSmooth * dt, 0.0f, 1.0f);
        t->setPosition(glm::mix(t->position(), goal, f));
        aim = t->position();
    }
    if (!arrow) return;
    // the arrow lies at the farmer's feet and turns towards the aim
    if (player && player->Value) {
        const glm::vec3 p = player->Value->position();
        arrow->setPosition({p.x, arrow->position().y, p.z});
    }
    const glm::vec2 d = flat(aim) - flat(arrow->position());
    // The y of the flat vector is the world's z, so an aim straight along +x gives atan2(1, 0), a
    // quarter turn about the vertical. When the aim is almost on the arrow there is no direction
    // to take, and the arrow keeps its last turn.
    if (glm::length(d) > 1e-3f) arrow->setRotation(glm::angleAxis(std::atan2(d.x, d.y), glm::vec3(0, 1, 0)));
}

// A newcomer who spent more than the step expected reaches an island spot short of coins and
// pays in what he holds; with nothing left, the arrow leads to where coins are earned (a
// field, the grove, then the shop) and back to the spot once a sale has paid. A spot still
// locked by its badge (a newcomer who left the warehouse without hiring) sends the arrow to
// where the badge is earned, and through the same round when the hire is beyond his coins.
void WaypointController::updateDetour() {
    Waypoint* w = Shown();
    Tutorial* t = Tutorial::Instance();
    // Spots are looked up only for steps of the Unlock phase; other steps have no detour.
    IslandExtendArea* spot = w && t && w->phase == int32_t(TutorialPhase::Unlock) ? spotOf(*w) : nullptr;
    if (w && t && !spot && _spotMisses >= 2 && t->GetCurrentPhase() == w->phase) {
        // a spot paid before the guide came to it (its island opened early) is gone for good:
        // the step is done, or the guide would wait there for ever
        Log::info("Tutorial: no unpaid spot at " + w->object().name + "; its island is open already");
        // Cleared before the step changes: a following step of another phase looks up no spot, so
        // a count left at 2 would mark that step as done at once.
        _spotMisses = 0;
        t->AchieveCurrentPhase();
        return;
    }
    if (!spot || spot->Completed() || !spot->inventory) {
        setDetour(nullptr, spot, false);
        return;
    }
    // home: where the step goes on; none is the spot itself
    Tutorial::BadgeGoal home{nullptr, spot->resource, 1};
    if (!spot->IsUnlocked()) {
        home = t->PlaceToEarnBadge(spot->unlockBadge);
        if (!home.place) {
            setDetour(nullptr, spot, false);
            return;
        }
    }
    InventoryDataContext& inv = *spot->inventory;
    const bool broke = home.price > 0 && inv.GetCount(home.currency) < home.price;
    // Being able to pay is not enough while a round of earning is under way: the code below first
    // sends the player to sell what he still holds.
    if (!broke && !_earning) {
        setDetour(home.place, spot, false);
        return;
    }
    // A full round with an open spot and no coins: the arrow goes to an earning place, then to the
    // shop as soon as the player holds goods it sells. With the goods gone it stays at the shop
    // while he is near, and when a coin arrives it returns to the spot.
    GameObject* before = _detour.get();
    GameObject* shop = t->ShopObject();
    GameObject* to = t->PlaceToEarn(inv, _latched.get());
    const bool selling = to && to == shop;
    GameObject* next = to;
    if (!broke) {
        // coins again: back home, after selling what is still held
        next = selling ? shop : home.place;
    } else if (before && before == shop && !selling && player && player->Value &&
               glm::length(flat(shop->position()) - flat(player->Value->position())) <= float(w->radius)) {
        // the goods have left; the sale's coins are on their way
        next = shop;
    }
    const bool earning = next && next != home.place;
    // The place worked at is remembered through a visit to the shop, so a player who is still
    // broke afterwards is led back to the same place and not to another one on the list.
    if (next != shop) _latched = earning ? next : nullptr;
    setDetour(next, spot, earning);
}

void WaypointController::setDetour(GameObject* to, const IslandExtendArea* spot, bool earning) {
    if (!to) _latched.reset();
    const bool was = _earning;
    _earning = to && earning;
    // Called each frame by updateDetour, so an unchanged detour returns here and the log gets one
    // line per change.
    if (_detour.get() == to && was == _earning) return;
    const std::string where = spot ? spot->SaveId() : std::string("the spot");
    if (to && _earning && spot && !spot->IsUnlocked())
        Log::info("Tutorial: too few coins to earn the " + spot->unlockBadge + " badge for " + where +
                  "; the arrow points to " + to->name);
    else if (to && _earning)
        Log::info("Tutorial: no coins left for " + where + "; the arrow points to " + to->name);
    else if (to)
        Log::info("Tutorial: " + where + " waits for the " + (spot ? spot->unlockBadge : std::string()) +
                  " badge; the arrow points to " + to->name);
    else if (_detour)
        Log::info("Tutorial: the arrow points back to " + where);
    _detour = to;
}

// Finds the unpaid spot under a waypoint and remembers it until it is destroyed or the waypoint
// changes. A failed search is repeated at most once per second of the clock, so the two misses
// that updateDetour waits for are at least a second apart.
IslandExtendArea* WaypointController::spotOf(Waypoint& w) {
    if (_spotFor.get() == &w) {
        if (IslandExtendArea* s = _spot.get(); s && !s->object().destroyPending()) return s;
        // an island's spot may come with an island built later: look again now and then
        if (services().clock.time() - _spotLookedUp < 1.0) return nullptr;
    }
    if (_spotFor.get() != &w) _spotMisses = 0;
    _spotFor = &w;
    _spot.reset();
    _spotLookedUp = services().clock.time();
    // the spot the waypoint's ring lies on
    float best = 2.0f;
    for (IslandExtendArea* s : scene().findComponents<IslandExtendArea>()) {
        if (s->object().destroyPending()) continue;
        const float d = glm::length(flat(s->object().position()) - flat(w.object().position()));
        if (d < best) {
            best = d;
            _spot = s;
        }
    }
    if (!_spot) ++_spotMisses;
    return _spot.get();
}

// ---- Tutorial ----

Tutorial* Tutorial::Instance() {
    if (gInstance && (!gInstanceLife || !gInstanceLife->alive)) gInstance = nullptr;
    return gInstance;
}

void Tutorial::onCreate() {
    // A second tutorial is turned away before it loads or listens, so that two of them cannot
    // share the channel and the saved record.
    if (Tutorial* other = Instance(); other && other != this) {
        Log::warn("A second tutorial in " + object().name + " is removed");
        scene().destroy(this);
        return;
    }
    Saveable::onCreate();
    if (channel) channel->finished = _ended;
    // A tutorial already finished in the save does not become the instance and does not listen;
    // onStart removes it.
    if (_ended) return;
    gInstance = this;
    gInstanceLife = life();
    if (channel) {
        channel->running = true;
        channel->onPhaseAchieved.AddListener(this, &Tutorial::onReport);
        channel->onOpenGuide.AddListener(this, &Tutorial::OpenGuide);
        _listening = true;
    }
}

void Tutorial::Load() {
    std::optional<std::string> text = Register();
    const int32_t count = GuideCount();
    // the guides waiting for their turn read their saved step when they start; their keys
    // are the tutorial's all the same
    if (PrefsStore* prefs = services().prefs)
        for (auto& c : _controllers)
            if (c) (void)prefs->hasKey(c->SaveId());
    if (!text || text->empty()) {
        currentControllerIndex = 0;
        if (count > 0 && _controllers[0]) _controllers[0]->object().setActive(true);
        return;
    }
    TutorialSaved d;
    std::string why;
    if (!fromJsonText(*text, d, &why)) {
        KeepUnreadable(why);
        Log::error("Tutorial " + SaveId() + ": its saved guide is unreadable; starting over");
        if (count > 0 && _controllers[0]) _controllers[0]->object().setActive(true);
        return;
    }
    if (d.value < 0 || d.value > count)
        Log::warn("Tutorial " + SaveId() + ": saved guide " + std::to_string(d.value) + " is outside 0.." +
                  std::to_string(count) + "; clamped");
    currentControllerIndex = std::clamp(d.value, 0, count);
    if (currentControllerIndex >= count) {
        // the tutorial was finished: it ends again on its first frame
        _ended = true;
        for (auto& c : _controllers)
            if (c) c->object().setActive(false);
        return;
    }
    // Brings the current guide back as it was. One that had not been opened yet stays off until
    // OpenGuide is called with its index.
    if (d.isStarted) {
        WaypointController* c = _controllers[size_t(currentControllerIndex)].get();
        if (c) {
            c->object().setActive(d.isActive);
            c->HideArrow();
            c->HideUpArrow();
        }
    }
}

void Tutorial::onStart() {
    if (!_ended) return;
    // The arrows are destroyed one by one because a guide creates its arrow in the scene and not
    // under its own object.
    for (auto& c : _controllers)
        if (c) {
            if (GameObject* a = c->waypointArrow.get()) scene().destroy(a);
            if (GameObject* u = c->upArrow.get()) scene().destroy(u);
        }
    scene().destroy(&object());
}

std::string Tutorial::Save() {
    const int32_t count = GuideCount();
    TutorialSaved d;
    d.value = std::clamp(currentControllerIndex, 0, count);
    WaypointController* c = Current();
    d.isActive = !_ended && c && c->object().activeSelf();
    d.isStarted = true;
    return toJsonText(d);
}

WaypointController* Tutorial::Current() const {
    // After the last guide the index equals the count, so a finished tutorial has no current
    // guide.
    if (currentControllerIndex < 0 || currentControllerIndex >= GuideCount()) return nullptr;
    return _controllers[size_t(currentControllerIndex)].get();
}

void Tutorial::ShowArrow() {
    if (WaypointController* c = Current()) c->ShowArrow();
}

void Tutorial::ResetnextWP() {
    if (WaypointController* c = Current()) c->ResetnextWP();
}

void Tutorial::SetCurrentPhase(int32_t phase) {
    if (_ended) return;
    _currentPhase = phase;
    if (channel) channel->phase = phase;
}

void Tutorial::onReport(int32_t phase) {
    // Reports of other phases are dropped and not kept: chopping while the farm step is taught
    // does not count towards a later chop step.
    if (phase == _currentPhase) AchieveCurrentPhase();
}

void Tutorial::AchieveCurrentPhase() {
    if (_ended || _currentPhase == int32_t(TutorialPhase::None)) return;
    WaypointController* c = Current();
    // a guide that has not shown its first step has nothing to achieve
    if (!c || !c->Started() || c->Finished()) return;
    Log::info(std::string("Tutorial: step ") + PhaseName(_currentPhase) + " of guide " +
              std::to_string(currentControllerIndex) + " done");
    c->AchievePhase();
    c->CheckControllerEnd();
}

void Tutorial::IncreamentControllerIndex(WaypointController* caller, GameObject* waypointArrow, GameObject* upArrow) {
    if (_ended) return;
    // Only the running guide may move the index on; a late call from another would skip a guide.
    if (caller != Current()) {
        Log::warn("Tutorial: a guide that is not running reported its end; ignored");
        return;
    }
    // With 3 guides, the end of guide 2 sets the index to 3, the value that Load reads as a
    // finished tutorial.
    if (currentControllerIndex >= GuideCount() - 1) {
        currentControllerIndex = GuideCount();
        end(waypointArrow, upArrow);
        return;
    }
    ++currentControllerIndex;
    if (WaypointController* next = Current()) {
        next->ResetnextWP();
        next->object().setActive(true);
    }
}

void Tutorial::end(GameObject* waypointArrow, GameObject* upArrow) {
    // Set first, since it makes later phase changes, reports and hand-overs return at once. The
    // instance is given up here as well, so callers find no tutorial even before the object is
    // gone.
    _ended = true;
    _currentPhase = int32_t(TutorialPhase::None);
    if (channel) {
        channel->running = false;
        channel->finished = true;
        channel->phase = int32_t(TutorialPhase::None);
    }
    if (gInstance == this) gInstance = nullptr;
    Log::info("Tutorial: the last guide is done");
    if (waypointArrow) scene().destroy(waypointArrow);
    if (upArrow) scene().destroy(upArrow);
    scene().destroy(&object());
}

GameObject* Tutorial::ShopObject() const {
    Shop* s = _shop.get();
    return s ? &s->object() : nullptr;
}

// Tries three choices in order: the shop if the player holds anything it sells, then the place he
// is already working at, then the first open place on the list whose needed item he holds or that
// needs none. The place at work is not asked for its item again, so the arrow stays there when
// that item has been used up. None when nothing fits.
GameObject* Tutorial::PlaceToEarn(InventoryDataContext& inv, GameObject* working) const {
    if (Shop* s = _shop.get(); s && s->object().activeInHierarchy())
        for (const std::string& r : s->Resources())
            if (inv.GetCount(r) > 0) return &s->object();
    const auto open = [](GameObject* o) { return o && o->activeInHierarchy() && !o->destroyPending(); };
    for (const EarningPlace& p : _earningPlaces)
        if (working && p.place.get() == working && open(working)) return working;
    for (const EarningPlace& p : _earningPlaces)
        if (GameObject* o = p.place.get(); open(o) && (p.needs.empty() || inv.GetCount(p.needs) > 0)) return o;
    return nullptr;
}

// Looks first for an active warehouse without a worker whose hire gives the badge, and returns its
// currency and price so the caller can tell whether the player can afford it. Otherwise a listed
// badge place is returned with the price left at its default. An empty or unknown badge gives a
// goal without a place.
Tutorial::BadgeGoal Tutorial::PlaceToEarnBadge(const std::string& badge) const {
    BadgeGoal goal;
    if (badge.empty()) return goal;
    if (_hiredWorkerBadges && _warehouses)
        for (const std::string& resource : _hiredWorkerBadges->Keys()) {
            if ((*_hiredWorkerBadges)[resource] != badge) continue;
            Warehouse* wh = _warehouses->Get(resource);
            if (!wh || wh->HasWorker() || !wh->object().activeInHierarchy()) continue;
            goal.place = &wh->object();
            goal.currency = wh->_currency;
            goal.price = wh->GetHirePrice();
            return goal;
        }
    for (const BadgePlace& p : _badgePlaces)
        if (GameObject* o = p.place.get(); p.badge == badge && o && o->activeInHierarchy() && !o->destroyPending()) {
            goal.place = o;
            return goal;
        }
    return goal;
}

void Tutorial::OpenGuide(int32_t index) {
    // Only the guide whose turn it is can be opened, and one already open is left alone; resetting
    // it would throw away its progress.
    if (_ended || index != currentControllerIndex) return;
    WaypointController* c = Current();
    if (!c || c->object().activeSelf()) return;
    c->ResetnextWP();
    c->object().setActive(true);
}

void Tutorial::OnDestroyed() {
    // The flag is set only for the tutorial that took the channel. Without it, removing a rejected
    // second one would mark the channel as not running while the first goes on.
    if (_listening && channel) {
        channel->onPhaseAchieved.RemoveListener(this, &Tutorial::onReport);
        channel->onOpenGuide.RemoveListener(this, &Tutorial::OpenGuide);
        channel->running = false;
    }
    _listening = false;
    if (gInstance == this) gInstance = nullptr;
}

// ---- WaypointControllerSetter ----

void WaypointControllerSetter::onStart() {
    // Passes the guide's index to the island area on the same object; without an area there is
    // nothing to do.
    if (auto* area = object().get<IslandExtendArea>()) area->tutorialGuide = controllerIndex;
}

}  // namespace pa
