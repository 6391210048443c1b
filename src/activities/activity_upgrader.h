#pragma once
// Base of the station upgraders: re-applies an activity's upgrade level on the first frame
// and after each purchase of that activity.
#include <string>

#include "activities/upgrades.h"
#include "platform/object.h"

namespace pa {

class ActivityUpgrader : public Component {
public:
    std::string activity;
    UpgradesDataContext* _upgradesDataContext = nullptr;

    template <class V>
    void fields(V& v) {
        v("activity", activity);
        v("_upgradesDataContext", _upgradesDataContext);
    }

    virtual void UpgradeActivity() = 0;
    void UpgradeActivity(const std::string& activityName);
    // The level to apply, 0 without a data context.
    int32_t Level() const;

protected:
    void onCreate() override;
    void onStart() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }
};

}  // namespace pa
