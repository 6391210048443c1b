/*
 * Resource counts live in one keyed table, which this code changes, reads and writes out as text.
 * AddResource stores the new count before it invokes onResourcesUpdate, so listeners read the
 * updated value. Both GetCount overloads read that same table, one searching by key and one
 * reusing an index the caller keeps.
 */
#include "core/inventory.h"

#include <algorithm>
#include <limits>

namespace pa {

namespace {
struct ResourcesSnapshot {
    std::vector<InventoryItem> _itemsList;
    template <class Vis>
    void fields(Vis& v) {
        v("_itemsList", _itemsList);
    }
};
}  // namespace

void ResourcesInventory::Save() {
    if (!services || !services->prefs) {
        Log::error("No preferences store: cannot save the resources table");
        return;
    }
    // A copy: the authored list stays as content made it.
    ResourcesSnapshot snap;
    for (auto& [type, count] : _items.entries()) snap._itemsList.emplace_back(type, count);
    services->prefs->setString("Resources", toJsonText(snap));
}

void InventoryDataContext::AddResource(const std::string& resourceType, int64_t count) {
    if (!data) {
        Log::error("Inventory " + id + " has no table: cannot add " + resourceType);
        return;
    }
    // 64-bit sum: a huge gain saturates instead of wrapping round to nothing.
    int64_t sum = int64_t((*data)[resourceType]) + count;
    // Spending 8 from a count of 5 gives -3, stored as 0, and the caller is not told; one that
    // must not overspend checks GetCount first.
    sum = std::clamp<int64_t>(sum, 0, std::numeric_limits<int32_t>::max());
    data->SetValue(resourceType, int32_t(sum));
    onResourcesUpdate.Invoke();
}

int32_t InventoryDataContext::GetCount(const std::string& resourceType) const {
    return data ? (*data)[resourceType] : 0;
}

int32_t InventoryDataContext::GetCount(const std::string& resourceType, CountLookup& at) const {
    if (!data) return 0;
    const auto& table = data->_items;
    // Shape numbers are unique across tables, so a new table at an old address is still noticed. A
    // missing resource is remembered as npos until an added entry changes the shape.
    if (at.table != &table || at.shape != table.shape() || at.resource != resourceType) {
        at.resource = resourceType;
        at.table = &table;
        at.shape = table.shape();
        at.index = table.indexOf(resourceType);
    }
    return at.index == table.npos ? 0 : table.valueAt(at.index);
}

void InventoryDataContext::OnLoaded(std::vector<InventoryItem>& items) {
    for (auto& item : items)
        if (item.value < 0) {
            Log::warn("Saved count of " + Log::quote(item.key) + " was negative (" + std::to_string(item.value) + "); using 0");
            item.value = 0;
        }
    std::erase_if(items, [](const InventoryItem& i) { return i.key.empty(); });
}

}  // namespace pa
