#pragma once
// Datasets: data assets holding an ordered list of authored objects.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/content.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/services.h"

namespace pa {

namespace detail {
inline std::string textForm(const std::string& s) { return s; }
inline std::string textForm(const Template* t) { return t ? t->id : std::string(); }
template <class T>
std::string textForm(const T& v) {
    if constexpr (std::is_arithmetic_v<T>) return std::to_string(v);
    else if constexpr (std::is_pointer_v<T>) return v ? std::string("object") : std::string();
    else return std::string("object");
}
}  // namespace detail

template <class T>
class ObjectDataset : public Asset {
public:
    std::vector<T> _Objects;           // authored, order kept
    int32_t _lastSelectedIndex = 0;    // run-time

    template <class Vis>
    void fields(Vis& v) {
        v("_Objects", _Objects);
    }

    // The entry (and remembers the index); T's default for an index outside the list.
    T operator[](int32_t index) {
        if (index < 0 || size_t(index) >= _Objects.size()) {
            Log::warn("Dataset " + id + " has no entry " + std::to_string(index));
            return T{};
        }
        _lastSelectedIndex = index;
        return _Objects[size_t(index)];
    }
    // Indexer write: replaces an entry inside the list, otherwise appends.
    void Set(int32_t index, T value) {
        if (index >= 0 && size_t(index) < _Objects.size()) _Objects[size_t(index)] = std::move(value);
        else _Objects.push_back(std::move(value));
    }
    int32_t Count() const { return int32_t(_Objects.size()); }
    int32_t LastSelectedIndex() const { return _lastSelectedIndex; }

    // A uniform pick; T's default when the dataset is empty.
    T RandomObject() {
        if (_Objects.empty()) {
            Log::warn("Dataset " + id + " is empty: no random entry");
            return T{};
        }
        Random& r = services ? services->random : fallback_;
        _lastSelectedIndex = r.rangeInt(0, Count());
        return _Objects[size_t(_lastSelectedIndex)];
    }
    void Clear() { _Objects.clear(); }

    // -1 for nothing, an empty text form, or no equal entry.
    int32_t GetIndex(const T& obj) const {
        if (detail::textForm(obj).empty()) return -1;
        for (size_t i = 0; i < _Objects.size(); ++i)
            if (_Objects[i] == obj) return int32_t(i);
        return -1;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        out.reserve(_Objects.size());
        for (auto& o : _Objects) out.push_back(detail::textForm(o));
        return out;
    }
    std::vector<T> List() const { return _Objects; }

private:
    Random fallback_{7};
};

// The catalogue of names editor fields pick from (resource types among them).
class StringDataset : public ObjectDataset<std::string> {};
// Templates.
class PrefabsDataset : public ObjectDataset<const Template*> {};

}  // namespace pa
