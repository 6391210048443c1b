#include "activities/movement.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

#include "activities/animation_swapper.h"
#include "activities/player_speed.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "ui/screen_projector.h"

namespace pa {

// Our cameras are right-handed and look along +Z, so the screen's right is world -X.
glm::vec3 toWorldAxes(glm::vec3 screenDirection) { return {-screenDirection.x, 0.0f, screenDirection.z}; }

glm::vec3 stickDirection(glm::vec2 start, glm::vec2 now, float radiusPixels) {
    if (!(radiusPixels > 0)) return glm::vec3(0);
    glm::vec2 offset = now - start;
    const float len = glm::length(offset);
    if (len > radiusPixels) offset *= radiusPixels / len;
    // screen y grows downwards; pushing up walks away from the camera (+z)
    return {offset.x / radiusPixels, 0.0f, -offset.y / radiusPixels};
}

float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt) {
    float delta = std::fmod(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    if (delta < -180.0f) delta += 360.0f;
    target = current + delta;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // never overshoot
    if ((target - current > 0.0f) == (out > target)) {
        out = target;
        velocity = dt > 0 ? (out - target) / dt : 0.0f;
    }
    return out;
}

float roundSpeed(float v) {
    const int old = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const float r = float(std::nearbyint(double(v) * 1000.0) / 1000.0);
    std::fesetround(old);
    return r;
}

// ---- stick ----

void MovementInputController::updateRadius() {
    _screenWidth = services().input.screenSize.x;
    const float r = std::clamp(_radius, 0.01f, 0.5f);
    _radiusPixels = std::max(1.0f, r * _screenWidth);
}

void MovementInputController::onStart() {
    updateRadius();
    _inputEnabled = true;
    showCenter(false);
}

void MovementInputController::InputEnabled(bool enabled) {
    if (!enabled) {
        showCenter(false);
        setDirection(glm::vec3(0));
        _startPosition = glm::vec2(0);
        _pointer = -1;
    }
    _inputEnabled = enabled;
}

bool MovementInputController::callOperation(std::string_view name) {
    if (name == "EnableInput") InputEnabled(true);
    else if (name == "DisableInput") InputEnabled(false);
    else return false;
    return true;
}

void MovementInputController::setDirection(glm::vec3 d) {
    if (_direction) _direction->Value = d;
}

void MovementInputController::showCenter(bool shown) {
    if (UiRect* c = _center.get()) c->object().setActive(shown);
}

void MovementInputController::update() {
    if (!_inputEnabled) return;
    const InputState& in = services().input;
    if (in.screenSize.x != _screenWidth) updateRadius();  // the window was resized or turned

    const Pointer* held = nullptr;
    for (auto& p : in.pointers)
        if (p.id == _pointer) held = &p;
    if (!held || !held->down) {
        _pointer = -1;
        // a new touch anywhere the UI did not take
        for (auto& p : in.pointers)
            if (p.pressed && p.down && !in.capturedByUi(p.id)) {
                _pointer = p.id;
                _startPosition = p.position;
                showCenter(true);
                if (UiRect* c = _center.get()) placeUiAtPixel(*c, p.position);
                setDirection(glm::vec3(0));
                return;
            }
    }
    if (held && held->down) {
        const glm::vec3 d = stickDirection(_startPosition, held->position, _radiusPixels);
        setDirection(toWorldAxes(d));
        // the knob follows the finger inside the ring
        if (UiRect* c = _center.get())
            if (GameObject* knob = c->object().findChild("Knob", false))
                if (auto* kr = knob->get<UiRect>()) {
                    const float scale = c->pixelScale() > 0 ? c->pixelScale() : 1.0f;
                    kr->setPosition(glm::vec2(d.x, -d.z) * (_radiusPixels / scale));
                }
        return;
    }
    showCenter(false);
    // keyboard and controller steer through the same direction when no finger does
    glm::vec2 axis = glm::length(in.padAxis) > glm::length(in.keyAxis) ? in.padAxis : in.keyAxis;
    if (glm::length(axis) > 1.0f) axis = glm::normalize(axis);
    setDirection(toWorldAxes({axis.x, 0.0f, axis.y}));
}

// ---- character controller ----

void ThirdPersonController::findCamera() {
    _cameraLooked = true;
    if (_mainCamera) return;
    auto cams = scene().findAllWithTag("MainCamera");
    if (!cams.empty()) _mainCamera = cams.front();
}

void ThirdPersonController::onCreate() {
    // a worker steers by its own heading: a crowd hired into a large world does not scan it
    // once each for a camera it never reads
    if (cameraControl) findCamera();
    _fallTimeoutDelta = FallTimeout;
    {
        const glm::vec3 f = object().forward();
        _heading = glm::degrees(std::atan2(f.x, f.z));
    }
}

void ThirdPersonController::onStart() {
    _animator = object().get<Animator>();
    if (!_animator) _animator = object().getInChildren<Animator>(true);
    if (onPointerDown) onPointerDown->AddListener(this, &ThirdPersonController::EnableMovement);
}

void ThirdPersonController::onDestroy() {
    if (onPointerDown) onPointerDown->RemoveListener(this, &ThirdPersonController::EnableMovement);
}

bool ThirdPersonController::callOperation(std::string_view name) {
    if (name == "EnableMovement") EnableMovement();
    else if (name == "DisableMovement") DisableMovement();
    else return false;
    return true;
}

void ThirdPersonController::update() { Step(services().clock.dt()); }

float ThirdPersonController::cameraHeading() const {
    GameObject* cam = _mainCamera.get();
    if (!cam) return 0.0f;
    glm::vec3 f = cam->forward();
    if (std::abs(f.x) < 1e-5f && std::abs(f.z) < 1e-5f) return 0.0f;
    return glm::degrees(std::atan2(f.x, f.z));
}

bool ThirdPersonController::probeGround(const glm::vec3& pos, float& groundY) {
    // the probe reaches from above the feet to GroundedRadius below the probe centre
    const float reach = GroundedRadius - GroundedOffset;
    const float lift = 0.5f;
    if (GroundLayers != 0) {
        if (auto hit = scene().physics().raycast(pos + glm::vec3(0, lift, 0), {0, -1, 0}, lift + reach,
                                                 uint32_t(GroundLayers), false)) {
            groundY = hit->point.y;
            return true;
        }
    } else if (!groundPlaneFallback && !_warnedNoGround) {
        _warnedNoGround = true;
        Log::warn("ThirdPersonController on " + object().name + " has no ground layers");
    }
    if (groundPlaneFallback && pos.y <= reach && pos.y >= -lift) {
        groundY = 0.0f;
        return true;
    }
    return false;
}

const Collider* ThirdPersonController::body() {
    // a component stays in memory while the object's components version stands, so the body
    // found last is read with no handle (a crowd's handles are each a line of their own)
    const uint32_t v = object().componentsVersion();
    if (!_bodyFound || v != _bodyComponents || (_body && _body->destroyPending())) {
        _body = object().get<Collider>();
        _bodyComponents = v;
        _bodyFound = true;
    }
    return _body;
}

void ThirdPersonController::Step(float dt) {
    if (!canMove || dt <= 0) return;
    _hasAnimator = bool(_animator);
    Animator* anim = _animator.get();

    // gravity, capped at the terminal velocity
    if (Grounded) {
        _fallTimeoutDelta = FallTimeout;
        if (anim) {
            anim->SetBool(Animator::Bool::Jump, false);
            anim->SetBool(Animator::Bool::FreeFall, false);
        }
        if (_verticalVelocity < 0.0f) _verticalVelocity = -2.0f;
    } else {
        if (_fallTimeoutDelta >= 0.0f) _fallTimeoutDelta -= dt;
        else if (anim) anim->SetBool(Animator::Bool::FreeFall, true);
    }
    _verticalVelocity = std::max(_verticalVelocity + Gravity * dt, -_terminalVelocity);

    // where the step starts: nothing below moves the object before its own move (a turn on the
    // spot leaves its position)
    const glm::vec3 before = object().position();
    float groundY = 0;
    Grounded = probeGround(before, groundY);
    if (anim) anim->SetBool(Animator::Bool::Grounded, Grounded);

    const glm::vec3 dir = input();
    const bool hasInput = dir.x != 0.0f || dir.z != 0.0f;
    const float targetSpeed = hasInput ? std::max(0.0f, MoveSpeed) : 0.0f;

    const float current = glm::length(glm::vec2(_velocity.x, _velocity.z));
    // the share of the gap closed in one 60th of a second, compounded over this frame: the
    // same start and stop at any frame rate, and at 60 exactly the authored rate
    if (SpeedChangeRate != _rateFor || dt != _rateDt) {
        const float perTick = std::clamp(SpeedChangeRate / 60.0f, 0.0f, 1.0f);
        _rateK = perTick >= 1.0f ? 1.0f : 1.0f - std::pow(1.0f - perTick, dt * 60.0f);
        _rateFor = SpeedChangeRate;
        _rateDt = dt;
    }
    const float k = _rateK;
    if (current < targetSpeed - 0.1f || current > targetSpeed + 0.1f)
        _speed = roundSpeed(current + (targetSpeed - current) * k);
    else
        _speed = targetSpeed;
    _speed = std::max(0.0f, _speed);
    _animationBlend += (targetSpeed - _animationBlend) * k;
    if (_animationBlend < 0.01f) _animationBlend = 0.0f;

    if (hasInput) {
        if (cameraControl && !_cameraLooked) findCamera();
        _targetRotation = glm::degrees(std::atan2(dir.x, dir.z)) + (cameraControl ? cameraHeading() : 0.0f);
        _heading = smoothDampAngle(_heading, _targetRotation, _rotationVelocity, RotationSmoothTime, dt);
        object().setRotation(glm::angleAxis(glm::radians(_heading), glm::vec3(0, 1, 0)));
    }

    if (_targetRotation != _alongRotation || std::signbit(_targetRotation) != std::signbit(_alongRotation)) {
        const float rad = glm::radians(_targetRotation);
        _along = {std::sin(rad), 0.0f, std::cos(rad)};
        _alongRotation = _targetRotation;
    }
    const glm::vec3 along = _along;
    glm::vec3 delta = along * (_speed * dt) + glm::vec3(0, _verticalVelocity * dt, 0);
    glm::vec3 pos = before + delta;
    // stand on the ground rather than sinking into it
    if (Grounded && _verticalVelocity <= 0.0f && pos.y < groundY) pos.y = groundY;
    // buildings, fences and big props stop the farmer; he slides along them
    if (const Collider* body = this->body(); body && body->dynamic && !body->isTrigger)
        pos = scene().physics().pushOut(pos, std::max(body->radius, 0.2f), _pushMemo);
    object().setPosition(pos);
    _velocity = (pos - before) / dt;

    if (anim) {
        anim->SetFloat(Animator::Float::Speed, _animationBlend);
        anim->SetFloat(Animator::Float::MotionSpeed, 1.0f);
    }
}

// ---- body mover ----

void ThirdPerson::onStart() {
    auto cams = scene().findAllWithTag("MainCamera");
    if (!cams.empty()) _mainCamera = cams.front();
    {
        const glm::vec3 f = object().forward();
        _heading = glm::degrees(std::atan2(f.x, f.z));
    }
}

void ThirdPerson::physicsStep() {
    const float dt = services().clock.dt();
    const glm::vec3 d = _direction ? _direction->Value : glm::vec3(0);
    if (glm::length(d) > 0.1f) {
        float camYaw = 0;
        if (GameObject* cam = _mainCamera.get()) {
            glm::vec3 f = cam->forward();
            if (std::abs(f.x) > 1e-5f || std::abs(f.z) > 1e-5f) camYaw = glm::degrees(std::atan2(f.x, f.z));
        }
        const float target = glm::degrees(std::atan2(d.x, d.z)) + camYaw;
        _heading = smoothDampAngle(_heading, target, currentVelocity, _turnSpeed, dt);
        const glm::quat q = glm::angleAxis(glm::radians(_heading), glm::vec3(0, 1, 0));
        object().setRotation(q);
        _velocity = q * glm::vec3(0, 0, 1) * _speed;
    } else {
        _velocity = glm::vec3(0);  // no body drag here: without input the mover stops
    }
    object().setPosition(object().position() + _velocity * dt);
}

// ---- "Moving" ----

void CharacterMovementAnimationController::onStart() {
    if (!_animator) _animator = object().get<Animator>();
    if (!_animator) _animator = object().getInChildren<Animator>(true);
}

void CharacterMovementAnimationController::update() {
    if (Animator* a = _animator.get())
        a->SetBool(Animator::Bool::Moving, _direction && glm::length(_direction->Value) > 0.1f);
}

}  // namespace pa
