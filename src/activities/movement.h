#pragma once
// Steering the farmer: the floating stick (plus keyboard and controller), the character
// controller that walks under gravity, a simpler body mover, and the "Moving" flag.
#include <cstdint>

#include "activities/animator.h"
#include "core/event_channels.h"
#include "platform/content.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/variables.h"

namespace pa {

// Pure stick maths: the direction for a drag from start to now (pixels, y down), with the
// stick up the screen giving +z. Length at most 1; a zero radius gives zero.
glm::vec3 stickDirection(glm::vec2 start, glm::vec2 now, float radiusPixels);
// Unity-style critically damped angle smoothing, in degrees.
float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt);
// Rounds to three decimals, halves to even.
float roundSpeed(float v);

class MovementInputController : public Component {
public:
    Vector3Variable* _direction = nullptr;
    float _radius = 0.08f;  // fraction of the screen width, kept within 0.01..0.5
    Ref<UiRect> _center;

    template <class V>
    void fields(V& v) {
        v("_direction", _direction);
        v("_radius", _radius);
        v("_center", _center);
    }

    bool InputEnabled() const { return _inputEnabled; }
    void InputEnabled(bool enabled);
    // "EnableInput" / "DisableInput" for movement game events.
    bool callOperation(std::string_view name) override;

    float radiusPixels() const { return _radiusPixels; }
    glm::vec2 startPosition() const { return _startPosition; }
    bool touching() const { return _pointer >= 0; }

protected:
    void onStart() override;
    void update() override;

private:
    void setDirection(glm::vec3 d);
    void showCenter(bool shown);
    void updateRadius();

    float _radiusPixels = 0;
    float _screenWidth = 0;
    glm::vec2 _startPosition{0};
    bool _inputEnabled = false;
    int64_t _pointer = -1;  // the pointer steering, -1 = none
};

class ThirdPersonController : public Component {
public:
    bool cameraControl = true;
    float MoveSpeed = 5.0f;  // public: speed controller, vehicles and warehouses change it
    float RotationSmoothTime = 0.12f;
    float SpeedChangeRate = 10.0f;
    float Gravity = -15.0f;
    float FallTimeout = 0.15f;
    float GroundedOffset = -0.14f;
    float GroundedRadius = 0.28f;
    int GroundLayers = 0;               // layer mask
    bool groundPlaneFallback = true;    // the plane y=0 is ground where no collider is hit
    Vector3Variable* Direction = nullptr;
    EventSO<>* onPointerDown = nullptr;

    template <class V>
    void fields(V& v) {
        v("cameraControl", cameraControl);
        v("MoveSpeed", MoveSpeed);
        v("RotationSmoothTime", RotationSmoothTime);
        v("SpeedChangeRate", SpeedChangeRate);
        v("Gravity", Gravity);
        v("FallTimeout", FallTimeout);
        v("GroundedOffset", GroundedOffset);
        v("GroundedRadius", GroundedRadius);
        v("GroundLayers", GroundLayers);
        v("groundPlaneFallback", groundPlaneFallback);
        v("Direction", Direction);
        v("onPointerDown", onPointerDown);
    }

    static constexpr float _terminalVelocity = 53.0f;

    bool Grounded = true;
    bool canMove = true;  // true from the start: workers and keyboard players never touch

    void EnableMovement() { canMove = true; }
    void DisableMovement() { canMove = false; }
    bool callOperation(std::string_view name) override;  // "EnableMovement", "DisableMovement"

    // One frame of movement (update calls it with the frame time).
    void Step(float dt);

    float speed() const { return _speed; }
    float animationBlend() const { return _animationBlend; }
    float targetRotation() const { return _targetRotation; }
    float verticalVelocity() const { return _verticalVelocity; }
    glm::vec3 velocity() const { return _velocity; }
    // The direction this controller walks by; workers set their own variable.
    glm::vec3 input() const { return Direction ? Direction->Value : glm::vec3(0); }

protected:
    void onCreate() override;
    void onStart() override;
    void update() override;
    void onDestroy() override;
    virtual float cameraHeading() const;
    void findCamera();
    // The ground height under the character, or nothing.
    bool probeGround(const glm::vec3& pos, float& groundY);
    // The object's own collider, looked up again only when its components change.
    const Collider* body();

    float _speed = 0;
    float _animationBlend = 0;
    float _targetRotation = 0;
    float _rotationVelocity = 0;
    float _verticalVelocity = 0;
    float _fallTimeoutDelta = 0;
    float _heading = 0;
    glm::vec3 _velocity{0};
    Ref<Animator> _animator;
    Ref<GameObject> _mainCamera;
    const Collider* _body = nullptr;  // valid while the object's components version stands
    uint32_t _bodyComponents = 0;
    bool _bodyFound = false;
    // a character standing still asks the same of the maths and the physics every frame
    PushOutMemo _pushMemo;
    float _alongRotation = 0;           // the heading `_along` was found for
    glm::vec3 _along{0, 0, 1};
    float _rateFor = -1, _rateDt = -1;  // the rate and frame time `_rateK` was found for
    float _rateK = 0;
    bool _hasAnimator = false;
    bool _warnedNoGround = false;
    bool _cameraLooked = false;  // the camera is looked for once, when it is first needed
};

// A simpler mover that sets a velocity every physics step (no gravity).
class ThirdPerson : public Component {
public:
    float _speed = 3.0f;
    float _turnSpeed = 0.1f;
    Vector3Variable* _direction = nullptr;

    template <class V>
    void fields(V& v) {
        v("_speed", _speed);
        v("_turnSpeed", _turnSpeed);
        v("_direction", _direction);
    }
    glm::vec3 velocity() const { return _velocity; }

protected:
    void onStart() override;
    void physicsStep() override;

private:
    Ref<GameObject> _mainCamera;
    float _heading = 0;
    float currentVelocity = 0;
    glm::vec3 _velocity{0};
};

class CharacterMovementAnimationController : public Component {
public:
    Vector3Variable* _direction = nullptr;
    Ref<Animator> _animator;

    template <class V>
    void fields(V& v) {
        v("_direction", _direction);
        v("_animator", _animator);
    }

protected:
    void onStart() override;
    void update() override;
};

}  // namespace pa
