/*
 * Offers a tool boost in return for a rewarded advert and shows the time left. Entering an area
 * picks the matching boost asset, and the button appears only if that asset can still grow its
 * radius. A granted reward starts the boost, wakes the countdown object and hides the button. The
 * countdown registers itself on the shared asset, which is how the button finds it.
 */
#include "activities/ads_activity_button.h"

#include <cmath>

#include "ads/ad_sdk_manager.h"
#include "platform/content.h"
#include "platform/log.h"

namespace pa {

void AdsActivityButton::onCreate() {
    if (onPlayerEnter) onPlayerEnter->AddListener(this, &AdsActivityButton::ShowButton);
    if (onPlayerExit) onPlayerExit->AddListener(this, &AdsActivityButton::HideButton);
    // Hidden only after the listeners are added, so the enter event can bring the button back.
    object().setActive(false);
}

void AdsActivityButton::onDestroy() {
    if (onPlayerEnter) onPlayerEnter->RemoveListener(this, &AdsActivityButton::ShowButton);
    if (onPlayerExit) onPlayerExit->RemoveListener(this, &AdsActivityButton::HideButton);
}

ActivityAdsSO* AdsActivityButton::Match(const Activity* activity) const {
    if (!activity) return nullptr;
    for (ActivityAdsSO* a : activityAdsSOs)
        if (a && !a->_activityName.empty() && activity->_activityName.find(a->_activityName) != std::string::npos)
            return a;
    return nullptr;
}

void AdsActivityButton::ShowButton(Activity* activity) {
    currentActivityAds = Match(activity);
    Image* golden = goldenIconImage.get();
    if (!currentActivityAds) {
        if (golden) golden->object().setActive(false);
        return;
    }
    if (currentActivityAds->CanIncreaseRadius()) {
        if (Image* i = iconImage.get()) i->setIcon(currentActivityAds->goldenSprite);
        if (golden) golden->object().setActive(false);
        object().setActive(true);
    } else {
        if (golden) {
            // The boost cannot grow now, so only the golden icon is shown and the button's own
            // active state is left as it is.
            golden->setIcon(currentActivityAds->goldenSprite);
            golden->object().setActive(true);
        }
    }
}

void AdsActivityButton::HideButton() {
    currentActivityAds = nullptr;
    object().setActive(false);
}

void AdsActivityButton::LoadAds() {
    ActivityAdsSO* boost = currentActivityAds;  // the area of the press, not of the answer
    if (!boost || requesting_) return;
    requesting_ = true;
    // The answer may come after the button is gone; the Ref then reads null, while the boost is
    // still granted through the asset.
    Ref<AdsActivityButton> self(this);
    ShowRewardedAdvert(boost->analytic_ad_position_Name, [self, boost](bool isReward) {
        AdsActivityButton* b = self.get();
        // Cleared before the reward check, so a declined advert can be asked for again.
        if (b) b->requesting_ = false;
        if (!isReward) return;
        Log::info("Ads Loaded");
        boost->IncreaseFarmingRadius();
        // Woken after the boost has started, because the timer's update switches its object off
        // when the boost is not active.
        if (ToolsIconTimer* t = boost->toolsIconTimer.get()) t->object().setActive(true);
        if (b) b->OnReward(boost);
    });
}

void AdsActivityButton::OnReward(ActivityAdsSO* boost) {
    if (Image* golden = goldenIconImage.get()) {
        golden->setIcon(boost->goldenSprite);
        golden->object().setActive(true);
    }
    // a second video would earn nothing while this boost runs
    object().setActive(false);
}

bool AdsActivityButton::callOperation(std::string_view name) {
    if (name != "LoadAds") return false;
    LoadAds();
    return true;
}

std::string ToolsIconTimer::Format(float secondsLeft) {
    // Clamped at zero: -0.3 floors to -1 and still reads 0:0.
    const int r = std::max(0, int(std::floor(secondsLeft)));
    return std::to_string(r / 60) + ":" + std::to_string(r % 60);
}

void ToolsIconTimer::onStart() {
    if (!activityAdsSOs) return;
    activityAdsSOs->toolsIconTimer = this;
    if (Image* i = iconImage.get()) i->setIcon(activityAdsSOs->goldenSprite);
}

void ToolsIconTimer::update() {
    if (!activityAdsSOs || !activityAdsSOs->IsActive()) {
        object().setActive(false);
        return;
    }
    if (Label* l = timeText.get()) l->setText(Format(activityAdsSOs->endRadiusTime - activityAdsSOs->Now()));
}

}  // namespace pa
