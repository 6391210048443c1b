/*
 * Runs the magic orbs and the fairies asleep in them. MagicWand::Shoot casts a ray and sends a
 * MagicBolt, whose arrival calls MagicOrb::Hit; the hit that takes the last hit point frees the
 * fairy. A free fairy wanders, evades whoever comes near and drops mushrooms, which land, grow and
 * can then be picked up. After enough drops it has its orb trap it again, and the orb refills. The
 * saver stores the orb's hit points and the fairy's drop count, and must load them before the
 * orb's onStart, which releases a fairy whose orb was saved drained.
 */
#include "stations/magic_orb.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/beat.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace pa {

namespace {
// Clamps each axis on its own, so a point already in the box comes back unchanged.
glm::vec3 closestInside(const Aabb& b, const glm::vec3& p) { return glm::clamp(p, b.min, b.max); }
bool inside(const Aabb& b, const glm::vec3& p) {
    return p.x >= b.min.x && p.x <= b.max.x && p.y >= b.min.y && p.y <= b.max.y && p.z >= b.min.z && p.z <= b.max.z;
}
}  // namespace

// ---- MagicOrb ----

void MagicOrb::onCreate() {
    if (isMaxHp && !_restored) _hp = _maxHP;
    if (!_renderer) _renderer = object().get<MeshRenderer>();  // the orb's own glow
}


// The flag stops onCreate and onStart from refilling the orb over the saved value. The inner max
// keeps the clamp's upper bound from falling below its lower one when _maxHP is negative.
void MagicOrb::Restore(int32_t hp) {
    _restored = true;
    _hp = std::clamp(hp, 0, std::max(_maxHP, 0));
    updateFade();
}

void MagicOrb::onStart() {
    if (isMaxHp && !_restored) _hp = _maxHP;
    for (Collider* c : object().getAll<Collider>())
        if (!c->isTrigger) {
            // The first collider that is not a trigger counts as the orb's body; release and
            // Activate switch this one off and on.
            _collider = c;
            break;
        }
    _scale = object().localScale();
    if (FairyMushroom* f = _fairy.get()) _fairyPosition = f->object().localPosition();
    updateFade();
    // Comes last because release needs the collider found above. Passing true keeps the fairy's
    // loaded drop count.
    if (_hp <= 0) release(true);
}

float MagicOrb::Fade() const {
    // an orb authored without hit points counts as drained, never as a division by zero
    if (_maxHP <= 0) return 3.0f;
    // Runs from 0 at full health to 3 when drained. With 2 of 5 hit points left it is (1 - 0.4) *
    // 3 = 1.8, which updateFade turns into an alpha of 1 - 0.6 * 0.7 = 0.58; a drained orb keeps
    // 0.3.
    return (1.0f - float(std::clamp(_hp, 0, _maxHP)) / float(_maxHP)) * 3.0f;
}

void MagicOrb::updateFade() {
    if (MeshRenderer* r = _renderer.get()) {
        r->SetFloat(Transparency, Fade());
        r->color.a = 1.0f - Fade() / 3.0f * 0.7f;  // our flat materials show the fade as alpha
    }
}

void MagicOrb::Hit() {
    // Bolts still in flight when the orb drains, or arriving while it closes again, do nothing, so
    // release runs once per emptying.
    if (_hp <= 0 || IsTrapping()) return;
    --_hp;
    updateFade();
    if (_hp <= 0) release(false);
}

// The flag goes on to BreakFree as keepCount: a fairy freed by loading keeps its count of drops,
// one freed by a hit starts again from zero.
void MagicOrb::release(bool restored) {
    if (FairyMushroom* f = _fairy.get()) f->BreakFree(restored);
    if (MeshRenderer* r = _renderer.get()) r->setEnabled(false);
    if (Collider* c = _collider.get()) c->setEnabled(false);
}

void MagicOrb::scaleTo(glm::vec3 from, glm::vec3 to, float seconds) {
    stopRoutines("Scale");
    scene().tweens().kill(&object());
    object().setLocalScale(from);
    if (_sacleAnimation)
        startRoutine(_sacleAnimation->DoAnimation([this](glm::vec3 s) { object().setLocalScale(s); }, from, to, seconds),
                     "Scale");
    else
        scene().tweens().scale(&object(), to, seconds);
}

void MagicOrb::Trap() {
    if (IsTrapping()) return;
    startRoutine(Trapping(), "Trap");
}

Routine MagicOrb::Trapping() {
    // where the fairy sleeps now: it shrinks into the orb with it
    FairyMushroom* f = _fairy.get();
    // Read before the shrink starts: once the orb's scale reaches zero, a fairy beneath it would
    // sit at the orb's own position.
    const glm::vec3 from = f ? f->object().position() : object().position();
    scaleTo(_scale, glm::vec3(0), 0.5f);
    co_await Wait::seconds(0.5f);
    Ref<GameObject> seed;
    if (Engine* engine = services().engine; engine && _seedPrefab)
        seed = engine->instantiate(_seedPrefab, from, glm::quat(1, 0, 0, 0));
    co_await Wait::endOfFrame();
    // the seed flies home in an arc
    for (float t = 0; t < 1.5f; t += scene().dt()) {
        const float k = t / 1.5f;
        if (GameObject* s = seed.get())
            s->setPosition(glm::mix(from, object().position(), k) + glm::vec3(0, std::sin(k * 3.14159f) * 1.2f, 0));
        co_await Wait::frame();
    }
    if (GameObject* s = seed.get()) scene().destroy(s);
    Activate();
}

// Ends the trapping: the orb grows back with full hit points and can be hit again. The fairy
// returns to its first local position while the scale is still zero, so the jump does not show.
void MagicOrb::Activate() {
    scaleTo(glm::vec3(0), _scale, 0.5f);
    if (MeshRenderer* r = _renderer.get()) r->setEnabled(true);
    if (Collider* c = _collider.get()) c->setEnabled(true);
    _hp = _maxHP;
    updateFade();
    if (FairyMushroom* f = _fairy.get()) f->object().setLocalPosition(_fairyPosition);
}

// ---- MagicOrbSaver ----

std::string MagicOrbSaver::Save() {
    MagicOrb* orb = object().get<MagicOrb>();
    FairyMushroom* fairy = orb ? orb->_fairy.get() : nullptr;
    // With no orb or fairy to ask, the last known values are written again instead of zeros.
    hp = orb ? orb->HP() : hp;
    resourceGivingCount = fairy ? fairy->ResourceGivingCount() : resourceGivingCount;
    nlohmann::ordered_json j;
    j["hp"] = hp;
    j["resourceGivingCount"] = resourceGivingCount;
    return j.dump();
}

void MagicOrbSaver::Load() {
    MagicOrb* orb = object().get<MagicOrb>();
    std::optional<std::string> text = Register();
    if (!orb) {
        Log::warn("MagicOrbSaver " + object().name + " has no MagicOrb on its object");
        return;
    }
    // Sets the default first, so a save without a readable hp leaves the orb full.
    if (orb->isMaxHp) hp = orb->_maxHP;
    if (!text || text->empty()) return;
    const auto j = parseJson(*text, false);
    if (j.is_discarded() || !j.is_object()) {
        KeepUnreadable("not an orb state");
        return;
    }
    auto readInt = [&j](const char* key, int32_t& out) {
        auto it = j.find(key);
        // A missing or non-integer entry leaves the default alone. Clamping in 64 bits before
        // narrowing keeps large numbers from wrapping: 5000000000 becomes 2147483647, and -4
        // becomes 0.
        if (it != j.end() && it->is_number_integer()) out = int32_t(std::clamp<int64_t>(it->get<int64_t>(), 0, INT32_MAX));
    };
    readInt("hp", hp);
    readInt("resourceGivingCount", resourceGivingCount);
    orb->Restore(hp);
    if (FairyMushroom* f = orb->_fairy.get()) f->SetResourceGivingCount(resourceGivingCount);
}

// ---- MagicBolt ----

void MagicBolt::update() {
    _age += scene().dt();
    GameObject* t = target.get();
    // A bolt that loses its target or outlives its lifetime disappears without a hit.
    if (!t || _age > lifetime) {
        scene().destroy(&object());
        return;
    }
    // Worked out anew each frame, so the bolt follows a moving orb.
    const glm::vec3 goal = t->position() + offset;
    glm::vec3 d = goal - object().position();
    const float step = speed * scene().dt();
    // Arrival means the rest of the way fits in this frame's step: at speed 10 and 0.02 s a step
    // is 0.2, so a bolt 0.15 away hits now instead of overshooting. A zero d also ends here, which
    // keeps normalize below from dividing by zero.
    if (glm::dot(d, d) <= step * step) {
        if (MagicOrb* orb = t->getInParent<MagicOrb>()) orb->Hit();
        scene().destroy(&object());
        return;
    }
    object().setPosition(object().position() + glm::normalize(d) * step);
}

// ---- MagicWand ----

void MagicWand::onCreate() {
    // a copied farmer model (a worker's) keeps its wand working without ids of its own
    if (!_firePoint) _firePoint = &object();
    if (!_magicEffect) _magicEffect = object().findChild("Spark");
}

// The ray from the shooter decides whether there is a shot at all; the bolt then starts at the
// fire point and carries the hit to the orb. A ray that meets something other than an orb first
// fires nothing.
void MagicWand::Shoot(GameObject& from) {
    // the wand is held at chest height, where the orbs float
    const glm::vec3 origin = from.position() + glm::vec3(0, 1.0f, 0);
    glm::vec3 dir = from.forward();
    // Flattened so that the shot stays level; a shooter facing straight up or down has no
    // direction left and does not fire.
    dir.y = 0;
    if (glm::dot(dir, dir) < 1e-8f) return;
    dir = glm::normalize(dir);
    auto hit = scene().physics().raycast(origin, dir, kRange, _fairyMask, false);
    if (!hit || !hit->collider) return;
    GameObject& target = hit->collider->object();
    if (!target.getInParent<MagicOrb>()) return;
    ++_shots;
    if (GameObject* fx = _magicEffect.get()) {
        fx->setActive(true);
        Ref<GameObject> handle(fx);
        invoke("HideEffect", 0.4f, [handle] {
            if (GameObject* o = handle.get()) o->setActive(false);
        });
    }
    GameObject* fire = _firePoint.get();
    const glm::vec3 start = fire ? fire->position() : origin;
    // Remembers where on the target the ray struck, sideways only, so the bolt flies to that side
    // at the target's own height.
    glm::vec3 offset = hit->point - target.position();
    offset.y = 0;
    GameObject* bolt = nullptr;
    if (Engine* engine = services().engine; engine && _projectilePrefab)
        bolt = engine->instantiate(_projectilePrefab, start, fire ? fire->rotation() : glm::quat(1, 0, 0, 0));
    if (!bolt) {
        bolt = scene().createObject("Magic Bolt");
        bolt->setPosition(start);
        auto* r = bolt->addComponent<MeshRenderer>();
        r->mesh = gfx::Mesh::Sphere;
        r->size = glm::vec3(0.25f);
        r->color = glm::vec4(0.85f, 0.6f, 1.0f, 1.0f);
        r->castShadow = false;
    }
    MagicBolt* b = bolt->get<MagicBolt>();
    // A prefab without the component gets one here. The target has to be set before the bolt's
    // first update, which destroys a bolt that has none.
    if (!b) b = bolt->addComponent<MagicBolt>();
    b->target = &target;
    b->offset = offset;
}

// ---- FairyMushroomCollectible ----

void FairyMushroomCollectible::onCreate() {
    _collider = object().get<Collider>();
    // Stays off until Land has finished, and Collectable tests it, so a mushroom in the air or
    // still growing cannot be picked up.
    if (Collider* c = _collider.get()) c->setEnabled(false);
}

void FairyMushroomCollectible::onStart() {
    if (!Mushrooms.empty()) MushroomToInstantiate = Mushrooms[size_t(services().random.rangeInt(0, int(Mushrooms.size())))];
    startRoutine(Land(), "Land");
}

bool FairyMushroomCollectible::Collectable() const {
    const Collider* c = _collider.get();
    return c && c->enabled() && !_collected;
}

Routine FairyMushroomCollectible::Land() {
    const glm::vec3 p = object().position();
    // a point two units away inside the fairy's area; a drop made outside the area (the fairy
    // pushed past its border) gives up after a few tries and lands at the nearest point inside
    glm::vec3 target = p;
    bool found = false;
    for (int i = 0; i < kLandingTries && !found; ++i) {
        const float a = services().random.range(0.0f, 6.2831853f);
        const float y = services().random.range(-1.0f, 1.0f);
        // Picks a direction spread evenly over a sphere: y is the height on it and r the width of
        // the circle there. For y = 0.6, r is 0.8, so the candidate lies 1.2 up and 1.6 to the
        // side.
        const float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
        const glm::vec3 cand = p + glm::vec3(std::cos(a) * r, y, std::sin(a) * r) * 2.0f;
        if (inside(FairyBounds, cand)) {
            target = cand;
            found = true;
        } else {
            co_await Wait::frame();
        }
    }
    if (!found) target = closestInside(FairyBounds, p + glm::vec3(2, 0, 0));
    // Set after the bounds test, which used the candidate's real height; the mushroom comes down
    // at height 0.
    target.y = 0;
    targetPosition = target;
    for (float t = 0;; t += scene().dt()) {
        const float v = std::min(t / 0.5f, 1.0f);
        const float k = animationCurveSO ? animationCurveSO->Evaluate(v) : v;
        // Without a curve the arc is a parabola: 0 at both ends and 1 at v = 0.5, so the mushroom
        // rises 2 units above the straight path halfway through its half second.
        const float hgt = HeightAnimationCurveSO ? HeightAnimationCurveSO->Evaluate(v) : 4.0f * v * (1.0f - v);
        object().setPosition(p + (target - p) * k + glm::vec3(0, 2.0f * hgt, 0));
        if (v >= 1.0f) break;
        co_await Wait::frame();
    }
    // Authored curves need not end at exactly 1 and 0, so the landing point is set outright.
    object().setPosition(target);
    co_await Wait::seconds(2.0f);
    if (Engine* engine = services().engine; engine && MushroomToInstantiate) {
        if (GameObject* m = engine->instantiate(MushroomToInstantiate, object().position(), glm::quat(1, 0, 0, 0), &object())) {
            m->setLocalPosition(glm::vec3(0));
            const glm::vec3 full(grownScale);
            m->setLocalScale(glm::vec3(0));
            if (scaleAnimationCurveSO) {
                Ref<GameObject> h(m);
                startRoutine(scaleAnimationCurveSO->DoAnimation(
                                 [h](glm::vec3 s) {
                                     if (GameObject* o = h.get()) o->setLocalScale(s);
                                 },
                                 glm::vec3(0), full, 2.0f),
                             "Grow");
            } else {
                scene().tweens().scale(m, full, 2.0f).ease(Ease::OutBack);
            }
            co_await Wait::seconds(2.0f);
        }
    } else {
        co_await Wait::seconds(2.0f);
    }
    // Opens the pickup, normally about four and a half seconds after the throw: half a second of
    // flight, two of rest and two of growth.
    if (Collider* c = _collider.get()) c->setEnabled(true);
}

void FairyMushroomCollectible::onTriggerEnter(Collider& other) {
    if (!Collectable()) return;
    GameObject& o = other.object();
    if (o.tag != "Player" && !o.getInParent<IWorker>() && !o.getInParent<IAIChopper>()) return;
    // Set before the flight, so another collider entering during that half second cannot collect
    // the mushroom again.
    _collected = true;
    if (Collider* c = _collider.get()) c->setEnabled(false);
    InventoryDataContext* inv = inventory;
    StringEventSO* produced = _onResourceProduced;
    const std::string res = resource;
    Ref<GameObject> self(&object());
    // The landing destroys the object this component sits on, so it uses copies and not members.
    // The inventory is paid here, when the mushroom arrives.
    auto landed = [inv, produced, res, self] {
        if (inv) inv->AddResource(res, 1);
        if (produced) produced->Invoke(res);
        if (GameObject* s = self.get()) s->scene().destroy(s);
    };
    if (movetoUIAnimation)
        startRoutine(movetoUIAnimation->MoveToUI(self, 0.5f, resource, 0.0f, landed), "Fly");
    else
        landed();
}

// ---- FairyMushroom ----

void FairyMushroom::onCreate() {
    // The area is fixed around the fairy's position at creation and does not follow it. Taking abs
    // of the size keeps min below max even for a negative authored size, as the clamp in
    // closestInside requires.
    const glm::vec3 c = _boundsCenter + object().position();
    _bounds.min = c - glm::abs(_boundsSize) * 0.5f;
    _bounds.max = c + glm::abs(_boundsSize) * 0.5f;
    _magicOrb = object().getInParent<MagicOrb>(true);
    // dropped mushrooms lie in the magic area (its "Drops", if it has one) unless content says otherwise
    if (!_collectiblesTransform)
        if (MagicOrb* orb = _magicOrb.get(); orb && orb->object().parent()) {
            GameObject* area = orb->object().parent();
            GameObject* drops = area->findChild("Drops", false);
            _collectiblesTransform = drops ? drops : area;
        }
    _current = FairyMove::Trap;
    _lastPosition = object().position();
}

// Finds the component for a move by asking each one that implements IFairyMove; null means the
// fairy has no such behaviour.
Component* FairyMushroom::behaviour(FairyMove m) const {
    for (auto& comp : object().components())
        if (auto* b = dynamic_cast<IFairyMove*>(comp.get()); b && !comp->destroyPending() && b->Kind() == m)
            return comp.get();
    return nullptr;
}

void FairyMushroom::onStart() {
    // The orb's onStart may already have freed this fairy, in which case _current is Wander and
    // this step is skipped.
    if (Component* w = behaviour(FairyMove::Wander); w && w->enabled() && _current != FairyMove::Wander) {
        makeCurrent(FairyMove::Wander);
        gain();
    }
    if (Component* t = behaviour(FairyMove::Trap); t && t->enabled() && !IsFree()) makeCurrent(FairyMove::Trap);
    // only the current behaviour runs
    for (auto& comp : object().components())
        if (auto* b = dynamic_cast<IFairyMove*>(comp.get())) comp->setEnabled(b->Kind() == _current);
    if (!hasResources) scaleNotification(0, 0, 0);
}

void FairyMushroom::makeCurrent(FairyMove m) {
    // The old behaviour goes off before the new one comes on, so the two do not both move the
    // fairy.
    if (Component* old = behaviour(_current)) old->setEnabled(false);
    _current = m;
    if (Component* now = behaviour(m)) now->setEnabled(true);
}

void FairyMushroom::SetResourceGivingCount(int32_t n) { _resourceGivingCount = std::max(0, n); }

void FairyMushroom::scaleNotification(float from, float to, float seconds) {
    GameObject* n = notification.get();
    if (!n) return;
    scene().tweens().kill(n);
    n->setLocalScale(glm::vec3(from));
    if (seconds <= 0) {
        n->setLocalScale(glm::vec3(to));
        return;
    }
    scene().tweens().scale(n, glm::vec3(to), seconds);
}

void FairyMushroom::gain() {
    if (hasResources) return;  // already showing its mark: no blink
    hasResources = true;
    scaleNotification(0, 1, 0.5f);
}

Routine FairyMushroom::RegainAfter(float seconds) {
    co_await Wait::seconds(seconds);
    gain();
}

// Stopping the earlier timer leaves a single refill pending. If that timer ends while the fairy
// still has its mushrooms, gain does nothing.
void FairyMushroom::BreakFree(bool keepCount) {
    gain();  // a freed fairy has its mushrooms at once
    if (!keepCount) _resourceGivingCount = 0;
    makeCurrent(FairyMove::Wander);
    stopRoutines("Regain");
    startRoutine(RegainAfter(timeToRegainResources), "Regain");
}

float FairyMushroom::nearestSqr() const {
    // With neither a player nor a chaser the result stays infinite, so no distance test passes.
    float best = INFINITY;
    const glm::vec3 me = object().position();
    for (GameObject* o : {Player(), AIChaserTransform.get()})
        if (o) {
            const glm::vec3 d = o->position() - me;
            best = std::min(best, glm::dot(d, d));
        }
    return best;
}

void FairyMushroom::update() {
    const float dt = scene().dt();
    const glm::vec3 pos = object().position();
    if (dt > 0) {
        glm::vec3 v = (pos - _lastPosition) / dt;
        v.y = 0;
        // Compares squared speed, so below about 0.32 units a second the fairy keeps its facing
        // instead of twitching. The yaw is 0 along +z and 90 degrees along +x.
        if (glm::dot(v, v) > 0.1f) {
            const glm::vec3 d = glm::normalize(v);
            object().setRotation(glm::angleAxis(std::atan2(d.x, d.z), glm::vec3(0, 1, 0)));
        }
    }
    // Updated while trapped too, so the first frame after release does not see one huge step.
    _lastPosition = pos;
    // a trapped fairy sleeps in its orb: it neither runs nor drops
    if (!IsFree()) return;
    auto sqr = [&pos](GameObject* o) {
        if (!o) return INFINITY;
        const glm::vec3 d = o->position() - pos;
        return glm::dot(d, d);
    };
    const float player = sqr(Player());
    const float chaser = sqr(AIChaserTransform.get());
    // The two limits differ on purpose: evading starts within 2 units of either one and ends when
    // both are more than 5 away. At 3 units the present behaviour goes on, which prevents flicker
    // between the two.
    if (_current == FairyMove::Wander && (player < 4.0f || chaser < 4.0f)) makeCurrent(FairyMove::Evade);
    else if (_current == FairyMove::Evade && player > 25.0f && chaser > 25.0f) makeCurrent(FairyMove::Wander);
    // Drops start within about 1.7 units. The routine test matters when the refill time is shorter
    // than a drop, since hasResources may then be true again before the drop has ended.
    if (hasResources && nearestSqr() < 3.0f && !isRoutineRunning("Drop")) startRoutine(Drop(), "Drop");
}

Routine FairyMushroom::Drop() {
    if (!hasResources) co_return;
    scaleNotification(1, 0, 0.2f);
    hasResources = false;
    stopRoutines("Regain");
    // The refill time counts from the start of the drop, not from its last mushroom.
    startRoutine(RegainAfter(timeToRegainResources), "Regain");
    Beat beat;  // a mushroom a second at any frame rate
    beat.next(scene().time(), 0.0f);
    for (int32_t i = 0; i < resourcesCount; ++i) {
        if (i > 0) co_await Wait::seconds(beat.next(scene().time(), 1.0f));
        Engine* engine = services().engine;
        if (!engine || !resource) {
            Log::warn("FairyMushroom " + object().name + " has no mushroom to drop");
            break;
        }
        GameObject* parent = _collectiblesTransform.get();
        if (GameObject* m = engine->instantiate(resource, object().position(), glm::quat(1, 0, 0, 0), parent)) {
            m->setPosition(object().position());
            // Must be set before the mushroom's onStart begins Land, which looks for its landing
            // point inside these bounds.
            if (auto* c = m->get<FairyMushroomCollectible>()) c->FairyBounds = _bounds;
            ++_dropped;
        }
    }
    ++_resourceGivingCount;
    // With a maximum of 3, the third drop sends the fairy back. The refill is stopped and the flag
    // cleared again because the timer may have fired during the drop. The count stays until a hit
    // frees the fairy.
    if (_resourceGivingCount >= _maxResourceGivingCount) {
        stopRoutines("Regain");
        hasResources = false;
        if (MagicOrb* orb = _magicOrb.get()) orb->Trap();
        makeCurrent(FairyMove::Trap);
    }
}

}  // namespace pa

namespace pa {

// ---- FairyUpgrader ----

void FairyUpgrader::UpgradeActivity() {
    const int32_t level = std::max(0, Level());
    for (FairyMushroom* f : object().getAllInChildren<FairyMushroom>(true)) {
        // Remembers each fairy's authored count the first time it is seen, so repeated calls do
        // not add up: from 3 with 2 extra per level, level 2 gives 7 however often this runs.
        auto it = std::find_if(_base.begin(), _base.end(), [f](const auto& b) { return b.first == f; });
        if (it == _base.end()) it = _base.insert(_base.end(), {Ref<FairyMushroom>(f), f->resourcesCount});
        f->resourcesCount = it->second + additionalDrops * level;
    }
}

}  // namespace pa
