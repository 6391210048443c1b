#pragma once
// The gameplay analytics dispatcher: turns each record into a design event whose custom
// fields start with the distribution channel ("ABT"), and sends a heartbeat every 30 s of
// game time. Sending (and the consent gate) is the bootstrap's.
#include <functional>
#include <string>

#include "analytics/tracked_events.h"
#include "platform/analytics_sdk.h"
#include "platform/object.h"

namespace pa {

class AnalyticsSystem : public Component {
public:
    static constexpr float kHeartbeat = 30;
    static AnalyticsSystem* Instance();

    Event_GameRunTime gameRunTime;
    double passedTime = kHeartbeat;

    void TrackEvent(const TrackedEvent& trackedEvent);
    // Tracks on the instance when there is one; game code calls this.
    static void Track(const TrackedEvent& trackedEvent);

    // The name and ordered fields a record is sent with; false for a record that is not
    // in the catalogue (or whose type does not match its id).
    static bool Describe(const TrackedEvent& e, const std::string& channel, std::string& name, AnalyticsFields& fields);
    // Unknown ids are logged (in every build but a store build), so a typo does not vanish.
    static bool LogUnknown;

protected:
    void onCreate() override;
    void onDestroy() override;
    void update() override;

private:
    bool duplicate_ = false;
};

// On a screen function's button: reports the click under the designer's name.
class AnalyticFunctionUI : public Component {
public:
    std::string functionClick;
    template <class V>
    void fields(V& v) {
        v("functionClick", functionClick);
    }
    void Game_FunctionUI();
    bool callOperation(std::string_view name) override;

protected:
    bool wantsUpdate() const override { return false; }
};

}  // namespace pa
