#pragma once
// Small place components of the island's content.
#include <optional>
#include <string>
#include <vector>

#include "core/event_channels.h"
#include "core/inventory.h"
#include "core/tutorial_channel.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "ui/floating_note.h"

namespace pa {

// Runs bound operations when a collider with the tag enters or leaves its trigger
// (opening the upgrade board's panel when the farmer walks up to it, for example).
class PlayerTrigger : public Component {
public:
    std::string tag = "Player";
    std::vector<UiCall> onEnter, onExit;
    template <class V>
    void fields(V& v) {
        v("tag", tag);
        v("onEnter", onEnter);
        v("onExit", onExit);
    }

protected:
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    bool wantsUpdate() const override { return false; }

private:
    int inside_ = 0;
};

// The seed stall: walking in tops the farmer's seeds up to a number, paid in coins. A
// farmer with no coins and almost no seeds gets a free handful, so a game never sticks.
class SeedStand : public Component {
public:
    InventoryDataContext* _inventory = nullptr;
    std::vector<std::string> _seeds{"Seed/Wheat", "Seed/Carrot"};
    std::string _currency = "Coin";
    int32_t _topUpTo = 30;
    int32_t _pricePerSeed = 1;
    int32_t _freeBelow = 6;
    int32_t _freeAmount = 12;
    EventSO<>* _notEnoughCoins = nullptr;
    Ref<FloatingNote> _note;  // says what was sold and what it cost
    TutorialChannel* tutorial = nullptr;  // none: no tutorial
    int32_t phase = -1;                    // the step a visit achieves
    template <class V>
    void fields(V& v) {
        v("_inventory", _inventory);
        v("_seeds", _seeds);
        v("_currency", _currency);
        v("_topUpTo", _topUpTo);
        v("_pricePerSeed", _pricePerSeed, kNotNegative);
        v("_freeBelow", _freeBelow);
        v("_freeAmount", _freeAmount);
        v("_notEnoughCoins", _notEnoughCoins);
        v("_note", _note);
        v("tutorial", tutorial);
        v("phase", phase);
    }
    // Returns the seeds bought for one kind.
    int32_t TopUp(const std::string& seed);
    // "+12 wheat seeds, +18 carrot seeds for 30 coins": what one visit sold.
    static std::string Receipt(const std::vector<std::pair<std::string, int32_t>>& bought, int64_t paid,
                               const std::string& currency);

protected:
    void onTriggerEnter(Collider& other) override;
    bool wantsUpdate() const override { return false; }
};

// The island grounds' layers: the first island's, and the later islands' and their bridges'.
constexpr uint32_t kWalkableGroundLayers = (1u << 9) | (1u << 10);

// The point of walkable ground (the top of an active solid box on those layers) nearest to
// `want`, a little inside the edge; none when the scene has no such ground.
std::optional<glm::vec3> NearestWalkableGround(Scene& scene, const glm::vec3& want);

}  // namespace pa
