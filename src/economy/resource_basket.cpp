/*
 * Holds a worker's load, limited by the free room in its warehouse, and saves and restores it as
 * decimal text.
 */
#include "economy/resource_basket.h"

#include <charconv>

#include "economy/warehouse.h"
#include "platform/log.h"

namespace pa {

// Without a warehouse there is no room, so the basket reports itself full.
int32_t ResourceBasket::remaining() const {
    const Warehouse* w = MyWarehouse.get();
    return w ? w->RemainingStorage() : 0;
}

bool ResourceBasket::IsFull() const { return _resourceAmount >= remaining(); }

bool ResourceBasket::AddResources(int32_t count) {
    // Summed in 64 bits so a large count cannot overflow. With room for 10 and 8 held, adding 2
    // succeeds and adding 3 is refused whole.
    if (count < 0 || remaining() < int64_t(_resourceAmount) + count) return false;
    showMushroom(true);
    _resourceAmount += count;
    return true;
}

void ResourceBasket::Empty() {
    showMushroom(false);
    _resourceAmount = 0;
}

void ResourceBasket::showMushroom(bool shown) {
    if (GameObject* m = _mushroom.get()) m->setActive(shown);
}

std::string ResourceBasket::Save() { return std::to_string(_resourceAmount); }

void ResourceBasket::TakeIdFrom(const std::string& warehouseSaveId) {
    _saveId = IdFor(warehouseSaveId);
    // Loads only if an earlier Load was put off for lack of an id.
    if (!_waitingForWarehouse) return;
    _waitingForWarehouse = false;
    Load();
}

void ResourceBasket::Load() {
    if (_saveId.empty()) {
        _waitingForWarehouse = true;  // registered once its warehouse names it
        return;
    }
    auto text = Register();
    _resourceAmount = 0;
    if (text && !text->empty()) {
        int32_t v = 0;
        const char* b = text->data();
        auto [p, ec] = std::from_chars(b, b + text->size(), v);
        // The whole text must be a number: "12" is accepted, "12x" and "-3" are not.
        if (ec == std::errc() && p == b + text->size() && v >= 0) {
            _resourceAmount = v;
        } else {
            KeepUnreadable("the amount " + Log::quote(*text) + " is not a count");
            Log::warn("Basket " + SaveId() + ": starting empty");
        }
    }
    if (_resourceAmount > 0) showMushroom(true);
}

}  // namespace pa
