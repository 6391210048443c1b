#pragma once
// Carried piles: views with pre-placed slots that follow counts kept elsewhere (the
// inventory, a small counted store).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/catalogues.h"
#include "core/inventory.h"
#include "core/save_system.h"
#include "platform/content.h"
#include "platform/variables.h"

namespace pa {

class StackItem;

// Base of the slot animations: hears when its slot is shown and hidden.
class StackItemComponent : public Component {
public:
    Ref<StackItem> item;
    virtual void EnableItem() {}
    virtual void DisableItem() {}

protected:
    void onCreate() override;
    bool wantsUpdate() const override { return false; }
};

// One pre-placed slot of a pile.
class StackItem : public Component {
public:
    std::vector<Ref<StackItemComponent>> components;
    template <class V>
    void fields(V& v) {
        v("components", components);
    }
    const char* typeName() const override { return "StackItem"; }

    // With no item components the slot shows and hides itself.
    virtual void EnableItem();
    virtual void DisableItem();

protected:
    void onCreate() override;
    bool wantsUpdate() const override { return false; }

private:
    void gather();
};

// The slots of one pile, children of its object; the first ItemsCount are in use.
class ItemStack : public Component {
public:
    std::vector<Ref<StackItem>> items;
    int32_t ItemsCount = 0;
    const char* typeName() const override { return "ItemStack"; }

    StackItem* Push();
    StackItem* Pop();
    bool IsEmpty() const { return ItemsCount == 0; }
    bool IsFull() const { return ItemsCount >= _childCount; }
    void Empty();
    int32_t capacity() const { return _childCount; }
    // Gathers the slots now (on creation; again when built in code).
    void gatherSlots();

protected:
    void onCreate() override { gatherSlots(); }
    bool wantsUpdate() const override { return false; }

private:
    int32_t _childCount = 0;
};

struct StackList {
    std::string resource;
    Ref<GameObject> gameObject;
    template <class V>
    void fields(V& v) {
        v("resource", resource);
        v("gameObject", gameObject);
    }
    ItemStack* stack() const { return gameObject ? gameObject->get<ItemStack>() : nullptr; }
};

// The player's back: one pile per resource type, in a row.
class StackManager : public Component {
public:
    InventoryDataContext* inventory = nullptr;
    Vector3Variable* animationStartLocation = nullptr;
    std::vector<StackList> stacks;
    float stackWidth = 0.4f;

    template <class V>
    void fields(V& v) {
        v("inventory", inventory);
        v("animationStartLocation", animationStartLocation);
        v("stacks", stacks);
        v("stackWidth", stackWidth);
    }
    const char* typeName() const override { return "StackManager"; }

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

// A slot of a mixed pile: which type it holds.
template <class T>
class GameStackItem : public Component {
public:
    T resource{};
    virtual void SetResource(const T& r) { resource = r; }

protected:
    bool wantsUpdate() const override { return false; }
};

// A mixed pile of typed items over an ItemStack; items can be pulled from the middle.
template <class T>
class GameStack : public Component {
public:
    Ref<ItemStack> stack;
    Ref<GameObject> poppedTransform;  // the visual of the item last pulled out

    StackItem* Push(const T& resource);
    StackItem* Pop(const T& resource);

protected:
    void onCreate() override {
        if (!stack) stack = object().template get<ItemStack>();
    }
    bool wantsUpdate() const override { return false; }
};

// The visual of a resource slot is a copy of the resource's first template.
class ResourceStackItem : public GameStackItem<std::string> {
public:
    ResourcesPrefab* _resourceStackItemsSo = nullptr;
    template <class V>
    void fields(V& v) {
        v("_resourceStackItemsSo", _resourceStackItemsSo);
    }
    const char* typeName() const override { return "ResourceStackItem"; }
    void SetResource(const std::string& r) override;
};

class ResourceStack : public GameStack<std::string> {
public:
    const char* typeName() const override { return "ResourceStack"; }
    // Types bottom to top, for checks and debugging.
    std::vector<std::string> contents() const;
};

// A small counted store on a character or a factory point.
class ResourcesStorage : public Component {
public:
    using Listener = std::function<void(const std::string&, int32_t)>;
    int32_t BasketsCount = 0;
    int32_t MaxBasketsCount = 5;
    int32_t currentMaxBasketsCount = 5;

    template <class V>
    void fields(V& v) {
        v("MaxBasketsCount", MaxBasketsCount);
    }
    const char* typeName() const override { return "ResourcesStorage"; }

    void AddResource(const std::string& resource, int32_t value);
    int32_t GetResourcesCount(const std::string& resource) const;
    bool IsThereAvailablePlaceInCart() const { return BasketsCount < currentMaxBasketsCount; }
    int32_t AvailableSlotInStorage() const { return currentMaxBasketsCount - BasketsCount; }
    void UpgradeMaximumBasketsSize(int32_t value);
    void ResitCartSize() { currentMaxBasketsCount = MaxBasketsCount; }
    // The owner keys the listener for removal.
    void SubscribeToResourceAdded(const void* owner, Listener action);
    void UnsubscribeToResourceAdded(const void* owner);
    const std::map<std::string, int32_t>& resources() const { return _resources; }

protected:
    void onCreate() override { currentMaxBasketsCount = MaxBasketsCount; }
    void onStart() override;
    bool wantsUpdate() const override { return false; }

private:
    std::map<std::string, int32_t> _resources;
    std::vector<std::pair<const void*, Listener>> _resourceAdded;
};

// A machine's pile following a ResourcesStorage.
class ResourceStackManager : public Component {
public:
    Ref<ResourcesStorage> _storage;
    glm::vec3 targetPosition{0};

    template <class V>
    void fields(V& v) {
        v("_storage", _storage);
        v("targetPosition", targetPosition);
    }
    const char* typeName() const override { return "ResourceStackManager"; }

    void UpdateStack(const std::string& resource, int32_t amount);
    ResourceStack* stack() const { return _stack.get(); }

protected:
    void onCreate() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    Ref<ResourceStack> _stack;
};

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
    const char* typeName() const override { return "StackLayout"; }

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

// Copies its world placement to another object each frame.
class TransformSocket : public Component {
public:
    Ref<GameObject> _socketTransform;
    bool updateRotation = true;
    template <class V>
    void fields(V& v) {
        v("_socketTransform", _socketTransform);
        v("updateRotation", updateRotation);
    }
    const char* typeName() const override { return "TransformSocket"; }

protected:
    void lateUpdate() override;
};

// Resource type -> units per basket (read by the silo).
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

// ---- GameStack ----

// Disables the slot's own renderer; the slot itself stays active.
void hideFreeSlot(StackItem& slot);

template <class T>
StackItem* GameStack<T>::Push(const T& r) {
    ItemStack* s = stack.get();
    if (!s) return nullptr;
    StackItem* slot = s->Push();
    if (slot)
        if (auto* gi = slot->object().template get<GameStackItem<T>>()) gi->SetResource(r);
    return slot;
}

template <class T>
StackItem* GameStack<T>::Pop(const T& r) {
    ItemStack* s = stack.get();
    if (!s || s->IsEmpty()) return nullptr;
    std::vector<T> popped;  // last in, first out
    StackItem* last = nullptr;
    while (!s->IsEmpty()) {
        last = s->Pop();
        auto* gi = last ? last->object().template get<GameStackItem<T>>() : nullptr;
        popped.push_back(gi ? gi->resource : T{});
        if (gi && gi->resource == r) break;
    }
    StackItem* result = nullptr;
    T top = popped.back();
    popped.pop_back();
    if (top == r) {
        result = last;
        GameObject& o = last->object();
        if (!o.children().empty()) {
            GameObject* visual = o.children().front();
            visual->setParent(nullptr, true);
            poppedTransform = visual;
        } else {
            poppedTransform.reset();
        }
    } else {
        Push(top);  // nothing of that type: the pile stays as it was
    }
    for (auto it = popped.rbegin(); it != popped.rend(); ++it) Push(*it);
    // the first free slot: its own renderer goes off; when it is not the popped slot, the
    // visual it still holds is a stale copy of an item that moved down
    if (result && s->ItemsCount < int32_t(s->items.size()))
        if (StackItem* free = s->items[size_t(s->ItemsCount)].get()) {
            hideFreeSlot(*free);
            if (free != result)
                for (GameObject* ch : free->object().children()) ch->setActive(false);
        }
    return result;
}

void registerStackTypes(TypeRegistry& types);

}  // namespace pa
