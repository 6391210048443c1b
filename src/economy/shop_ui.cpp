/*
 * Runs the shop's on-screen parts. A sale event opens the offer panel with the sum, and a watched
 * advert pays that sum once more and closes the panel. Price-list entries are filled through their
 * setters. Inventory counters redraw on inventory events, slide out when the stock is gone if set
 * to do so, and pulse their icon on a gain.
 */
#include "economy/shop_ui.h"
#include "analytics/reports.h"

#include <algorithm>

#include "ads/ad_sdk_manager.h"
#include "economy/shop.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace pa {

void ShopUI::onCreate() {
    // The subscription lasts until onDestroy, not until the panel is hidden, because the event is
    // what brings the inactive panel back.
    if (shopAdsEvent) shopAdsEvent->AddListener(this, &ShopUI::showamountOfMoney);
    object().setActive(false);
}

void ShopUI::onDestroy() {
    if (shopAdsEvent) shopAdsEvent->RemoveListener(this, &ShopUI::showamountOfMoney);
}

// A new sale replaces the sum on offer instead of adding to it. With the default multiplier of 2,
// a sale of 50 shows "+50" and "100", the sale plus its equal bonus.
void ShopUI::showamountOfMoney(int value) {
    _collectedMoney = value;
    object().setActive(true);
    if (moneyAmount) moneyAmount->setText("+" + std::to_string(_collectedMoney));
    if (doubleMoneyAmount)
        doubleMoneyAmount->setText(std::to_string(SaturatingLotValue(_collectedMoney, std::max<int32_t>(multiplier, 0))));
}

// Requests the advert and pays only in the callback, if it reports a reward and the panel still
// exists. The sum is read then, not at the press. When showRewardVideo is unset,
// ShowRewardedAdvert gets the same callback.
void ShopUI::AddMoney() {
    const Life life = this->life();
    auto granted = [this, life](bool rewarded) {
        if (!rewarded || !life || !life->alive) return;
        const int64_t bonus = _collectedMoney;
        _collectedMoney = 0;  // one reward per sale, however often the button is pressed
        object().setActive(false);
        if (bonus <= 0) return;  // nothing to double: no coins notice either
        if (inventory) inventory->AddResource("Coin", bonus);
        if (inventory) analytics::CurrencyGet(int32_t(std::min<int64_t>(bonus, INT32_MAX)), inventory->GetCount("Coin"), "double_sell");
        if (moneyNotificationEvent) moneyNotificationEvent->Invoke();
    };
    if (showRewardVideo) showRewardVideo(granted);
    else ShowRewardedAdvert("rv_dobule_sell", granted);
}

bool ShopUI::callOperation(std::string_view name) {
    if (name == "AddMoney") {
        AddMoney();
        return true;
    }
    if (name == "Close") {
        object().setActive(false);
        return true;
    }
    return false;
}

void Item::SetIcon(const std::string& iconSprite) {
    if (_iconImage) _iconImage->setIcon(iconSprite);
}

void Item::SetPrice(int32_t price) {
    if (_price) _price->setText(std::to_string(price));
    // The layout is switched on at the end of the frame, once the label already carries its new
    // text.
    startRoutine(ShowPriceLayout(), "ShowPriceLayout");
}

Routine Item::ShowPriceLayout() {
    co_await Wait::endOfFrame();
    if (_priceLayout) _priceLayout->setActive(true);
}

void Item::SetCount(int32_t count) {
    if (!_count) return;
    // A lot of one needs no number, so the label is hidden; 5 shows as "5x". The label is switched
    // on again below because an earlier call may have hidden it.
    if (count <= 1) {
        _count->object().setActive(false);
        return;
    }
    _count->object().setActive(true);
    _count->setText(std::to_string(count) + "x");
}

void ItemPanel::onCreate() {
    if (inventory) {
        inventory->onResourcesUpdate.Add(this, [this] { UpdateUI(); });
        inventory->onStackUpdate.Add(this, [this] { UpdateUI(); });
    }
    if (icon && icons) icon->setIcon((*icons)[resource]);
    if (!countText) {
        for (GameObject* ch : object().children())
            if (Label* l = ch->getInChildren<Label>(true)) {
                countText = l;
                break;
            }
    }
    rectTransform = object().get<UiRect>();
    // Remembered before any slide, since UpdateUI measures the hidden position from here and
    // returns the panel to it.
    if (rectTransform) _shownPosition = rectTransform->position;
    if (_locations && _position) _locations->Set(resource, _position->position);
}

void ItemPanel::onDestroy() {
    if (inventory) {
        inventory->onResourcesUpdate.Remove(this);
        inventory->onStackUpdate.Remove(this);
    }
}

void ItemPanel::onStart() { startRoutine(FirstUpdate(), "FirstUpdate"); }

Routine ItemPanel::FirstUpdate() {
    co_await Wait::endOfFrame();
    UpdateUI();
}

void ItemPanel::UpdateUI() {
    if (!inventory) return;
    const int32_t a = inventory->GetCount(resource);
    if (countText) {
        std::string t = Extentions::ToScore(a);
        if (inventory->stackCapacities) {
            const int32_t cap = (*inventory->stackCapacities)[resource];
            // A capacity of zero or less adds no suffix; otherwise a count of 12 with room for 50
            // reads "12/50".
            if (cap > 0) t += "/" + std::to_string(cap);
        }
        countText->setText(t);
    }
    if (hideIfNotAvailable) {
        if (a <= 0) {
            if (_isVisible && rectTransform) {
                UiRect* rect = rectTransform.get();
                const float from = rect->position.x;
                // The target is two widths from the resting place: at x 100 and 80 wide, Right
                // gives 260 and Left gives -60.
                const float to = _shownPosition.x + 2.0f * rect->size.x * float(_direction);
                scene().tweens().value(life(), rect, from, to, 0.1f, [rect](float x) { rect->setPosition({x, rect->position.y}); });
            }
            _isVisible = false;
            // Recording the empty first reading lets a later gain, say from 0 to 3, count as a
            // rise and pulse.
            if (resourceCount < 0) resourceCount = a;
            return;
        }
        if (!_isVisible) {
            if (rectTransform) {
                // A slide still running would go on writing x and carry the panel off again after
                // the reset.
                scene().tweens().kill(rectTransform.get());
                rectTransform->setPosition(_shownPosition);
            }
            _isVisible = true;
        }
    }
    // The first reading is only recorded: starting with 40 in stock turns -1 into 40 without a
    // pulse, and a later 45 then pulses.
    if (a > 0 && resourceCount >= 0) {
        if (a > resourceCount) {
            if (icon) {
                GameObject* io = &icon->object();
                // A pulse returns to the scale it began at, so one cut short is stopped and reset
                // to 1 first; otherwise the icon could stay enlarged.
                scene().tweens().kill(io);
                io->setLocalScale(glm::vec3(1.0f));
                scene().tweens().scale(io, glm::vec3(1.4f), 0.1f).loops(2, LoopMode::Yoyo);
            }
            resourceCount = a;
        }
    } else if (resourceCount < 0) {
        resourceCount = a;
    }
}

}  // namespace pa
