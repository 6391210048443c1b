#pragma once
// The player's scene object: wires its work animations and its speed to the activity
// start and finish channels (animations first, so the tool changes before the pace).
#include "activities/activity_animation_controller.h"
#include "core/event_channels.h"
#include "platform/content.h"
#include "platform/object.h"
#include "platform/variables.h"

namespace pa {

class PlayerSpeedController;

class Player : public Component {
public:
    GameObjectVariable* playerSO = nullptr;
    ActivityEventSO* startActivityEvent = nullptr;
    EventSO<>* finishActivityEvent = nullptr;
    Ref<ActivityAnimationController> AnimationController;

    template <class V>
    void fields(V& v) {
        v("playerSO", playerSO);
        v("startActivityEvent", startActivityEvent);
        v("finishActivityEvent", finishActivityEvent);
    }

    PlayerSpeedController* SpeedController() const { return _playerSpeedController.get(); }

protected:
    void onCreate() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    void OnStartAnimation(Activity* activity);
    void OnStopAnimation();
    void OnStartSpeed(Activity* activity);
    void OnStopSpeed();

    Ref<PlayerSpeedController> _playerSpeedController;
    ActivityEventSO* _startListening = nullptr;
    EventSO<>* _finishListening = nullptr;
};

}  // namespace pa
