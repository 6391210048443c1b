#pragma once
// A small counted store on a character or a factory point, and the pile that shows it.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/save_system.h"
#include "platform/object.h"
#include "stacks/resource_stack.h"

namespace pa {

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

    void AddResource(const std::string& resource, int32_t value);
    int32_t GetResourcesCount(const std::string& resource) const;
    bool IsThereAvailablePlaceInCart() const { return BasketsCount < currentMaxBasketsCount; }
    int32_t AvailableSlotInStorage() const { return currentMaxBasketsCount - BasketsCount; }
    void UpgradeMaximumBasketsSize(int32_t value);
    void ResitCartSize() {
        currentMaxBasketsCount = MaxBasketsCount;
        _upgraded = false;
    }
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
    bool _upgraded = false;  // an upgrade applied before the first frame is kept
};

// Keeps a storage's goods across restarts: {"Wheat":2} under its save id. The goods come
// back on the first frame, once the piles and machines that follow the storage listen.
class ResourcesStorageSaver : public Saveable {
public:
    Ref<ResourcesStorage> _storage;
    template <class V>
    void fields(V& v) {
        Saveable::fields(v);
        v("_storage", _storage);
    }
    std::string Save() override;

protected:
    void Load() override;
    void onStart() override;

private:
    ResourcesStorage* storage() const;
    std::map<std::string, int32_t> _loaded;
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

    void UpdateStack(const std::string& resource, int32_t amount);
    ResourceStack* stack() const { return _stack.get(); }

protected:
    void onCreate() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    Ref<ResourceStack> _stack;
};

}  // namespace pa
