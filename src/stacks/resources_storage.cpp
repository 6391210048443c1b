#include "stacks/resources_storage.h"

#include <algorithm>

#include "platform/render.h"

namespace pa {

void ResourcesStorage::onStart() {
    BasketsCount = 0;
    for (auto& [k, v] : _resources) BasketsCount += v;
    currentMaxBasketsCount = MaxBasketsCount;
}

void ResourcesStorage::AddResource(const std::string& resource, int32_t value) {
    auto it = _resources.find(resource);
    const int64_t old = it == _resources.end() ? 0 : it->second;
    const int32_t now = int32_t(std::clamp<int64_t>(old + value, 0, INT32_MAX));
    if (now == old) return;
    _resources[resource] = now;
    const int32_t change = int32_t(now - old);
    BasketsCount += change;
    auto snapshot = _resourceAdded;
    for (auto& [owner, fn] : snapshot)
        if (fn) fn(resource, change);
}

int32_t ResourcesStorage::GetResourcesCount(const std::string& resource) const {
    auto it = _resources.find(resource);
    return it == _resources.end() ? 0 : it->second;
}

void ResourcesStorage::UpgradeMaximumBasketsSize(int32_t value) { currentMaxBasketsCount = std::clamp(value, 3, 10); }

void ResourcesStorage::SubscribeToResourceAdded(const void* owner, Listener action) {
    _resourceAdded.emplace_back(owner, std::move(action));
}

void ResourcesStorage::UnsubscribeToResourceAdded(const void* owner) {
    std::erase_if(_resourceAdded, [owner](auto& e) { return e.first == owner; });
}

void ResourceStackManager::onCreate() {
    _stack = object().get<ResourceStack>();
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
            slot->object().setActive(true);
            if (auto* mr = slot->object().get<MeshRenderer>()) mr->setEnabled(true);
            slot->EnableItem();
        }
        return;
    }
    for (int32_t i = 0; i < -amount; ++i) {
        StackItem* slot = st->Pop(resource);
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
