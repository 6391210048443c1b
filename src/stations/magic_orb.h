#pragma once
// Magic orbs and their fairies. Wand shots drain an orb; at no hit points its fairy breaks
// free, roams, runs from whoever comes near and drops mushrooms around itself; after a set
// number of drops it is trapped again and the orb comes back whole.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "activities/activity_animation_controller.h"
#include "activities/activity_upgrader.h"
#include "core/catalogues.h"
#include "core/event_channels.h"
#include "core/inventory.h"
#include "core/save_system.h"
#include "platform/content.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/variables.h"
#include "stations/chopping.h"
#include "ui/flight.h"

namespace pa {

class FairyMushroom;

// The fairy's movement behaviours (roam, run away, sleep) live with the creatures; the fairy
// turns exactly one of them on at a time.
enum class FairyMove : uint8_t { Wander, Evade, Trap };
class IFairyMove {
public:
    virtual ~IFairyMove() = default;
    virtual FairyMove Kind() const = 0;
};

class MagicOrb : public Component, public IMagicOrb {
public:
    static constexpr const char* Transparency = "_FadePower";

    Ref<FairyMushroom> _fairy;
    Ref<MeshRenderer> _renderer;
    int32_t _maxHP = 5;
    const Template* _seedPrefab = nullptr;
    AnimationCurveSO* _sacleAnimation = nullptr;
    bool isMaxHp = true;

    template <class V>
    void fields(V& v) {
        v("_fairy", _fairy);
        v("_renderer", _renderer);
        v("_maxHP", _maxHP);
        v("_seedPrefab", _seedPrefab);
        v("_sacleAnimation", _sacleAnimation);
        v("isMaxHp", isMaxHp);
    }

    int32_t HitPoints() const override { return _hp; }
    int32_t HP() const { return _hp; }
    // One wand hit; nothing once drained (the fairy is already free).
    void Hit();
    // After the fairy's last drop: shrink, a seed flies back, the orb returns whole.
    void Trap();
    void Activate();
    bool IsTrapping() const { return isRoutineRunning("Trap"); }
    float Fade() const;
    // From the saved state, before the first frame.
    void Restore(int32_t hp);

protected:
    void onCreate() override;
    void onStart() override;
    bool wantsUpdate() const override { return false; }

private:
    void updateFade();
    void release(bool restored);
    Routine Trapping();
    void scaleTo(glm::vec3 from, glm::vec3 to, float seconds);

    int32_t _hp = 0;
    bool _restored = false;
    Ref<Collider> _collider;
    glm::vec3 _scale{1};
    glm::vec3 _fairyPosition{0};
};

// {"hp":2,"resourceGivingCount":1}
class MagicOrbSaver : public Saveable {
public:
    int32_t hp = 0;
    int32_t resourceGivingCount = 0;
    std::string Save() override;

protected:
    void Load() override;
};

// A homing spark from the wand: reaching its orb takes one hit point.
class MagicBolt : public Component {
public:
    Ref<GameObject> target;
    glm::vec3 offset{0};
    float speed = 10.0f;
    float lifetime = 2.0f;

    template <class V>
    void fields(V& v) {
        v("speed", speed);
        v("lifetime", lifetime);
    }

protected:
    void update() override;

private:
    float _age = 0;
};

class MagicWand : public Component, public IMagicWand {
public:
    static constexpr float kRange = 4.0f;
    Ref<GameObject> _magicEffect;
    const Template* _projectilePrefab = nullptr;
    Ref<GameObject> _firePoint;
    uint32_t _fairyMask = kAllLayers;

    template <class V>
    void fields(V& v) {
        v("_magicEffect", _magicEffect);
        v("_projectilePrefab", _projectilePrefab);
        v("_firePoint", _firePoint);
        v("_fairyMask", _fairyMask);
    }

    // A ray ahead of the shooter; on an orb, a spark flies to it. The farmer and the wizard
    // both shoot through this.
    void Shoot(GameObject& from) override;
    int32_t Shots() const { return _shots; }

protected:
    void onCreate() override;
    bool wantsUpdate() const override { return false; }

private:
    int32_t _shots = 0;
};

// A mushroom dropped by a fairy: it lands inside the fairy's area, grows, and is picked up
// by the player or a worker walking over it.
class FairyMushroomCollectible : public Component {
public:
    static constexpr int kLandingTries = 30;
    AnimationCurveSO* animationCurveSO = nullptr;
    AnimationCurveSO* HeightAnimationCurveSO = nullptr;
    AnimationCurveSO* scaleAnimationCurveSO = nullptr;
    MovetoUIAnimation* movetoUIAnimation = nullptr;
    std::vector<const Template*> Mushrooms;
    InventoryDataContext* inventory = nullptr;
    std::string resource;
    StringEventSO* _onResourceProduced = nullptr;
    float grownScale = 4.5f;

    template <class V>
    void fields(V& v) {
        v("animationCurveSO", animationCurveSO);
        v("HeightAnimationCurveSO", HeightAnimationCurveSO);
        v("scaleAnimationCurveSO", scaleAnimationCurveSO);
        v("movetoUIAnimation", movetoUIAnimation);
        v("Mushrooms", Mushrooms);
        v("inventory", inventory);
        v("resource", resource);
        v("_onResourceProduced", _onResourceProduced);
        v("grownScale", grownScale);
    }

    Aabb FairyBounds;
    glm::vec3 targetPosition{0};
    const Template* MushroomToInstantiate = nullptr;
    bool Collectable() const;
    bool Collected() const { return _collected; }

protected:
    void onCreate() override;
    void onStart() override;
    void onTriggerEnter(Collider& other) override;
    bool wantsUpdate() const override { return false; }

private:
    Routine Land();
    Ref<Collider> _collider;
    bool _collected = false;
};

class FairyMushroom : public Component {
public:
    GameObjectVariable* playerSO = nullptr;
    const Template* resource = nullptr;  // the dropped mushroom
    float timeToRegainResources = 3.0f;
    int32_t resourcesCount = 3;
    Ref<GameObject> notification;
    AnimationCurveSO* scaleAnimation = nullptr;
    int32_t _maxResourceGivingCount = 3;
    Ref<GameObject> _collectiblesTransform;
    glm::vec3 _boundsCenter{0};  // relative to the fairy
    glm::vec3 _boundsSize{6, 2, 6};
    Ref<GameObject> AIChaserTransform;  // a worker chasing the fairy, if any

    template <class V>
    void fields(V& v) {
        v("playerSO", playerSO);
        v("resource", resource);
        v("timeToRegainResources", timeToRegainResources);
        v("resourcesCount", resourcesCount);
        v("notification", notification);
        v("scaleAnimation", scaleAnimation);
        v("_maxResourceGivingCount", _maxResourceGivingCount);
        v("_collectiblesTransform", _collectiblesTransform);
        v("_boundsCenter", _boundsCenter);
        v("_boundsSize", _boundsSize);
    }

    // Free: roams and drops. keepCount: restored free from a save, so the drops already made
    // still count toward the next trapping.
    void BreakFree(bool keepCount = false);
    bool HasResources() const { return hasResources; }
    const Aabb& Bounds() const { return _bounds; }
    FairyMove Current() const { return _current; }
    bool IsFree() const { return _current != FairyMove::Trap; }
    int32_t ResourceGivingCount() const { return _resourceGivingCount; }
    void SetResourceGivingCount(int32_t n);
    MagicOrb* Orb() const { return _magicOrb.get(); }
    GameObject* Player() const { return playerSO ? playerSO->Value.get() : nullptr; }
    int32_t Dropped() const { return _dropped; }

protected:
    void onCreate() override;
    void onStart() override;
    void update() override;

private:
    friend class MagicOrb;
    void makeCurrent(FairyMove m);
    Component* behaviour(FairyMove m) const;
    Routine Drop();
    Routine RegainAfter(float seconds);
    void gain();
    void scaleNotification(float from, float to, float seconds);
    float nearestSqr() const;

    bool hasResources = false;
    Ref<MagicOrb> _magicOrb;
    Aabb _bounds;
    int32_t _resourceGivingCount = 0;
    FairyMove _current = FairyMove::Trap;
    glm::vec3 _lastPosition{0};
    int32_t _dropped = 0;
};

// The magic upgrade: freed fairies drop more mushrooms each time.
class FairyUpgrader : public ActivityUpgrader {
public:
    int32_t additionalDrops = 1;

    template <class V>
    void fields(V& v) {
        ActivityUpgrader::fields(v);
        v("additionalDrops", additionalDrops);
    }

    using ActivityUpgrader::UpgradeActivity;
    void UpgradeActivity() override;

private:
    std::vector<std::pair<Ref<FairyMushroom>, int32_t>> _base;  // each fairy's authored drop
};

}  // namespace pa
