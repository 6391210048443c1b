#pragma once
// The slots of a carried pile: pre-placed children shown and hidden as the count changes.
#include <cstdint>
#include <vector>

#include "platform/object.h"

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

// Disables the slot's own renderer; the slot itself stays active.
void hideFreeSlot(StackItem& slot);

}  // namespace pa
