/*
 * Runs the carried piles: slots that show and hide, the stacks that hand them out, and the
 * managers that make a pile follow a count. An ItemStack treats its first ItemsCount slots as
 * used; a manager pushes or pops a slot and then tells it to show or hide, as the stack itself
 * changes only the count. StackManager and StackLayout listen to the inventory and compare totals,
 * while ResourceStackManager listens to a ResourcesStorage and hears signed changes. The piles
 * only mirror these counts and do not write them back.
 */
#include "stacks/stacks.h"

#include "stacks/full_stack_feedback.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/engine.h"
#include "platform/render.h"

namespace pa {

namespace {
// A copy of a template as a child; without an engine (tests) an empty stand-in.
GameObject* instantiateTemplate(Component& owner, const Template* t, GameObject* parent) {
    if (!t) return nullptr;
    if (Engine* e = owner.services().engine) return e->loader().instantiate(*t, owner.scene(), parent);
    return owner.scene().createObject(t->id, parent);
}
}  // namespace

// ---- slots ----

void StackItemComponent::onCreate() { item = object().get<StackItem>(); }

void StackItem::onCreate() { gather(); }

// Called on creation and again before a show or hide, so animation components attached later are
// still found as long as the list is empty. A list that already has entries is kept as it is.
void StackItem::gather() {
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
    // Only active children count, and the slots found are switched off below. A repeat call
    // therefore collects just the slots that are active at that moment.
    for (GameObject* ch : object().children())
        if (ch->activeSelf())
            if (auto* si = ch->get<StackItem>()) items.emplace_back(si);
    _childCount = int32_t(items.size());
    for (auto& it : items)
        if (it) it->object().setActive(false);
    ItemsCount = 0;
}

// Returns the slot at the old count: with ItemsCount 2 it gives items[2] and leaves 3, and a Pop
// right after gives items[2] back. A full pile returns null and keeps its count.
StackItem* ItemStack::Push() {
    if (ItemsCount >= _childCount) return nullptr;
    return items[size_t(ItemsCount++)].get();
}

StackItem* ItemStack::Pop() {
    if (ItemsCount < 1) return nullptr;
    return items[size_t(--ItemsCount)].get();
}

// Only the count goes to zero; no slot has its DisableItem called here.
void ItemStack::Empty() {
    while (ItemsCount > 0) Pop();
}

// ---- the player's piles ----

void StackManager::onCreate() {
    if (inventory) inventory->onResourcesUpdate.Add(this, [this] { UpdateStackItems(); });
    if (animationStartLocation) animationStartLocation->Value = object().position();
}

void StackManager::onStart() { startRoutine(FirstUpdate(), "FirstUpdate"); }

Routine StackManager::FirstUpdate() {
    // Items already in the inventory at the start may raise no event, so one pass is made by hand
    // a frame later.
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
        const int32_t shown = is->ItemsCount;
        if (target > shown)
            for (int32_t i = shown; i < target; ++i) AddStackItem(s.resource);
        else
            for (int32_t i = target; i < shown; ++i) RemoveStackItem(s.resource);
        // A pile that is empty from the start goes through both loops without a step, so its
        // component is switched off here. After a pop to zero RemoveStackItem has already done so.
        if (count == 0 && is->enabled()) RemoveStack(s);
    }
}

void StackManager::AddStackItem(const std::string& resource) {
    StackList* s = GetStack(resource);
    ItemStack* is = s ? s->stack() : nullptr;
    if (!is) return;
    // Read before the push, which raises the count. The first item has to enable the pile, and
    // that moves it from the second placing pass to the first.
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
    // Only the ItemStack component is disabled, as the mark of an unused pile. The object stays
    // active, so a slot that is still flying out can finish.
    if (ItemStack* is = s.stack()) is->setEnabled(false);
    UpdateStackPositions();
}

void StackManager::UpdateStackPositions() {
    // The offset runs on from the first pass into the second, so disabled piles line up behind the
    // enabled ones and leave no gaps between them.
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

// ---- mixed piles ----

void ResourceStackItem::SetResource(const std::string& r) {
    // The new visual has to become the slot's first child, because GameStack::Pop takes
    // children().front() as the visual of the item.
    resource = r;
    GameObject& o = object();
    if (!o.children().empty()) {
        // detached first, so the dying visual never counts as the slot's first child
        GameObject* old = o.children().front();
        old->setParent(nullptr, true);
        scene().destroy(old);
    }
    // By now the type is recorded and the old visual is gone. Without a catalogue or template the
    // slot stays bare, but Pop can still match it by type.
    if (!_resourceStackItemsSo) return;
    auto prefabs = (*_resourceStackItemsSo)[r];
    if (prefabs.empty() || !prefabs.front()) {
        Log::warn("No carried item template for \"" + r + "\"");
        return;
    }
    instantiateTemplate(*this, prefabs.front(), &o);
}

// Slots without a typed component are left out, so the result can be shorter than ItemsCount.
std::vector<std::string> ResourceStack::contents() const {
    std::vector<std::string> out;
    if (ItemStack* s = stack.get())
        for (int32_t i = 0; i < s->ItemsCount; ++i)
            if (StackItem* it = s->items[size_t(i)].get())
                if (auto* gi = it->object().get<GameStackItem<std::string>>()) out.push_back(gi->resource);
    return out;
}

// ---- counted store ----

void ResourcesStorage::onStart() {
    // Counted afresh from the map, so units added before the start are not counted twice. The
    // limit is reset too, which overrides an upgrade made earlier.
    BasketsCount = 0;
    for (auto& [k, v] : _resources) BasketsCount += v;
    currentMaxBasketsCount = MaxBasketsCount;
}

void ResourcesStorage::AddResource(const std::string& resource, int32_t value) {
    auto it = _resources.find(resource);
    // Widened to 64 bits so the sum cannot overflow before it is clamped. With 3 held and a value
    // of -5, the new count is 0 and listeners hear -2, the real change, not -5. The basket limit
    // is not applied here.
    const int64_t old = it == _resources.end() ? 0 : it->second;
    const int32_t now = int32_t(std::clamp<int64_t>(old + value, 0, INT32_MAX));
    if (now == old) return;
    _resources[resource] = now;
    const int32_t change = int32_t(now - old);
    BasketsCount += change;
    // The calls go through a copy, so a listener may subscribe or unsubscribe meanwhile without
    // breaking the loop; one removed during the round can still be called. BasketsCount is already
    // up to date for them.
    auto snapshot = _resourceAdded;
    for (auto& [owner, fn] : snapshot)
        if (fn) fn(resource, change);
}

int32_t ResourcesStorage::GetResourcesCount(const std::string& resource) const {
    auto it = _resources.find(resource);
    return it == _resources.end() ? 0 : it->second;
}

// The limit stays within 3 to 10: a value of 2 gives 3, and 15 gives 10.
void ResourcesStorage::UpgradeMaximumBasketsSize(int32_t value) { currentMaxBasketsCount = std::clamp(value, 3, 10); }

void ResourcesStorage::SubscribeToResourceAdded(const void* owner, Listener action) {
    _resourceAdded.emplace_back(owner, std::move(action));
}

void ResourcesStorage::UnsubscribeToResourceAdded(const void* owner) {
    // Removes each entry with this owner, so an owner that subscribed twice loses both listeners.
    std::erase_if(_resourceAdded, [owner](auto& e) { return e.first == owner; });
}

void ResourceStackManager::onCreate() {
    _stack = object().get<ResourceStack>();
    // A storage that is already linked wins; the search through the parents is only the fallback.
    // Subscribing as early as creation matters because UpdateStack hears changes, not totals, and
    // would not show units added before.
    if (!_storage) _storage = object().getInParent<ResourcesStorage>(true);
    if (ResourcesStorage* s = _storage.get())
        s->SubscribeToResourceAdded(this, [this](const std::string& r, int32_t n) { UpdateStack(r, n); });
    else
        Log::warn("Resource pile on " + object().name + " has no storage");
}

void ResourceStackManager::onDestroy() {
    if (ResourcesStorage* s = _storage.get()) s->UnsubscribeToResourceAdded(this);
}

void ResourceStackManager::UpdateStack(const std::string& resource, int32_t amount) {
    ResourceStack* st = _stack.get();
    if (!st) return;
    if (amount > 0) {
        for (int32_t i = 0; i < amount; ++i) {
            StackItem* slot = st->Push(resource);
            if (!slot) break;  // full: the storage keeps the count, the pile shows what fits
            // gatherSlots switched the slot object off, and hideFreeSlot may have switched off its
            // renderer, so both are turned on again before the slot's animations hear of it.
            slot->object().setActive(true);
            if (auto* mr = slot->object().get<MeshRenderer>()) mr->setEnabled(true);
            slot->EnableItem();
        }
        return;
    }
    for (int32_t i = 0; i < -amount; ++i) {
        StackItem* slot = st->Pop(resource);
        // Null means the pile is empty or holds no item of this type; a further pull would find
        // the same.
        if (!slot) break;
        // The returned slot may already be in use again: pulling wood from wood, stone, stone
        // returns slot 0, which by then holds a stone. So the pulled visual is reached through
        // poppedTransform, and the slot itself is not switched off.
        if (slot->components.empty()) {
            // no exit animation to carry the pulled-out visual away
            if (GameObject* v = st->poppedTransform.get()) scene().destroy(v);
            st->poppedTransform.reset();
        } else {
            slot->DisableItem();
        }
    }
}

// ---- layout-driven pile ----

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
    // Without an inventory or a capacity table, updates add nothing. AddToStack does not ask here,
    // so it can go past the capacity.
    if (!inventory || !inventory->stackCapacities) return false;
    return currentStackCount < (*inventory->stackCapacities)[resource];
}

void StackLayout::UpdateStack() {
    if (!inventory) return;
    // items already on their way out are not counted again
    const int32_t shown = currentStackCount;
    const int32_t diff = inventory->GetCount(resource) - shown;
    if (diff > 0) {
        // Capacity is checked again on each pass: with a count of 12 and a capacity of 10 the pile
        // stops at 10, and later updates try the other two again.
        for (int32_t i = 0; i < diff; ++i) InstantiateStackObject();
    } else if (diff < 0) {
        currentStackCount += diff;  // gone from the count at the start of their removal
        _removing += -diff;
        startRoutine(Remove(-diff), "Remove");
    }
}

GameObject* StackLayout::makeCopy() {
    if (!resourcePrefab) return nullptr;
    GameObject* o = instantiateTemplate(*this, resourcePrefab, &object());
    if (!o) return nullptr;
    // Measured only while size is still -1 on all three axes. A size set in the data skips this,
    // and center then keeps its own value as well.
    if (size == glm::vec3(-1)) CalculateLayoutElementBounds(*o);
    _items.emplace_back(o);
    return o;
}

void StackLayout::InstantiateStackObject() {
    if (!CanAddToStack()) return;
    GameObject* o = makeCopy();
    // Counted even when no copy could be made, so the count still follows the inventory and the
    // next update does not try the same item again.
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
    // The newest item has the last cell of the grid, so the others keep their places and no new
    // layout is needed.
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
    // The floor of 0.05 keeps cells from collapsing or turning negative when no size was measured;
    // the floor of 1 below prevents a division by zero.
    const glm::vec3 cell = glm::max(size, glm::vec3(0.05f)) + spacing;
    const int32_t cols = std::max(1, columns), rws = std::max(1, rows);
    int32_t i = 0;
    for (auto& r : _items) {
        GameObject* o = r.get();
        // A destroyed object uses up no index, so the items after it move up and close the gap.
        if (!o) continue;
        const int32_t layer = i / (cols * rws), inLayer = i % (cols * rws);
        const glm::vec3 p{(float(inLayer % cols) - float(cols - 1) * 0.5f) * cell.x, float(layer) * cell.y,
                          -float(inLayer / cols) * cell.z};
        o->setLocalPosition(p - center);
        ++i;
    }
}

Routine StackLayout::Remove(int32_t n) {
    for (int32_t k = 0; k < n; ++k) {
        // the newest item not already leaving
        GameObject* o = nullptr;
        for (size_t i = _items.size(); i-- > 0;)
            if (GameObject* c = _items[i].get()) {
                o = c;
                // Taken off the list as its shrink begins, so another Remove running at the same
                // time picks a different object and layout gives this one no cell.
                _items.erase(_items.begin() + long(i));
                break;
            }
        if (o) {
            // The object may be destroyed by other means before the tween ends; the Ref then
            // yields null where a raw pointer would dangle.
            Ref<GameObject> ref(o);
            scene().tweens().scale(o, glm::vec3(0), 0.125f).onComplete([this, ref] {
                if (GameObject* g = ref.get()) scene().destroy(g);
            });
        }
        _removing = std::max(0, _removing - 1);
        co_await Wait::seconds(0.125f);
    }
}

// ---- socket ----

void TransformSocket::lateUpdate() {
    // Without a target nothing happens. Position and, if wanted, rotation are copied in world
    // space; scale is left alone.
    GameObject* t = _socketTransform.get();
    if (!t) return;
    t->setPosition(object().position());
    if (updateRotation) t->setRotation(object().rotation());
}

// The component names match what typeName() returns in stacks.h, so change both together.
void registerStackTypes(TypeRegistry& t) {
    registerFullStackTypes(t);
    t.component<StackItem>("StackItem");
    t.component<ItemStack>("ItemStack");
    t.component<StackManager>("StackManager");
    t.component<ResourceStackItem>("ResourceStackItem");
    t.component<ResourceStack>("ResourceStack");
    t.component<ResourcesStorage>("ResourcesStorage");
    t.component<ResourceStackManager>("ResourceStackManager");
    t.component<StackLayout>("StackLayout");
    t.component<TransformSocket>("TransformSocket");
    t.asset<BasketsSize>("BasketsSize");
}

}  // namespace pa
