/*
 * Applies an activity's level once at start and again whenever the data context announces that
 * activity's name; derived classes supply the actual change.
 */
#include "activities/activity_upgrader.h"

#include "platform/log.h"

namespace pa {

void ActivityUpgrader::onCreate() {
    if (!_upgradesDataContext) {
        Log::warn("Upgrader on " + object().name + " has no upgrades data context");
        return;
    }
    // Keyed by this, which onDestroy uses to remove the handler before the captured pointer dies.
    _upgradesDataContext->ONUpgradedActivity.Add(this, [this](const std::string& name) { UpgradeActivity(name); });
}

void ActivityUpgrader::onStart() { UpgradeActivity(); }

void ActivityUpgrader::onDestroy() {
    if (_upgradesDataContext) _upgradesDataContext->ONUpgradedActivity.Remove(this);
}

void ActivityUpgrader::UpgradeActivity(const std::string& activityName) {
    if (activityName == activity) UpgradeActivity();
}

int32_t ActivityUpgrader::Level() const {
    return _upgradesDataContext ? _upgradesDataContext->GetActivityLevel(activity) : 0;
}

}  // namespace pa
