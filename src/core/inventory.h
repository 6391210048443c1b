#pragma once
// The player's resource inventory: its records, its authored table and its data context.
#include <cstdint>
#include <string>
#include <vector>

#include "core/callback.h"
#include "core/data_context.h"
#include "core/tables.h"
#include "platform/content.h"

namespace pa {

using InventoryItem = KeyedRecord<std::string, int32_t, "Type", "Count", kRequired, kNotNegative>;

// Resource type -> count.
class ResourcesInventory : public DictionaryObject<std::string, int32_t, InventoryItem> {
public:
    // Offered to content: writes the whole table under "Resources". The authored list is
    // left as it is; the written copy lists the current counts.
    void Save();
    // Editor reset.
    void Reset() { _itemsList.clear(); }
};

// Where one resource's count sits in an inventory's table, kept by a caller that asks for it
// every frame: found again only when the table's entries come or go or the name changes.
struct CountLookup {
    std::string resource;
    const void* table = nullptr;
    uint64_t shape = 0;
    size_t index = 0;
};

// The player's counts of every resource type, "Coin" included.
class InventoryDataContext : public DataContext<std::string, int32_t, InventoryItem> {
public:
    Callback<> onResourcesUpdate;  // after every AddResource
    Callback<> onStackUpdate;      // after carried-stack capacities change
    ResourcesInventory* stackCapacities = nullptr;  // authored; not saved here

    template <class Vis>
    void fields(Vis& v) {
        DataContext::fields(v);
        v("stackCapacities", stackCapacities);
    }

    // Adds (or with a negative count spends); the result stays within 0..INT32_MAX.
    void AddResource(const std::string& resourceType, int64_t count);
    int32_t GetCount(const std::string& resourceType) const;
    // The same count, through a lookup the caller keeps.
    int32_t GetCount(const std::string& resourceType, CountLookup& at) const;
    ResourcesInventory* inventory() const { return dynamic_cast<ResourcesInventory*>(data); }

protected:
    void OnLoaded(std::vector<InventoryItem>& items) override;
};

class InventoryController : public DataController<std::string, int32_t, InventoryItem> {};

// Which resource is missing, and how much: written by code, read by the notice.
class RequiredResourceSO : public Asset {
public:
    InventoryItem _item;
    void SetType(const std::string& type) { _item.key = type; }
    void SetCount(int32_t count) { _item.value = count; }
    const std::string& GetType() const { return _item.key; }
    int32_t GetCount() const { return _item.value; }
};

}  // namespace pa
