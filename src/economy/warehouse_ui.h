/*
 * Declares the parts that show warehouse state and sell upgrades. The purchase rows share one base
 * class that does the drawing, while a subclass supplies only the price, the text and the method
 * to buy with. WarehouseWindow decides which rows are visible, and WarehousesUI owns a map of list
 * elements keyed by resource. The components here turn off per-frame updates, so what they show
 * changes only when one of their update methods is called.
 */
#pragma once
// The warehouse's windows: the purchase rows (worker, speed, storage), the window and the
// full-storage window, the list of every warehouse and the rewarded collect-all button.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/catalogues.h"
#include "core/event_channels.h"
#include "core/inventory.h"
#include "economy/warehouse.h"
#include "platform/ui.h"
#include "ui/window.h"

namespace pa {

// A purchase row of the warehouse window.
class WarehouseUIItem : public Component {
public:
    Ref<Label> _price;
    Ref<Label> _details;
    Ref<Image> _bgImage;
    // unlock() paints the background with this colour and lock() with the one below.
    glm::vec4 _activeColor{1.0f, 0.85f, 0.35f, 1.0f};
    glm::vec4 _lockedColor{0.66f, 0.67f, 0.68f, 1.0f};
    Ref<Button> _buyButton;
    Ref<Warehouse> _warehouse;
    Ref<GameObject> _completedText;

    // Visits the members under fixed text names, which do not follow if a member is renamed. Price
    // and Details are absent because code sets them at run time.
    template <class V>
    void fields(V& v) {
        v("_price", _price);
        v("_details", _details);
        v("_bgImage", _bgImage);
        v("_activeColor", _activeColor);
        v("_lockedColor", _lockedColor);
        v("_buyButton", _buyButton);
        v("_warehouse", _warehouse);
        v("_completedText", _completedText);
    }

    // A negative result locks the row. When unset, the price step is skipped and the label is left
    // alone.
    std::function<int32_t()> Price;
    // An empty result locks the row. Left null by a row that has no upgrade text.
    std::function<std::string()> Details;

    // An implementation must fill Price, fill or clear Details, and bind the buy button to the
    // Warehouse method that matches that price.
    virtual void SetPriceandDetailsFunctions() = 0;
    void UpdateValues();
    // Tells what the last lock() or unlock() decided. It does not ask the warehouse again, so call
    // UpdateValues first if the state may have changed.
    bool Completed() const { return _completed; }

protected:
    void onStart() override;
    bool wantsUpdate() const override { return false; }
    void lock();
    void unlock();
    bool _functionsSet = false;
    bool _completed = false;
};

class HireWorker : public WarehouseUIItem {
public:
    void SetPriceandDetailsFunctions() override;
};

class WorkerSpeed : public WarehouseUIItem {
public:
    void SetPriceandDetailsFunctions() override;
};

// Sells more storage. WarehouseCapacityUI below is a separate window that only displays the
// amount.
class WarehouseCapacity : public WarehouseUIItem {
public:
    void SetPriceandDetailsFunctions() override;
};

class WarehouseWindow : public Window {
public:
    // Raised on each Open(hasWorker), before the rows are chosen; may be null.
    GameEvent* _onDisableMovement = nullptr;
    Ref<WarehouseUIItem> _hireWorker;
    Ref<WarehouseUIItem> _workerSpeed;
    Ref<WarehouseUIItem> _warehouseCapacity;

    template <class V>
    void fields(V& v) {
        Window::fields(v);
        v("_onDisableMovement", _onDisableMovement);
        v("_hireWorker", _hireWorker);
        v("_workerSpeed", _workerSpeed);
        v("_warehouseCapacity", _warehouseCapacity);
    }

    using Window::Open;
    // The using line above keeps the base overloads callable, since declaring Open here would
    // otherwise hide them.
    void Open() override {}  // opens only through Open(hasWorker)
    void Open(bool hasWorker);
    void OnWarehouseUpdated(bool hasWorker);
};

// Looks nothing up itself: the caller pushes in the resource name and the numbers.
// WarehousesUIElement, by contrast, fetches its own.
class WarehouseCapacityUI : public Window {
public:
    Ref<Label> _capacity;
    Ref<Image> _icon;
    ResourcesIcons* _icons = nullptr;

    template <class V>
    void fields(V& v) {
        Window::fields(v);
        v("_capacity", _capacity);
        v("_icon", _icon);
        v("_icons", _icons);
    }
    void UpdateIcon(const std::string& resourceName);
    void UpdateStorage(int32_t storage, int32_t capacity);
};

class WarehousesUIElement : public Component {
public:
    ResourcesIcons* _resourcesIcons = nullptr;
    Warehouses* _warehouses = nullptr;
    // Key for both the icon table and the warehouse catalogue, so it must match the names used in
    // both.
    std::string myResource;
    Ref<Image> resouceIcon;
    Ref<Label> storageText;

    template <class V>
    void fields(V& v) {
        v("_resourcesIcons", _resourcesIcons);
        v("_warehouses", _warehouses);
        v("myResource", myResource);
        v("resouceIcon", resouceIcon);
        v("storageText", storageText);
    }
    void SetupElement(const std::string& resource);
    void UpdateStorageData();

protected:
    bool wantsUpdate() const override { return false; }
};

class WarehousesUI : public Component {
public:
    const Template* warehouseElement = nullptr;
    Warehouses* _warehouses = nullptr;

    template <class V>
    void fields(V& v) {
        v("warehouseElement", warehouseElement);
        v("_warehouses", _warehouses);
    }
    void UpdateElements();
    // An entry can hold an empty Ref once its element is gone, so test it before use.
    const std::map<std::string, Ref<WarehousesUIElement>>& Elements() const { return warehousesElements; }

protected:
    // The list catches up each time it is enabled. While it stays open, the amounts stand still
    // until UpdateElements is called again.
    void onEnable() override { UpdateElements(); }
    bool wantsUpdate() const override { return false; }

private:
    // Keyed by resource so that enabling the list again reuses its rows instead of adding
    // duplicates.
    std::map<std::string, Ref<WarehousesUIElement>> warehousesElements;
};

// The rewarded "collect all warehouses" button.
class ClearWarehouse : public Component {
public:
    // May be null; a watched video then raises nothing.
    EventSO<>* AddToInventoryEventSO = nullptr;
    template <class V>
    void fields(V& v) {
        v("AddToInventoryEventSO", AddToInventoryEventSO);
    }
    // Shows a rewarded video and reports whether it was watched. Unset: nothing is granted.
    std::function<void(std::function<void(bool rewarded)>)> showRewardVideo;
    void OnAddToInventory();
    bool callOperation(std::string_view name) override;

protected:
    bool wantsUpdate() const override { return false; }
};

}  // namespace pa
