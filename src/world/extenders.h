#pragma once
// Smaller extensions bought on a spot (an extra panda), and buildings that open with an
// island.
#include <cstdint>
#include <optional>
#include <string>

#include "core/beat.h"
#include "core/event_channels.h"
#include "core/inventory.h"
#include "core/save_system.h"
#include "platform/routine.h"
#include "platform/ui.h"

namespace pa {

class IAreaExtender {
public:
    virtual ~IAreaExtender() = default;
    virtual bool IsUpgraded() const = 0;
    virtual void Upgrade() = 0;
};

// Shows a panda that waits hidden until its extension is bought.
class PandaAreaExtender : public Component, public IAreaExtender {
public:
    Ref<GameObject> unluckablePanda;
    bool isupgraded = false;
    template <class V>
    void fields(V& v) {
        v("unluckablePanda", unluckablePanda);
        v("isupgraded", isupgraded);
    }
    bool IsUpgraded() const override { return isupgraded; }
    void Upgrade() override;

protected:
    bool wantsUpdate() const override { return false; }
};

struct AreaExtenderData {
    bool IsUpgraded = false;
    int32_t RequiredResources = 0;  // the price still to pay
    template <class V>
    void fields(V& v) {
        v("IsUpgraded", IsUpgraded);
        v("RequiredResources", RequiredResources);
    }
};

// A spot that takes the price from the player's stock while the player stands on it, and
// upgrades its extended area once paid. What remains to pay is saved.
class AreaExtender : public Saveable {
public:
    InventoryDataContext* _inventoryDataContext = nullptr;
    std::string resource = "Coin";
    int32_t requiredResources = 0;
    Ref<GameObject> extendedArea;
    Ref<Label> resourceText;
    std::string _countSFX;
    template <class V>
    void fields(V& v) {
        Saveable::fields(v);
        v("_inventoryDataContext", _inventoryDataContext);
        v("resource", resource);
        v("requiredResources", requiredResources);
        v("extendedArea", extendedArea);
        v("resourceText", resourceText);
        v("_countSFX", _countSFX);
    }

    void StartDeductingResources();
    void StopDeducting();
    bool Deducting() const { return isRoutineRunning(kRoutine); }
    static constexpr const char* kRoutine = "Deduct";
    std::string Save() override;
    bool callOperation(std::string_view name) override;  // "StartDeductingResources", "StopDeducting"

protected:
    void Load() override;
    void onStart() override;
    void OnDestroyed() override { stopSound(); }

private:
    static constexpr double kLastPerSecond = 60;  // the pace of the last few units
    Routine Deduct();
    IAreaExtender* target();
    void playSound();
    void stopSound();
    bool _soundPlaying = false;
};

// A building that opens when its island's spot is paid, and stays open.
class BuildingUnlocker : public Saveable {
public:
    Ref<GameObject> _building;
    StringEventSO* _onIslansUnlocked = nullptr;
    std::string _island;  // the save id of the island spot it waits for
    bool _isUnlocked = false;
    template <class V>
    void fields(V& v) {
        Saveable::fields(v);
        v("_building", _building);
        v("_onIslansUnlocked", _onIslansUnlocked);
        v("_island", _island);
        v("_isUnlocked", _isUnlocked);
    }

    void OnIslandUnlocked(std::string island);
    std::string Save() override { return _isUnlocked ? "True" : "False"; }

protected:
    void Load() override;
    void OnDestroyed() override;

private:
    void open();
    bool _listening = false;
};

// "True" or "False", as a saved flag is written; nothing for other texts.
std::optional<bool> parseSavedFlag(const std::string& text);

}  // namespace pa
