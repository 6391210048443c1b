/*
 * Runs a choppable block that pays through the mushrooms frozen inside it. Later hits and the
 * final one both lead to breakOff, which asks the ShatteringController for the next cut height;
 * the controller throws off the pieces above it, and breakOff then collects the chosen mushrooms
 * above that same height. Grow undoes this: pieces and mushrooms return to the poses stored in
 * their onCreate, the cut level goes back to the start, and a new set of mushrooms is drawn.
 */
#include "stations/ice_block.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace pa {

// ---- IceMushroom ----

void IceMushroom::onCreate() {
    _startPosition = object().localPosition();
    _startRotation = object().localRotation();
}

// Sets the flag before anything else, so a second call during the flight returns false and
// breakOff adds nothing for it. With no _animation the landing step runs at once, and the mushroom
// is already hidden when this returns.
bool IceMushroom::Collect() {
    if (_collected) return false;
    _collected = true;
    scene().tweens().kill(&object());
    scene().tweens().localRotate(&object(), glm::quat(1, 0, 0, 0), 0.5f);
    GameObject* first = object().children().empty() ? nullptr : object().children().front();
    if (first) first->layer = 9;
    Ref<GameObject> self(&object());
    Ref<GameObject> child(first);
    StringEventSO* produced = _onResourceProduced;
    std::string name = _resourceName;
    // The landing can run half a second later, so it works on copies and Refs and checks each
    // object before touching it, instead of reading members.
    auto landed = [self, child, produced, name] {
        if (produced) produced->Invoke(name);
        if (GameObject* c = child.get()) c->layer = 0;
        if (GameObject* o = self.get()) o->setActive(false);
    };
    if (_animation) {
        // owned by the block: this mushroom is hidden when it lands
        Component* owner = object().parent() ? object().parent()->get<IceBlock>() : nullptr;
        if (!owner) owner = this;
        owner->startRoutine(_animation->MoveToUI(self, 0.5f, _resourceName, 0.0f, landed));
    } else {
        landed();
    }
    return true;
}

// Kills the turn started by Collect first; left running, it would overwrite the restored rotation.
// Whether the mushroom shows is not decided here: Grow calls chooseMushrooms afterwards for that.
void IceMushroom::ResetObject() {
    scene().tweens().kill(&object());
    object().setLocalPosition(_startPosition);
    object().setLocalRotation(_startRotation);
    _collected = false;
}

// ---- Shatter ----

void Shatter::onCreate() {
    _startPosition = object().localPosition();
    _startRotation = object().localRotation();
    _rigidbody = object().get<RigidBody>();
    _collider = object().get<Collider>();
}

void Shatter::ShatterObject() {
    if (_isShattered) return;
    _isShattered = true;
    // a piece in flight blocks nobody
    if (Collider* c = _collider.get()) c->setEnabled(false);
    RigidBody* rb = _rigidbody.get();
    // A piece without a body still counts as shattered, so later cuts skip it, but it stays where
    // it is.
    if (!rb) return;
    rb->SetDynamic(true);
    // Pushing from the parent's position drives the pieces outward from one shared centre; a piece
    // without a parent uses its own position.
    const glm::vec3 centre = object().parent() ? object().parent()->position() : object().position();
    rb->AddExplosionForce(kExplosionForce, centre, kExplosionRadius);
    // a little seeded spin, so pieces tumble rather than slide
    Random& r = services().random;
    rb->AddImpulse(glm::vec3(r.range(-0.3f, 0.3f), 0, r.range(-0.3f, 0.3f)), glm::vec3(0, 0.1f, 0));
}

void Shatter::update() {
    // The isInvoking test keeps a piece lying on the ground from queuing another hide each frame.
    if (!_isShattered || isInvoking("Hide")) return;
    RigidBody* rb = _rigidbody.get();
    if (rb && rb->TouchedGround())
        invoke("Hide", 1.0f, [this] { object().setActive(false); });
}

void Shatter::ResetObject() {
    // A hide left over from the last cycle would make the restored piece vanish within a second,
    // so it is cancelled before the piece is shown again.
    cancelInvoke("Hide");
    object().setLocalPosition(_startPosition);
    object().setLocalRotation(_startRotation);
    if (RigidBody* rb = _rigidbody.get()) rb->Stop();
    object().setActive(true);
    if (Collider* c = _collider.get()) c->setEnabled(true);
    _isShattered = false;
}

// ---- ShatteringController ----

void ShatteringController::takePieces() {
    _shatters.clear();
    // Inside this class plain Shatter names the method, so the component type needs its pa::
    // prefix.
    for (pa::Shatter* s : object().getAllInChildren<pa::Shatter>(true)) _shatters.emplace_back(s);
}

void ShatteringController::onCreate() { takePieces(); }

void ShatteringController::onStart() {
    if (_shatters.empty()) takePieces();
    auto players = scene().findAllWithTag("Player");
    if (!players.empty()) _effectPosition = players.front();
    if (_shatteringLevels.empty()) Log::warn("ShatteringController on " + object().name + " has no cut heights");
}

// Takes the height for currentLevel, then moves on one level. Past the end of the list the last
// height is reused: with levels {2, 1}, three calls cut at 2, 1 and 1. An empty list cuts at 0.
float ShatteringController::Shatter() {
    if (_shatters.empty()) takePieces();
    float h = 0;
    if (!_shatteringLevels.empty())
        h = _shatteringLevels[size_t(std::clamp<int32_t>(currentLevel, 0, int32_t(_shatteringLevels.size()) - 1))];
    // Stops at the top of the range because overflowing a signed integer is undefined; the clamp
    // above holds such levels at the last height anyway.
    if (currentLevel < INT32_MAX) ++currentLevel;
    Engine* engine = services().engine;
    if (FXPrefab && engine) {
        const glm::vec3 at = object().position() + glm::vec3(0, h, 0);
        if (GameObject* fx = engine->instantiate(FXPrefab, at, glm::quat(1, 0, 0, 0), &object())) {
            fx->setPosition(at);
            fx->setActive(true);
            Ref<GameObject> handle(fx);
            invoke("DestroyFX", 1.0f, [this, handle] {
                if (GameObject* o = handle.get()) scene().destroy(o);
            });
        }
    }
    // A piece exactly at h stays on. Pieces already thrown off are skipped, so a call pushes just
    // those that the new height exposes.
    for (auto& ref : _shatters)
        if (pa::Shatter* s = ref.get(); s && !s->IsShattered() && s->object().position().y > h) s->ShatterObject();
    return h;
}

void ShatteringController::ResetObject() {
    currentLevel = 0;
    for (auto& ref : _shatters)
        if (pa::Shatter* s = ref.get()) s->ResetObject();
}

// ---- IceBlock ----

void IceBlock::onStart() {
    ChoppingObject::onStart();
    if (auto* spot = object().parent() ? object().parent()->get<ChoppingActivity>() : nullptr) {
        // Values set on the block itself win; the parent's ChoppingActivity fills in what was left
        // empty.
        if (!inventory) inventory = spot->_inventory;
        if (producedResource.empty()) producedResource = spot->_producedResource;
    }
    // Taken before a bounce or growth can run. Both end at this size, so a value read in
    // mid-animation would become the block's new full size.
    _scale = object().localScale();
    iceMushrooms.clear();
    for (IceMushroom* m : object().getAllInChildren<IceMushroom>(true)) iceMushrooms.emplace_back(m);
    shatteringController = object().getInChildren<ShatteringController>(true);
    chooseMushrooms();
    if (GameObject* s = shatteredObject.get()) s->setActive(false);
}

void IceBlock::chooseMushrooms() {
    _activeMushrooms.clear();
    const int32_t n = int32_t(iceMushrooms.size());
    // Capping at n lets the loop below end, since it needs that many different indexes. With 6
    // mushrooms, a count of 4 shows four and hides two, and a count of 9 shows all six. With none,
    // no number is drawn.
    const int32_t want = std::clamp(mushroomsCount, 0, n);
    Random& r = services().random;
    while (int32_t(_activeMushrooms.size()) < want) {
        const int32_t i = r.rangeInt(0, n);
        if (std::find(_activeMushrooms.begin(), _activeMushrooms.end(), i) == _activeMushrooms.end())
            _activeMushrooms.push_back(i);
    }
    for (int32_t i = 0; i < n; ++i)
        if (IceMushroom* m = iceMushrooms[size_t(i)].get())
            m->object().setActive(std::find(_activeMushrooms.begin(), _activeMushrooms.end(), i) !=
                                  _activeMushrooms.end());
}

// Stops both scale routines and the tween first, so that a single animation writes the scale. The
// name given here is what lets the next call stop this one.
void IceBlock::runScale(AnimationCurveSO* curve, glm::vec3 from, glm::vec3 to, float seconds, const char* name) {
    stopRoutines("Hit");
    stopRoutines("Grow");
    scene().tweens().kill(&object());
    object().setLocalScale(from);
    if (curve) {
        startRoutine(curve->DoAnimation([this](glm::vec3 s) { object().setLocalScale(s); }, from, to, seconds), name);
    } else {
        scene().tweens().scale(&object(), to, seconds).ease(Ease::OutBack);
    }
}

void IceBlock::Chop(IAIChopper* aiChopper) {
    // The block gives nothing itself: only the mushrooms it frees pay. The bounce starts
    // after the hit is counted, so a break measures its cut on the block at full size.
    if (!IsGrowing()) {
        // A second hit within the 0.25 s bounce would find the block between half and full size,
        // with its pieces and mushrooms lower than they should be for the cut.
        stopRoutines("Hit");
        scene().tweens().kill(&object());
        object().setLocalScale(_scale);
    }
    ChoppingObject::Chop(aiChopper);
    runScale(hitCurveSO, _scale * 0.5f, _scale, 0.25f, "Hit");
}

void IceBlock::ChopPart() {
    // The cracking hit swaps the models and makes no cut, so the first entry of _shatteringLevels
    // is kept for the next hit.
    if (chopCount == 1) {
        if (GameObject* w = wholeObject.get()) w->setActive(false);
        if (GameObject* s = shatteredObject.get()) s->setActive(true);
        return;
    }
    breakOff();
}

void IceBlock::breakOff() {
    ShatteringController* c = shatteringController.get();
    if (!c) return;
    // the controller hides with the pieces; show it so this break is seen even if the block
    // was never cracked (a block authored with one hit)
    if (GameObject* w = wholeObject.get()) w->setActive(false);
    if (GameObject* s = shatteredObject.get()) s->setActive(true);
    const float h = c->Shatter();
    for (int32_t i : _activeMushrooms) {
        IceMushroom* m = iceMushrooms[size_t(i)].get();
        if (!m || !m->object().activeInHierarchy() || m->Collected()) continue;
        if (!(h < m->object().position().y)) continue;
        if (!m->Collect()) continue;
        // The inventory is paid here, at the break, while _onResourceProduced fires later, when
        // the flight lands. Collect returning true is what limits this to one payment per cycle.
        if (inventory) inventory->AddResource(producedResource, 1);
    }
}

// The final break takes the next cut height like any other, so the last height in
// _shatteringLevels must lie below whatever should still come off. The pieces get 1.5 seconds to
// fly before their root is hidden.
void IceBlock::CompleteChopping() {
    breakOff();
    if (GameObject* c = objectCollider.get()) c->setActive(false);
    Ref<GameObject> shattered = shatteredObject;
    invoke("HideShattered", 1.5f, [shattered] {
        if (GameObject* s = shattered.get()) s->setActive(false);
    });
}

void IceBlock::Grow() {
    // If the old timer were left and the new block cracked before it ran out, it would hide the
    // fresh pieces.
    cancelInvoke("HideShattered");
    if (GameObject* c = objectCollider.get()) c->setActive(true);
    if (GameObject* s = shatteredObject.get()) s->setActive(false);
    if (GameObject* w = wholeObject.get()) w->setActive(true);
    if (ShatteringController* c = shatteringController.get()) c->ResetObject();
    for (auto& ref : iceMushrooms)
        if (IceMushroom* m = ref.get()) m->ResetObject();
    // Must follow the resets: it switches the chosen mushrooms on and the rest off, including
    // those hidden when they landed.
    chooseMushrooms();
    runScale(growCurveSO, glm::vec3(0), _scale, 0.5f, "Grow");
}

}  // namespace pa
