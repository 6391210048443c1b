/*
 * Turns objects a little each frame: to match the camera, to spin, or to sway. For the sway,
 * InitWind and the Shaking routine set the current frequency, amplitude and direction through
 * setParams, which also passes them to the renderer, and update turns them into a tilt. The
 * amplitude stays zero, and so does the tilt, until InitWind or Shake has run.
 */
#include "ui/motion.h"

#include <algorithm>
#include <cmath>

#include "platform/scene.h"

namespace pa {

void Billboard::lateUpdate() {
    // face the same way as the camera
    const glm::vec3 f = services().view.forward();
    // A zero-length direction cannot be normalized, so the last rotation is kept.
    if (glm::length(f) < 1e-5f) return;
    object().setRotation(glm::quatLookAtLH(glm::normalize(f), glm::vec3(0, 1, 0)));
}

void Rotator::update() {
    const float a = glm::radians(speed * services().clock.dt());
    object().setLocalRotation(object().localRotation() * glm::angleAxis(a, glm::vec3(0, 1, 0)));
}

void Shaker::onCreate() {
    if (!_renderer) _renderer = object().getInChildren<MeshRenderer>(true);
}

void Shaker::setParams(float freq, float amp, glm::vec3 dir) {
    _curFreq = freq;
    _curAmp = amp;
    _curDir = dir;
    if (MeshRenderer* r = _renderer.get()) {
        r->SetFloat("_Frequency", freq);
        r->SetFloat("_Amplitude", amp);
        r->SetFloat("_ShakingDirection.x", dir.x);
        r->SetFloat("_ShakingDirection.y", dir.y);
        r->SetFloat("_ShakingDirection.z", dir.z);
    }
}

void Shaker::InitWind(float freq, float amp) {
    _freq = freq;
    _amp = amp;
    const glm::vec3 world = glm::normalize(object().right() + 0.5f * object().forward());
    // The direction is stored in the object's own space, because update applies the tilt to the
    // local rotation.
    _direction = glm::inverse(object().rotation()) * world;
    WindUpdate();
}

void Shaker::WindUpdate() {
    // With wind off only the amplitude drops to zero; the frequency and direction stay.
    if (_wind) setParams(_freq, _amp, _direction);
    else setParams(_curFreq, 0.0f, _curDir);
}

void Shaker::Shake() {
    glm::vec3 right{1, 0, 0};
    if (Player)
        if (GameObject* p = Player->Value.get()) right = p->right();
    _curDir = glm::inverse(object().rotation()) * right;
    stopRoutines("Shake");  // a new chop restarts at full strength
    startRoutine(Shaking(), "Shake");
}

Routine Shaker::Shaking() {
    _isShaking = true;
    const double t0 = services().clock.time();
    for (;;) {
        const float t = float(services().clock.time() - t0);
        // The strength decays from 1 and passes 0.01 after about 0.31 seconds (ln 100 / 15), which
        // ends the shake.
        const float a = std::exp(-15.0f * t);
        if (a <= 0.01f) break;
        setParams(50.0f, 0.5f * a, _curDir);
        co_await Wait::endOfFrame();
    }
    setParams(_curFreq, 0.0f, _curDir);
    _isShaking = false;
    // Hands the parameters back to the wind, which the shake had overwritten.
    WindUpdate();
}

bool Shaker::wantsUpdate() const { return !services().unseen; }

void Shaker::update() {
    _time += services().clock.dt();
    // tilt about the horizontal axis across the sway direction; applied as a change on top
    // of whatever else turns the object (a falling tree keeps its fall)
    glm::vec3 axis = glm::cross(glm::vec3(0, 1, 0), _curDir);
    // A vertical sway direction gives a zero cross product, so the x axis stands in.
    if (glm::length(axis) < 1e-4f) axis = glm::vec3(1, 0, 0);
    // Amplitude 1 means 20 degrees: wind at 0.05 sways by up to 1 degree, a fresh chop at 0.5 by
    // up to 10.
    const float deg = _curAmp * 20.0f * std::sin(_time * _curFreq);
    const glm::quat tilt = glm::angleAxis(glm::radians(deg), glm::normalize(axis));
    // Takes off last frame's tilt before adding the new one; without the inverse the tilts would
    // pile up and the object would drift.
    object().setLocalRotation(object().localRotation() * glm::inverse(_lastTilt) * tilt);
    _lastTilt = tilt;
}

}  // namespace pa
