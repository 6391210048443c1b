#include "activities/player.h"

#include "activities/player_speed.h"
#include "platform/log.h"

namespace pa {

void Player::onCreate() {
    _playerSpeedController = object().get<PlayerSpeedController>();
    AnimationController = object().get<ActivityAnimationController>();
    if (playerSO) playerSO->Value = &object();
    _startListening = startActivityEvent;
    _finishListening = finishActivityEvent;
    // Order matters: at each start and finish the animation changes before the speed.
    if (startActivityEvent) startActivityEvent->AddListener(this, &Player::OnStartAnimation);
    if (finishActivityEvent) finishActivityEvent->AddListener(this, &Player::OnStopAnimation);
    if (startActivityEvent) startActivityEvent->AddListener(this, &Player::OnStartSpeed);
    if (finishActivityEvent) finishActivityEvent->AddListener(this, &Player::OnStopSpeed);
}

void Player::onDestroy() {
    if (_startListening) {
        _startListening->RemoveListener(this, &Player::OnStartAnimation);
        _startListening->RemoveListener(this, &Player::OnStartSpeed);
    }
    if (_finishListening) {
        _finishListening->RemoveListener(this, &Player::OnStopAnimation);
        _finishListening->RemoveListener(this, &Player::OnStopSpeed);
    }
    _startListening = nullptr;
    _finishListening = nullptr;
}

void Player::OnStartAnimation(Activity* activity) {
    if (auto* a = AnimationController.get()) a->StartActivity(activity);
}

void Player::OnStopAnimation() {
    auto* a = AnimationController.get();
    if (!a) return;
    // The finish names no activity: work ending elsewhere (a saw finishing its batch after the
    // farmer walked on) must not put away the tools he is using here.
    if (Activity* now = a->Animated(); now && now->IsActivityRunning()) return;
    a->StopActivity();
}

void Player::OnStartSpeed(Activity* activity) {
    if (auto* s = _playerSpeedController.get()) s->OnPlayerEnterArea(activity);
}

void Player::OnStopSpeed() {
    if (auto* s = _playerSpeedController.get()) s->OnPlayerExitArea();
}

}  // namespace pa
