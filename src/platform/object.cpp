/*
 * Keeps the object tree, its transforms and its active state consistent, and ties components to
 * their object. Changes flow two ways: a moved object only bumps its own version number, and
 * readers below it discover this by walking up the parents, while UI changes climb from the object
 * to the canvases and rectangles above it. Routines, delayed calls and activation changes are
 * handed to the scene, and moves that affect colliders to its physics world. A component must be
 * attached before it uses anything that goes through its scene.
 */
#include "platform/object.h"

#include <algorithm>
#include <cmath>
#include <cxxabi.h>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene.h"

namespace pa {

glm::mat4 Transform::matrix() const {
    // translate * rotate * scale, built directly: the products with the identity parts are exact
    glm::mat4 m = glm::mat4_cast(rotation);
    // Scaling the columns applies scale before rotation: with scale.x = 2 the first column
    // doubles, so local (1, 0, 0) lands two units along the rotated x axis.
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = glm::vec4(position, 1.0f);
    return m;
}

// ---- Component ----


void Component::setEnabled(bool on) {
    // Repeated calls stop here, so the scene hears only real flips. Before the component is
    // attached, only the flag changes.
    if (enabled_ == on) return;
    enabled_ = on;
    if (object_ && uiPart() != UiPart::None) object_->uiChanged();
    if (object_) object_->scene().enableChanged(this, on);
}

bool Component::isActiveAndEnabled() const { return enabled_ && !destroyPending_ && object_ && object_->activeInHierarchy(); }

// The scene keeps the routines and delayed calls, with this component passed as their owner.
// scene() goes through object_, so none of these may be called before attach, for instance from a
// constructor.
RoutineId Component::startRoutine(Routine r, std::string name) {
    return scene().startRoutine(this, std::move(r), std::move(name));
}
void Component::stopRoutine(RoutineId id) { scene().stopRoutine(this, id); }
void Component::stopRoutines(std::string_view name) { scene().stopRoutines(this, name); }
void Component::stopAllRoutines() { scene().stopAllRoutines(this); }
bool Component::isRoutineRunning(std::string_view name) const { return scene().isRoutineRunning(this, name); }
void Component::invoke(std::string name, float delay, std::function<void()> fn) {
    scene().invoke(this, std::move(name), delay, std::move(fn));
}
void Component::cancelInvoke(std::string_view name) { scene().cancelInvoke(this, name); }
void Component::cancelAllInvokes() { scene().cancelAllInvokes(this); }
bool Component::isInvoking(std::string_view name) const { return scene().isInvoking(this, name); }

// ---- GameObject ----

GameObject::GameObject(Scene& scene, std::string n) : name(std::move(n)), scene_(&scene), services_(&scene.services()) {}
// Handles share this token and can outlive the object; clearing the flag is what makes them read
// as null.
GameObject::~GameObject() { life_->alive = false; }

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

void GameObject::setActive(bool on) {
    if (active_ == on) return;
    // The state in the hierarchy is compared before and after, because flipping the flag under an
    // inactive parent changes nothing in effect and must not reach the scene.
    bool was = activeInHierarchy();
    active_ = on;
    uiChanged();
    bool now = activeInHierarchy();
    if (was != now) propagateActive(was);
}

void GameObject::propagateActive(bool wasActive) {
    (void)wasActive;
    scene_->activationChanged(this, activeInHierarchy());
}

glm::mat4 GameObject::worldMatrix() const {
    // most objects stand still most frames: a version walk up the tree is cheaper than the
    // matrix products (the result is the same product, so cached and fresh values agree)
    const uint64_t v = transformVersion();
    if (worldValid_ && worldStamp_ == v) return world_;
    world_ = parent_ ? parent_->worldMatrix() * local_.matrix() : local_.matrix();
    worldStamp_ = v;
    worldValid_ = true;
    return world_;
}
// The inverse cache is allocated on the first request and overwritten afterwards, so objects that
// never ask for an inverse carry only a null pointer.
glm::mat4 GameObject::worldToLocalMatrix() const {
    const uint64_t v = transformVersion();
    if (inverse_ && inverse_->stamp == v) return inverse_->matrix;
    const glm::mat4 m = glm::inverse(worldMatrix());
    if (inverse_)
        *inverse_ = {m, v};
    else
        inverse_ = std::make_unique<InverseCache>(InverseCache{m, v});
    return m;
}
void GameObject::setLocalPose(const glm::vec3& p, const glm::quat& q) {
    // bit for bit: a pose that only flips the sign of a zero is still a change
    if (std::memcmp(&local_.position, &p, sizeof p) == 0 && std::memcmp(&local_.rotation, &q, sizeof q) == 0) return;
    local_.position = p;
    local_.rotation = q;
    touched();
}
// Uses the parent's matrix rather than this object's own, so moving this object does not force its
// world matrix to be recomputed.
glm::vec3 GameObject::position() const {
    return parent_ ? glm::vec3(parent_->worldMatrix() * glm::vec4(local_.position, 1.0f)) : local_.position;
}
glm::quat GameObject::rotation() const { return parent_ ? parent_->rotation() * local_.rotation : local_.rotation; }
glm::vec3 GameObject::lossyScale() const { return parent_ ? parent_->lossyScale() * local_.scale : local_.scale; }
void GameObject::setPosition(const glm::vec3& world) {
    glm::vec3 p = world;
    if (parent_) {
        // under a parent scaled to nothing (an island growing in) no local point reaches the
        // world point: keep the local one rather than poison it with NaN
        const glm::mat4 m = parent_->worldMatrix();
        if (std::abs(glm::determinant(m)) < 1e-12f) return;
        // the parent keeps its inverse while it stands still (the same inverse, so the same point)
        p = glm::vec3(parent_->worldToLocalMatrix() * glm::vec4(world, 1.0f));
    }
    // a character standing still sets the point it stands on every frame: no change to tell
    if (std::memcmp(&local_.position, &p, sizeof p) == 0) return;
    local_.position = p;
    touched();
}
void GameObject::setRotation(const glm::quat& world) {
    local_.rotation = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world) : world;
    touched();
}
glm::vec3 GameObject::transformPoint(const glm::vec3& p) const { return glm::vec3(worldMatrix() * glm::vec4(p, 1.0f)); }
glm::vec3 GameObject::inverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1.0f));
}

void GameObject::setParent(GameObject* p, bool keepWorld) {
    // Refusing itself and its own descendants keeps the tree free of cycles; the walks up the
    // parents end only at a null parent and would otherwise never stop.
    if (p == parent_ || p == this || (p && p->isDescendantOf(this))) return;
    bool was = activeInHierarchy();
    // The world pose and scale must be read while the old parent is still linked, since all three
    // are computed through it.
    glm::vec3 wp = position();
    glm::quat wr = rotation();
    glm::vec3 ws = lossyScale();
    if (parent_) {
        // The UI above is told on both sides of the move: here for the old parent's canvases, and
        // again after linking for the new ones.
        parent_->uiChanged();
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
        // The subtree's collider count leaves the old ancestors and joins the new ones. With 3
        // colliders below, each old ancestor loses 3 and each new one gains 3.
        if (subtreeColliders_) parent_->addSubtreeColliders(-subtreeColliders_);
    }
    parent_ = p;
    if (p) {
        p->children_.push_back(this);
        if (subtreeColliders_) p->addSubtreeColliders(subtreeColliders_);
    }
    uiChanged();
    touched();
    if (keepWorld) {
        setPosition(wp);
        setRotation(wr);
        glm::vec3 ps = p ? p->lossyScale() : glm::vec3(1.0f);
        // Per axis, a world scale of 3 under a parent scale of 2 gives a local 1.5. Where the
        // parent's scale is 0 the world value is kept, avoiding a division by zero.
        local_.scale = glm::vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                                 ps.z != 0 ? ws.z / ps.z : ws.z);
        touched();
    }
    if (was != activeInHierarchy()) propagateActive(was);
}

// Descendants are not visited: their transformVersion() mixes in this number, so their cached
// matrices go stale by themselves. Any direct write to local_ has to be followed by this call.
void GameObject::touched() {
    ++version_;
    if (subtreeColliders_) scene_->physics().moved(this);
}

void GameObject::addSubtreeColliders(int n) {
    for (GameObject* o = this; o; o = o->parent_) o->subtreeColliders_ += n;
}

// Direct children are checked before any deeper level, then each child's subtree in order. A child
// waiting to be destroyed is not returned itself, though its subtree is still searched.
GameObject* GameObject::findChild(std::string_view n, bool recursive) const {
    for (auto* c : children_)
        if (c->name == n && !c->destroyPending_) return c;
    if (recursive)
        for (auto* c : children_)
            if (auto* f = c->findChild(n, true)) return f;
    return nullptr;
}

bool GameObject::isDescendantOf(const GameObject* other) const {
    for (const GameObject* o = parent_; o; o = o->parent_)
        if (o == other) return true;
    return false;
}

void Component::markUiChanged() {
    if (object_) object_->uiChanged();
}

void GameObject::uiChanged() {
    // most ancestors of a marker (its worker, the island) hold no UI: no component scan there
    for (GameObject* o = this; o; o = o->parent_)
        if (o->hasUiLayer_)
            for (auto& c : o->components_)
                if (const auto part = c->attachedUiPart(); part == Component::UiPart::Canvas || part == Component::UiPart::Rect)
                    c->uiTreeChanged();
}

GameObject* GameObject::root() {
    GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

Component* GameObject::attach(std::unique_ptr<Component> c) {
    Component* p = c.get();
    // The order matters: the back pointer, the place in the list, uiPart_ and hasUiLayer_ are all
    // set before uiChanged(), which reads them to find this component, and before the scene is
    // told.
    p->object_ = this;
    components_.push_back(std::move(c));
    ++componentsVersion_;
    p->uiPart_ = p->uiPart();
    if (const auto part = p->uiPart_; part != Component::UiPart::None) {
        if (part == Component::UiPart::Rect || part == Component::UiPart::Canvas) hasUiLayer_ = true;
        uiChanged();
    }
    scene_->componentAttached(p);
    return p;
}

std::string Component::typeName() const {
    const char* raw = typeid(*this).name();
    int status = 0;
    // The demangled name is allocated with malloc, hence std::free as the deleter. If demangling
    // fails, the raw name is used.
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(raw, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && d ? d.get() : raw;
    // Each scope is erased wherever it occurs, template arguments included: "pa::(anonymous
    // namespace)::Foo" becomes "pa::Foo", then "Foo".
    for (const char* scope : {"(anonymous namespace)::", "pa::"})
        for (size_t at; (at = name.find(scope)) != std::string::npos;) name.erase(at, std::strlen(scope));
    return name;
}

}  // namespace pa
