/*
 * Hands out a pile's slots in child order and takes them back last first, with ItemsCount as the
 * boundary between used and free. Push and Pop only move that boundary; showing or hiding the
 * returned slot is the caller's job.
 */
#include "stacks/item_stack.h"

#include "platform/render.h"

namespace pa {

void StackItemComponent::onCreate() { item = object().get<StackItem>(); }

void StackItem::onCreate() { gather(); }

void StackItem::gather() {
    // A list already filled is kept. EnableItem and DisableItem also come through here, so they
    // work before onCreate has run.
    if (!components.empty()) return;
    for (auto* c : object().getAll<StackItemComponent>()) components.emplace_back(c);
}

void StackItem::EnableItem() {
    gather();
    if (components.empty()) {
        object().setActive(true);
        return;
    }
    for (auto& c : components)
        if (c) c->EnableItem();
}

void StackItem::DisableItem() {
    gather();
    if (components.empty()) {
        object().setActive(false);
        return;
    }
    for (auto& c : components)
        if (c) c->DisableItem();
}

void hideFreeSlot(StackItem& slot) {
    // the slot stays active: a slot just popped may still be flying out
    if (auto* mr = slot.object().get<MeshRenderer>()) mr->setEnabled(false);
}

void ItemStack::gatherSlots() {
    items.clear();
    // Inactive children are skipped and the gathered ones are then switched off, so a repeated
    // call finds only slots that are active again.
    for (GameObject* ch : object().children())
        if (ch->activeSelf())
            if (auto* si = ch->get<StackItem>()) items.emplace_back(si);
    _childCount = int32_t(items.size());
    for (auto& it : items)
        if (it) it->object().setActive(false);
    ItemsCount = 0;
}

StackItem* ItemStack::Push() {
    if (ItemsCount >= _childCount) return nullptr;
    return items[size_t(ItemsCount++)].get();
}

StackItem* ItemStack::Pop() {
    if (ItemsCount < 1) return nullptr;
    return items[size_t(--ItemsCount)].get();
}

void ItemStack::Empty() {
    while (ItemsCount > 0) Pop();
}

}  // namespace pa
