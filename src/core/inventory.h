#pragma once
// Keyed tables, data contexts and the player's resource inventory.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/callback.h"
#include "platform/content.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/services.h"

namespace pa {

// A table that remembers insertion order, so saved texts list entries in a stable order.
template <class K, class V>
class OrderedTable {
public:
    const V* find(const K& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    V* find(const K& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    bool contains(const K& key) const { return index_.count(key) != 0; }
    void set(const K& key, V value) {
        if (V* v = find(key)) {
            *v = std::move(value);
            return;
        }
        index_[key] = entries_.size();
        entries_.emplace_back(key, std::move(value));
    }
    void erase(const K& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return;
        entries_.erase(entries_.begin() + long(it->second));
        index_.clear();
        for (size_t i = 0; i < entries_.size(); ++i) index_[entries_[i].first] = i;
    }
    void clear() {
        entries_.clear();
        index_.clear();
    }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const std::vector<std::pair<K, V>>& entries() const { return entries_; }

private:
    std::vector<std::pair<K, V>> entries_;
    std::map<K, size_t> index_;
};

// Base of every table record: each record maps Key and Value onto its own two fields.
template <class K, class V>
struct DictionaryItem {
    virtual ~DictionaryItem() = default;
    virtual K Key() const = 0;
    virtual V Value() const = 0;
    // Only records that data contexts rebuild need to write.
    virtual void SetKey(const K&) {}
    virtual void SetValue(const V&) {}
};

// A keyed table authored as a list of records and looked up through a table built at load.
template <class K, class V, class TItem>
class DictionaryObject : public Asset {
    static_assert(std::is_base_of_v<DictionaryItem<K, V>, TItem>, "records derive from DictionaryItem<K,V>");

public:
    std::vector<TItem> _itemsList;  // authored, in authored order
    OrderedTable<K, V> _items;      // run-time lookup, never authored

    template <class Vis>
    void fields(Vis& v) {
        v("_itemsList", _itemsList);
    }

    // The value, or V's default when the key is absent; never adds the key.
    V operator[](const K& key) const {
        const V* v = _items.find(key);
        return v ? *v : V{};
    }
    void SetValue(const K& key, V value) { _items.set(key, std::move(value)); }
    bool ContainsKey(const K& key) const { return _items.contains(key); }
    std::vector<K> Keys() const {
        std::vector<K> out;
        out.reserve(_items.size());
        for (auto& [k, v] : _items.entries()) out.push_back(k);
        return out;
    }
    // Saved records overwrite or add; nothing is removed.
    void GetDataFromContext(const std::vector<TItem>& records) {
        for (const auto& r : records) _items.set(r.Key(), r.Value());
    }

    // After load: the table holds exactly the authored records, the last duplicate winning.
    void UpdateItems() {
        std::map<K, bool> noted;
        for (const auto& r : _itemsList) {
            K key = r.Key();
            noted[key] = true;
            _items.set(key, r.Value());
        }
        std::vector<K> stale;
        for (auto& [k, v] : _items.entries())
            if (!noted.count(k)) stale.push_back(k);
        for (auto& k : stale) _items.erase(k);
    }
    virtual void OnAfterDeserialize() { UpdateItems(); }
    void onEnable() override { OnAfterDeserialize(); }
};

// Record of a two-argument table: plain public Key and Value.
template <class K, class V>
struct SceneDictionaryItem {
    K Key{};
    V Value{};
    template <class Vis>
    void fields(Vis& v) {
        v("Key", Key);
        v("Value", Value);
    }
};

// A simpler table whose values (mostly scene things) enter at run time.
template <class K, class V>
class SceneDictionary : public Asset {
public:
    std::vector<SceneDictionaryItem<K, V>> _itemsList;
    OrderedTable<K, V> _items;

    template <class Vis>
    void fields(Vis& v) {
        v("_itemsList", _itemsList);
    }

    V operator[](const K& key) const {
        const V* v = _items.find(key);
        return v ? *v : V{};
    }
    // Indexer write: add or overwrite.
    void Set(const K& key, V value) { _items.set(key, std::move(value)); }
    void SetValue(const K& key, V value) { Set(key, std::move(value)); }
    bool ContainsKey(const K& key) const { return _items.contains(key); }
    std::vector<K> Keys() const {
        std::vector<K> out;
        for (auto& [k, v] : _items.entries()) out.push_back(k);
        return out;
    }
    // After load: the first duplicate wins and nothing is removed.
    void UpdateItems() {
        for (const auto& r : _itemsList)
            if (!_items.contains(r.Key)) _items.set(r.Key, r.Value);
    }
    virtual void OnAfterDeserialize() { UpdateItems(); }
    void onEnable() override { OnAfterDeserialize(); }
};

// ---- the inventory's record and table ----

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

// ---- data contexts ----

// The records in transit between a table and the store.
template <class TItem>
class ContextDataSaver {
public:
    virtual ~ContextDataSaver() = default;
    std::vector<TItem> items;
    virtual void Save() = 0;
    // False when the stored text could not be read; items are then empty.
    virtual bool load() = 0;

    template <class Vis>
    void fields(Vis& v) {
        v("items", items);
    }
};

// Keeps the records as JSON text in the preferences store under one key.
template <class TItem>
class PlayerPrefsSaver : public ContextDataSaver<TItem> {
public:
    PlayerPrefsSaver(std::string key, PrefsStore* prefs) : playerPrefsKey(std::move(key)), prefs_(prefs) {}

    std::string playerPrefsKey;

    void Save() override {
        if (!prefs_) {
            Log::error("No preferences store: cannot save " + playerPrefsKey);
            return;
        }
        prefs_->setString(playerPrefsKey, toJsonText(Saved{this->items}));
    }

    bool load() override {
        this->items.clear();
        if (!prefs_) {
            Log::error("No preferences store: cannot load " + playerPrefsKey);
            return false;
        }
        // Another kind of value, or an oversized text, is kept aside and reads as absent.
        const std::string text = readSavedText(*prefs_, playerPrefsKey).value_or("{}");
        Saved saved;
        std::string why;
        if (!fromJsonText(text, saved, &why)) {
            // Keep the player's text where the next save cannot reach it.
            keepUnreadable(*prefs_, playerPrefsKey, why);
            return false;
        }
        if (saved.items.size() > kMaxSavedRecords) {
            keepUnreadable(*prefs_, playerPrefsKey,
                           std::to_string(saved.items.size()) + " records, more than the " +
                               std::to_string(kMaxSavedRecords) + " a save may have");
            return false;
        }
        this->items = std::move(saved.items);
        return true;
    }

    PrefsStore* prefs() const { return prefs_; }

private:
    struct Saved {
        std::vector<TItem> items;
        template <class Vis>
        void fields(Vis& v) {
            v("items", items);
        }
    };
    PrefsStore* prefs_;
};

// A keyed table bound to one preferences key.
template <class K, class V, class TItem>
class DataContext : public Asset {
public:
    std::string playerPrefsKey;
    DictionaryObject<K, V, TItem>* data = nullptr;

    template <class Vis>
    void fields(Vis& v) {
        v("playerPrefsKey", playerPrefsKey, kRequired);
        v("data", data);
    }
    std::optional<SaveKey> saveKey() const override { return SaveKey{"playerPrefsKey", playerPrefsKey}; }

    void onEnable() override { makeSaver(); }

    virtual void Save() {
        if (!ready("save")) return;
        std::vector<TItem> items;
        for (const K& key : data->Keys()) {
            TItem item{};
            item.SetKey(key);
            item.SetValue((*data)[key]);
            items.push_back(std::move(item));
        }
        _dataSaver->items = std::move(items);
        if (services && services->prefs) {
            PrefsBatch batch(*services->prefs);
            _dataSaver->Save();
        } else {
            _dataSaver->Save();
        }
    }

    virtual void Load() {
        if (!ready("load")) return;
        if (!_dataSaver->load()) return;  // the table keeps what it has
        OnLoaded(_dataSaver->items);
        data->GetDataFromContext(_dataSaver->items);
    }

    ContextDataSaver<TItem>* saver() const { return _dataSaver.get(); }
    void setSaver(std::unique_ptr<ContextDataSaver<TItem>> s) { _dataSaver = std::move(s); }

protected:
    // Checks saved records before they reach the table.
    virtual void OnLoaded(std::vector<TItem>& items) {}
    virtual void makeSaver() {
        _dataSaver = std::make_unique<PlayerPrefsSaver<TItem>>(playerPrefsKey, services ? services->prefs : nullptr);
    }
    bool ready(const char* what) {
        if (!data) {
            Log::error("Data context " + id + " has no table to " + what);
            return false;
        }
        if (!_dataSaver) makeSaver();
        return _dataSaver != nullptr;
    }

    std::unique_ptr<ContextDataSaver<TItem>> _dataSaver;
};

// Loads its data context on creation; saves it when paused and when destroyed.
template <class K, class V, class TItem>
class DataController : public Component {
public:
    DataContext<K, V, TItem>* data = nullptr;

    template <class Vis>
    void fields(Vis& v) {
        v("data", data);
    }

protected:
    void onCreate() override {
        if (data) data->Load();
        else Log::error(std::string("Data controller on ") + object().name + " has no data context");
    }
    void onPause(bool paused) override {
        if (paused && data) data->Save();
    }
    void onDestroy() override {
        if (data) data->Save();
    }
    bool wantsUpdate() const override { return false; }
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

#include "core/datasets.h"
