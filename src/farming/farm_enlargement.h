#pragma once
// Field enlargement: each step reveals a hidden row of plots, takes a fence away and grows
// the field's trigger; the step is bought on an extension pad by standing on it while
// coins run into its price.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "core/beat.h"
#include "core/inventory.h"
#include "platform/physics.h"
#include "platform/routine.h"
#include "platform/ui.h"

namespace pa {

// A box: the field's trigger after a step.
struct ColliderBounds {
    glm::vec3 center{0};
    glm::vec3 size{1};
    template <class V>
    void fields(V& v) {
        v("center", center);
        v("size", size);
    }
};

// One enlargement step, on the farm area's object (in step order).
class FarmAreaUpgrader : public Component {
public:
    ColliderBounds colliderBounds;
    Ref<GameObject> upgradableArea;  // the hidden part this step reveals, with its plots
    Ref<GameObject> border;          // the fence this step removes
    // How the area's outline follows the step: moved by outlineShift and given outlineSize
    // (none: keep its size).
    glm::vec3 outlineShift{0, 0, -2};
    glm::vec3 outlineSize{0};
    template <class V>
    void fields(V& v) {
        v("colliderBounds", colliderBounds);
        v("upgradableArea", upgradableArea);
        v("border", border);
        v("outlineShift", outlineShift);
        v("outlineSize", outlineSize);
    }
    static constexpr float kIndicatorSeconds = 0.5f;

    // Does the step once; a second call changes nothing.
    void Upgrade();
    bool IsUpgraded() const { return _isUpgraded; }

protected:
    bool wantsUpdate() const override { return false; }

private:
    bool _isUpgraded = false;
};

// The extension pad of a field's next step: a child of the farm area.
class FarmExtender : public Component {
public:
    // The number of the island the pad stands on, for the land reports; the world sets it.
    static std::function<int32_t(const GameObject&)> landIndexOf;

    InventoryDataContext* _inventoryDataContext = nullptr;
    std::string resource = "Coin";
    int32_t requiredResources = 0;
    Ref<FarmAreaUpgrader> _farmAreaUpgrader;
    Ref<Label> resourceText;
    std::string _countSFX;
    template <class V>
    void fields(V& v) {
        v("_inventoryDataContext", _inventoryDataContext);
        v("resource", resource);
        v("requiredResources", requiredResources);
        v("_farmAreaUpgrader", _farmAreaUpgrader);
        v("resourceText", resourceText);
        v("_countSFX", _countSFX);
    }
    static constexpr const char* kRoutine = "Deduct";
    static constexpr const char* kLandType = "seed_land";

    void StartDeductingResources();
    void StopDeducting();
    bool Deducting() const { return isRoutineRunning(kRoutine); }
    int32_t AuthoredPrice() { return authored(); }
    // A restored rest of the price, within 0..the authored price.
    void RestorePrice(int32_t price);
    bool callOperation(std::string_view name) override;  // "StartDeductingResources", "StopDeducting"

protected:
    void onCreate() override { authored(); }
    void onStart() override;
    void onDestroy() override { stopSound(); }
    bool wantsUpdate() const override { return false; }

private:
    static constexpr double kLastPerSecond = 60;  // the pace of the last few units
    Routine Deduct();
    void report(bool success);
    void showPrice();
    void stopSound();
    int32_t startMoney = 0;
    // the price as authored, taken before anything restores or pays it (the field's saver
    // runs before its pad is created)
    int32_t authored() {
        if (!_priceKnown) _authoredPrice = std::max(requiredResources, 0);
        _priceKnown = true;
        return _authoredPrice;
    }
    int32_t _authoredPrice = 0;
    bool _priceKnown = false;
    bool _started = false;
    bool _soundPlaying = false;
};

}  // namespace pa
