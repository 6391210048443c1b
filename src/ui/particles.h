/*
 * Declares a chain of three components: a notifier listens to an event and calls a generator, and
 * the generator spawns tokens from a pool that each token refers back to. The fields templates
 * name the members a visitor can reach, while the pool pointers, the chosen icon and the listening
 * flag stay out as run-time state. None of the three asks for per-frame updates, since their work
 * starts from events, named operations and routines.
 */
#pragma once
// Coin and resource tokens that hop out of a spot and fly to their counter, drawn from a pool.
#include <cstdint>
#include <memory>
#include <string>

#include "core/catalogues.h"
#include "core/event_channels.h"
#include "platform/content.h"
#include "platform/object_pool.h"
#include "ui/flight.h"

namespace pa {

// A coin or resource token that hops out and then flies to its counter.
class Particle : public Component {
public:
    static constexpr int maxCollisionCount = 3;
    std::string _resource = "Coin";
    MovetoUIAnimation* _movetoUI = nullptr;
    ResourcesIcons* _icons = nullptr;
    std::string _icon;
    AnimationCurveSO* movementAnimationCurve = nullptr;
    AnimationCurveSO* heightAnimationCurve = nullptr;
    // Weak, so a token still in flight does not keep its generator's pool alive.
    std::weak_ptr<ObjectPool> objectPool;

    template <class V>
    void fields(V& v) {
        v("_resource", _resource);
        v("_movetoUI", _movetoUI);
        v("_icons", _icons);
        v("movementAnimationCurve", movementAnimationCurve);
        v("heightAnimationCurve", heightAnimationCurve);
    }

    // Looks the icon up as well, so _icons has to be set before this call.
    void Resource(const std::string& r);
    void AddForce();
    void Play() { AddForce(); }

protected:
    bool wantsUpdate() const override { return false; }

private:
    Routine Animation();
    void returnToPool();
};

class ParticlesGenerator : public Component {
public:
    const Template* _particle = nullptr;
    Range radius{1, 1};
    Range _particlesCount{5, 8};
    Range _force{1, 1};
    std::string _resource = "Coin";

    template <class V>
    void fields(V& v) {
        v("_particle", _particle);
        v("radius", radius);
        v("_particlesCount", _particlesCount);
        v("_force", _force);
        v("_resource", _resource);
    }

    void Generate();
    ObjectPool* pool() const { return _objectPool.get(); }
    // Tests and code-built generators supply their own copies.
    void setPool(std::shared_ptr<ObjectPool> p) { _objectPool = std::move(p); }
    bool callOperation(std::string_view name) override;  // "Generate"

protected:
    void onCreate() override;
    bool wantsUpdate() const override { return false; }

private:
    // Built in onCreate only when none was supplied and a template is set; while it is empty,
    // Generate does nothing.
    std::shared_ptr<ObjectPool> _objectPool;
};

class ResourceNotifierParticle : public Component {
public:
    EventSO<>* notificationEvent = nullptr;
    int32_t lastValue = 0;
    template <class V>
    void fields(V& v) {
        v("notificationEvent", notificationEvent);
    }
    void OnNotification();

protected:
    void onStart() override;
    void onEnable() override;
    void onDisable() override;
    bool wantsUpdate() const override { return false; }

private:
    Ref<ParticlesGenerator> _particlesGenerator;
    // Keeps the subscription single: onStart calls onEnable again, and without this flag the
    // listener could be added twice.
    bool _listening = false;
};

}  // namespace pa
