/*
 * Moves goods between a character's cart, a factory's storages and the shared inventory, one unit
 * or basket per beat. Entering an accepted area starts a Serve routine, which repeats check, wait,
 * check, transfer until a check fails or the character leaves. A unit unloaded at a factory's
 * input raises the storage's added event, and the machine answers with its own delayed Transfer
 * towards the output storage. The storages are thus the only link between character and machine.
 * Upgrades recompute durations and capacity from base values and a level.
 */
#include "stations/factory.h"

#include <algorithm>

#include "core/beat.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace pa {

namespace {
void notEnough() { Log::info("not enough resources"); }
}  // namespace

// ---- areas ----

void FactoryInputArea::GetResources(int32_t itemCount) {
    if (ResourcesStorage* s = storage.get()) s->AddResource(_resource, itemCount);
}

// Counts the units by the change in stock, not by the request: asked for 5 with 3 in stock, it
// returns 3 if the storage stops at zero.
int32_t FactoryOutputArea::ProduceResources(int32_t itemCount) {
    ResourcesStorage* s = storage.get();
    if (!s) return 0;
    const int32_t before = s->GetResourcesCount(_resource);
    s->AddResource(_resource, -itemCount);
    return before - s->GetResourcesCount(_resource);
}

// A missing table, a missing entry or a negative size all give 0, which CanPay() refuses, so such
// a silo never hands out free baskets.
int32_t SiloArea::BasketSize() const {
    if (!basketsSize || !basketsSize->ContainsKey(_resource)) return 0;
    return std::max((*basketsSize)[_resource], 0);
}

bool SiloArea::CanPay() const {
    const int32_t size = BasketSize();
    return size > 0 && inventoryDataContext && inventoryDataContext->GetCount(_resource) >= size;
}

// The price is in inventory units while the caller adds one basket to the cart: with a size of 10
// and 25 units in stock, two baskets are paid and 5 units stay.
bool SiloArea::ProduceResources(GameObject*) {
    if (!CanPay()) return false;
    inventoryDataContext->AddResource(_resource, -int64_t(BasketSize()));
    return true;
}

// ---- the machine ----

void FactoryTransferItemsInStorage::onCreate() {
    currentTransferDuration = std::max(transferDuration, kMinStationSeconds);
    FactoryInputArea* in = storageFactoryInput.get();
    if (!in || !in->storage) {
        Log::warn("Factory " + object().name + " has no input storage");
        return;
    }
    // The storage is remembered here so that onDestroy() unsubscribes from the same one, even if
    // the input area is gone or points elsewhere by then.
    _listening = in->storage;
    _listening->SubscribeToResourceAdded(this, [this](const std::string& r, int32_t amount) {
        // Removals are ignored, since Transfer itself takes units out of this storage. Each
        // arrival gets its own routine, so several can be waiting at once.
        if (amount > 0) startRoutine(Transfer(r, amount), "Transfer");
    });
}

void FactoryTransferItemsInStorage::onDestroy() {
    if (ResourcesStorage* s = _listening.get()) s->UnsubscribeToResourceAdded(this);
}

// The resource name is taken by value because the routine outlives the callback's arguments. The
// delay is paid once per arrival, not per unit, and is read at the start, so a speed upgrade
// affects later arrivals only.
Routine FactoryTransferItemsInStorage::Transfer(std::string resource, int32_t amount) {
    ++_converting;
    co_await Wait::seconds(currentTransferDuration);
    for (int32_t i = 0; i < amount; ++i) {
        // a full output holds the work back rather than dropping it
        co_await Wait::until([this] {
            FactoryOutputArea* out = storageFactoryOutput.get();
            return !out || !out->storage || out->storage->IsThereAvailablePlaceInCart();
        });
        // Looked up again after the wait, which also ends when the output has vanished; in that
        // case the loop stops here.
        FactoryInputArea* in = storageFactoryInput.get();
        FactoryOutputArea* out = storageFactoryOutput.get();
        if (!in || !in->storage || !out || !out->storage) break;
        // what is still there: a unit someone took meanwhile is not made twice
        const int32_t before = in->storage->GetResourcesCount(resource);
        in->storage->AddResource(resource, -1);
        if (before - in->storage->GetResourcesCount(resource) <= 0) break;
        out->storage->AddResource(out->_resource, 1);
    }
    --_converting;
}

// ---- controllers ----

void StationController::onCreate() {
    if (!_storage) _storage = object().get<ResourcesStorage>();
}

// While one area is being served, entering another changes nothing. An area of the wrong kind only
// clears the remembered one.
void StationController::OnActivityAreaEnter(IActivityArea* area) {
    if (_doing) return;
    auto* c = dynamic_cast<Component*>(area);
    if (!c || !accepts(area)) {
        _currentArea.reset();
        return;
    }
    _currentArea = c;
    stopRoutines("Serve");
    // Set before the routine starts, so that the clearing done by refuse() at the end of Serve()
    // comes later and is not overwritten.
    _doing = true;
    startRoutine(Serve(), "Serve");
}

// Only leaving the area being served stops the work; leaving an overlapping one is ignored.
void StationController::OnActivityAreaExit(IActivityArea* area) {
    if (!_doing || dynamic_cast<Component*>(area) != _currentArea.get()) return;
    stopRoutines("Serve");
    _doing = false;
}

// Each Serve() ends here when its loop breaks, even after successful transfers. With _doing
// cleared, the next area entered can start a new routine.
bool StationController::refuse() {
    notEnough();
    _doing = false;
    return false;
}

void StationController::pointPiles(GameObject& point) {
    if (auto* mine = object().getInChildren<ResourceStackManager>(true)) mine->targetPosition = point.position();
    if (auto* theirs = point.getInChildren<ResourceStackManager>(true)) theirs->targetPosition = object().position();
}

bool FactoryInputActivity::canUnload(FactoryInputArea& a) const {
    return a.IsAvailable() && _storage && _storage->GetResourcesCount(a._resource) > 0;
}

Routine FactoryInputActivity::Serve() {
    Beat beat;
    while (true) {
        // The area is fetched anew before and after the wait, because it can disappear while the
        // routine is suspended.
        auto* a = dynamic_cast<FactoryInputArea*>(_currentArea.get());
        if (!a || !canUnload(*a)) break;
        co_await Wait::seconds(beat.next(scene().time(), a->ProductionDuration));
        // checked again: another character may have filled the input meanwhile
        a = dynamic_cast<FactoryInputArea*>(_currentArea.get());
        if (!a || !canUnload(*a)) break;
        pointPiles(a->object());
        a->GetResources(1);
        _storage->AddResource(a->_resource, -1);
    }
    refuse();
}

// Cart room matters only when the goods go to the cart; with _inventory set, a full or missing
// cart does not stop the collection.
bool FactoryOutputActivity::canLoad(FactoryOutputArea& a) const {
    if (!a.IsAvailable()) return false;
    if (a._inventory) return true;
    return _storage && _storage->IsThereAvailablePlaceInCart();
}

Routine FactoryOutputActivity::Serve() {
    Beat beat;
    while (true) {
        auto* a = dynamic_cast<FactoryOutputArea*>(_currentArea.get());
        if (!a || !canLoad(*a)) break;
        co_await Wait::seconds(beat.next(scene().time(), a->ProductionDuration));
        a = dynamic_cast<FactoryOutputArea*>(_currentArea.get());
        if (!a || !canLoad(*a)) break;
        pointPiles(a->object());
        // only what was really there is handed on
        const int32_t got = a->ProduceResources(1);
        if (got <= 0) break;
        // _storage needs no check here: canLoad() has just passed without an _inventory, which
        // requires a cart, and nothing has suspended since.
        if (a->_inventory) a->_inventory->AddResource(a->_resource, got);
        else _storage->AddResource(a->_resource, got);
    }
    refuse();
}

bool SiloActivity::canFill(SiloArea& a) const {
    return a.CanPay() && _storage && _storage->IsThereAvailablePlaceInCart();
}

Routine SiloActivity::Serve() {
    // Warned once per visit, ahead of the loop, which then ends at its first check because
    // CanPay() needs a size above 0.
    if (auto* a = dynamic_cast<SiloArea*>(_currentArea.get()); a && a->BasketSize() <= 0)
        Log::warn("Silo " + a->object().name + " has no basket size for \"" + a->_resource + "\": it makes no baskets");
    Beat beat;
    while (true) {
        auto* a = dynamic_cast<SiloArea*>(_currentArea.get());
        if (!a || !canFill(*a)) break;
        co_await Wait::seconds(beat.next(scene().time(), a->currentProductionDuration));
        a = dynamic_cast<SiloArea*>(_currentArea.get());
        if (!a || !canFill(*a)) break;
        pointPiles(a->object());
        if (!a->ProduceResources(&object())) break;
        _storage->AddResource(a->_resource, 1);
    }
    refuse();
}

// ---- upgrades ----

void FactoryUpgradeCapacity::Upgrade(int32_t level) {
    FactoryTransferItemsInStorage* f = factoryTransferItemsInStorage.get();
    FactoryInputArea* in = f ? f->storageFactoryInput.get() : nullptr;
    if (!in || !in->storage) return;
    // The input's MaxBasketsCount is the base for both storages: 10 at level 3 sets 13 on the
    // input and on the output, whatever the output had.
    const int32_t capacity = in->storage->MaxBasketsCount + level;
    in->storage->UpgradeMaximumBasketsSize(capacity);
    if (FactoryOutputArea* out = f->storageFactoryOutput.get(); out && out->storage)
        out->storage->UpgradeMaximumBasketsSize(capacity);
}

void FactoryUpgradeSpeed::Upgrade(int32_t level) {
    // Starts from transferDuration, not the current value, so applying a level twice does not
    // stack. With 2.0 and 0.5, level 3 gives 0.5 seconds, and level 4 would give 0 but is held at
    // kMinStationSeconds.
    if (FactoryTransferItemsInStorage* f = factoryTransferItemsInStorage.get())
        f->UpdateFactoryTransferSpeed(f->transferDuration - increaseSpeed * float(level));
}

void SiloUpgrade::Upgrade(int32_t level) {
    // Same rule as for the factory: 1.6 seconds less 0.5 per level gives 0.6 at level 2, and the
    // floor applies from there on down.
    if (SiloArea* s = siloArea.get()) s->updateProductionSpeed(s->ProductionDuration - increaseSpeed * float(level));
}

void StationUpgrader::UpgradeActivity() {
    const int32_t level = std::max(Level(), 0);
    // Upgrade steps are found by interface, so a new kind of step works once it sits on this
    // object. Since this can run repeatedly, a step should compute from base values.
    for (auto& c : object().components())
        if (auto* u = dynamic_cast<IUpgradeBehaviour*>(c.get())) u->Upgrade(level);
}

}  // namespace pa
