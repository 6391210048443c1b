#pragma once
// Keyed tables: authored lists of records looked up through a table built at load.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/content.h"

namespace pa {

// A table that remembers insertion order, so saved texts list entries in a stable order.
template <class K, class V>
class OrderedTable {
public:
    static constexpr size_t npos = ~size_t(0);
    OrderedTable() = default;
    // a copy is another table: it takes a shape number of its own
    OrderedTable(const OrderedTable& o) : entries_(o.entries_), index_(o.index_) {}
    OrderedTable& operator=(const OrderedTable& o) {
        entries_ = o.entries_;
        index_ = o.index_;
        shape_ = nextShape();
        return *this;
    }

    // A new number, never given to another table, whenever entries come or go (their indexes
    // move); a value changing keeps it. Lets a caller keep an entry's index while it stands.
    uint64_t shape() const { return shape_; }
    size_t indexOf(const K& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? npos : it->second;
    }
    const V& valueAt(size_t i) const { return entries_[i].second; }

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
        shape_ = nextShape();
    }
    void erase(const K& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return;
        shape_ = nextShape();
        entries_.erase(entries_.begin() + long(it->second));
        index_.clear();
        for (size_t i = 0; i < entries_.size(); ++i) index_[entries_[i].first] = i;
    }
    void clear() {
        entries_.clear();
        index_.clear();
        shape_ = nextShape();
    }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const std::vector<std::pair<K, V>>& entries() const { return entries_; }

private:
    static uint64_t nextShape() {
        static std::atomic<uint64_t> next{0};
        return ++next;
    }
    std::vector<std::pair<K, V>> entries_;
    std::map<K, size_t> index_;
    uint64_t shape_ = nextShape();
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

// A field name usable as a template argument.
template <size_t N>
struct FieldName {
    char text[N];
    constexpr FieldName(const char (&s)[N]) { std::copy_n(s, N, text); }
};

// A table record authored as two fields: the key under KeyName and the value under
// ValueName, spelt as content writes them, each with its content rule.
template <class K, class V, FieldName KeyName, FieldName ValueName, FieldRule KeyRule = FieldRule{},
          FieldRule ValueRule = FieldRule{}>
struct KeyedRecord : DictionaryItem<K, V> {
    K key{};
    V value{};
    KeyedRecord() = default;
    KeyedRecord(K k, V v) : key(std::move(k)), value(std::move(v)) {}
    K Key() const override { return key; }
    V Value() const override { return value; }
    void SetKey(const K& k) override { key = k; }
    void SetValue(const V& v) override { value = v; }
    template <class Vis>
    void fields(Vis& v) {
        v(KeyName.text, key, KeyRule);
        v(ValueName.text, value, ValueRule);
    }
    bool operator==(const KeyedRecord& o) const { return key == o.key && value == o.value; }
};

// A record of a table filled at run time: nothing of it is authored.
template <class K, class V>
struct RuntimeRecord : DictionaryItem<K, V> {
    K Key() const override { return {}; }
    V Value() const override { return {}; }
    template <class Vis>
    void fields(Vis&) {}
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

}  // namespace pa
