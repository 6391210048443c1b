#pragma once
// Slows the player while listed activities run. Each start that slows is recorded with
// what it took, and undone once when that activity finishes, so overlapping activities,
// unlisted ones in between and finishes from other areas never leave the speed wrong.
#include <string>
#include <vector>

#include "activities/movement.h"
#include "platform/content.h"

namespace pa {

class Activity;

class PlayerSpeedController : public Component {
public:
    std::vector<std::string> _slowSpeedAreas;
    Ref<ThirdPersonController> _controller;
    float _slowSpeed = 2.0f;
    float _normalSpeed = 5.0f;
    std::string lastActivity;

    template <class V>
    void fields(V& v) {
        v("_slowSpeedAreas", _slowSpeedAreas);
        v("_controller", _controller);
        v("_slowSpeed", _slowSpeed);
        v("_normalSpeed", _normalSpeed);
    }

    // Bound to the activity-started and activity-finished channels.
    void OnPlayerEnterArea(Activity* activity);
    void OnPlayerExitArea();
    // By name, for callers without an activity (and for tests).
    void OnPlayerEnterArea(const std::string& activityName);
    void Slowdown();
    void RestoreNormalSpeed();
    bool callOperation(std::string_view name) override;  // "Slowdown", "RestoreNormalSpeed"

    size_t activeSlowdowns() const { return _applied.size(); }

protected:
    void onCreate() override;
    bool wantsUpdate() const override { return false; }

private:
    struct Applied {
        Ref<Activity> activity;  // null for name-only starts and manual slowdowns
        std::string name;
        float amount = 0;        // what was taken off MoveSpeed (never more than it had)
        bool manual = false;
    };
    ThirdPersonController* controller();
    void slow(Ref<Activity> activity, const std::string& name, bool manual);
    void undo(size_t index);
    bool isSlow(const std::string& name) const;

    std::vector<Applied> _applied;
};

}  // namespace pa
