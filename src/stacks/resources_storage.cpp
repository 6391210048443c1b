/*
 * Counts goods per resource with a running total, and keeps a visible pile and a save in step with
 * them. Changes go through AddResource, which tells the listeners the amount that was really
 * applied; the pile manager answers by pushing or popping slots. The saver parses its text in Load
 * but waits until onStart to put the goods in, so that piles subscribed in onCreate hear of them.
 */
#include "stacks/resources_storage.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/render.h"

namespace pa {

void ResourcesStorage::onStart() {
    BasketsCount = 0;
    for (auto& [k, v] : _resources) BasketsCount += v;
    // An upgrade made before the start must survive, so the authored maximum is applied only when
    // there was none.
    if (!_upgraded) currentMaxBasketsCount = MaxBasketsCount;
}

void ResourcesStorage::AddResource(const std::string& resource, int32_t value) {
    auto it = _resources.find(resource);
    const int64_t old = it == _resources.end() ? 0 : it->second;
    // The sum is made in 64 bits so it cannot overflow before the clamp. With 2 in store, a value
    // of -5 gives 0, and listeners hear -2, not -5.
    const int32_t now = int32_t(std::clamp<int64_t>(old + value, 0, INT32_MAX));
    if (now == old) return;
    _resources[resource] = now;
    const int32_t change = int32_t(now - old);
    BasketsCount += change;
    // Iterates over a copy, since a listener may subscribe or unsubscribe during the call. One
    // removed in this round is still called once more.
    auto snapshot = _resourceAdded;
    for (auto& [owner, fn] : snapshot)
        if (fn) fn(resource, change);
}

int32_t ResourcesStorage::GetResourcesCount(const std::string& resource) const {
    auto it = _resources.find(resource);
    return it == _resources.end() ? 0 : it->second;
}

void ResourcesStorage::UpgradeMaximumBasketsSize(int32_t value) {
    // The limit stays within 3 to 10: 12 becomes 10 and 1 becomes 3.
    currentMaxBasketsCount = std::clamp(value, 3, 10);
    _upgraded = true;
}

void ResourcesStorage::SubscribeToResourceAdded(const void* owner, Listener action) {
    _resourceAdded.emplace_back(owner, std::move(action));
}

void ResourcesStorage::UnsubscribeToResourceAdded(const void* owner) {
    std::erase_if(_resourceAdded, [owner](auto& e) { return e.first == owner; });
}

ResourcesStorage* ResourcesStorageSaver::storage() const {
    return _storage ? _storage.get() : object().get<ResourcesStorage>();
}

std::string ResourcesStorageSaver::Save() {
    std::map<std::string, int32_t> goods;
    if (ResourcesStorage* s = storage()) goods = s->resources();
    // loaded but not yet placed (a save before the first start): those counts are what it holds
    for (auto& [k, v] : _loaded) goods[k] = v;
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (auto& [k, v] : goods)
        if (v > 0) j[k] = v;
    return j.dump();
}

void ResourcesStorageSaver::Load() {
    std::optional<std::string> text = Register();
    if (!text || text->empty()) return;
    auto j = parseJson(*text, false);
    if (j.is_discarded() || !j.is_object()) {
        KeepUnreadable("not a storage's goods");
        return;
    }
    for (auto& [k, v] : j.items()) {
        // One bad count rejects the whole text, including entries already taken, so goods are
        // never restored in part.
        if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > INT32_MAX) {
            KeepUnreadable("a count out of range");
            _loaded.clear();
            return;
        }
        _loaded[k] = int32_t(v.get<int64_t>());
    }
}

void ResourcesStorageSaver::onStart() {
    ResourcesStorage* s = storage();
    // Returning here leaves the loaded counts in place, so Save still writes them out.
    if (!s) {
        Log::warn("ResourcesStorageSaver " + object().name + " has no storage");
        return;
    }
    // Adds the difference, so the count ends at the saved value: 5 saved with 2 already in store
    // adds 3.
    for (auto& [k, v] : _loaded) s->AddResource(k, v - s->GetResourcesCount(k));
    // Once placed, the counts must go, or Save would keep writing them over the storage's current
    // ones.
    _loaded.clear();
}

void ResourceStackManager::onCreate() {
    // until someone points it elsewhere, items come and go at the pile itself, not at the
    // world's origin (goods restored at load arrive before any character has served it)
    if (targetPosition == glm::vec3(0)) targetPosition = object().position();
    _stack = object().get<ResourceStack>();
    if (!_storage) _storage = object().getInParent<ResourcesStorage>(true);
    if (ResourcesStorage* s = _storage.get())
        s->SubscribeToResourceAdded(this, [this](const std::string& r, int32_t n) { UpdateStack(r, n); });
    else
        Log::warn("Resource pile on " + object().name + " has no storage");
}

void ResourceStackManager::onDestroy() {
    // The listener captures this component, so it must not outlive it.
    if (ResourcesStorage* s = _storage.get()) s->UnsubscribeToResourceAdded(this);
}

void ResourceStackManager::UpdateStack(const std::string& resource, int32_t amount) {
    ResourceStack* st = _stack.get();
    if (!st) return;
    if (amount > 0) {
        for (int32_t i = 0; i < amount; ++i) {
            StackItem* slot = st->Push(resource);
            if (!slot) break;  // full: the storage keeps the count, the pile shows what fits
            slot->object().setActive(true);
            // Pop switches off the renderer of the slot it frees, so a reused slot needs it on
            // again.
            if (auto* mr = slot->object().get<MeshRenderer>()) mr->setEnabled(true);
            slot->EnableItem();
        }
        return;
    }
    for (int32_t i = 0; i < -amount; ++i) {
        StackItem* slot = st->Pop(resource);
        // The storage may hold more than the pile could show, so the pile can run out of this type
        // before the amount is used up.
        if (!slot) break;
        if (slot->components.empty()) {
            // no exit animation to carry the pulled-out visual away
            if (GameObject* v = st->poppedTransform.get()) scene().destroy(v);
            st->poppedTransform.reset();
        } else {
            slot->DisableItem();
        }
    }
}

}  // namespace pa
