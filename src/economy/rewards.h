#pragma once
// Gifts paid by rewarded adverts: the treasure box, material gifts lying in the world, and
// the harvest bonus offered when a field has been harvested.
#include <string>

#include "core/event_channels.h"
#include "core/inventory.h"
#include "core/save_system.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "ui/window.h"

namespace pa {

struct TreasureBoxState {
    int32_t amountOfMoney = 0;
    bool revealed = false;
    template <class V>
    void fields(V& v) {
        v("amountOfMoney", amountOfMoney);
        v("revealed", revealed);
    }
};

// Pays its sum of coins for a rewarded advert, then rests. The sum and whether the box has
// been revealed are saved, so a restart neither empties nor hides it.
class TreasureBoxReward : public Saveable {
public:
    int32_t amountOfMoney = 0;
    float rewardRate = 60;
    Ref<Button> obj;
    InventoryDataContext* _inventoryDataContext = nullptr;
    EventSO<int>* _treasureBoxRewardEvent = nullptr;
    EventSO<>* moneyNotificationEvent = nullptr;
    std::string analytic_ad_position_Name = "rv_treasure_box";
    Ref<Label> amountText;
    Ref<GameObject> readyMark;  // shown while the box would pay
    template <class V>
    void fields(V& v) {
        Saveable::fields(v);
        v("amountOfMoney", amountOfMoney);
        v("rewardRate", rewardRate);
        v("obj", obj);
        v("_inventoryDataContext", _inventoryDataContext);
        v("_treasureBoxRewardEvent", _treasureBoxRewardEvent);
        v("moneyNotificationEvent", moneyNotificationEvent);
        v("analytic_ad_position_Name", analytic_ad_position_Name);
        v("amountText", amountText);
        v("readyMark", readyMark);
    }

    void GainMoneyFromAds();
    void EnableTreasureBox();
    // A later reward event replaces the sum; an event of 0 or less reveals the box only.
    void IncreaseAmountOfMoney(int value);
    bool Revealed() const { return revealed_; }
    void MarkRevealed();
    std::string Save() override;
    bool callOperation(std::string_view name) override;  // "GainMoneyFromAds", "EnableTreasureBox"

protected:
    void Load() override;
    void onCreate() override;
    void OnDestroyed() override;

private:
    void ShowAmount();
    bool revealed_ = false;
    bool requesting_ = false;
};

// Hides the box until the first reward event (or for good once revealed in an earlier run).
class UnlockTreasureBox : public Component {
public:
    EventSO<int>* _treasureBoxRewardEvent = nullptr;
    template <class V>
    void fields(V& v) {
        v("_treasureBoxRewardEvent", _treasureBoxRewardEvent);
    }
    void enableTreasureBox(int value);

protected:
    void onCreate() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    bool listening_ = false;
};

struct MaterialRewardState {
    int32_t _triesTime = 3;
    template <class V>
    void fields(V& v) {
        v("_triesTime", _triesTime);
    }
};

// A gift in the world: a fixed amount of a resource for a rewarded advert, a few times,
// back about a minute after each claim. Claims left are saved.
class MaterialReward : public Saveable {
public:
    static constexpr int32_t kTries = 3;
    InventoryDataContext* inventoryDataContext = nullptr;
    Ref<BubbleWindow> bubbleWindow;
    std::string message = "+{0} for a short clip?";
    std::string resource;
    int32_t materialRewardValue = 10;
    Ref<GameObject> modelHolder;
    int32_t _triesTime = kTries;
    Ref<Label> materialssCount;
    Ref<Image> materialImage;
    std::string materialFixedSprites;
    std::string analytic_ad_position_Name = "rv_gift";
    std::string analytic_seeds_type;
    template <class V>
    void fields(V& v) {
        Saveable::fields(v);
        v("inventoryDataContext", inventoryDataContext);
        v("bubbleWindow", bubbleWindow);
        v("message", message);
        v("resource", resource);
        v("materialRewardValue", materialRewardValue);
        v("modelHolder", modelHolder);
        v("materialssCount", materialssCount);
        v("materialImage", materialImage);
        v("materialFixedSprites", materialFixedSprites);
        v("analytic_ad_position_Name", analytic_ad_position_Name);
        v("analytic_seeds_type", analytic_seeds_type);
    }

    void ShowMessage();
    void HideMessage();
    void WatchVideo();
    void RecieveReward();
    void DisableReward();
    void ShowReward();
    void resetTries() { _triesTime = kTries; }
    std::string Save() override;
    bool callOperation(std::string_view name) override;

protected:
    void Load() override;
    void onStart() override;
    bool wantsUpdate() const override { return false; }

private:
    Collider* collider_ = nullptr;
    bool requesting_ = false;
};

// The offer after a harvest: the announced amount of coins for a rewarded advert.
class HarvestAdsOffer : public Component {
public:
    EventSO<int>* _harvestAdsEvent = nullptr;
    InventoryDataContext* inventory = nullptr;
    EventSO<>* moneyNotificationEvent = nullptr;
    std::string resource = "Coin";
    Ref<Label> amountText;
    std::string analytic_ad_position_Name = "rv_harvest";
    float showSeconds = 12;
    template <class V>
    void fields(V& v) {
        v("_harvestAdsEvent", _harvestAdsEvent);
        v("inventory", inventory);
        v("moneyNotificationEvent", moneyNotificationEvent);
        v("resource", resource);
        v("amountText", amountText);
        v("analytic_ad_position_Name", analytic_ad_position_Name);
        v("showSeconds", showSeconds);
    }
    void Offer(int value);
    void WatchVideo();
    void Close();
    int32_t Amount() const { return amount_; }
    bool callOperation(std::string_view name) override;  // "WatchVideo", "Close"

protected:
    void onCreate() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    int32_t amount_ = 0;
    bool requesting_ = false;
};

}  // namespace pa
