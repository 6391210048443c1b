/*
 * Shows carried resources as one pile per type, matching each pile's used slots to the inventory.
 * An inventory update leads to UpdateStackItems, which works out the difference for each pile and
 * pushes or pops one slot at a time through AddStackItem and RemoveStackItem. Each such step then
 * places the whole row again. The listener is added on creation and must be removed on
 * destruction, because it captures this object.
 */
#include "stacks/stack_manager.h"

#include <algorithm>

#include "platform/log.h"

namespace pa {

void StackManager::onCreate() {
    if (inventory) inventory->onResourcesUpdate.Add(this, [this] { UpdateStackItems(); });
    if (animationStartLocation) animationStartLocation->Value = object().position();
}

void StackManager::onStart() { startRoutine(FirstUpdate(), "FirstUpdate"); }

Routine StackManager::FirstUpdate() {
    co_await Wait::frame();
    UpdateStackItems();
}

void StackManager::onDestroy() {
    if (inventory) inventory->onResourcesUpdate.Remove(this);
}

StackList* StackManager::GetStack(const std::string& resource) {
    for (auto& s : stacks)
        if (s.resource == resource) return &s;
    return nullptr;
}

void StackManager::UpdateStackItems() {
    if (!inventory) return;
    for (auto& s : stacks) {
        ItemStack* is = s.stack();
        if (!is) continue;
        const int32_t count = inventory->GetCount(s.resource);
        // never more than the pile can show; the inventory keeps the true count
        const int32_t target = std::min(count, is->capacity());
        // With 12 in the inventory, a capacity of 10 and 7 shown, three slots are added; a later
        // drop from 12 to 11 leaves the target at 10 and changes nothing.
        const int32_t shown = is->ItemsCount;
        if (target > shown)
            for (int32_t i = shown; i < target; ++i) AddStackItem(s.resource);
        else
            for (int32_t i = target; i < shown; ++i) RemoveStackItem(s.resource);
        if (count == 0 && is->enabled()) RemoveStack(s);
    }
}

void StackManager::AddStackItem(const std::string& resource) {
    StackList* s = GetStack(resource);
    ItemStack* is = s ? s->stack() : nullptr;
    if (!is) return;
    const bool wasEmpty = is->IsEmpty();
    StackItem* slot = is->Push();
    if (slot) slot->EnableItem();
    // lay out after the push, so a pile reaching four items takes its full width at once
    if (wasEmpty) AddStack(*s);
    else UpdateStackPositions();
}

void StackManager::RemoveStackItem(const std::string& resource) {
    StackList* s = GetStack(resource);
    ItemStack* is = s ? s->stack() : nullptr;
    if (!is) return;
    if (StackItem* slot = is->Pop()) slot->DisableItem();
    if (is->IsEmpty()) RemoveStack(*s);
    else UpdateStackPositions();
}

void StackManager::AddStack(StackList& s) {
    if (ItemStack* is = s.stack()) is->setEnabled(true);
    UpdateStackPositions();
}

void StackManager::RemoveStack(StackList& s) {
    if (ItemStack* is = s.stack()) is->setEnabled(false);
    UpdateStackPositions();
}

// With stackWidth 0.4 and piles of 5, 0 and 2 items, the first sits at z 0, the third at -0.4 and
// the empty, disabled one last at -0.6.
void StackManager::UpdateStackPositions() {
    float offset = 0;
    auto place = [&](bool enabledPass) {
        for (auto& s : stacks) {
            ItemStack* is = s.stack();
            if (!is || is->enabled() != enabledPass) continue;
            s.gameObject->setLocalPosition({0, 0, -offset});
            offset += is->ItemsCount >= 4 ? stackWidth : stackWidth / 2;
        }
    };
    place(true);
    place(false);
}

}  // namespace pa
