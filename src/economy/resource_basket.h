#pragma once
// A farm worker's basket: what it holds is bounded by the room left in the worker's warehouse.
#include <cstdint>
#include <string>

#include "core/save_system.h"
#include "platform/object.h"

namespace pa {

class Warehouse;

// A farm worker's basket, saved as its amount in decimal text.
class ResourceBasket : public Saveable {
public:
    Ref<Warehouse> MyWarehouse;
    Ref<GameObject> _mushroom;

    template <class V>
    void fields(V& v) {
        Saveable::fields(v);
        v("_mushroom", _mushroom);
    }

    bool IsFull() const;
    bool HasResources() const { return _resourceAmount > 0; }
    int32_t Amount() const { return _resourceAmount; }
    bool AddResources(int32_t count);
    void Empty();
    std::string Save() override;
    // A worker's basket is saved under its warehouse's id, so every warehouse's worker keeps
    // its own basket. A basket without an authored id waits for this before it loads.
    void TakeIdFrom(const std::string& warehouseSaveId);
    static std::string IdFor(const std::string& warehouseSaveId) { return warehouseSaveId + "/Basket"; }
    bool WaitingForWarehouse() const { return _waitingForWarehouse; }

protected:
    void Load() override;

private:
    bool _waitingForWarehouse = false;
    int32_t remaining() const;
    void showMushroom(bool shown);
    int32_t _resourceAmount = 0;
};

}  // namespace pa
