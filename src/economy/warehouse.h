/*
 * Declares the warehouse, its saved record, the registry that finds it by resource, and the check
 * that turns a visit into a tutorial step. A warehouse enters itself in the registry on creation,
 * from which Get returns it. Levels are indexes into lists set in content; the running state is
 * private and changes through loading, deliveries, collections and purchases, with each successful
 * purchase announced through OnWarehouseUpdated. Save writes only the four members of
 * WarehouseData, so the counters start again from zero.
 */
#pragma once
// Warehouses: a store per resource that a hired worker fills and the player empties by
// walking in; inside, coins buy the worker, storage levels and worker-speed levels. Its
// windows are in warehouse_ui.h.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/catalogues.h"
#include "core/event_channels.h"
#include "core/inventory.h"
#include "core/save_system.h"
#include "core/tutorial_channel.h"
#include "platform/ui.h"
#include "platform/variables.h"
#include "ui/flight.h"
#include "ui/particles.h"
#include "ui/window.h"

namespace pa {

class Warehouse;

class WarehouseWindow;

class WarehouseCapacityUI;

class ThirdPersonController;

// What Save writes and Load reads, under the names given in fields; a renamed key would no longer
// match existing saves.
struct WarehouseData {
    bool HasWorker = false;
    int32_t ResourceAmount = 0;
    int32_t CurrentResourceIndex = 0;  // the storage level
    int32_t CurrentSpeedIndex = 0;
    template <class V>
    void fields(V& v) {
        v("HasWorker", HasWorker);
        v("ResourceAmount", ResourceAmount);
        v("CurrentResourceIndex", CurrentResourceIndex);
        v("CurrentSpeedIndex", CurrentSpeedIndex);
    }
};

using WarehouseItem = RuntimeRecord<std::string, Ref<Warehouse>>;

// Resource type -> its warehouse; filled at run time as warehouses are created.
class Warehouses : public DictionaryObject<std::string, Ref<Warehouse>, WarehouseItem> {
public:
    // The result is a plain pointer taken from a Ref: look it up again rather than keep it, as it
    // does not follow the warehouse's life.
    Warehouse* Get(const std::string& resource) const { return (*this)[resource].get(); }
};

// Formats a float as the general number format: at most 7 significant digits, no trailing
// zeros, no thousands separator.
std::string FormatGeneral(double value);

// On every warehouse: the player's visit achieves the tutorial's worker step.
class AIAchievmentChecker : public Component {
public:
    TutorialChannel* tutorial = nullptr;  // none: no tutorial
    int32_t phase = 8;                     // the worker step
    template <class V>
    void fields(V& v) {
        v("tutorial", tutorial);
        v("phase", phase);
    }
    // Called on each entry of the player, whether or not a worker has been hired, and before the
    // stock is looked at.
    void CheckFarmerHired() {
        if (tutorial) tutorial->Achieve(phase);
    }

protected:
    bool wantsUpdate() const override { return false; }
};

// Holds two ladders, storage and speed, each a list of values and a list of prices sharing one
// current index. Load and AddResources clamp the stock between 0 and the capacity.
class Warehouse : public Saveable {
public:
    std::string _resource;
    std::string _currency = "Coin";
    InventoryDataContext* _inventory = nullptr;
    Warehouses* _warehouses = nullptr;
    EventSO<>* _notEnoughCoins = nullptr;
    const Template* _workerPrefab = nullptr;
    Ref<GameObject> _workerSpawnPosition;
    // Capacity per level, starting at index 0. The price at an index buys the level after it: {10,
    // 25, 50} goes with two prices, and at index 0 the first price raises 10 to 25.
    std::vector<int32_t> _storage;
    std::vector<int32_t> _storagePrices;
    std::vector<float> _speed;
    std::vector<int32_t> _speedPrices;
    int32_t _hireWorkerPrice = 0;
    Ref<WarehouseWindow> _window;
    Ref<AddToInventoryAnimation> _animation;
    // Opened by SpawnWorker, showing stock against capacity.
    Ref<WarehouseCapacityUI> _warehouseCapacityWindow;
    EventSO<std::string>* _onWorkerHired = nullptr;
    std::vector<Ref<GameObject>> RoadPoints;
    // Raising it collects the stock without the player walking in, while the warehouse is enabled.
    EventSO<>* AddToInventoryEventSO = nullptr;
    EventSO<std::string>* NotifyFullCapacity = nullptr;

    template <class V>
    void fields(V& v) {
        Saveable::fields(v);
        v("_resource", _resource);
        v("_currency", _currency);
        v("_inventory", _inventory);
        v("_warehouses", _warehouses);
        v("_notEnoughCoins", _notEnoughCoins);
        v("_workerPrefab", _workerPrefab);
        v("_workerSpawnPosition", _workerSpawnPosition);
        v("_storage", _storage);
        // Prices are declared not negative; GetStoragePrice keeps -1 for no further level.
        v("_storagePrices", _storagePrices, kNotNegative);
        v("_speed", _speed);
        v("_speedPrices", _speedPrices, kNotNegative);
        v("_hireWorkerPrice", _hireWorkerPrice, kNotNegative);
        v("_window", _window);
        v("_animation", _animation);
        v("_warehouseCapacityWindow", _warehouseCapacityWindow);
        v("_onWorkerHired", _onWorkerHired);
        v("RoadPoints", RoadPoints);
        v("AddToInventoryEventSO", AddToInventoryEventSO);
        v("NotifyFullCapacity", NotifyFullCapacity);
    }

    // Called after each successful purchase with "has a worker".
    Callback<bool> OnWarehouseUpdated;

    const std::string& Resource() const { return _resource; }
    int32_t Capacity() const;
    int32_t RemainingStorage() const { return Capacity() - _resourceAmount; }
    std::pair<int32_t, int32_t> StorageCapacity() const { return {_resourceAmount, Capacity()}; }
    bool HasWorker() const { return _hasWorker; }
    bool PlayerIn() const { return _playerIn; }
    glm::vec3 WorkerSpawnPosition() const;
    glm::quat WorkerSpawnRotation() const;
    int32_t GetStoragePrice() const;
    int32_t GetSpeedPrice() const;
    int32_t GetHirePrice() const { return _hireWorkerPrice; }
    std::string GetStorageUpgrade() const;
    std::string GetSpeedUpgrade() const;
    // Goes by the price lists alone; the window is opened for the player only while this holds.
    bool UpgradeRemains() const;

    void AddResources(int32_t count);
    void AddToInventory();
    void UpgradeStorage();
    void UpgradeSpeed();
    void HireWorker();

    int32_t CurrentStorageIndex() const { return _currentStorageIndex; }
    int32_t CurrentSpeedIndex() const { return _currentSpeedIndex; }
    int32_t ResourceAmount() const { return _resourceAmount; }
    int32_t FullTimes() const { return _fullTimes; }
    int32_t TotalAmount() const { return _totalAmount; }
    GameObject* Worker() const { return _worker.get(); }
    float CurrentSpeed() const;

    std::string Save() override;
    bool callOperation(std::string_view name) override;
    static constexpr float kCollectDelay = 2.0f;

protected:
    void Load() override;
    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;

private:
    void SpawnWorker();
    void updateBadge();
    // method: what the coins bought, for analytics ("storage_upgrade", "ai_upgrade").
    bool pay(int32_t price, const char* method);
    ThirdPersonController* workerController() const;

    Ref<ParticlesGenerator> _generator;  // found among the children
    Ref<GameObject> _worker;
    // Tells the delayed collection whether the player is still there to see the window.
    bool _playerIn = false;
    bool _hasWorker = false;
    int32_t _currentStorageIndex = 0;
    int32_t _currentSpeedIndex = 0;
    int32_t _resourceAmount = 0;
    // Amount accepted since creation, without what the capacity cut off; it stops at the largest
    // 32-bit value.
    int32_t _totalAmount = 0;
    int32_t _fullTimes = 0;
    // Deliveries since the last full report, not since creation.
    int32_t _aiUseTimes = 0;
    bool _fullReported = false;  // "full" is told once per filling
};

}  // namespace pa
