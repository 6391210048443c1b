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

struct InventoryItem : DictionaryItem<std::string, int32_t> {
    std::string Type;
    int32_t Count = 0;

    InventoryItem() = default;
    InventoryItem(std::string type, int32_t count) : Type(std::move(type)), Count(count) {}

    std::string Key() const override { return Type; }
    int32_t Value() const override { return Count; }
    void SetKey(const std::string& k) override { Type = k; }
    void SetValue(const int32_t& v) override { Count = v; }

    template <class Vis>
    void fields(Vis& v) {
        v("Type", Type, kRequired);
        v("Count", Count, kNotNegative);
    }
    bool operator==(const InventoryItem& o) const { return Type == o.Type && Count == o.Count; }
};

// Resource type -> count.
class ResourcesInventory : public DictionaryObject<std::string, int32_t, InventoryItem> {
public:
    // Offered to content: writes the whole table under "Resources". The authored list is
    // left as it is; the written copy lists the current counts.
    void Save();
    // Editor reset.
    void Reset() { _itemsList.clear(); }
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
    ResourcesInventory* inventory() const { return dynamic_cast<ResourcesInventory*>(data); }

protected:
    void OnLoaded(std::vector<InventoryItem>& items) override;
};

class InventoryController : public DataController<std::string, int32_t, InventoryItem> {};

// Which resource is missing, and how much: written by code, read by the notice.
class RequiredResourceSO : public Asset {
public:
    InventoryItem _item;
    void SetType(const std::string& type) { _item.Type = type; }
    void SetCount(int32_t count) { _item.Count = count; }
    const std::string& GetType() const { return _item.Type; }
    int32_t GetCount() const { return _item.Count; }
};

}  // namespace pa
