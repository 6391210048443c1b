/*
 * Fills the warehouse screens from live Warehouse objects and turns clicks on them into purchases.
 * A purchase row asks its Price and Details functions what to show, locks itself when nothing is
 * left to buy, and after a click runs one Warehouse method before refreshing itself and its
 * window. The window swaps the hire row for the two upgrade rows once there is a worker. The list
 * of warehouses builds its rows on demand from the catalogue's keys, and the collect button raises
 * its event only after a rewarded video reports success.
 */
#include "economy/warehouse_ui.h"

#include <algorithm>

#include "ads/ad_sdk_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace pa {

void WarehouseUIItem::onStart() {
    SetPriceandDetailsFunctions();
    _functionsSet = true;
    UpdateValues();
}

void WarehouseUIItem::lock() {
    _completed = true;
    if (_bgImage) _bgImage->setColor(_lockedColor);
    if (_buyButton) _buyButton->object().setActive(false);
    if (_details && _details->object().parent()) _details->object().parent()->setActive(false);
    if (_completedText) _completedText->setActive(true);
}

void WarehouseUIItem::unlock() {
    _completed = false;
    if (_bgImage) _bgImage->setColor(_activeColor);
    if (_buyButton) _buyButton->object().setActive(true);
    if (_details && _details->object().parent()) _details->object().parent()->setActive(true);
    if (_completedText) _completedText->setActive(false);
}

// The price is judged first and the details second, and either can lock the row. With a price of
// 50 and the text "x2" the row is open and shows both; with a price of -1 it locks and the text is
// not asked for.
void WarehouseUIItem::UpdateValues() {
    if (!_functionsSet) {
        SetPriceandDetailsFunctions();
        _functionsSet = true;
    }
    bool completed = false;
    if (Price) {
        const int32_t price = Price();
        // A negative price means nothing is for sale. Zero is still a valid price: the row stays
        // open and shows "0".
        if (price < 0) {
            lock();
            completed = true;
        } else {
            unlock();
            if (_price) _price->setText(std::to_string(price));
        }
    }
    // The completed check matters because a non-empty text would call unlock() and reopen a row
    // that the price has just locked.
    if (Details && !completed) {
        const std::string text = Details();
        if (text.empty()) {
            lock();
        } else {
            unlock();
            if (_details) _details->setText(text);
        }
    }
}

namespace {
// Connects a buy button to one Warehouse method. The lambda holds Refs rather than the row itself,
// so it can test whether the warehouse and the row still exist when the click comes. The purchase
// runs first because the refreshed price, text and worker state must describe the warehouse after
// it.
template <class F>
void bindClick(WarehouseUIItem& row, Ref<Button>& button, Ref<Warehouse>& w, F op) {
    if (!button) return;
    Ref<Warehouse> target = w;
    Ref<WarehouseUIItem> self(&row);
    button->addListener(
        [target, self, op] {
            Warehouse* wh = target.get();
            if (wh) (wh->*op)();
            WarehouseUIItem* r = self.get();
            if (!r) return;
            r->UpdateValues();
            // the window shows the rows that fit now (after a hire: speed and storage) at once
            auto* win = r->object().getInParent<WarehouseWindow>();
            if (win && wh) win->OnWarehouseUpdated(wh->HasWorker());
        },
        row.life());
}

}  // namespace

void HireWorker::SetPriceandDetailsFunctions() {
    Ref<Warehouse> w = _warehouse;
    // A missing warehouse gives -1, which UpdateValues treats like a finished purchase and locks
    // the row.
    Price = [w] { return w ? w->GetHirePrice() : -1; };
    // With no Details function the price alone decides whether this row is locked.
    Details = nullptr;
    bindClick(*this, _buyButton, _warehouse, &Warehouse::HireWorker);
}

void WorkerSpeed::SetPriceandDetailsFunctions() {
    Ref<Warehouse> w = _warehouse;
    Price = [w] { return w ? w->GetSpeedPrice() : -1; };
    // Empty text has the same effect as a negative price: the row locks.
    Details = [w] { return w ? w->GetSpeedUpgrade() : std::string(); };
    bindClick(*this, _buyButton, _warehouse, &Warehouse::UpgradeSpeed);
}

void WarehouseCapacity::SetPriceandDetailsFunctions() {
    Ref<Warehouse> w = _warehouse;
    Price = [w] { return w ? w->GetStoragePrice() : -1; };
    Details = [w] { return w ? w->GetStorageUpgrade() : std::string(); };
    bindClick(*this, _buyButton, _warehouse, &Warehouse::UpgradeStorage);
}

void WarehouseWindow::Open(bool hasWorker) {
    Window::Open(Callback{});
    if (_onDisableMovement) _onDisableMovement->Raise();
    // The rows are chosen last, from the caller's hasWorker, so each opening starts from the
    // current worker state.
    OnWarehouseUpdated(hasWorker);
}

void WarehouseWindow::OnWarehouseUpdated(bool hasWorker) {
    // A row is refreshed only when it is switched on. A hidden row may hold old values, which are
    // replaced the next time it is shown.
    auto show = [](Ref<WarehouseUIItem>& row, bool on) {
        if (!row) return;
        row->object().setActive(on);
        if (on) row->UpdateValues();
    };
    show(_hireWorker, !hasWorker);
    show(_workerSpeed, hasWorker);
    show(_warehouseCapacity, hasWorker);
}

void WarehouseCapacityUI::UpdateIcon(const std::string& resourceName) {
    if (_icon && _icons) _icon->setIcon((*_icons)[resourceName]);
}

void WarehouseCapacityUI::UpdateStorage(int32_t storage, int32_t capacity) {
    if (_capacity) _capacity->setText(std::to_string(storage) + "/" + std::to_string(capacity));
}

void WarehousesUIElement::SetupElement(const std::string& resource) {
    // An empty name keeps the resource already set on the element, so the icon and the storage
    // lookup below use that one.
    if (!resource.empty()) myResource = resource;
    if (resouceIcon && _resourcesIcons) resouceIcon->setIcon((*_resourcesIcons)[myResource]);
    UpdateStorageData();
}

void WarehousesUIElement::UpdateStorageData() {
    Warehouse* w = _warehouses ? _warehouses->Get(myResource) : nullptr;
    // Without a matching warehouse the label keeps its last text instead of being cleared.
    if (!w || !storageText) return;
    auto [stored, cap] = w->StorageCapacity();
    storageText->setText(std::to_string(stored) + " / " + std::to_string(cap));
}

// Can be called repeatedly: a key with a live row is skipped, a key without one gets a new row,
// and then all live rows are refreshed.
void WarehousesUI::UpdateElements() {
    if (!_warehouses) return;
    for (const std::string& key : _warehouses->Keys()) {
        // count() comes first so that the test itself adds no empty entry to the map.
        if (warehousesElements.count(key) && warehousesElements[key]) continue;
        if (!warehouseElement || !services().engine) {
            Log::warn("Warehouse list has no row template; " + key + " is not listed");
            continue;
        }
        GameObject* o = services().engine->instantiate(warehouseElement, glm::vec3(0), glm::quat(1, 0, 0, 0), &object());
        WarehousesUIElement* e = o ? o->get<WarehousesUIElement>() : nullptr;
        if (!e) continue;
        // Must be set before SetupElement, which looks up the stored amount through this
        // catalogue.
        if (!e->_warehouses) e->_warehouses = _warehouses;
        warehousesElements[key] = e;
        e->SetupElement(key);
    }
    for (auto& [k, e] : warehousesElements)
        if (e) e->UpdateStorageData();
}

void ClearWarehouse::OnAddToInventory() {
    // The callback can arrive long after the click, so it takes copies of the channel and the life
    // token instead of this. If the button has gone by then, no event is raised.
    EventSO<>* channel = AddToInventoryEventSO;
    const Life life = this->life();
    auto granted = [channel, life](bool rewarded) {
        if (rewarded && life && life->alive && channel) channel->Invoke();
    };
    // A hook set on the button takes precedence; otherwise the shared rewarded advert is used.
    // Both get the same callback, so the grant rule does not change.
    if (showRewardVideo) showRewardVideo(granted);
    else ShowRewardedAdvert("rv_collect", granted);
}

bool ClearWarehouse::callOperation(std::string_view name) {
    if (name != "OnAddToInventory") return false;
    OnAddToInventory();
    return true;
}

}  // namespace pa
