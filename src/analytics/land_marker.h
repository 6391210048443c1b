#pragma once
// On each island's root: the island's number, from which analytics ids are formed. Low in
// the layers, so the warehouses and stations under an island can read it.
#include <cstdint>

#include "platform/object.h"

namespace pa {

class Land : public Component {
public:
    int32_t index = 0;
    template <class V>
    void fields(V& v) {
        v("index", index);
    }
    static constexpr const char* kRegistry = "Land";
    // The island number of the nearest island root above obj (the object itself included);
    // 0 outside any island.
    static int32_t IndexAbove(const GameObject& obj);

protected:
    void onEnable() override;
    void onDisable() override;
    bool wantsUpdate() const override { return false; }
};

}  // namespace pa
