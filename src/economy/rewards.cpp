/*
 * Hands out coins and materials in exchange for watching a rewarded advert. The treasure box, the
 * material gift and the harvest offer follow the same path: a request sets requesting_, the
 * advert's callback clears it, and the inventory is credited only if the advert reports a reward.
 * The callbacks hold a Ref and check it, because the object may be gone when the answer comes. The
 * box and the gift save their state as JSON, whereas the harvest offer lives only as long as it is
 * on screen. UnlockTreasureBox keeps the box hidden until its first event.
 */
#include "economy/rewards.h"
#include "analytics/reports.h"

#include <algorithm>

#include "ads/ad_sdk_manager.h"
#include "platform/content.h"
#include "platform/log.h"

namespace pa {

// ---- treasure box ----

void TreasureBoxReward::onCreate() {
    if (_treasureBoxRewardEvent) _treasureBoxRewardEvent->AddListener(this, &TreasureBoxReward::IncreaseAmountOfMoney);
    Saveable::onCreate();
    // Drawn after the base onCreate so that the label shows the amount held once that has
    // finished.
    ShowAmount();
}

void TreasureBoxReward::OnDestroyed() {
    if (_treasureBoxRewardEvent)
        _treasureBoxRewardEvent->RemoveListener(this, &TreasureBoxReward::IncreaseAmountOfMoney);
}

void TreasureBoxReward::Load() {
    auto text = Register();
    if (!text || text->empty()) return;
    TreasureBoxState s;
    std::string why;
    if (!fromJsonText(*text, s, &why)) {
        Log::error("Treasure box " + SaveId() + ": saved state is unreadable (" + why + "); starting as authored");
        return;
    }
    // A negative saved sum is read as 0, which the rest of the class treats as an empty box.
    amountOfMoney = std::max<int32_t>(0, s.amountOfMoney);
    revealed_ = s.revealed;
}

std::string TreasureBoxReward::Save() { return toJsonText(TreasureBoxState{amountOfMoney, revealed_}); }

void TreasureBoxReward::MarkRevealed() { revealed_ = true; }

void TreasureBoxReward::IncreaseAmountOfMoney(int value) {
    revealed_ = true;
    if (value > 0) amountOfMoney = value;  // a 0 event (the first island) leaves the saved sum
    ShowAmount();
}

void TreasureBoxReward::ShowAmount() {
    if (Label* l = amountText.get()) l->setText(amountOfMoney > 0 ? "+" + std::to_string(amountOfMoney) : "");
    // The ready mark needs both coins and a pressable button; with no button assigned, coins alone
    // are enough.
    const Button* b = obj.get();
    if (GameObject* m = readyMark.get()) m->setActive(amountOfMoney > 0 && (!b || b->interactable));
}

void TreasureBoxReward::GainMoneyFromAds() {
    if (requesting_) return;
    if (amountOfMoney <= 0) {
        // an advert for nothing would be a failure reported as a gift
        Log::info("The treasure box holds no coins yet: no advert is shown");
        return;
    }
    requesting_ = true;
    Ref<TreasureBoxReward> self(this);
    ShowRewardedAdvert(analytic_ad_position_Name, [self](bool isReward) {
        TreasureBoxReward* box = self.get();
        if (!box) return;
        box->requesting_ = false;
        if (!isReward || box->amountOfMoney <= 0) return;
        // Read when the advert ends, not when it was requested, so an amount raised by an event in
        // between is the one paid.
        const int32_t paid = box->amountOfMoney;
        if (box->_inventoryDataContext) box->_inventoryDataContext->AddResource("Coin", paid);
        if (box->moneyNotificationEvent) box->moneyNotificationEvent->Invoke();
        // Done before ShowAmount, which reads the button's state to hide the ready mark. The sum
        // itself stays in the box and can be earned again after rewardRate.
        if (Button* b = box->obj.get()) b->setInteractable(false);
        box->ShowAmount();
        box->invoke("EnableTreasureBox", box->rewardRate, [self] {
            if (TreasureBoxReward* t = self.get()) t->EnableTreasureBox();
        });
        if (box->_inventoryDataContext)
            analytics::CurrencyGet(paid, box->_inventoryDataContext->GetCount("Coin"), "free_get");
    });
}

void TreasureBoxReward::EnableTreasureBox() {
    if (Button* b = obj.get()) b->setInteractable(true);
    ShowAmount();
}

bool TreasureBoxReward::callOperation(std::string_view name) {
    if (name == "GainMoneyFromAds") GainMoneyFromAds();
    else if (name == "EnableTreasureBox") EnableTreasureBox();
    else return false;
    return true;
}

void UnlockTreasureBox::onCreate() {
    // revealed in an earlier run: stays shown, whatever the events do now
    if (TreasureBoxReward* box = object().get<TreasureBoxReward>(); box && box->Revealed()) return;
    if (_treasureBoxRewardEvent) {
        _treasureBoxRewardEvent->AddListener(this, &UnlockTreasureBox::enableTreasureBox);
        // Remembers that the listener is registered, so that it is removed once, either at the
        // first event or on destruction.
        listening_ = true;
    }
    object().setActive(false);
}

void UnlockTreasureBox::enableTreasureBox(int) {
    object().setActive(true);
    // Recorded on the box because it is the box that saves the flag; the next run then finds it
    // revealed and skips the hiding.
    if (TreasureBoxReward* box = object().get<TreasureBoxReward>()) box->MarkRevealed();
    if (listening_ && _treasureBoxRewardEvent)
        _treasureBoxRewardEvent->RemoveListener(this, &UnlockTreasureBox::enableTreasureBox);
    listening_ = false;
}

void UnlockTreasureBox::onDestroy() {
    if (listening_ && _treasureBoxRewardEvent)
        _treasureBoxRewardEvent->RemoveListener(this, &UnlockTreasureBox::enableTreasureBox);
}

// ---- material gifts ----

void MaterialReward::Load() {
    auto text = Register();
    if (!text || text->empty()) return;
    MaterialRewardState s;
    std::string why;
    if (!fromJsonText(*text, s, &why)) {
        Log::error("Gift " + SaveId() + ": saved claims are unreadable (" + why + "); the authored claims hold");
        return;
    }
    // Claims left, held between 0 and kTries whatever the save contains.
    _triesTime = std::clamp<int32_t>(s._triesTime, 0, kTries);
}

std::string MaterialReward::Save() { return toJsonText(MaterialRewardState{_triesTime}); }

void MaterialReward::onStart() {
    collider_ = object().get<Collider>();
    std::string text = message;
    // Replaces the first {0} with the amount: "Take {0} seeds" with a value of 5 becomes "Take 5
    // seeds". Text without the marker is left as it is.
    if (auto at = text.find("{0}"); at != std::string::npos)
        text.replace(at, 3, std::to_string(materialRewardValue));
    if (BubbleWindow* b = bubbleWindow.get()) b->Message(text);
    if (Label* l = materialssCount.get()) l->setText("+" + std::to_string(materialRewardValue));
    if (Image* i = materialImage.get()) i->setIcon(materialFixedSprites);
    if (_triesTime <= 0) {  // every claim was taken in an earlier run
        if (collider_) collider_->setEnabled(false);
        if (GameObject* m = modelHolder.get()) m->setActive(false);
    }
}

void MaterialReward::ShowMessage() {
    if (_triesTime <= 0) return;
    if (BubbleWindow* b = bubbleWindow.get()) b->Open();
}

void MaterialReward::HideMessage() {
    if (BubbleWindow* b = bubbleWindow.get()) b->Close();
}

void MaterialReward::WatchVideo() {
    // Refuses when no claims are left, and while an advert is pending so that one claim cannot
    // start two.
    if (_triesTime <= 0 || requesting_) return;
    requesting_ = true;
    Ref<MaterialReward> self(this);
    ShowRewardedAdvert(analytic_ad_position_Name, [self](bool isReward) {
        MaterialReward* g = self.get();
        if (!g) return;
        g->requesting_ = false;
        if (isReward) g->RecieveReward();
    });
}

void MaterialReward::RecieveReward() {
    if (_triesTime <= 0) return;
    HideMessage();
    Log::info("Recive Reward");
    // Spent before DisableReward runs, so the later ShowReward sees the new count. After the last
    // claim it finds 0 and the gift stays hidden.
    --_triesTime;
    if (inventoryDataContext && !resource.empty()) {
        inventoryDataContext->AddResource(resource, materialRewardValue);
        // The resource's own name is reported when no analytics name is set. The count is read
        // after the gift was added, so it includes it.
        analytics::SeedsGet(analytic_seeds_type.empty() ? resource : analytic_seeds_type, materialRewardValue,
                            inventoryDataContext->GetCount(resource), "ad");
    }
    DisableReward();
}

// Hides the gift and stops it being touched, then schedules its return after a random 55 to 60
// seconds.
void MaterialReward::DisableReward() {
    if (collider_) collider_->setEnabled(false);
    if (GameObject* m = modelHolder.get()) m->setActive(false);
    const float delay = services().random.range(55.0f, 60.0f);
    invoke("ShowReward", delay, [this] { ShowReward(); });
}

void MaterialReward::ShowReward() {
    if (_triesTime <= 0) return;
    if (collider_) collider_->setEnabled(true);
    if (GameObject* m = modelHolder.get()) m->setActive(true);
}

bool MaterialReward::callOperation(std::string_view name) {
    if (name == "ShowMessage") ShowMessage();
    else if (name == "HideMessage") HideMessage();
    else if (name == "WatchVideo") WatchVideo();
    else if (name == "ShowReward") ShowReward();
    else if (name == "resetTries") resetTries();
    else return false;
    return true;
}

// ---- harvest bonus ----

void HarvestAdsOffer::onCreate() {
    // Registered before the object is switched off, since the event is what switches it on again
    // through Offer.
    if (_harvestAdsEvent) _harvestAdsEvent->AddListener(this, &HarvestAdsOffer::Offer);
    object().setActive(false);
}

void HarvestAdsOffer::onDestroy() {
    if (_harvestAdsEvent) _harvestAdsEvent->RemoveListener(this, &HarvestAdsOffer::Offer);
}

void HarvestAdsOffer::Offer(int value) {
    // A new offer during an advert is ignored, otherwise it would change the amount the player is
    // already watching for.
    if (value <= 0 || requesting_) return;
    amount_ = value;
    if (Label* l = amountText.get()) l->setText("+" + std::to_string(value));
    object().setActive(true);
    // A newer offer restarts the countdown; the old timer would otherwise close it early.
    cancelInvoke("Close");
    invoke("Close", showSeconds, [this] { Close(); });
}

void HarvestAdsOffer::WatchVideo() {
    if (amount_ <= 0 || requesting_) return;
    requesting_ = true;
    // The countdown must not run on during the advert; from here the callback closes the offer.
    cancelInvoke("Close");
    Ref<HarvestAdsOffer> self(this);
    ShowRewardedAdvert(analytic_ad_position_Name, [self](bool isReward) {
        HarvestAdsOffer* o = self.get();
        if (!o) return;
        // Cleared before Close, which returns without doing anything while a request is pending.
        o->requesting_ = false;
        // Kept aside because Close sets amount_ to 0. For an offer of 40, the panel closes first
        // and the 40 is then added if the advert gave a reward.
        const int32_t bonus = o->amount_;
        o->Close();
        if (!isReward || bonus <= 0) return;
        if (o->inventory) o->inventory->AddResource(o->resource, bonus);
        if (o->moneyNotificationEvent) o->moneyNotificationEvent->Invoke();
    });
}

void HarvestAdsOffer::Close() {
    if (requesting_) return;  // the answer closes it
    // Zero marks that there is no offer, so a later WatchVideo call does nothing.
    amount_ = 0;
    object().setActive(false);
}

// Runs a method by its name and returns false for a name it does not know.
bool HarvestAdsOffer::callOperation(std::string_view name) {
    if (name == "WatchVideo") WatchVideo();
    else if (name == "Close") Close();
    else return false;
    return true;
}

}  // namespace pa
