/*
 * Spawns pooled tokens around a generator, hops each one to a nearby spot and hands it to a flight
 * toward the UI. A notification reaches the generator, which takes objects from its pool, gives
 * each the pool and a resource name, then starts its routine. The routine ends by giving the
 * object back, either directly or from the flight's completion callback, so the pool has to be set
 * on a token before its routine starts.
 */
#include "ui/particles.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace pa {

void Particle::Resource(const std::string& r) {
    _resource = r;
    if (_icons) _icon = (*_icons)[r];
}

void Particle::AddForce() {
    // A reused token may still have a hop running; stopping it first keeps two routines from
    // writing the same position.
    stopRoutines("Animation");
    startRoutine(Animation(), "Animation");
}

void Particle::returnToPool() {
    // The pool is held weakly, so it may be gone by the time the token finishes; the token then
    // only deactivates itself.
    if (auto pool = objectPool.lock()) pool->Destroy(&object());
    else object().setActive(false);
}

Routine Particle::Animation() {
    Random& rnd = services().random;
    glm::vec3 s;
    do {
        s = {rnd.range(-1, 1), rnd.range(-1, 1), rnd.range(-1, 1)};
    } while (glm::dot(s, s) > 1.0f);
    const glm::vec3 start = object().position();
    const glm::vec3 end{start.x + s.x, 0.0f, start.z + s.z};
    const float hopTime = 0.5f;
    float t = 0;
    for (;;) {
        const float u = std::min(t / hopTime, 1.0f);
        const float v = movementAnimationCurve ? movementAnimationCurve->Evaluate(u) : u;
        // Without a curve the height is a parabola over the eased v: 0 gives 0, 0.5 gives 1 and 1
        // gives 0.
        const float h = heightAnimationCurve ? heightAnimationCurve->Evaluate(v) : 4.0f * v * (1.0f - v);
        object().setPosition(start + (end - start) * std::clamp(v, 0.0f, 1.0f) + glm::vec3(0, h + 0.5f, 0));
        // Checked after placing, so a frame that overshoots the hop time still writes the end
        // position, with u clamped to 1.
        if (u >= 1.0f) break;
        co_await Wait::frame();
        t += services().clock.dt();
    }
    if (!_movetoUI) {
        returnToPool();
        co_return;
    }
    co_await _movetoUI->MoveToUI(Ref<GameObject>(&object()), 0.4f, _resource, 0.1f, [this] { returnToPool(); });
}

void ParticlesGenerator::onCreate() {
    if (!_objectPool && _particle) _objectPool = std::make_shared<ObjectPool>(services(), scene(), _particle);
}

bool ParticlesGenerator::callOperation(std::string_view name) {
    if (name != "Generate") return false;
    Generate();
    return true;
}

void ParticlesGenerator::Generate() {
    if (!_objectPool) return;
    Random& rnd = services().random;
    const int n = int(_particlesCount.Value(rnd));
    for (int i = 0; i < n; ++i) {
        glm::vec2 p;
        do {
            p = {rnd.range(-1, 1), rnd.range(-1, 1)};
        } while (glm::dot(p, p) > 1.0f);
        p *= radius.Min;
        GameObject* o = _objectPool->Instantiate(object().position() + glm::vec3(p.x, 0, p.y), glm::quat(1, 0, 0, 0));
        if (!o) return;
        Particle* part = o->get<Particle>();
        if (!part) {
            // The object is already out of the pool here, so it goes back before the loop gives
            // up.
            _objectPool->Destroy(o);
            Log::warn("ParticlesGenerator on " + object().name + ": the particle template has no Particle");
            return;
        }
        part->objectPool = _objectPool;
        part->Resource(_resource);
        part->AddForce();
    }
}

void ResourceNotifierParticle::onStart() {
    _particlesGenerator = object().getInChildren<ParticlesGenerator>(true);
    onEnable();
}

void ResourceNotifierParticle::onEnable() {
    if (notificationEvent && !_listening) {
        notificationEvent->AddListener(this, &ResourceNotifierParticle::OnNotification);
        _listening = true;
    }
}

void ResourceNotifierParticle::onDisable() {
    if (notificationEvent && _listening) {
        notificationEvent->RemoveListener(this, &ResourceNotifierParticle::OnNotification);
        _listening = false;
    }
}

void ResourceNotifierParticle::OnNotification() {
    if (!_particlesGenerator) _particlesGenerator = object().getInChildren<ParticlesGenerator>(true);
    if (ParticlesGenerator* g = _particlesGenerator.get()) g->Generate();
}

}  // namespace pa
