#pragma once
// Factories and silos, served by a character standing at their points (no button). At a
// factory's input the character unloads one unit at a time from its cart; the machine turns
// each arrival into its product after a delay; at the output the character loads the
// product. At a silo the character turns inventory goods into baskets in its cart.
#include <cstdint>
#include <string>

#include "activities/activity_module.h"
#include "activities/activity_upgrader.h"
#include "core/inventory.h"
#include "platform/object.h"
#include "stacks/baskets_size.h"
#include "stacks/resources_storage.h"

namespace pa {

// Seconds no upgrade can shorten a step below.
constexpr float kMinStationSeconds = 0.1f;

class FactoryInputArea : public Component, public IActivityArea {
public:
    int32_t _id = 0;
    Ref<ResourcesStorage> storage;
    std::string _resource;
    float ProductionDuration = 1.0f;

    template <class V>
    void fields(V& v) {
        v("ID", _id);
        v("storage", storage);
        v("_resource", _resource);
        v("ProductionDuration", ProductionDuration);
    }

    int32_t ID() const override { return _id; }
    // Room left in the factory's input.
    bool IsAvailable() const override { return storage && storage->IsThereAvailablePlaceInCart(); }
    void SetIsAvailable(bool) override {}
    GameObject* ActivityTransform() const override { return &object(); }
    void GetResources(int32_t itemCount);

protected:
    bool wantsUpdate() const override { return false; }
};

class FactoryOutputArea : public Component, public IActivityArea {
public:
    int32_t _id = 0;
    Ref<ResourcesStorage> storage;
    std::string _resource;
    float ProductionDuration = 1.0f;
    // When set, what is collected here goes into these goods instead of the cart.
    InventoryDataContext* _inventory = nullptr;

    template <class V>
    void fields(V& v) {
        v("ID", _id);
        v("storage", storage);
        v("_resource", _resource);
        v("ProductionDuration", ProductionDuration);
        v("_inventory", _inventory);
    }

    int32_t ID() const override { return _id; }
    // Product waiting at the output.
    bool IsAvailable() const override { return storage && storage->GetResourcesCount(_resource) > 0; }
    void SetIsAvailable(bool) override {}
    GameObject* ActivityTransform() const override { return &object(); }
    // Takes the units out; the number actually taken.
    int32_t ProduceResources(int32_t itemCount);

protected:
    bool wantsUpdate() const override { return false; }
};

class SiloArea : public Component, public IActivityArea {
public:
    int32_t _id = 0;
    BasketsSize* basketsSize = nullptr;
    InventoryDataContext* inventoryDataContext = nullptr;
    std::string _resource;
    float ProductionDuration = 1.6f;
    float currentProductionDuration = 1.6f;

    template <class V>
    void fields(V& v) {
        v("ID", _id);
        v("basketsSize", basketsSize);
        v("inventoryDataContext", inventoryDataContext);
        v("_resource", _resource);
        v("ProductionDuration", ProductionDuration);
    }

    int32_t ID() const override { return _id; }
    bool IsAvailable() const override { return true; }
    void SetIsAvailable(bool) override {}
    GameObject* ActivityTransform() const override { return &object(); }
    // Units of the inventory one basket costs; 0 when the table has none (no basket is made).
    int32_t BasketSize() const;
    bool CanPay() const;
    // Pays one basket from the inventory; false (nothing taken) when it cannot.
    bool ProduceResources(GameObject* characterTransform);
    void updateProductionSpeed(float value) { currentProductionDuration = std::max(value, kMinStationSeconds); }

protected:
    void onCreate() override { currentProductionDuration = ProductionDuration; }
    bool wantsUpdate() const override { return false; }
};

// The machine between a factory's input and output.
class FactoryTransferItemsInStorage : public Component {
public:
    Ref<FactoryInputArea> storageFactoryInput;
    Ref<FactoryOutputArea> storageFactoryOutput;
    float transferDuration = 2.0f;
    float currentTransferDuration = 2.0f;

    template <class V>
    void fields(V& v) {
        v("storageFactoryInput", storageFactoryInput);
        v("storageFactoryOutput", storageFactoryOutput);
        v("transferDuration", transferDuration);
    }

    void UpdateFactoryTransferSpeed(float value) { currentTransferDuration = std::max(value, kMinStationSeconds); }
    int32_t Converting() const { return _converting; }

protected:
    void onCreate() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    Routine Transfer(std::string resource, int32_t amount);
    Ref<ResourcesStorage> _listening;
    int32_t _converting = 0;
};

// On a character with a cart: one base for the three kinds of point.
class StationController : public Component, public IActivityController {
public:
    bool IsDoingThisActivity() const override { return _doing; }
    void OnActivityAreaEnter(IActivityArea* area) override;
    void OnActivityAreaExit(IActivityArea* area) override;
    ResourcesStorage* cart() const { return _storage.get(); }

protected:
    void onCreate() override;
    bool wantsUpdate() const override { return false; }
    virtual bool accepts(IActivityArea* area) const = 0;
    virtual Routine Serve() = 0;
    // The cart's pile flies its items to or from the point; the point's pile to or from us.
    void pointPiles(GameObject& point);
    bool refuse();

    Ref<ResourcesStorage> _storage;
    Ref<Component> _currentArea;
    bool _doing = false;
};

class FactoryInputActivity : public StationController {
protected:
    bool accepts(IActivityArea* area) const override { return dynamic_cast<FactoryInputArea*>(area); }
    Routine Serve() override;

private:
    bool canUnload(FactoryInputArea& a) const;
};

class FactoryOutputActivity : public StationController {
protected:
    bool accepts(IActivityArea* area) const override { return dynamic_cast<FactoryOutputArea*>(area); }
    Routine Serve() override;

private:
    bool canLoad(FactoryOutputArea& a) const;
};

class SiloActivity : public StationController {
protected:
    bool accepts(IActivityArea* area) const override { return dynamic_cast<SiloArea*>(area); }
    Routine Serve() override;

private:
    bool canFill(SiloArea& a) const;
};

// Upgrade steps of a factory or a silo, by level.
class IUpgradeBehaviour {
public:
    virtual ~IUpgradeBehaviour() = default;
    virtual void Upgrade(int32_t level) = 0;
};

class FactoryUpgradeCapacity : public Component, public IUpgradeBehaviour {
public:
    Ref<FactoryTransferItemsInStorage> factoryTransferItemsInStorage;
    template <class V>
    void fields(V& v) {
        v("factoryTransferItemsInStorage", factoryTransferItemsInStorage);
    }
    void Upgrade(int32_t level) override;

protected:
    bool wantsUpdate() const override { return false; }
};

class FactoryUpgradeSpeed : public Component, public IUpgradeBehaviour {
public:
    Ref<FactoryTransferItemsInStorage> factoryTransferItemsInStorage;
    float increaseSpeed = 0.5f;
    template <class V>
    void fields(V& v) {
        v("factoryTransferItemsInStorage", factoryTransferItemsInStorage);
        v("increaseSpeed", increaseSpeed);
    }
    void Upgrade(int32_t level) override;

protected:
    bool wantsUpdate() const override { return false; }
};

class SiloUpgrade : public Component, public IUpgradeBehaviour {
public:
    Ref<SiloArea> siloArea;
    float increaseSpeed = 0.5f;
    template <class V>
    void fields(V& v) {
        v("siloArea", siloArea);
        v("increaseSpeed", increaseSpeed);
    }
    void Upgrade(int32_t level) override;

protected:
    bool wantsUpdate() const override { return false; }
};

// Applies the bought level of its activity to every upgrade step on its object, on the first
// frame and after each purchase, so a restart keeps what was bought.
class StationUpgrader : public ActivityUpgrader {
public:
    using ActivityUpgrader::UpgradeActivity;
    void UpgradeActivity() override;
};

}  // namespace pa
