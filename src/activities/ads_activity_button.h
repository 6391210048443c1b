#pragma once
// The tool boost for a rewarded advert: a button shown while the player stands in a
// boostable area, and the countdown of a running boost.
#include <string>
#include <vector>

#include "activities/activity.h"
#include "activities/activity_ads.h"
#include "core/event_channels.h"
#include "platform/ui.h"

namespace pa {

class AdsActivityButton : public Component {
public:
    ActivityEventSO* onPlayerEnter = nullptr;
    EventSO<>* onPlayerExit = nullptr;
    std::vector<ActivityAdsSO*> activityAdsSOs;
    Ref<Image> iconImage;
    Ref<Image> goldenIconImage;
    ActivityAdsSO* currentActivityAds = nullptr;
    template <class V>
    void fields(V& v) {
        v("onPlayerEnter", onPlayerEnter);
        v("onPlayerExit", onPlayerExit);
        v("activityAdsSOs", activityAdsSOs);
        v("iconImage", iconImage);
        v("goldenIconImage", goldenIconImage);
    }

    // The first asset whose name occurs in the activity's name (an empty name matches none).
    ActivityAdsSO* Match(const Activity* activity) const;
    void ShowButton(Activity* activity);
    void HideButton();
    void LoadAds();
    bool callOperation(std::string_view name) override;  // "LoadAds"

protected:
    void onCreate() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    void OnReward(ActivityAdsSO* boost);
    bool requesting_ = false;
};

class ToolsIconTimer : public Component {
public:
    ActivityAdsSO* activityAdsSOs = nullptr;
    Ref<Image> iconImage;
    Ref<Label> timeText;
    template <class V>
    void fields(V& v) {
        v("activityAdsSOs", activityAdsSOs);
        v("iconImage", iconImage);
        v("timeText", timeText);
    }
    // "m:s" without leading zeros, fractions dropped (125.7 s reads 2:5).
    static std::string Format(float secondsLeft);

protected:
    void onStart() override;
    void update() override;
};

}  // namespace pa
