#pragma once
// Resource type -> units per basket (read by the silo).
#include <cstdint>
#include <string>

#include "core/tables.h"

namespace pa {

struct BasketItem : DictionaryItem<std::string, int32_t> {
    std::string resource;
    int32_t _value = 1;
    std::string Key() const override { return resource; }
    int32_t Value() const override { return _value; }
    template <class V>
    void fields(V& v) {
        v("resource", resource);
        v("_value", _value);
    }
};
class BasketsSize : public DictionaryObject<std::string, int32_t, BasketItem> {};

}  // namespace pa
