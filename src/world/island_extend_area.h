#pragma once
// An island's extension spot: opened by a badge, then paid for by standing on it while the
// price runs down from the player's stock. Paid in full, it creates the island, raises the
// unlocked upgrade levels of the activities the island brings and announces the island.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "activities/upgrades.h"
#include "analytics/land_events.h"
#include "core/beat.h"
#include "core/callback.h"
#include "core/catalogues.h"
#include "core/event_channels.h"
#include "core/inventory.h"
#include "core/save_system.h"
#include "core/tutorial_channel.h"
#include "economy/badge_ui.h"
#include "economy/badges.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace pa {

struct ExtendAreaData {
    int32_t NumOfRequiredResource = 0;  // the amount paid so far, despite its name
    bool IsUnlocked = false;
    template <class V>
    void fields(V& v) {
        v("NumOfRequiredResource", NumOfRequiredResource);
        v("IsUnlocked", IsUnlocked);
    }
};

class IslandExtendArea : public Saveable {
public:
    TutorialChannel* tutorial = nullptr;  // none: no tutorial
    UnlockedUpgradesDataContext* unlockedUpgradesDataContext = nullptr;
    ResourcesIcons* icons = nullptr;
    InventoryDataContext* inventory = nullptr;
    const Template* islandPrefab = nullptr;
    std::string resource = "Coin";
    int32_t numOfRequiredResource = 0;
    Ref<Image> _iconImage;
    Ref<Label> unlockCountText, unlockNumText;
    std::string unlockBadge;
    StringEventSO* onBadgeUnlocked = nullptr;
    Ref<Badge> badge;
    StringEventSO* _onAreaExtended = nullptr;
    Ref<GameObject> _lock;
    bool _isUnlocked = false;
    std::string _island;
    std::vector<Ref<MeshRenderer>> _renderers;
    int32_t phase = -1;
    int32_t tutorialGuide = -1;  // the guide a first unlock opens; -1 none
    std::vector<std::string> activitiesToUnlock;
    std::string _countSFX;
    EventSO<int>* _treasureBoxRewardEvent = nullptr;
    // A spot that appears after its badge was earned (on an island opened later) opens at once.
    BadgesHolderDataContext* _badges = nullptr;
    int playerLayer = 6;  // the layer of the player's collider
    float radius = 0.5f;

    template <class V>
    void fields(V& v) {
        Saveable::fields(v);
        v("tutorial", tutorial);
        v("unlockedUpgradesDataContext", unlockedUpgradesDataContext);
        v("icons", icons);
        v("inventory", inventory);
        v("islandPrefab", islandPrefab);
        v("resource", resource);
        v("numOfRequiredResource", numOfRequiredResource);
        v("_iconImage", _iconImage);
        v("unlockCountText", unlockCountText);
        v("unlockNumText", unlockNumText);
        v("unlockBadge", unlockBadge);
        v("onBadgeUnlocked", onBadgeUnlocked);
        v("badge", badge);
        v("_onAreaExtended", _onAreaExtended);
        v("_lock", _lock);
        v("_isUnlocked", _isUnlocked);
        v("_island", _island);
        v("_renderers", _renderers);
        v("phase", phase);
        v("tutorialGuide", tutorialGuide);
        v("activitiesToUnlock", activitiesToUnlock);
        v("_countSFX", _countSFX);
        v("_treasureBoxRewardEvent", _treasureBoxRewardEvent);
        v("_badges", _badges);
        v("playerLayer", playerLayer);
        v("radius", radius);
    }
    static constexpr const char* kGreyScale = "_GreyScale";
    static constexpr const char* kLandType = "mushroom_land";

    std::string Save() override;
    void OnBadgeUnlocked(std::string badgeKey);

    bool IsUnlocked() const { return _isUnlocked; }
    int32_t RequiredCount() const { return requiredCount; }
    int32_t TreasureBoxRewardValue() const { return _treasureBoxRewardValue; }
    bool IsInside() const { return _isInside; }
    bool Completed() const { return _completed; }
    GameObject* Island() const { return _createdIsland.get(); }
    int32_t LandIndex() const;

protected:
    void Load() override;
    void onStart() override;
    void update() override;
    void OnDestroyed() override;
    // Its completed state is still written after it leaves the scene.
    bool StaysRegisteredAfterDestroy() const override { return true; }
    bool wantsUpdate() const override { return true; }

private:
    void Unlock();
    void Pay();
    // fresh: paid just now, not re-created from a save
    void CreateIsland(bool fresh);
    void stopSound();
    void reportStop(bool success);

    static constexpr int32_t kFirstPerSecond = 60;
    PacedCount _pace;
    int32_t _treasureBoxRewardValue = 0;
    int32_t requiredCount = 0;
    bool _isInside = false;
    int32_t _startAmount = 0;
    bool _soundPlaying = false;
    bool _completed = false;
    bool _listening = false;
    Ref<GameObject> _createdIsland;
    CountLookup stockAt_;  // the stock is asked every frame while the spot is open
};

}  // namespace pa
