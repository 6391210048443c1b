#pragma once
// Mixed piles of typed items; an item can be pulled from the middle.
#include <string>
#include <vector>

#include "core/catalogues.h"
#include "platform/object.h"
#include "stacks/item_stack.h"

namespace pa {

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
    void SetResource(const std::string& r) override;
};

class ResourceStack : public GameStack<std::string> {
public:
    // Types bottom to top, for checks and debugging.
    std::vector<std::string> contents() const;
};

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

}  // namespace pa
