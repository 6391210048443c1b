/*
 * Keeps a grid of created objects in step with the inventory's count of one resource. An inventory
 * update, or the one pass made after the start, compares that count with currentStackCount, then
 * either adds copies that grow in or starts a routine that shrinks the newest ones away. The count
 * drops as soon as a removal starts, while _items loses its objects one by one, so for a short
 * time the two differ. AddToStack and RemoveFromStack change the pile directly, without tweens or
 * a look at the inventory.
 */
#include "stacks/stack_layout.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/object_pool.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace pa {

void StackLayout::onCreate() {
    if (inventory) inventory->onResourcesUpdate.Add(this, [this] { UpdateStack(); });
}

void StackLayout::onStart() { startRoutine(FirstUpdate(), "FirstUpdate"); }

Routine StackLayout::FirstUpdate() {
    co_await Wait::endOfFrame();
    UpdateStack();
}

void StackLayout::onDestroy() {
    if (inventory) inventory->onResourcesUpdate.Remove(this);
}

bool StackLayout::CanAddToStack() const {
    if (!inventory || !inventory->stackCapacities) return false;
    return currentStackCount < (*inventory->stackCapacities)[resource];
}

void StackLayout::UpdateStack() {
    if (!inventory) return;
    // items already on their way out are not counted again
    const int32_t shown = currentStackCount;
    // With 5 shown and 3 in the inventory, diff is -2 and the count falls to 3 at once, so a
    // further update during the removal finds 0 and starts no second one.
    const int32_t diff = inventory->GetCount(resource) - shown;
    if (diff > 0) {
        for (int32_t i = 0; i < diff; ++i) InstantiateStackObject();
    } else if (diff < 0) {
        currentStackCount += diff;  // gone from the count at the start of their removal
        _removing += -diff;
        startRoutine(Remove(-diff), "Remove");
    }
}

GameObject* StackLayout::makeCopy() {
    if (!resourcePrefab) return nullptr;
    GameObject* o = instantiateTemplate(services(), scene(), resourcePrefab, &object());
    if (!o) return nullptr;
    if (size == glm::vec3(-1)) CalculateLayoutElementBounds(*o);
    _items.emplace_back(o);
    return o;
}

void StackLayout::InstantiateStackObject() {
    if (!CanAddToStack()) return;
    GameObject* o = makeCopy();
    ++currentStackCount;
    if (!o) return;
    layout();
    o->setLocalScale(glm::vec3(0));
    scene().tweens().scale(o, glm::vec3(1), 0.25f);
}

void StackLayout::AddToStack() {
    if (makeCopy()) layout();
    ++currentStackCount;
}

void StackLayout::RemoveFromStack() {
    if (!_items.empty()) {
        if (GameObject* o = _items.back().get()) scene().destroy(o);
        _items.pop_back();
    }
    currentStackCount = std::max(0, currentStackCount - 1);
}

void StackLayout::CalculateLayoutElementBounds(GameObject& element) {
    auto* mr = element.get<MeshRenderer>();
    if (!mr) return;
    // the renderer's box is authored in the element's own space, so no scale to divide out
    size = mr->size;
    center = mr->offset;
}

void StackLayout::layout() {
    const glm::vec3 cell = glm::max(size, glm::vec3(0.05f)) + spacing;
    const int32_t cols = std::max(1, columns), rws = std::max(1, rows);
    int32_t i = 0;
    for (auto& r : _items) {
        GameObject* o = r.get();
        if (!o) continue;
        // With 2 columns and 2 rows, item 5 gets layer 1 and inLayer 1: half a cell along +x, one
        // cell up, and z 0.
        const int32_t layer = i / (cols * rws), inLayer = i % (cols * rws);
        const glm::vec3 p{(float(inLayer % cols) - float(cols - 1) * 0.5f) * cell.x, float(layer) * cell.y,
                          -float(inLayer / cols) * cell.z};
        o->setLocalPosition(p - center);
        ++i;
    }
}

// Items leave one after another, 0.125 s apart: for n = 3 the shrinks begin at about 0, 0.125 and
// 0.25 s.
Routine StackLayout::Remove(int32_t n) {
    for (int32_t k = 0; k < n; ++k) {
        // the newest item not already leaving
        GameObject* o = nullptr;
        for (size_t i = _items.size(); i-- > 0;)
            if (GameObject* c = _items[i].get()) {
                o = c;
                _items.erase(_items.begin() + long(i));
                break;
            }
        if (o) {
            Ref<GameObject> ref(o);
            scene().tweens().scale(o, glm::vec3(0), 0.125f).onComplete([this, ref] {
                if (GameObject* g = ref.get()) scene().destroy(g);
            });
        }
        _removing = std::max(0, _removing - 1);
        co_await Wait::seconds(0.125f);
    }
}

}  // namespace pa
