#pragma once
// The shop: walking in sells the whole stock of every resource it buys in fixed lots; what
// does not make a full lot is kept (and saved) for the next visit. Also the on-screen
// inventory counters.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/catalogues.h"
#include "core/event_channels.h"
#include "core/inventory.h"
#include "core/save_system.h"
#include "platform/ui.h"
#include "ui/effects.h"
#include "ui/flight.h"

namespace pa {

struct ShopItemData {
    int32_t Count = 0;  // lot size
    int32_t Price = 0;  // coins per lot
    template <class V>
    void fields(V& v) {
        v("Count", Count, kRequired | kPositive);
        v("Price", Price, kRequired | kNotNegative);
    }
};

struct ShopItem : DictionaryItem<std::string, ShopItemData> {
    std::string _type;
    ShopItemData _data;
    std::string Key() const override { return _type; }
    ShopItemData Value() const override { return _data; }
    template <class V>
    void fields(V& v) {
        v("_type", _type, kRequired);
        v("_data", _data, kRequired);
    }
};

class ShopItems : public DictionaryObject<std::string, ShopItemData, ShopItem> {};

struct ShopStorageItem {
    std::string Resource;
    int32_t Count = 0;
    template <class V>
    void fields(V& v) {
        v("Resource", Resource);
        v("Count", Count);
    }
};

struct ShopStorage {
    std::vector<ShopStorageItem> Storage;
    template <class V>
    void fields(V& v) {
        v("Storage", Storage);
    }
};

// The analytics method of a sale, from the resource's name; empty when nothing matches.
std::string ShopSaleMethod(const std::string& resource);

// price × lots in 64 bits, saturating.
int64_t SaturatingLotValue(int64_t price, int64_t lots);
int64_t SaturatingAdd(int64_t a, int64_t b);

class Item;

class Shop : public Saveable {
public:
    Callback<> _onSoldItem;
    ShopItems* _items = nullptr;
    InventoryDataContext* _inventory = nullptr;
    ResourcesIcons* _resourcesIcons = nullptr;
    std::string _currency = "Coin";
    Ref<GameObject> _itemsLayout;    // the price-list entries; its parent is scaled in and out
    const Template* _itemPrefab = nullptr;
    Ref<ParticlesGenerator> _coinsGenerator;
    Ref<UIResoureceGenerator> _uiResoureceGenerator;
    Ref<AddToInventoryAnimation> _animation;
    std::string _cash = "coin";
    int32_t phase = -1;              // tutorial phase a sale achieves
    EventSO<int>* shopAdsEvent = nullptr;

    template <class V>
    void fields(V& v) {
        Saveable::fields(v);
        v("_items", _items);
        v("_inventory", _inventory);
        v("_resourcesIcons", _resourcesIcons);
        v("_currency", _currency);
        v("_itemsLayout", _itemsLayout);
        v("_itemPrefab", _itemPrefab);
        v("_coinsGenerator", _coinsGenerator);
        v("_uiResoureceGenerator", _uiResoureceGenerator);
        v("_animation", _animation);
        v("_cash", _cash);
        v("phase", phase);
        v("shopAdsEvent", shopAdsEvent);
    }

    void SellItem();
    void AddMoney();
    void OnUIAnimationCompleted();
    std::string Save() override;

    // Takes what is pending now (drains and credit), as before the app is killed.
    void FlushPending();

    int64_t collectedMoney = 0;   // this visit's takings
    int32_t resourcesCount = 0;   // flights still under way
    const std::vector<std::string>& Resources() const { return _resources; }
    const std::map<std::string, int32_t>& Storage() const { return _storage; }
    int64_t PendingCredit() const { return _pendingCredit; }

    static constexpr float kDrainDelay = 0.25f;
    static constexpr float kCreditDelay = 1.0f;
    static constexpr float kHideListDelay = 1.0f;
    const char* typeName() const override { return "Shop"; }

protected:
    void Load() override;
    void onStart() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    void onPause(bool paused) override;
    void onQuit() override { FlushPending(); }
    void onBeforeSave() override { FlushPending(); }

private:
    Routine ChangeInventory(std::string resource, int64_t count, float delay, bool credit);
    void ShowListOfItems();
    void HideListOfItems();
    void arrangeListOfItems();
    GameObject* listRoot() const;

    std::vector<std::string> _resources;
    std::map<std::string, int32_t> _storage;        // leftovers
    std::map<std::string, int64_t> _pendingDrain;   // counted, not yet taken from the inventory
    int64_t _pendingCredit = 0;                      // earned by visits, waiting for the flights
    int64_t _scheduledCredit = 0;                    // on its way into the inventory
    bool _started = false;
};

// The double-sale offer panel.
class ShopUI : public Component {
public:
    InventoryDataContext* inventory = nullptr;
    EventSO<int>* shopAdsEvent = nullptr;
    int32_t multiplier = 2;
    Ref<Label> moneyAmount;
    Ref<Label> doubleMoneyAmount;
    EventSO<>* moneyNotificationEvent = nullptr;
    std::string message;

    template <class V>
    void fields(V& v) {
        v("inventory", inventory);
        v("shopAdsEvent", shopAdsEvent);
        v("multiplier", multiplier);
        v("moneyAmount", moneyAmount);
        v("doubleMoneyAmount", doubleMoneyAmount);
        v("moneyNotificationEvent", moneyNotificationEvent);
        v("message", message);
    }

    // Shows a rewarded video and reports whether it was watched. Unset: nothing is granted.
    std::function<void(std::function<void(bool rewarded)>)> showRewardVideo;

    void showamountOfMoney(int value);
    void AddMoney();
    int64_t CollectedMoney() const { return _collectedMoney; }
    bool callOperation(std::string_view name) override;
    const char* typeName() const override { return "ShopUI"; }

protected:
    void onCreate() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    int64_t _collectedMoney = 0;
};

// One price-list entry.
class Item : public Component {
public:
    Ref<Image> _iconImage;
    Ref<Label> _price;
    Ref<Label> _count;
    Ref<GameObject> _priceLayout;

    template <class V>
    void fields(V& v) {
        v("_iconImage", _iconImage);
        v("_price", _price);
        v("_count", _count);
        v("_priceLayout", _priceLayout);
    }
    void SetIcon(const std::string& iconSprite);
    void SetPrice(int32_t price);
    void SetCount(int32_t count);
    const char* typeName() const override { return "Item"; }

protected:
    bool wantsUpdate() const override { return false; }

private:
    Routine ShowPriceLayout();
};

enum class AnimationDirection : int { Left = -1, Right = 1 };

// One inventory counter on the screen: shows the count and pulses when it rises.
class ItemPanel : public Component {
public:
    InventoryDataContext* inventory = nullptr;
    ResourcesIcons* icons = nullptr;
    std::string resource;
    bool hideIfNotAvailable = true;
    Ref<Image> icon;
    Ref<UiRect> _position;
    int32_t _direction = int32_t(AnimationDirection::Right);
    Ref<Label> countText;
    ResourecUIlocations* _locations = nullptr;

    template <class V>
    void fields(V& v) {
        v("inventory", inventory);
        v("icons", icons);
        v("resource", resource);
        v("hideIfNotAvailable", hideIfNotAvailable);
        v("icon", icon);
        v("_position", _position);
        v("_direction", _direction);
        v("countText", countText);
        v("_locations", _locations);
    }

    void UpdateUI();
    bool IsVisible() const { return _isVisible; }
    int32_t ResourceCount() const { return resourceCount; }
    const char* typeName() const override { return "ItemPanel"; }

protected:
    void onCreate() override;
    void onStart() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    Routine FirstUpdate();
    Ref<UiRect> rectTransform;
    glm::vec2 _shownPosition{0};
    bool _isVisible = true;
    int32_t resourceCount = -1;
};

void registerShopTypes(TypeRegistry& t);

}  // namespace pa
