/*
 * Holds small visual effects: objects that turn, sway or change colour, pooled particles,
 * projectiles, tabs and a progress display. Most of them work alone. The particles form a chain: a
 * notification makes a generator take copies from its ObjectPool, and each Particle hops, may fly
 * to the UI, and then returns itself to the pool. Timed motion runs as named routines or as tweens
 * keyed by their target, and the old run is stopped before a new one starts.
 */
#include "ui/effects.h"

#include "ui/world_anchor.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/log.h"
#include "ui/notices.h"
#include "ui/screen_projector.h"

namespace pa {

// ---- billboards and spinners ----

void Billboard::lateUpdate() {
    // face the same way as the camera
    const glm::vec3 f = ScreenProjector::Instance().forward();
    // Normalizing a vector of almost no length would give an unusable rotation, so the object
    // keeps the one it has.
    if (glm::length(f) < 1e-5f) return;
    object().setRotation(glm::quatLookAtLH(glm::normalize(f), glm::vec3(0, 1, 0)));
}

// Speed is in degrees per second. The turn is multiplied on the right, so it goes about the
// object's own vertical axis even when the object is tilted.
void Rotator::update() {
    const float a = glm::radians(speed * services().clock.dt());
    object().setLocalRotation(object().localRotation() * glm::angleAxis(a, glm::vec3(0, 1, 0)));
}

// The angles are read once, in degrees. From then on update() rebuilds the whole local rotation
// from them, so a rotation set elsewhere is overwritten on the next frame.
void Rotate::onStart() { angle = glm::degrees(glm::eulerAngles(object().localRotation())); }

void Rotate::update() {
    // At 100 degrees per second a full turn takes 3.6 seconds.
    angle.y += 100.0f * services().clock.dt();
    object().setLocalRotation(glm::quat(glm::radians(angle)));
}

// ---- sway and shake ----

void Shaker::onCreate() {
    if (!_renderer) _renderer = object().getInChildren<MeshRenderer>(true);
}

// The values are kept even without a renderer, because update() tilts the object from them.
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

// The direction is put together in world axes and then turned into the object's own frame, the
// frame in which update() applies the tilt.
void Shaker::InitWind(float freq, float amp) {
    _freq = freq;
    _amp = amp;
    const glm::vec3 world = glm::normalize(object().right() + 0.5f * object().forward());
    _direction = glm::inverse(object().rotation()) * world;
    WindUpdate();
}

void Shaker::WindUpdate() {
    // Without wind only the amplitude drops to zero; frequency and direction stay as they were and
    // the tilt settles at none.
    if (_wind) setParams(_freq, _amp, _direction);
    else setParams(_curFreq, 0.0f, _curDir);
}

void Shaker::Shake() {
    glm::vec3 right{1, 0, 0};
    if (Player)
        if (GameObject* p = Player->Value.get()) right = p->right();
    // Sways along the player's right, brought into the object's frame; without a player the
    // world's x axis stands in.
    _curDir = glm::inverse(object().rotation()) * right;
    stopRoutines("Shake");  // a new chop restarts at full strength
    startRoutine(Shaking(), "Shake");
}

Routine Shaker::Shaking() {
    _isShaking = true;
    const double t0 = services().clock.time();
    for (;;) {
        const float t = float(services().clock.time() - t0);
        const float a = std::exp(-15.0f * t);
        if (a <= 0.01f) break;
        setParams(50.0f, 0.5f * a, _curDir);
        co_await Wait::endOfFrame();
    }
    setParams(_curFreq, 0.0f, _curDir);
    _isShaking = false;
    WindUpdate();
}

void Shaker::update() {
    _time += services().clock.dt();
    // tilt about the horizontal axis across the sway direction; applied as a change on top
    // of whatever else turns the object (a falling tree keeps its fall)
    glm::vec3 axis = glm::cross(glm::vec3(0, 1, 0), _curDir);
    // A vertical or zero direction has no horizontal axis across it, and normalizing the zero
    // result would spoil the rotation.
    if (glm::length(axis) < 1e-4f) axis = glm::vec3(1, 0, 0);
    // An amplitude of 1 means 20 degrees either way, so a shake, which starts at 0.5, leans at
    // most 10.
    const float deg = _curAmp * 20.0f * std::sin(_time * _curFreq);
    const glm::quat tilt = glm::angleAxis(glm::radians(deg), glm::normalize(axis));
    object().setLocalRotation(object().localRotation() * glm::inverse(_lastTilt) * tilt);
    // The next frame takes exactly this tilt off again; without it the tilts would pile up.
    _lastTilt = tilt;
}

// ---- pool ----

ObjectPool::ObjectPool(Services& services, Scene& scene, const Template* t) : poolObject(t) {
    // The factory keeps plain pointers, so the services, the scene and the template must outlive
    // the pool.
    Services* s = &services;
    Scene* sc = &scene;
    create_ = [s, sc, t]() -> GameObject* {
        if (!t) return nullptr;
        if (s->engine) return s->engine->loader().instantiate(*t, *sc);
        // Without an engine there is no loader, so the copy is an object that merely carries the
        // template's id as its name.
        return sc->createObject(t->id);
    };
}

// Hands out the copy returned last, or makes a new one when none is left. Null only when a new
// copy can't be made.
GameObject* ObjectPool::Instantiate() {
    GameObject* o = nullptr;
    while (!poolObjects.empty() && !o) {
        o = poolObjects.back().get();  // a copy destroyed by someone else is skipped
        // Unless it is taken out of this set, the next Destroy of the copy would be refused as a
        // second return.
        if (o) inPool_.erase(o);
        poolObjects.pop_back();
    }
    if (!o) {
        if (!create_ || !(o = create_())) return nullptr;
        // The first copy shows the template's pose before anything has moved it; each copy handed
        // out later is reset to that pose.
        if (!haveTemplatePose_) {
            templatePosition_ = o->localPosition();
            templateRotation_ = o->localRotation();
            haveTemplatePose_ = true;
        }
        // Forgets copies that were destroyed elsewhere, so the list does not grow with dead
        // entries.
        std::erase_if(owned_, [](const Ref<GameObject>& r) { return !r; });
        owned_.emplace_back(o);
    }
    o->setLocalPosition(templatePosition_);
    o->setLocalRotation(templateRotation_);
    o->setActive(true);
    return o;
}

GameObject* ObjectPool::Instantiate(glm::vec3 position, glm::quat rotation) {
    GameObject* o = Instantiate();
    if (o) {
        o->setPosition(position);
        o->setRotation(rotation);
    }
    return o;
}

// Takes back only copies this pool made and that are out at the moment. Null, a second return and
// a foreign object give false and stay untouched.
bool ObjectPool::Destroy(GameObject* o) {
    if (!o) return false;
    if (inPool_.count(o)) {
        Log::warn("ObjectPool: " + o->name + " was returned twice");
        return false;
    }
    bool mine = false;
    for (auto& r : owned_)
        if (r.get() == o) mine = true;
    if (!mine) {
        Log::warn("ObjectPool: " + o->name + " does not belong to this pool");
        return false;
    }
    o->setActive(false);
    // A copy may have been hung under another object while in use; it must not stay tied to that
    // parent while it waits.
    o->setParent(nullptr, true);
    poolObjects.emplace_back(o);
    inPool_.insert(o);
    return true;
}

// ---- particles ----

void Particle::Resource(const std::string& r) {
    _resource = r;
    if (_icons) _icon = (*_icons)[r];
}

void Particle::AddForce() {
    stopRoutines("Animation");
    startRoutine(Animation(), "Animation");
}

// The particle does not keep its pool alive. When the pool is gone, the copy is only hidden.
void Particle::returnToPool() {
    if (auto pool = objectPool.lock()) pool->Destroy(&object());
    else object().setActive(false);
}

// Hops for half a second to a random spot nearby, then flies to the UI if an animation is set, and
// goes back to the pool in either case.
Routine Particle::Animation() {
    Random& rnd = services().random;
    glm::vec3 s;
    // Points outside the unit sphere are drawn again, which keeps the spread even in all
    // directions. Only x and z are used, so the landing spot is at most 1 unit away sideways, at
    // world height 0.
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
        // Without a curve the hop is a parabola: 0 at both ends, 0.75 at a quarter of the way and
        // 1 in the middle.
        const float h = heightAnimationCurve ? heightAnimationCurve->Evaluate(v) : 4.0f * v * (1.0f - v);
        // The path is lifted by 0.5 throughout. From a start height of 2 the middle lies at 1 + 1
        // + 0.5 = 2.5, and the end at 0.5. The clamp stops a curve that overshoots from carrying
        // the particle past its landing spot.
        object().setPosition(start + (end - start) * std::clamp(v, 0.0f, 1.0f) + glm::vec3(0, h + 0.5f, 0));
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
        // Redrawing the points outside the unit circle spreads the particles evenly over the disc,
        // which radius.Min then scales.
        do {
            p = {rnd.range(-1, 1), rnd.range(-1, 1)};
        } while (glm::dot(p, p) > 1.0f);
        p *= radius.Min;
        GameObject* o = _objectPool->Instantiate(object().position() + glm::vec3(p.x, 0, p.y), glm::quat(1, 0, 0, 0));
        if (!o) return;
        Particle* part = o->get<Particle>();
        if (!part) {
            // Further copies would come from the same template, so the burst ends here instead of
            // warning once per particle.
            _objectPool->Destroy(o);
            Log::warn("ParticlesGenerator on " + object().name + ": the particle template has no Particle");
            return;
        }
        // Pool and resource must be set before AddForce, because the animation it starts uses both
        // when it finishes.
        part->objectPool = _objectPool;
        part->Resource(_resource);
        part->AddForce();
    }
}

void ResourceNotifierParticle::onStart() {
    _particlesGenerator = object().getInChildren<ParticlesGenerator>(true);
    // Subscribes here as well as on enabling; the _listening flag keeps the two from adding the
    // listener twice.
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
    // Looks again when there is no generator at hand, for instance because it was added as a child
    // after the start.
    if (!_particlesGenerator) _particlesGenerator = object().getInChildren<ParticlesGenerator>(true);
    if (ParticlesGenerator* g = _particlesGenerator.get()) g->Generate();
}

// ---- projectile ----

void Projectile::Move(glm::vec3 start, glm::vec3 end, float duration, std::function<void()> onFinished) {
    stopRoutines("Move");
    startRoutine(Moving(start, end, duration, std::move(onFinished)), "Move");
}

// A duration of zero or less skips the loop: onFinished runs, but the object is not moved to the
// end point.
Routine Projectile::Moving(glm::vec3 start, glm::vec3 end, float duration, std::function<void()> onFinished) {
    float time = 0;
    while (time < duration) {
        co_await Wait::endOfFrame();
        time += services().clock.dt();
        const float t = std::min(time / duration, 1.0f);
        // The height curve is added to the straight line, so the flight ends exactly at the end
        // point only if the curve is 0 at 1.
        object().setPosition(start + (end - start) * t + glm::vec3(0, _maxHeight * _heightCurve.Evaluate(t), 0));
    }
    if (onFinished) onFinished();
}

// ---- colour curve ----

void ColorAnim::onEnable() {
    if (PlayOnAwake) begin();
}

void ColorAnim::Play() {
    BaseAnim::Play();
    begin();
}

void ColorAnim::begin() {
    mStartTime = float(services().clock.time());
    // Shows the curve's first value at once, so the old colour does not linger through the delay.
    apply(Curve.Evaluate(0));
}

// One curve value goes into each channel that is switched on, for whichever of the four components
// the object has; the other channels keep their value.
void ColorAnim::apply(float v) {
    auto mix = [&](glm::vec4& c) {
        if (DoR) c.r = v;
        if (DoG) c.g = v;
        if (DoB) c.b = v;
        if (DoA) c.a = v;
    };
    if (auto* i = object().get<Image>()) mix(i->color);
    if (auto* l = object().get<Label>()) mix(l->color);
    if (auto* p = object().get<Panel>()) mix(p->color);
    if (auto* m = object().get<MeshRenderer>()) mix(m->color);
}

void ColorAnim::update() {
    const float t = float(services().clock.time()) - mStartTime - DelayTime;
    // The curve is read in seconds, not as a 0 to 1 share: with a delay of 0.5, it is evaluated at
    // 0.3 when 0.8 seconds have passed.
    if (t > 0) apply(Curve.Evaluate(t));
}

// ---- tabs, lists, utilities ----

void SelectedBtn::OnSelectBtn() {
    if (Label* l = btnText.get()) l->color = glm::vec4(1);
    if (Image* i = underLineImage.get()) i->object().setActive(true);
}

void SelectedBtn::OnDiselectBtn() {
    if (Label* l = btnText.get()) l->color = _color;
    if (Image* i = underLineImage.get()) i->object().setActive(false);
}

// False means that the name is not an operation of this component.
bool SelectedBtn::callOperation(std::string_view name) {
    if (name == "OnSelectBtn") OnSelectBtn();
    else if (name == "OnDiselectBtn") OnDiselectBtn();
    else return false;
    return true;
}

void ChangeScrollRectContentRuntime::ChangeScrollRectContent(int index) {
    if (index < 0 || index >= int(contnets.size())) {
        Log::warn("ChangeScrollRectContent: no content " + std::to_string(index));
        return;
    }
    for (int i = 0; i < int(contnets.size()); ++i)
        if (GameObject* c = contnets[size_t(i)].get()) c->setActive(i == index);
    // The contents share one list, so the offset scrolled to in the previous one would otherwise
    // carry over.
    if (ScrollList* l = myContent.get()) l->setScroll(0);
}

// The index is the single digit at the end of the name: "ChangeScrollRectContent2" shows content
// 2. Names can therefore reach only contents 0 to 9.
bool ChangeScrollRectContentRuntime::callOperation(std::string_view name) {
    constexpr std::string_view prefix = "ChangeScrollRectContent";
    if (name.size() != prefix.size() + 1 || name.substr(0, prefix.size()) != prefix) return false;
    const char d = name.back();
    if (d < '0' || d > '9') return false;
    ChangeScrollRectContent(d - '0');
    return true;
}

void DIsableAndEnableObject::onEnable() {
    if (GameObject* p = Panal.get()) p->setActive(false);
}

void EnableObjectAfterTime::onCreate() {
    // The delay counts from creation. Depending on activeStatues the panel is then shown or
    // hidden.
    invoke("Activate", timeToActivateAfter, [this] {
        if (GameObject* p = panal.get()) p->setActive(activeStatues);
    });
}

void DestroyOnCollision::onTriggerEnter(Collider& other) {
    // A second box that touches within the one-second wait does not schedule another destruction.
    if (other.object().tag != "Box" || isInvoking("DestroySelf")) return;
    invoke("DestroySelf", 1.0f, [this] { scene().destroy(&object()); });
}

// ---- progress display ----

void SawingProgressUI::tweenWidth(float w) {
    UiRect* r = _imageParent.get();
    if (!r) return;
    Ref<UiRect> ref(r);
    // Opening and closing share the rect as key, so the later call wins instead of both pulling at
    // the width.
    scene().tweens().kill(r);
    scene().tweens().value(r->life(), r, r->size.x, w, 0.3f, [ref](float x) {
        if (ref) ref->size.x = x;
    });
}

void SawingProgressUI::StartProgress(int32_t count) {
    UpdateProgress(0);
    UpdateCount(count);
    tweenWidth(_openWidth);
    if (Label* l = _count.get()) l->object().setActive(true);
}

void SawingProgressUI::UpdateCount(int32_t count) {
    Label* l = _count.get();
    if (!l) return;
    l->text = std::to_string(count);
    GameObject* o = &l->object();
    scene().tweens().kill(o);
    // A killed pulse can leave the label enlarged; the next one must start from normal size. Two
    // yoyo loops then go from 1 to 1.3 and back.
    o->setLocalScale(glm::vec3(1));
    scene().tweens().scale(o, glm::vec3(1.3f), 0.2f).loops(2, LoopMode::Yoyo);
}

void SawingProgressUI::UpdateProgress(float progress) {
    _fill = std::clamp(progress, 0.0f, 1.0f);
    if (ProgressBar* b = _progress.get()) b->fill = _fill;
}

// The bar's own fill counts when there is a bar; the kept value serves a display without one.
float SawingProgressUI::GetCurrentProgress() const {
    if (ProgressBar* b = _progress.get()) return b->fill;
    return _fill;
}

void SawingProgressUI::StopProgress() {
    UpdateProgress(0);
    tweenWidth(_closedWidth);
    if (Label* l = _count.get()) l->object().setActive(false);
}

void SawingProgressUI::lateUpdate() {
    GameObject* a = worldAnchor.get();
    auto* r = object().get<UiRect>();
    // Placed in lateUpdate, so the display follows where the anchor has moved to during this
    // frame's updates.
    if (a && r) placeUiAtPixel(*r, ScreenProjector::Instance().project(a->position() + worldOffset));
}

// Also registers types that are defined elsewhere, and the notice types through their own
// function.
void registerFeedbackTypes(TypeRegistry& t) {
    t.asset<MovetoUIAnimation>("MovetoUIAnimation");
    t.component<UIResoureceGenerator>("UIResoureceGenerator");
    t.component<AddToInventoryAnimation>("AddToInventoryAnimation");
    t.component<ResourceCounter>("ResourceCounter");
    registerNoticeTypes(t);
    t.component<Billboard>("Billboard");
    t.component<Rotator>("Rotator");
    t.component<Rotate>("Rotate");
    t.component<Shaker>("Shaker");
    t.component<Particle>("Particle");
    t.component<ParticlesGenerator>("ParticlesGenerator");
    t.component<ResourceNotifierParticle>("ResourceNotifierParticle");
    t.component<Projectile>("Projectile");
    t.component<ColorAnim>("ColorAnim");
    t.component<SelectedBtn>("SelectedBtn");
    t.component<ChangeScrollRectContentRuntime>("ChangeScrollRectContentRuntime");
    t.component<DIsableAndEnableObject>("DIsableAndEnableObject");
    t.component<EnableObjectAfterTime>("EnableObjectAfterTime");
    t.component<DestroyOnCollision>("DestroyOnCollision");
    t.component<SawingProgressUI>("SawingProgressUI");
}

}  // namespace pa
