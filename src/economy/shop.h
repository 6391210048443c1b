#pragma once
// The shop: walking in sells the whole stock of every resource it buys in fixed lots; what
// does not make a full lot is kept (and saved) for the next visit. Its windows are in shop_ui.h.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/catalogues.h"
#include "core/event_channels.h"
#include "core/inventory.h"
#include "core/save_system.h"
#include "core/tutorial_channel.h"
#include "platform/ui.h"
#include "ui/flight.h"
#include "ui/floating_note.h"
#include "ui/particles.h"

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

using ShopItem = KeyedRecord<std::string, ShopItemData, "_type", "_data", kRequired, kRequired>;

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
    Ref<FloatingNote> _note;         // says what waits for the next lot
    std::string _cash = "coin";
    int32_t phase = -1;              // tutorial phase a sale achieves
    TutorialChannel* tutorial = nullptr;  // none: no tutorial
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
        v("_note", _note);
        v("_cash", _cash);
        v("phase", phase);
        v("tutorial", tutorial);
        v("shopAdsEvent", shopAdsEvent);
    }

    void SellItem();
    // "Kept for the next lot: 2 logs, 1 wheat"; empty when nothing waits.
    static std::string WaitingNote(const std::vector<std::string>& order, const std::map<std::string, int32_t>& kept);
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

protected:
    void Load() override;
    void onStart() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    void onSave() override;
    void onQuit() override { FlushPending(); }
    void onBeforeSave() override { FlushPending(); }

private:
    // The sale of one resource's lots, for analytics ("gt_currency_get").
    void reportSale(const std::string& resource, int64_t takings) const;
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

}  // namespace pa
