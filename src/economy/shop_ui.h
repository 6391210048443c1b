/*
 * Declares components that are driven by events and calls rather than by per-frame updates. The
 * offer panel keeps the sum of the last announced sale until a reward is granted, a price-list
 * entry passes values straight to its labels and image, and a counter keeps its last visibility
 * and a recorded count so that it can tell what changed between inventory events. References to
 * labels and images may be left unset, as the code checks them before use.
 */
#pragma once
// The shop's windows: the double-sale offer panel, the price-list entries and the on-screen
// inventory counters.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/catalogues.h"
#include "core/event_channels.h"
#include "core/inventory.h"
#include "platform/ui.h"
#include "ui/flight.h"

namespace pa {

// The double-sale offer panel.
class ShopUI : public Component {
public:
    InventoryDataContext* inventory = nullptr;
    EventSO<int>* shopAdsEvent = nullptr;
    // Scales the total shown in doubleMoneyAmount; negative values are treated as 0.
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
    // Handles "AddMoney" and "Close"; another name returns false.
    bool callOperation(std::string_view name) override;

protected:
    void onCreate() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    // The bonus still on offer. Closing the panel leaves it in place; a granted reward sets it to
    // 0.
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

protected:
    bool wantsUpdate() const override { return false; }

private:
    Routine ShowPriceLayout();
};

// The values serve as the sign of the slide, multiplied into the hidden offset, so they must stay
// -1 and 1.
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
    // If unset, onCreate takes the first label found among the children.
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

protected:
    void onCreate() override;
    void onStart() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    Routine FirstUpdate();
    Ref<UiRect> rectTransform;
    // The resting position, captured in onCreate and restored when stock returns.
    glm::vec2 _shownPosition{0};
    bool _isVisible = true;
    // -1 means no reading yet, which keeps it distinct from a real count of 0.
    int32_t resourceCount = -1;
};

}  // namespace pa
