/*
 * Declares a row of single-resource piles that shows what the inventory holds. Each StackList ties
 * a resource key to the object whose ItemStack has the slots, and StackManager walks that list
 * both to match counts and to place the piles.
 */
#pragma once
// The player's back: one pile per resource type, in a row, following the inventory.
#include <string>
#include <vector>

#include "core/inventory.h"
#include "platform/variables.h"
#include "stacks/item_stack.h"

namespace pa {

struct StackList {
    std::string resource;
    Ref<GameObject> gameObject;
    template <class V>
    void fields(V& v) {
        v("resource", resource);
        v("gameObject", gameObject);
    }
    // Looked up anew on each call; null when the object is gone or has no ItemStack, so callers
    // check it.
    ItemStack* stack() const { return gameObject ? gameObject->get<ItemStack>() : nullptr; }
};

// The player's back: one pile per resource type, in a row.
class StackManager : public Component {
public:
    InventoryDataContext* inventory = nullptr;
    Vector3Variable* animationStartLocation = nullptr;
    // Keep one entry per resource: GetStack returns the first match. The list order is also the
    // order along the row.
    std::vector<StackList> stacks;
    float stackWidth = 0.4f;

    template <class V>
    void fields(V& v) {
        v("inventory", inventory);
        v("animationStartLocation", animationStartLocation);
        v("stacks", stacks);
        v("stackWidth", stackWidth);
    }

    void UpdateStackItems();
    void AddStackItem(const std::string& resource);
    void RemoveStackItem(const std::string& resource);
    void AddStack(StackList& stack);
    void RemoveStack(StackList& stack);
    void UpdateStackPositions();
    StackList* GetStack(const std::string& resource);

protected:
    void onCreate() override;
    void onStart() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    Routine FirstUpdate();
};

}  // namespace pa
