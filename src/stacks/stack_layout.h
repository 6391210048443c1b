#pragma once
// A one-resource pile whose items are created and laid out in a grid.
#include <cstdint>
#include <string>
#include <vector>

#include "core/inventory.h"
#include "platform/content.h"
#include "platform/object.h"

namespace pa {

// A one-resource pile whose items are created and laid out in a grid.
class StackLayout : public Component {
public:
    InventoryDataContext* inventory = nullptr;
    std::string resource;
    const Template* resourcePrefab = nullptr;
    int32_t currentStackCount = 0;
    glm::vec3 size{-1, -1, -1};
    glm::vec3 center{-1, -1, -1};
    // The grid: columns along x, rows along z, then layers up.
    int32_t columns = 2;
    int32_t rows = 2;
    glm::vec3 spacing{0.02f, 0.0f, 0.02f};

    template <class V>
    void fields(V& v) {
        v("inventory", inventory);
        v("resource", resource);
        v("resourcePrefab", resourcePrefab);
        v("size", size);
        v("center", center);
        v("columns", columns);
        v("rows", rows);
        v("spacing", spacing);
    }

    void UpdateStack();
    void InstantiateStackObject();
    bool CanAddToStack() const;
    void AddToStack();
    void RemoveFromStack();
    void CalculateLayoutElementBounds(GameObject& element);
    int32_t removing() const { return _removing; }

protected:
    void onCreate() override;
    void onStart() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    GameObject* makeCopy();
    void layout();
    Routine FirstUpdate();
    Routine Remove(int32_t n);
    std::vector<Ref<GameObject>> _items;  // shown, oldest first
    int32_t _removing = 0;                // taken off the count, not yet gone
};

}  // namespace pa
