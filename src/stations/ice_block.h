#pragma once
// Ice blocks: a choppable block with frozen mushrooms inside. The first hammer hit cracks it
// into pieces; each later hit breaks off the pieces above a rising cut and frees the
// mushrooms above it; the last hit breaks the rest. It grows back with a new set inside.
#include <cstdint>
#include <string>
#include <vector>

#include "core/catalogues.h"
#include "core/event_channels.h"
#include "platform/content.h"
#include "platform/debris.h"
#include "platform/physics.h"
#include "stations/chopping.h"
#include "ui/flight.h"

namespace pa {

// One frozen mushroom: freed once per cycle, then flies to its counter.
class IceMushroom : public Component {
public:
    MovetoUIAnimation* _animation = nullptr;
    std::string _resourceName;
    StringEventSO* _onResourceProduced = nullptr;

    template <class V>
    void fields(V& v) {
        v("_animation", _animation);
        v("_resourceName", _resourceName);
        v("_onResourceProduced", _onResourceProduced);
    }

    // False when it was already freed this cycle: a mushroom pays once, however many breaks
    // or shard colliders reach it before its flight lands.
    bool Collect();
    void ResetObject();
    bool Collected() const { return _collected; }

protected:
    void onCreate() override;
    bool wantsUpdate() const override { return false; }

private:
    glm::vec3 _startPosition{0};
    glm::quat _startRotation{1, 0, 0, 0};
    bool _collected = false;
};

// One piece of a cracked block: held in place until it is broken off, then a loose body.
class Shatter : public Component {
public:
    static constexpr float kExplosionForce = 300.0f;
    static constexpr float kExplosionRadius = 6.0f;

    void ShatterObject();
    void ResetObject();
    bool IsShattered() const { return _isShattered; }

protected:
    void onCreate() override;
    void update() override;

private:
    glm::vec3 _startPosition{0};
    glm::quat _startRotation{1, 0, 0, 0};
    Ref<RigidBody> _rigidbody;
    Ref<Collider> _collider;
    bool _isShattered = false;
};

// Under the block's pieces: breaks off the pieces above the next cut height.
class ShatteringController : public Component {
public:
    std::vector<float> _shatteringLevels;
    const Template* FXPrefab = nullptr;
    int32_t currentLevel = 0;

    template <class V>
    void fields(V& v) {
        v("_shatteringLevels", _shatteringLevels);
        v("FXPrefab", FXPrefab);
    }

    // The cut height used.
    float Shatter();
    void ResetObject();
    const std::vector<Ref<pa::Shatter>>& Pieces() const { return _shatters; }

protected:
    void onCreate() override;
    void onStart() override;
    bool wantsUpdate() const override { return false; }

private:
    void takePieces();
    std::vector<Ref<pa::Shatter>> _shatters;
    Ref<GameObject> _effectPosition;
};

class IceBlock : public ChoppingObject {
public:
    Ref<GameObject> wholeObject;
    Ref<GameObject> shatteredObject;
    AnimationCurveSO* growCurveSO = nullptr;
    AnimationCurveSO* hitCurveSO = nullptr;
    Ref<GameObject> objectCollider;
    int32_t mushroomsCount = 4;

    template <class V>
    void fields(V& v) {
        ChoppingObject::fields(v);
        v("wholeObject", wholeObject);
        v("shatteredObject", shatteredObject);
        v("growCurveSO", growCurveSO);
        v("hitCurveSO", hitCurveSO);
        v("objectCollider", objectCollider);
        v("mushroomsCount", mushroomsCount);
    }

    void Chop(IAIChopper* aiChopper) override;
    void Grow() override;
    void ChopPart() override;
    void CompleteChopping() override;

    const std::vector<int32_t>& ActiveMushrooms() const { return _activeMushrooms; }
    const std::vector<Ref<IceMushroom>>& Mushrooms() const { return iceMushrooms; }
    ShatteringController* Controller() const { return shatteringController.get(); }

protected:
    void onStart() override;

private:
    void chooseMushrooms();
    void breakOff();
    void runScale(AnimationCurveSO* curve, glm::vec3 from, glm::vec3 to, float seconds, const char* name);
    Ref<ShatteringController> shatteringController;
    std::vector<Ref<IceMushroom>> iceMushrooms;
    std::vector<int32_t> _activeMushrooms;
    glm::vec3 _scale{1};
};

}  // namespace pa
