/*
 * Keeps the stock, levels and worker of one warehouse and saves them as JSON. Deliveries go in
 * through AddResources up to the capacity; a player who walks in collects everything after a short
 * delay, and the window is offered once the store is empty. Purchases go through pay, which takes
 * the coins before a level or worker is granted. The storage level sets the capacity and the speed
 * level the worker's speed, so a change of either must be passed on to the badge or the worker.
 */
#include "economy/warehouse.h"
#include "analytics/land_marker.h"
#include "analytics/reports.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "activities/movement.h"
#include "economy/resource_basket.h"
#include "economy/warehouse_ui.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace pa {

// From eight digits before the point on, the output turns to exponent form: 1234567 stays as it
// is, 12345678 becomes 1.234568e+07.
std::string FormatGeneral(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7g", value);
    return buf;
}

// The index is clamped and a negative entry counts as 0, so callers can rely on 0 or more; Load
// needs that for its own clamp.
int32_t Warehouse::Capacity() const {
    if (_storage.empty()) return 0;
    const size_t i = size_t(std::clamp<int32_t>(_currentStorageIndex, 0, int32_t(_storage.size()) - 1));
    return std::max<int32_t>(0, _storage[i]);
}

float Warehouse::CurrentSpeed() const {
    if (_speed.empty()) return 0.0f;
    return _speed[size_t(std::clamp<int32_t>(_currentSpeedIndex, 0, int32_t(_speed.size()) - 1))];
}

glm::vec3 Warehouse::WorkerSpawnPosition() const {
    return _workerSpawnPosition ? _workerSpawnPosition->position() : object().position();
}

glm::quat Warehouse::WorkerSpawnRotation() const {
    return _workerSpawnPosition ? _workerSpawnPosition->rotation() : object().rotation();
}

// The price at the current index buys the next level; -1 means there is none, and UpgradeStorage
// refuses it.
int32_t Warehouse::GetStoragePrice() const {
    if (_currentStorageIndex < 0 || size_t(_currentStorageIndex) >= _storagePrices.size()) return -1;
    return _storagePrices[size_t(_currentStorageIndex)];
}

int32_t Warehouse::GetSpeedPrice() const {
    if (_currentSpeedIndex < 0 || size_t(_currentSpeedIndex) >= _speedPrices.size()) return -1;
    return _speedPrices[size_t(_currentSpeedIndex)];
}

std::string Warehouse::GetStorageUpgrade() const {
    const size_t i = size_t(_currentStorageIndex);
    if (i + 1 >= _storage.size()) return {};
    return "(+" + FormatGeneral(double(_storage[i + 1]) - double(_storage[i])) + ")";
}

std::string Warehouse::GetSpeedUpgrade() const {
    const size_t i = size_t(_currentSpeedIndex);
    // No text at the last level, nor from a speed of 0, which would divide by zero. From 2 to 2.5
    // the result is (+25%).
    if (i + 1 >= _speed.size() || _speed[i] == 0.0f) return {};
    const float rise = (_speed[i + 1] - _speed[i]) / _speed[i] * 100.0f;
    return "(+" + std::to_string(int(std::lround(double(rise)))) + "%)";
}

bool Warehouse::UpgradeRemains() const {
    return size_t(_currentSpeedIndex) < _speedPrices.size() || size_t(_currentStorageIndex) < _storagePrices.size();
}

void Warehouse::onCreate() {
    if (_storage.empty()) Log::warn("Warehouse " + object().name + " has no storage levels: it holds nothing");
    Saveable::onCreate();
    if (_warehouses) _warehouses->SetValue(_resource, Ref<Warehouse>(this));
    else Log::error("Warehouse " + object().name + " has no Warehouses registry: workers cannot find it");
    // The generator is sought below the children, and the first one found takes on this
    // warehouse's resource.
    for (GameObject* ch : object().children())
        if (auto* g = ch->getInChildren<ParticlesGenerator>(true)) {
            _generator = g;
            break;
        }
    if (_generator) _generator->_resource = _resource;
    if (_animation) _animation->SetEffectResource(_resource);
}

void Warehouse::onEnable() {
    if (AddToInventoryEventSO) AddToInventoryEventSO->AddListener(this, &Warehouse::AddToInventory);
}

void Warehouse::onDisable() {
    if (AddToInventoryEventSO) AddToInventoryEventSO->RemoveListener(this, &Warehouse::AddToInventory);
}

void Warehouse::Load() {
    auto text = Register();
    if (!text || text->empty()) return;
    WarehouseData d;
    std::string why;
    // Parsed into a separate record, so a failed read leaves the start values untouched.
    if (!fromJsonText(*text, d, &why)) {
        KeepUnreadable(why);
        Log::error("Warehouse " + SaveId() + ": keeping the start state");
        return;
    }
    // Content may have shrunk the ladders, or the text was edited: stay inside them.
    const int32_t lastStorage = std::max<int32_t>(0, int32_t(_storage.size()) - 1);
    const int32_t lastSpeed = std::max<int32_t>(0, int32_t(_speed.size()) - 1);
    if (d.CurrentResourceIndex < 0 || d.CurrentResourceIndex > lastStorage ||
        d.CurrentSpeedIndex < 0 || d.CurrentSpeedIndex > lastSpeed)
        Log::warn("Warehouse " + SaveId() + ": saved levels lie outside the ladders; clamped");
    // The levels come first because Capacity, which bounds the amount below, reads the storage
    // level. With three storage levels a saved 5 becomes 2; with an empty list the bound is 0.
    _currentStorageIndex = std::clamp(d.CurrentResourceIndex, 0, lastStorage);
    _currentSpeedIndex = std::clamp(d.CurrentSpeedIndex, 0, lastSpeed);
    _hasWorker = d.HasWorker;
    if (d.ResourceAmount < 0 || d.ResourceAmount > Capacity())
        Log::warn("Warehouse " + SaveId() + ": saved amount " + std::to_string(d.ResourceAmount) +
                  " lies outside 0.." + std::to_string(Capacity()) + "; clamped");
    _resourceAmount = std::clamp(d.ResourceAmount, 0, Capacity());
    // Last, since the worker takes its speed and the badge its numbers from the values just
    // restored.
    if (_hasWorker) SpawnWorker();
}

std::string Warehouse::Save() {
    // Filled by position: the order must follow the members of WarehouseData.
    WarehouseData d{_hasWorker, _resourceAmount, _currentStorageIndex, _currentSpeedIndex};
    return toJsonText(d);
}

ThirdPersonController* Warehouse::workerController() const {
    return _worker ? _worker->get<ThirdPersonController>() : nullptr;
}

// Creates the body only: no coins are taken and _hasWorker is left to the caller. Without a
// template or engine it logs and returns, and the badge stays unopened.
void Warehouse::SpawnWorker() {
    if (!_workerPrefab) {
        Log::error("Warehouse " + object().name + " has no worker template: no worker");
        return;
    }
    if (!services().engine) {
        Log::error("Warehouse " + object().name + ": no engine to create the worker");
        return;
    }
    _worker = services().engine->instantiate(_workerPrefab, WorkerSpawnPosition(), WorkerSpawnRotation());
    if (!_worker) return;
    if (auto* basket = _worker->getInChildren<ResourceBasket>(true)) {
        basket->MyWarehouse = this;
        basket->TakeIdFrom(SaveId());
    }
    if (auto* c = workerController()) c->MoveSpeed = CurrentSpeed();
    if (_warehouseCapacityWindow) {
        _warehouseCapacityWindow->UpdateIcon(_resource);
        updateBadge();
        _warehouseCapacityWindow->Open();
    }
}

void Warehouse::updateBadge() {
    if (_warehouseCapacityWindow) _warehouseCapacityWindow->UpdateStorage(_resourceAmount, Capacity());
}

void Warehouse::onTriggerEnter(Collider& other) {
    if (other.object().tag != "Player") return;
    if (auto* checker = object().get<AIAchievmentChecker>()) checker->CheckFarmerHired();
    _playerIn = true;
    if (_resourceAmount > 0) {
        if (_generator) _generator->Generate();
        // The stock moves after the particles have had time to play, and AddToInventory then opens
        // the window if the player is still inside.
        invoke("AddToInventory", kCollectDelay, [this] { AddToInventory(); });
        return;
    }
    if (UpgradeRemains() && _window) _window->Open(_hasWorker);
}

void Warehouse::onTriggerExit(Collider& other) {
    if (other.object().tag != "Player") return;
    // Also keeps a collection still pending from opening the window after the player has left.
    _playerIn = false;
    // walking away is how a player says "not now": the window goes with them
    if (WarehouseWindow* w = _window.get(); w && w->IsOpen()) w->Close();
}

void Warehouse::AddToInventory() {
    if (_inventory && _resourceAmount > 0) _inventory->AddResource(_resource, _resourceAmount);
    if (_animation && _resourceAmount > 0) {
        _animation->SetEffectCount(_resourceAmount);
        _animation->PlayAddToInventoryEffect();
    }
    _resourceAmount = 0;
    _fullReported = false;
    if (_playerIn && UpgradeRemains() && _window) _window->Open(_hasWorker);
    updateBadge();
}

void Warehouse::AddResources(int32_t count) {
    const int32_t old = _resourceAmount;
    const int32_t cap = Capacity();
    // Summed in 64 bits so a large count cannot overflow, and a negative one adds nothing. With
    // capacity 50, 45 held and 10 delivered, the stock becomes 50 and the total grows by 5, not
    // 10.
    const int64_t sum = int64_t(old) + int64_t(std::max<int32_t>(count, 0));
    _resourceAmount = int32_t(std::min<int64_t>(cap, sum));
    if (count > 0) ++_aiUseTimes;
    if (_resourceAmount >= cap) {
        // Told once per filling: empty deliveries to a full warehouse stay quiet.
        if (!_fullReported) {
            _fullReported = true;
            if (NotifyFullCapacity) NotifyFullCapacity->Invoke(_resource);
            ++_fullTimes;
            analytics::AiUse("AI_" + std::to_string(Land::IndexAbove(object())), _aiUseTimes, _currentSpeedIndex);
            // Deliveries are counted per filling, so the count restarts once it has been reported.
            _aiUseTimes = 0;
        }
    } else {
        _fullReported = false;
    }
    updateBadge();
    if (count > 0) _totalAmount = int32_t(std::min<int64_t>(int64_t(_totalAmount) + (_resourceAmount - old),
                                                            std::numeric_limits<int32_t>::max()));
    if (count > 0)
        analytics::StorageUse("Storage_" + std::to_string(Land::IndexAbove(object())), _currentStorageIndex, _fullTimes,
                              _totalAmount);
}

// True means the coins are gone and the caller must grant the goods. Too few coins raise the
// not-enough signal; a missing inventory only logs.
bool Warehouse::pay(int32_t price, const char* method) {
    if (!_inventory) {
        Log::error("Warehouse " + object().name + " has no inventory: purchase refused");
        return false;
    }
    if (int64_t(_inventory->GetCount(_currency)) < int64_t(price)) {
        if (_notEnoughCoins) _notEnoughCoins->Invoke();
        return false;
    }
    _inventory->AddResource(_currency, -int64_t(std::max<int32_t>(price, 0)));
    analytics::CurrencyCost(std::max<int32_t>(price, 0), _inventory->GetCount(_currency), method);
    return true;
}

void Warehouse::UpgradeStorage() {
    // Both a next level and a price for it are needed, and the price must be read before the index
    // moves.
    if (_currentStorageIndex < int32_t(_storage.size()) - 1 && GetStoragePrice() >= 0) {
        if (pay(GetStoragePrice(), "storage_upgrade")) {
            ++_currentStorageIndex;
            // More room ends the current filling, so reaching the new capacity is told again.
            if (_resourceAmount < Capacity()) _fullReported = false;
            OnWarehouseUpdated.Invoke(_hasWorker);
        }
    }
    updateBadge();
}

void Warehouse::UpgradeSpeed() {
    if (_currentSpeedIndex >= int32_t(_speed.size()) - 1 || GetSpeedPrice() < 0) return;
    if (!pay(GetSpeedPrice(), "ai_upgrade")) return;
    ++_currentSpeedIndex;
    OnWarehouseUpdated.Invoke(_hasWorker);
    // A worker already at work gets the new speed at once; one hired later takes it in
    // SpawnWorker.
    if (auto* c = workerController()) c->MoveSpeed = CurrentSpeed();
}

void Warehouse::HireWorker() {
    if (_hasWorker) return;
    if (!pay(_hireWorkerPrice, "ai_upgrade")) return;
    _hasWorker = true;
    if (_onWorkerHired) _onWorkerHired->Invoke(_resource);
    SpawnWorker();
    if (auto* c = workerController()) c->EnableMovement();
    OnWarehouseUpdated.Invoke(true);
}

bool Warehouse::callOperation(std::string_view name) {
    if (name == "AddToInventory") AddToInventory();
    else if (name == "UpgradeStorage") UpgradeStorage();
    else if (name == "UpgradeSpeed") UpgradeSpeed();
    else if (name == "HireWorker") HireWorker();
    else return false;
    return true;
}

}  // namespace pa
