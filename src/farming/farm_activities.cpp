/*
 * Runs the planting, watering and harvesting phases of a farm area. Starting a phase launches a
 * routine that waits until the player leaves or no plot is left in that phase's state; planting
 * also ends when the seeds run out. Finishing then stores the next activity as the area's initial
 * one, or the same one again if work remains. The three classes share the plots' state and that
 * initial activity, and each keeps its own list of active plots, which OnUpgrade must rebuild when
 * the field grows.
 */
#include "farming/farm_activities.h"
#include "analytics/reports.h"

#include <algorithm>
#include <cctype>

#include "activities/resource_indicator.h"
#include "platform/log.h"
#include "ui/flight.h"

namespace pa {

namespace {
// Passing false leaves hidden plots out, so plots revealed later are missing from the lists until
// OnUpgrade collects them again.
std::vector<Ref<PlantArea>> activePlots(const GameObject& o) {
    std::vector<Ref<PlantArea>> out;
    for (PlantArea* p : o.getAllInChildren<PlantArea>(false)) out.emplace_back(p);
    return out;
}
// Empty Refs are skipped, and an empty list gives false, so a phase without plots counts as
// finished.
bool anyIn(const std::vector<Ref<PlantArea>>& plots, GroundState s) {
    return std::any_of(plots.begin(), plots.end(), [s](const Ref<PlantArea>& p) { return p && p->state == s; });
}
// A missing next activity leaves the area's current initial activity in place rather than clearing
// it.
void setInitial(ActivityArea* area, Activity* a) {
    if (area && a) area->_initialActivity = a;
}
}  // namespace

// ---- FarmingActivity ----

Callback<const GtSeedsCost&> FarmingActivity::onSeedsCost;

void FarmingActivity::showCount() {
    if (ResourceIndicator* r = object().getInChildren<ResourceIndicator>(true)) r->UpdateText(GetResourceCount());
}

void FarmingActivity::onCreate() {
    Areas = activePlots(object());
    showCount();
    _nextActivity = object().get<GrowingActivity>();
}

void FarmingActivity::OnUpgrade() {
    Areas = activePlots(object());
    showCount();
}

// Counts the plots still waiting for a seed, which is what remains to be planted now.
int32_t FarmingActivity::GetAvailableAreasCount() const {
    return int32_t(std::count_if(Areas.begin(), Areas.end(),
                                 [](const Ref<PlantArea>& p) { return p && p->state == GroundState::Empty; }));
}

// Counts all live plots whatever their state. This is the seed price of a whole field, not of the
// empty plots alone.
int32_t FarmingActivity::GetResourceCount() { return int32_t(std::count_if(Areas.begin(), Areas.end(), [](auto& p) { return bool(p); })); }

// Prepaid and held seeds together must cover the empty plots. With 4 empty, 1 prepaid and 3 held,
// 4 >= 4 holds; with 2 held it does not. A field with no empty plot passes even without seeds.
bool FarmingActivity::IsActive() const {
    const int64_t held = _inventory ? _inventory->GetCount(_consumedResource, seedsAt_) : 0;
    return held + int64_t(slicesInventory) >= int64_t(GetAvailableAreasCount());
}

bool FarmingActivity::HasSeeds() const {
    return slicesInventory > 0 || (_inventory && _inventory->GetCount(_consumedResource, seedsAt_) > 0);
}

std::string FarmingActivity::SeedKind(const std::string& consumedResource) {
    std::string lower = consumedResource;
    // The unsigned char parameter matters: tolower is undefined for negative char values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // Tested before "slice", so a name containing both words counts as bamboo.
    if (lower.find("bamboo") != std::string::npos) return "seed_bamboo";
    if (lower.find("slice") != std::string::npos) return "seed_woods";
    return "seed_mine";
}

// Moves seeds for the whole field from the inventory into slicesInventory, all or nothing. With 6
// plots and 10 held, 6 are prepaid and 4 are left; with 5 held nothing moves. Seeds still prepaid
// from an earlier start block a second payment.
void FarmingActivity::AddSlicesInventory(const std::string& automation) {
    if (slicesInventory > 0 || !_inventory) return;
    const int32_t n = GetResourceCount();
    if (n <= 0 || _inventory->GetCount(_consumedResource) < n) return;
    slicesInventory = n;
    _inventory->AddResource(_consumedResource, -int64_t(n));
    GtSeedsCost e;
    e.seeds_type = SeedKind(_consumedResource);
    e.change_seeds = n;
    // Read after the deduction above, so the report carries the amount that is really left.
    e.seeds_left = _inventory->GetCount(_consumedResource);
    e.automation = automation;
    e.method = analytic_Map_name;
    onSeedsCost.Invoke(e);
    analytics::SeedsCost(e.seeds_type, e.change_seeds, e.seeds_left, e.automation, e.method);
}

// Tries three cases in order. Prepaid seeds that cover the empty plots start planting at once,
// which includes a field with none empty. If held seeds are needed as well, the base class handles
// the entry. Otherwise the shortage is announced.
void FarmingActivity::OnEnterActivityArea() {
    if (slicesInventory >= GetAvailableAreasCount()) {
        OnStartActivity();
        return;
    }
    if (IsActive()) {
        Activity::OnEnterActivityArea();
        return;
    }
    // Type and count are filled in before the event below, so its listeners can read the current
    // need.
    if (_requiredResource) {
        _requiredResource->SetType(_consumedResource);
        _requiredResource->SetCount(GetAvailableAreasCount());
    }
    if (_onNoEnoughResource) _onNoEnoughResource->Invoke();
}

// Planting stops when the player is away, when neither held nor prepaid seeds remain, or when no
// plot is empty. The const_cast is there because area() is called on a non-const object.
bool FarmingActivity::IsDone() const {
    ActivityArea* a = const_cast<FarmingActivity*>(this)->area();
    if (!a || !a->PlayerIn()) return true;
    const int32_t held = _inventory ? _inventory->GetCount(_consumedResource) : 0;
    if (held <= 0 && slicesInventory <= 0) return true;
    return GetAvailableAreasCount() == 0;
}

void FarmingActivity::StartActivity() {
    AddSlicesInventory("self_auto");
    // Stops an earlier wait first; two running waits would each call FinishActivity.
    stopRoutines("WaitUntilDone");
    startRoutine(WaitUntilDone(), "WaitUntilDone");
}

Routine FarmingActivity::WaitUntilDone() {
    co_await Wait::until([this] { return IsDone(); });
    FinishActivity();
}

void FarmingActivity::FinishActivity() {
    // Looked up again in case the sibling component was not found in onCreate.
    if (!_nextActivity) _nextActivity = object().get<GrowingActivity>();
    ActivityArea* a = area();
    setInitial(a, _nextActivity.get());
    // Overrides the line above when plots are still empty. If the player leaves with 2 of 6
    // unplanted, planting stays the initial activity and can be resumed.
    if (anyIn(Areas, GroundState::Empty)) setInitial(a, this);
    Activity::FinishActivity();
}

// ---- GrowingActivity ----

void GrowingActivity::onCreate() {
    _areas = activePlots(object());
    _nextActivity = object().get<ReleasingActivity>();
}

void GrowingActivity::OnUpgrade() { _areas = activePlots(object()); }

void GrowingActivity::OnEnterActivityArea() { OnStartActivity(); }

bool GrowingActivity::IsDone() const {
    ActivityArea* a = const_cast<GrowingActivity*>(this)->area();
    return !a || !a->PlayerIn() || !anyIn(_areas, GroundState::Planted);
}

void GrowingActivity::StartActivity() {
    stopRoutines("WaitUntilDone");
    startRoutine(WaitUntilDone(), "WaitUntilDone");
}

Routine GrowingActivity::WaitUntilDone() {
    co_await Wait::until([this] { return IsDone(); });
    FinishActivity();
}

void GrowingActivity::FinishActivity() {
    if (!_nextActivity) _nextActivity = object().get<ReleasingActivity>();
    ActivityArea* a = area();
    setInitial(a, _nextActivity.get());
    // One plot still Planted is enough to keep watering as the initial activity.
    if (anyIn(_areas, GroundState::Planted)) setInitial(a, this);
    Activity::FinishActivity();
}

// ---- ReleasingActivity ----


void ReleasingActivity::onCreate() {
    _areas = activePlots(object());
    _nextActivity = object().get<FarmingActivity>();
}

void ReleasingActivity::OnUpgrade() { _areas = activePlots(object()); }

void ReleasingActivity::OnEnterActivityArea() { OnStartActivity(); }

bool ReleasingActivity::IsDone() const {
    ActivityArea* a = const_cast<ReleasingActivity*>(this)->area();
    return !a || !a->PlayerIn() || !anyIn(_areas, GroundState::Grown);
}

void ReleasingActivity::StartActivity() {
    stopRoutines("WaitUntilDone");
    startRoutine(WaitUntilDone(), "WaitUntilDone");
}

Routine ReleasingActivity::WaitUntilDone() {
    co_await Wait::until([this] { return IsDone(); });
    FinishActivity();
}

void ReleasingActivity::CallHarvestAdsEvent() {
    if (_harvestAdsEvent) _harvestAdsEvent->Invoke(_ValueGainedFromAds);
}

// Closes a harvest and decides what the area does next. For example, with 5 plots Empty and 1
// Grown, harvesting remains the initial activity, the tutorial step is not achieved and the
// harvest ads event is held back.
void ReleasingActivity::FinishActivity() {
    if (!_nextActivity) _nextActivity = object().get<FarmingActivity>();
    ActivityArea* a = area();
    setInitial(a, _nextActivity.get());
    const bool tutorialHere = tutorial && tutorial->Teaches(phase);
    bool incomplete = false;
    for (auto& r : _areas) {
        PlantArea* p = r.get();
        if (!p) continue;
        if (p->state == GroundState::Grown) {
            setInitial(a, this);
            incomplete = true;
        } else if (p->state == GroundState::Empty && tutorialHere) {
            ++count;
        }
    }
    // Only a field whose plots are all Empty achieves the step; a Planted or Grown plot keeps
    // count below the size.
    if (tutorialHere && count == int32_t(_areas.size())) tutorial->Achieve(phase);
    // count is a member, so without this reset the next harvest would start from the old total.
    count = 0;
    // Raised at each finish, even a partial one, unlike the ads event below, which needs a field
    // with no Grown plot.
    if (_onResourceProduced) _onResourceProduced->Invoke(_producedResource);
    if (!incomplete) CallHarvestAdsEvent();
    Activity::FinishActivity();
}

}  // namespace pa
