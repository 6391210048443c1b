/*
 * Runs a grinder that turns batches of stones into mushrooms and stores the goods as they land.
 * The Stones routine puts stones on the belt at a timed pace and adds a mushroom after each full
 * group. Items ride the belt to a fan, which re-creates them on the matching outgoing belts, or
 * straight to a container. A container with an inventory reports each landed mushroom to the
 * grinder, and the batch ends once sending is over and the expected goods have landed. Belts stop
 * by counting, so their totals must match what the grinder will send. Saving keeps only the stones
 * still unpaid.
 */
#include "stations/grinding.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/beat.h"
#include "platform/content.h"
#include "platform/log.h"
#include "platform/object_pool.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "stations/processed_goods.h"
#include "stations/sawing.h"
#include "ui/audio_manager.h"

namespace pa {

namespace {
const char* kStone = "Rock/Stone";
const char* kMushroom = "Rock/Mushroom";
}  // namespace

// ---- rotors ----

void DoRotate::update() {
    if (!_isRotating || _speed == 0) return;
    // An axis too short to normalize falls back to z, which avoids dividing by zero.
    const glm::vec3 a = glm::length(axis) > 1e-6f ? glm::normalize(axis) : glm::vec3(0, 0, 1);
    GameObject& o = object();
    // Multiplying on the right turns about the object's own axis, by _speed degrees a second.
    // Normalizing again stops rounding errors from building up over many frames.
    o.setLocalRotation(glm::normalize(o.localRotation() * glm::angleAxis(glm::radians(_speed * scene().dt()), a)));
}

void MaterialOffsetRotateEffect::onCreate() {
    if (!_material) _material = object().get<MeshRenderer>();
}

void MaterialOffsetRotateEffect::update() {
    if (!_isRotating || _speed == 0) return;
    // Wrapping at 1 keeps the offset small, so it does not lose precision on a machine that runs
    // for long.
    _offset = std::fmod(_offset + _speed * scene().dt(), 1.0f);
    if (MeshRenderer* r = _material.get()) r->SetFloat("_Offset", _offset);
}

void RollingGrinder::StartRolling() {
    for (auto& r : _rollingGrinderRotate)
        if (r) r->Rotate();
}
void RollingGrinder::StopRolling() {
    for (auto& r : _rollingGrinderRotate)
        if (r) r->StopRotate();
}
void RollingGrinder::SetSpeed(float speed) {
    for (auto& r : _rollingGrinderRotate)
        if (r) r->SetSpeed(speed);
}

void Belts::SetSpeed(float speed) {
    for (auto& b : _belts)
        if (b) b->SetSpeed(speed);
}

// ---- belt ----

void ConveyorBelt::onDestroy() {
    // Items still riding would have nobody to receive them, as the tween's callback does nothing
    // once the belt is gone.
    for (auto& r : _riding)
        if (GameObject* o = r.get()) scene().destroy(o);
    _riding.clear();
}

void ConveyorBelt::SetSpeed(float speed) {
    _speed = speed;
    if (MaterialOffsetRotateEffect* m = _materialOffsetRotateEffect.get()) m->SetSpeed(speed);
}

// Used as a divisor for travel time, so a zero, tiny or negative speed is replaced by 1.
float ConveyorBelt::Speed() const { return _speed > 1e-3f ? _speed : 1.0f; }

// Matches only a belt that carries exactly one kind of resource, which is how the fan picks an
// outgoing belt; a mixed belt never matches.
bool ConveyorBelt::CheckResource(const std::string& resource) const {
    return _conveyResources.size() == 1 && _conveyResources.front() == resource;
}

// The count is the total for the run, including items already sent, because the counters are not
// reset here. Callers extending a run pass the current count plus what is still to come.
void ConveyorBelt::StartRotate(int32_t count) {
    _requiredResourcesToTranslate = count;
    if (MaterialOffsetRotateEffect* m = _materialOffsetRotateEffect.get()) m->Rotate();
    if (GrinderFan* f = _fan.get()) f->StartRotate();
}

// Resets the run. With the required count at 0, TranslateResources() sends nothing until
// StartRotate() or an update sets a new total.
void ConveyorBelt::StopRotate() {
    if (MaterialOffsetRotateEffect* m = _materialOffsetRotateEffect.get()) m->StopRotate();
    _requiredResourcesToTranslate = 0;
    _translatedResources = 0;
    _currentResourceCount = 0;
    _isLastResource = false;
    if (GrinderFan* f = _fan.get()) f->StopRotate();
}

void ConveyorBelt::TranslateResources(const std::string& resource) {
    // Items beyond the announced total are dropped, so the total has to be raised before more are
    // sent.
    if (_currentResourceCount >= _requiredResourcesToTranslate) return;
    Random& rnd = services().random;
    const glm::vec3 right(1, 0, 0);
    const glm::vec3 from = (_startTransform ? _startTransform->position() : object().position()) +
                           right * rnd.range(-0.3f, 0.3f);
    const glm::vec3 to = (_endTransform ? _endTransform->position() : object().position()) + right * rnd.range(-0.3f, 0.3f);
    const Template* t = nullptr;
    if (prefabs && prefabs->ContainsKey(resource)) {
        auto list = (*prefabs)[resource];
        if (!list.empty()) t = list[size_t(rnd.rangeInt(0, int(list.size())))];
    }
    // A resource without a template still gets an empty object, so that it travels and is counted
    // like the others.
    GameObject* item = t ? instantiateTemplate(services(), scene(), t) : scene().createObject(resource);
    if (!item) return;
    item->setPosition(from);
    item->setRotation(glm::quat(glm::radians(glm::vec3(rnd.range(-180.0f, -1.0f), rnd.range(0.0f, 360.0f),
                                                       rnd.range(0.0f, 360.0f)))));
    item->setLocalScale(item->localScale() * rnd.range(0.8f, 1.0f));
    _riding.emplace_back(item);
    ++_currentResourceCount;
    Ref<ConveyorBelt> self(this);
    Ref<GameObject> ref(item);
    // Travel time is distance over speed: 3 units at speed 1.5 take 2 seconds. The references
    // guard against the belt or the item being destroyed on the way.
    scene().tweens().move(item, to, glm::length(to - from) / Speed()).onComplete([self, ref, resource] {
        if (self && ref) self->arrived(ref.get(), resource);
    });
}

void ConveyorBelt::arrived(GameObject* item, const std::string& resource) {
    // Also drops references to items that were destroyed elsewhere.
    std::erase_if(_riding, [item](const Ref<GameObject>& r) { return !r || r.get() == item; });
    ++_translatedResources;
    if (_translatedResources == _requiredResourcesToTranslate) {
        StopRotate();
        // Must follow StopRotate(), which clears this flag.
        _isLastResource = true;
    }
    // Copied now because the flag may be cleared by another StopRotate() before the half-second
    // hop into the container ends.
    const bool last = _isLastResource;
    if (GrinderFan* f = _fan.get()) {
        // The item ends here; the fan makes a new one on the outgoing belt from the resource name
        // alone.
        scene().destroy(item);
        f->StartSort(resource);
        return;
    }
    GrinderContainer* c = _container.get();
    if (!c) {
        scene().destroy(item);
        return;
    }
    Ref<GrinderContainer> cref(c);
    Ref<GameObject> ref(item);
    // The item has already left _riding, so if the container is gone it has to be destroyed here
    // or it would stay in the scene.
    scene().tweens().move(item, c->GetRandomPoint(), 0.5f).onComplete([cref, ref, resource, last] {
        if (cref && ref) cref->AddToContainer(ref.get(), resource, last);
        else if (ref) ref->scene().destroy(ref.get());
    });
}

// ---- fan ----

void GrinderFan::onStart() { fanRandomValue = services().random.rangeInt(20, 40); }

void GrinderFan::StartRotate() {
    if (DoRotate* r = _fanRotate.get()) r->Rotate();
}
void GrinderFan::StopRotate() {
    if (DoRotate* r = _fanRotate.get()) r->StopRotate();
}
void GrinderFan::SetSpeed(float speed) {
    if (DoRotate* r = _fanRotate.get()) r->SetSpeed(speed);
}

// StartRotate() comes before TranslateResources() since a belt sends nothing beyond its required
// count.
void GrinderFan::StartSort(const std::string& resource) {
    GrindingActivity* g = _grinder.get();
    for (auto& b : _outBelts) {
        ConveyorBelt* belt = b.get();
        if (!belt || !belt->CheckResource(resource)) continue;
        if (resource == kMushroom) {
            // the belt's last item is the batch's last mushroom, however many are added later
            const int32_t left = g ? std::max(g->MushroomItems() - g->_mushroomsSorted, 1) : 1;
            // With 3 mushrooms in the batch, the first call sets 0 + 3 and the second 1 + 2, so
            // the total stays 3. If the batch grows to 5 after two were sorted, the third sets 2 +
            // 3 = 5.
            belt->StartRotate(belt->CurrentResourceCount() + left);
            if (g) ++g->_mushroomsSorted;
        } else if (resource == kStone) {
            // A stone belt gets a new total only when idle. It stops itself after that many
            // arrivals, and the next stone starts it again.
            if (belt->RequiredResourcesToTranslate() == 0) belt->StartRotate(fanRandomValue);
        }
        belt->TranslateResources(resource);
    }
}

// ---- container ----

void GrinderContainer::onStart() {
    if (AddToInventoryAnimation* a = _animation.get())
        if (GrindingActivity* g = _activity.get()) a->SetEffectResource(g->GetProducedResource());
}

glm::vec3 GrinderContainer::GetRandomPoint() {
    Random& rnd = services().random;
    // With a collider, the point lies in its world-axis bounding box, so for a rotated or round
    // collider it can fall outside the shape itself.
    if (Collider* c = object().get<Collider>()) {
        Aabb b = c->worldBounds();
        return {rnd.range(b.min.x, b.max.x), rnd.range(b.min.y, b.max.y), rnd.range(b.min.z, b.max.z)};
    }
    return object().position();
}

// The "Landed" prefix given in AddToContainer() tells items from the container's other children.
// Items already marked for destruction are not counted.
size_t GrinderContainer::shownItems() const {
    size_t n = 0;
    for (GameObject* ch : object().children()) n += ch->name.rfind("Landed", 0) == 0 && !ch->destroyPending();
    return n;
}

// With _inventoryItem set, the item is turned into goods; otherwise the container is a bin that
// only shows and clears items.
void GrinderContainer::AddToContainer(GameObject* item, const std::string& resource, bool isLastResource) {
    item->setParent(&object(), true);
    item->name = "Landed " + item->name;
    GrindingActivity* g = _activity.get();
    if (_inventoryItem) {
        ++_currentCapacity;
        ++_accumulatedCapacity;
        // One landed item stands for _produceAmount goods, or for one when no grinder is linked.
        const int32_t amount = g ? std::max(g->_produceAmount, 0) : 1;
        if (_inventory && amount > 0) {
            _inventory->AddResource(resource, amount);
            SeedsGet e;
            e.seeds_type = "seed_mine";
            e.change_seeds = amount;
            e.seeds_left = _inventory->GetCount(resource);
            SawingActivity::seedsEvents().Invoke(e);
        }
        // The last item also flushes a container that is only partly full. _currentCapacity counts
        // items, so the effect multiplies it: 4 items worth 3 each show 12.
        if (_currentCapacity >= _capacity || isLastResource) {
            if (AddToInventoryAnimation* a = _animation.get()) {
                a->SetEffectCount(_currentCapacity * amount);
                a->PlayAddToInventoryEffect();
            }
            empty();
        }
        if (isLastResource) {
            // Clears the belt's counters and its last-item flag, so the next batch starts with
            // neither.
            if (ConveyorBelt* b = _belt.get()) b->StopRotate();
            _accumulatedCapacity = 0;
        }
        // Called at the end because it can finish the batch and reset the grinder's counters.
        if (g) g->OnMushroomLanded(amount);
        return;
    }
    ++_currentCapacity;
    // a bin: it empties when full, and once the grinder has sent its last stone
    if (_currentCapacity >= _capacity || (g && !g->IsStarted())) {
        empty();
        if (g && !g->IsStarted())
            if (ConveyorBelt* b = _belt.get()) b->StopRotate();
    }
}

// Only landed items are removed; other children of the container stay.
void GrinderContainer::empty() {
    for (GameObject* ch : object().children())
        if (ch->name.rfind("Landed", 0) == 0) scene().destroy(ch);
    _currentCapacity = 0;
}

// ---- grinder ----

Callback<int32_t>& GrindingActivity::phaseEvents() {
    // One event shared by all grinders, created on first use.
    static Callback<int32_t> events;
    return events;
}

// The base is captured once, before a reduction changes requiredTime. Both onStart() and
// SetRequiredTimeReduction() call this, so it does not matter which runs first.
void GrindingActivity::rememberBaseTime() {
    if (_baseSet) return;
    _baseSet = true;
    _baseRequiredTime = requiredTime;
}

void GrindingActivity::onStart() {
    Activity::onStart();
    addProcessedGood(_producedResource);
    rememberBaseTime();
    if (consumeAmount <= 0 || _produceAmount <= 0)
        Log::warn("GrindingActivity " + object().name + " makes nothing: its group size or product is not above 0");
    UpdateGrinderSpeed();
    if (RequiredResourcesCount > 0) {
        // a restored batch runs again on its own; the player's stones wait for the button
        const int32_t n = RequiredResourcesCount;
        // Cleared first because initBatch() adds the count to it; otherwise a restored 10 would
        // become 20.
        RequiredResourcesCount = 0;
        StartGrinding(n);
    }
}

void GrindingActivity::onDestroy() { stopAllRoutines(); }

int32_t GrindingActivity::GetResourceCount() { return _inventory ? _inventory->GetCount(consumeResource) : 0; }

int32_t GrindingActivity::MushroomItems() const {
    // a machine that makes nothing sends no mushrooms that could land after its batch ends
    return group() > 0 && _produceAmount > 0 ? RequiredResourcesCount / group() : 0;
}

// Only groups whose goods have landed count as paid. With 10 stones, groups of 3 and 2 goods each,
// 4 landed goods mean 2 groups, so 4 stones remain.
int32_t GrindingActivity::GetRemainingCount() const {
    const int32_t landedGroups = _produceAmount > 0 ? AddedToInventoryResources / _produceAmount : 0;
    return std::max(0, RequiredResourcesCount - group() * landedGroups);
}

// Only sets the counters; onStart() sees the count above 0 and starts the batch.
void GrindingActivity::Restore(int32_t remaining) {
    RequiredResourcesCount = std::max(remaining, 0);
    AddedToInventoryResources = 0;
    _translatedIndex = 0;
}

glm::vec3 GrindingActivity::inMachine(const GameObject& point) const {
    // measured in the machine's own space: an island still growing in does not shorten it
    glm::vec3 p = point.localPosition();
    // Applies each parent's scale, rotation and position in turn and stops below the machine, so
    // the machine's own transform and those above it are left out.
    for (const GameObject* o = point.parent(); o && o != &object(); o = o->parent())
        p = o->localPosition() + o->localRotation() * (o->localScale() * p);
    return p;
}

void GrindingActivity::UpdateGrinderSpeed() {
    float path = 0;
    // Points are read in pairs of start and end. Gaps between pairs are not part of the path, and
    // an odd last point is ignored.
    for (size_t i = 0; i + 1 < grinderPoints.size(); i += 2)
        if (grinderPoints[i] && grinderPoints[i + 1])
            path += glm::length(inMachine(*grinderPoints[i + 1]) - inMachine(*grinderPoints[i]));
    requiredTime = std::max(requiredTime, kMinRequiredTime);
    if (path <= 0) path = requiredTime;  // no authored path: one unit a second
    // A path of 6 with a required time of 3 gives speed 2, shared by the rollers, the fan and the
    // belts.
    _speed = path / requiredTime;
    _totalTime = requiredTime + _batchwaitTime * _batchSize * 0.5f;
    if (RollingGrinder* r = _rollingGrinderRotate.get()) r->SetSpeed(_speed);
    if (GrinderFan* f = _fan.get()) f->SetSpeed(_speed);
    // The single belt is set directly only when there is no Belts group.
    if (Belts* b = _belts.get()) b->SetSpeed(_speed);
    else if (ConveyorBelt* b = _belt.get()) b->SetSpeed(_speed);
}

// Subtracts from the current time, so repeated calls add up, unlike SetRequiredTimeReduction().
void GrindingActivity::UpdateGrinderRequiredTime(float minusValue) {
    requiredTime = std::max(requiredTime - minusValue, kMinRequiredTime);
    UpdateGrinderSpeed();
}

// Takes the whole reduction from the base time: with a base of 10, a total of 3 gives 7 however
// often it is applied.
void GrindingActivity::SetRequiredTimeReduction(float total) {
    rememberBaseTime();
    requiredTime = std::max(_baseRequiredTime - std::max(total, 0.0f), kMinRequiredTime);
    UpdateGrinderSpeed();
}

void GrindingActivity::StartActivity() {
    if (_rollingGrinderRotate && activityLocation) activityLocation->Value = _rollingGrinderRotate->object().position();
    else if (activityLocation) activityLocation->Value = object().position();
    if (!_sfx.empty())
        if (AudioManager* a = AudioManager::Instance(services(), &scene())) a->PlaySound(_sfx, true, false);
    // The whole stock is loaded at once. The count is read here because the stones are taken from
    // the inventory further down.
    const int32_t n = std::max(GetResourceCount(), 0);
    RawMaterialCost e;
    e.rawmaterial_type = "mine";
    e.change_rawmaterial = n;
    e.method = "minemachine";
    SawingActivity::rawMaterialCostEvents().Invoke(e);
    StartGrinding(n);
    if (n > 0 && _inventory) _inventory->AddResource(consumeResource, -n);
    // the player's part is the loading: the machine runs on its own, so the start the area
    // announces is closed again at once and the button is offered again
    invoke("Loaded", 0, [this] {
        if (_isActivityRunning) Activity::FinishActivity();
    });
}

// Stones added during a run only enlarge the batch, as the Stones routine reads the total again on
// each pass. initBatch() must run before _isStarted is set, because it uses the flag to tell a new
// run from an addition.
void GrindingActivity::StartGrinding(int32_t count) {
    if (count <= 0) return;
    initBatch(count);
    if (_isStarted) return;
    _isStarted = true;
    startRoutine(Stones(), "Stones");
    if (phase >= 0) phaseEvents().Invoke(phase);
    if (tutorial) tutorial->Achieve(phase);
}

void GrindingActivity::initBatch(int32_t count) {
    const bool running = _isStarted;
    const int32_t itemsBefore = MushroomItems();
    RequiredResourcesCount += count;
    _mushroomAmount = _produceAmount * MushroomItems();
    // Belt items still to come are stones plus mushrooms. Nine stones in groups of 3 give 9 + 3 =
    // 12; if 6 more arrive after all of those were sent but before the batch ended, it is 6 + 2 =
    // 8.
    const int32_t toSend = (RequiredResourcesCount - _sent) + (MushroomItems() - _mushroomsCount);
    if (ConveyorBelt* b = _belt.get()) {
        // Extends the running total by the new stones and any extra mushrooms they complete: with
        // groups of 3, going from 10 to 12 stones adds 2 + 1.
        if (running && b->RequiredResourcesToTranslate() > 0)
            b->UpdateResourcesToTranslate(b->RequiredResourcesToTranslate() + count + (MushroomItems() - itemsBefore));
        else
            b->StartRotate(b->CurrentResourceCount() + toSend);
    }
    if (SawingProgressUI* ui = _progressUI.get()) {
        if (running) {
            ui->UpdateCount(std::max(0, _mushroomAmount - AddedToInventoryResources));
            UpdateUIProgress();
        } else {
            ui->StartProgress(std::max(0, _mushroomAmount - AddedToInventoryResources));
        }
    }
    if (!running) {
        if (RollingGrinder* r = _rollingGrinderRotate.get()) r->StartRolling();
        // Shows the dots of a group that was left partly filled.
        if (group() > 0) showDots(_translatedIndex % group());
    }
    // Spreads the total time over the batch, so a larger batch sends its stones faster: 14 seconds
    // for 7 stones is 2 seconds each.
    _waitTime = _totalTime / float(std::max(RequiredResourcesCount, 1));
}

void GrindingActivity::showDots(int32_t upTo) {
    for (int32_t i = 0; i < int32_t(dots.size()); ++i)
        if (GameObject* d = dots[size_t(i)].get()) d->setActive(i < upTo);
}

void GrindingActivity::hideDots() { showDots(0); }

Routine GrindingActivity::Stones() {
    Beat beat;
    for (int32_t i = 0; _sent < RequiredResourcesCount; ++i) {
        if (ConveyorBelt* b = _belt.get()) b->TranslateResources(kStone);
        ++_sent;
        const int32_t g = group();
        if (g > 0) {
            const int32_t at = _translatedIndex % g;
            showDots(at + 1);
            // With groups of 3, indexes 0, 1 and 2 light one, two and three dots, and index 2
            // sends the mushroom right behind its stone.
            if ((_translatedIndex + 1) % g == 0) {
                ++_mushroomsCount;
                if (ConveyorBelt* b = _belt.get()) b->TranslateResources(kMushroom);
                UpdateUIProgress();
            }
        }
        ++_translatedIndex;
        const int32_t step = std::max(int32_t(std::lround(_batchSize)), 1);
        // The long wait follows the first stone of each step, as i starts at 0: with a step of 4,
        // after stones 0, 4 and 8. The others use _waitTime.
        co_await Wait::seconds(beat.next(scene().time(), i % step == 0 ? _batchwaitTime : _waitTime));
    }
    // Cleared before the check, so that landings from now on may finish the batch themselves.
    // finishBatch() stops this very routine, so it has to be the last thing done here.
    _isStarted = false;
    // nothing left to land: a batch smaller than one group, or a machine that makes nothing
    if (AddedToInventoryResources >= _mushroomAmount) finishBatch();
}

// The bar follows mushrooms sent, whereas the count beside it follows goods landed.
void GrindingActivity::UpdateUIProgress() {
    if (SawingProgressUI* ui = _progressUI.get())
        ui->UpdateProgress(MushroomItems() > 0 ? float(_mushroomsCount) / float(MushroomItems()) : 0.0f);
}

void GrindingActivity::UpdateUICount(int32_t minus) {
    if (SawingProgressUI* ui = _progressUI.get()) ui->UpdateCount(std::max(0, _mushroomAmount - minus));
}

// Goods may catch up with the target while stones are still being sent, so the batch ends here
// only after the routine has finished.
void GrindingActivity::OnMushroomLanded(int32_t amount) {
    AddedToInventoryResources += amount;
    UpdateUICount(AddedToInventoryResources);
    if (!_isStarted && AddedToInventoryResources >= _mushroomAmount) StopProgress();
}

void GrindingActivity::StopProgress() {
    if (SawingProgressUI* ui = _progressUI.get()) ui->StopProgress();
    finishBatch();
}

// Resets all batch counters together, since initBatch() builds on whatever they hold. Stones
// beyond the last full group end with the batch: 10 in groups of 3 make 3 mushrooms, and the tenth
// is not carried over.
void GrindingActivity::finishBatch() {
    stopRoutines("Stones");
    _isStarted = false;
    _translatedIndex = 0;
    AddedToInventoryResources = 0;
    _mushroomAmount = 0;
    RequiredResourcesCount = 0;
    _mushroomsCount = 0;
    _sent = 0;
    _mushroomsSorted = 0;
    if (RollingGrinder* r = _rollingGrinderRotate.get()) r->StopRolling();
    if (SawingProgressUI* ui = _progressUI.get()) ui->StopProgress();
    hideDots();
}

void GrindingActivity::FinishActivity() {
    // the player's activity ends; the batch carries on until its last mushroom lands
    if (_isActivityRunning) Activity::FinishActivity();
}

void GrindingActivity::OnExitActivityArea() {
    Activity::OnExitActivityArea();
    if (_OnExitFactory) _OnExitFactory->Invoke();
}

// ---- saver ----

std::string GrinderProgressSaver::Save() {
    GrindingActivity* a = activity();
    nlohmann::ordered_json j;
    // the stones still to pay for; the groups already paid are not counted again
    j["remainingCount"] = a ? a->GetRemainingCount() : 0;
    // Always 0, because landed groups are already taken off remainingCount. Load() reads only that
    // field.
    j["addedToInventory"] = 0;
    j["translatedIndex"] = 0;
    return j.dump();
}

void GrinderProgressSaver::Load() {
    std::optional<std::string> text = Register();
    if (!text || text->empty()) return;
    auto j = parseJson(*text, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("remainingCount") || !j["remainingCount"].is_number_integer()) {
        KeepUnreadable("not a grinder batch");
        return;
    }
    // Read as 64 bits and checked before narrowing, so 3000000000 is rejected instead of wrapping
    // round.
    const int64_t remaining = j["remainingCount"].get<int64_t>();
    if (remaining < 0 || remaining > INT32_MAX) {
        KeepUnreadable("a stone count out of range");
        return;
    }
    if (GrindingActivity* a = activity()) a->Restore(int32_t(remaining));
}

// ---- upgrader ----

void GrindingActivityUpgrader::UpgradeActivity() {
    // Without a linked grinder, the one on the same object is used.
    GrindingActivity* g = _activity ? _activity.get() : object().get<GrindingActivity>();
    if (!g) {
        Log::warn("GrindingActivityUpgrader " + object().name + " has no grinder");
        return;
    }
    const float factor = _timeMinusFactor ? _timeMinusFactor->Value : 0.0f;
    // Passes the total for the level, not a step: a factor of 0.5 at level 4 takes 2 seconds off
    // the base time, however often this runs.
    g->SetRequiredTimeReduction(factor * float(std::max(Level(), 0)));
}

}  // namespace pa
