/*
 * Runs a chopping spot from the player's arrival to the finished run, and the life of the objects
 * chopped there. Entering the area leads to a routine that watches for the end of the run and then
 * reports how much was gathered. Separately, each accepted hit first credits produce to the
 * player's inventory or the worker's stack, then counts towards felling; a felled object regrows
 * through a timed routine. The two sides meet in the inventory: hits raise its counts, the
 * upgrader sets its capacities, and a full stack ends the run.
 */
#include "stations/chopping.h"
#include "analytics/reports.h"

#include "stations/chopping_animation_controller.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "ui/vibration_manager.h"

namespace pa {

int32_t StackCapacityOf(const InventoryDataContext* inventory, const std::string& resource) {
    if (!inventory || !inventory->stackCapacities) return 0;
    return (*inventory->stackCapacities)[resource];
}

// A capacity of 0 means no limit here, so the answer is then false. With a capacity of 12, a count
// of 11 is not full and 12 is.
bool IsStackFull(const InventoryDataContext* inventory, const std::string& resource) {
    const int32_t cap = StackCapacityOf(inventory, resource);
    return cap > 0 && inventory->GetCount(resource) >= cap;
}

// ---- ChoppingActivity ----

Callback<const RawMaterialGet&>& ChoppingActivity::rawMaterialEvents() {
    // One list shared by every chopping area, built on first use so that a listener may register
    // before any area exists.
    static Callback<const RawMaterialGet&> events;
    return events;
}

// Only direct children are searched, and an inactive child or a disabled orb does not hold the
// area. A "Magic" area with no orbs at all therefore counts as released.
bool ChoppingActivity::IsMagicReleased() const {
    if (_activityName != "Magic") return false;
    for (GameObject* child : object().children()) {
        if (!child->activeInHierarchy()) continue;
        for (auto& c : child->components())
            if (auto* orb = dynamic_cast<const IMagicOrb*>(c.get()))
                if (c->enabled() && orb->HitPoints() > 0) return false;
    }
    return true;
}

void ChoppingActivity::raiseFullStack() {
    if (fullStackEvent) fullStackEvent->Invoke(_producedResource);
}

void ChoppingActivity::OnEnterActivityArea() {
    // This comes before the stack check, so a released magic area stays silent even when the stack
    // is full.
    if (IsMagicReleased()) return;
    if (stackFull()) {
        raiseFullStack();
        return;
    }
    // "Magic" and "ChopIce" skip the base class's entry handling and start at once.
    if (_activityName != "Magic" && _activityName != "ChopIce")
        Activity::OnEnterActivityArea();
    else
        OnStartActivity();
}

void ChoppingActivity::StartActivity() {
    // The count at the start is the baseline FinishActivity subtracts from.
    startCapcity = _inventory ? _inventory->GetCount(_producedResource) : 0;
    // A restart must replace the earlier watcher, or two of them would each finish the run.
    stopRoutines("WaitForEnd");
    startRoutine(WaitForEnd(), "WaitForEnd");
}

Routine ChoppingActivity::WaitForEnd() {
    // The start is announced after StartActivity returns; finishing before the next frame
    // would let listeners hear the finish before the start.
    co_await Wait::frame();
    co_await Wait::until([this] {
        ActivityArea* a = area();
        return !a || !a->PlayerIn() || stackFull() || IsMagicReleased();
    });
    // The wait can also end because the player left or the orbs are gone, so fullness is tested
    // again before it is announced.
    if (stackFull()) raiseFullStack();
    FinishActivity();
}

void ChoppingActivity::FinishActivity() {
    // WaitForEnd calls this as its last step, but a finish from elsewhere must also end the
    // watcher, which would otherwise finish the same run a second time.
    stopRoutines("WaitForEnd");
    if (!analytic_rawmaterial_type.empty()) {
        RawMaterialGet e;
        e.rawmaterial_type = analytic_rawmaterial_type;
        const int32_t now = _inventory ? _inventory->GetCount(_producedResource) : 0;
        // Starting with 4 and ending with 10 reports a change of 6 and 10 left. The change is
        // negative if more was taken out than gathered during the run.
        e.change_rawmaterial = now - startCapcity;
        e.rawmaterialcyleft = now;
        e.method = (activityAdsSO && activityAdsSO->IsActive()) ? "tool" : "general";
        rawMaterialEvents().Invoke(e);
        analytics::RawMaterialGet(e.rawmaterial_type, e.change_rawmaterial, e.rawmaterialcyleft, e.method);
    }
    Activity::FinishActivity();
}

// ---- ChoppingObject ----

void ChoppingObject::onStart() { chopCount = 0; }

void ChoppingObject::OnPlayerEnterArea(Activity* activity) {
    // Only objects directly under the entered activity react; those of other spots keep their
    // state.
    if (activity && object().parent() == &activity->object()) playerIn = true;
}

void ChoppingObject::OnPlayerExitArea() { playerIn = false; }

void ChoppingObject::onTriggerEnter(Collider&) {
    ++_inTrigger;
    playerIn = true;
}

void ChoppingObject::onTriggerExit(Collider&) {
    // several walkers may stand in the trigger; it is empty only when the last one leaves
    _inTrigger = std::max(0, _inTrigger - 1);
    if (_inTrigger == 0) playerIn = false;
}

// A null chopper means the player, who alone gets the vibration. With maxChopCount 3, hits one and
// two call ChopPart and the third calls CompleteChopping; a maximum of 1 or less fells on the
// first hit.
void ChoppingObject::Chop(IAIChopper* aiChopper) {
    if (_isGrowing) return;
    if (!aiChopper) VibrationManager::Haptic(services());
    ++chopCount;
    if (chopCount >= maxChopCount) {
        chopCount = 0;
        // Set before CompleteChopping so that further hits are refused from the moment of felling
        // until Regrow clears it.
        _isGrowing = true;
        startRoutine(Regrow(timeToGrow), "Regrow");
        CompleteChopping();
    } else {
        ChopPart();
    }
}

Routine ChoppingObject::Regrow(float seconds) {
    co_await Wait::seconds(seconds);
    // The object must not grow back around someone standing in it, so once the time is up this
    // waits for playerIn to drop, however long that takes.
    co_await Wait::until([this] { return !playerIn; });
    Grow();
    _isGrowing = false;
}

// ---- ObjectCuttingController ----

void ObjectCuttingController::SetVector(MeshRenderer& r, const std::string& name, const glm::vec4& v) {
    r.SetFloat(name + ".x", v.x);
    r.SetFloat(name + ".y", v.y);
    r.SetFloat(name + ".z", v.z);
    r.SetFloat(name + ".w", v.w);
}

glm::vec4 ObjectCuttingController::GetVector(const MeshRenderer& r, const std::string& name) {
    return {r.GetFloat(name + ".x"), r.GetFloat(name + ".y"), r.GetFloat(name + ".z"), r.GetFloat(name + ".w")};
}

// Gives null for -1 (no cut yet) and for an index past the end, so Cut and Reset can pass
// currentPlane unchecked. The sign test must come before the cast, which would turn -1 into a huge
// index.
GameObject* ObjectCuttingController::plane(int32_t index) const {
    if (index < 0 || size_t(index) >= _cuttingPlanes.size()) return nullptr;
    return _cuttingPlanes[size_t(index)].get();
}

void ObjectCuttingController::Cut() {
    if (GameObject* shown = plane(currentPlane)) shown->setActive(false);
    // Stops at one past the last plane. With two planes the index runs -1, 0, 1, 2 and stays at 2,
    // where no plane is shown and the renderers keep the last cut.
    if (currentPlane < int32_t(_cuttingPlanes.size())) ++currentPlane;
    GameObject* p = plane(currentPlane);
    if (!p) return;
    p->setActive(true);
    const glm::vec4 pos(p->position(), 0.0f);
    const glm::vec4 normal(-p->up(), 0.0f);
    for (auto& r : _renderers)
        if (MeshRenderer* mr = r.get()) {
            SetVector(*mr, "_PlanPosition", pos);
            SetVector(*mr, "_PlanNormal", normal);
        }
    Engine* engine = services().engine;
    if (FXPrefab && engine) {
        if (GameObject* fx = engine->instantiate(FXPrefab, p->position(), glm::quat(1, 0, 0, 0), &object())) {
            fx->setPosition(p->position());
            fx->setActive(true);
            // The effect may be destroyed before the second is over, so the timer holds a Ref and
            // checks it.
            Ref<GameObject> handle(fx);
            invoke("DestroyFX", 1.0f, [this, handle] {
                if (GameObject* o = handle.get()) scene().destroy(o);
            });
        }
    }
}

void ObjectCuttingController::Reset() {
    // the last cut must not stay visible on a regrown object
    if (GameObject* shown = plane(currentPlane)) shown->setActive(false);
    // The next Cut then begins again at plane 0.
    currentPlane = -1;
    for (auto& r : _renderers)
        if (MeshRenderer* mr = r.get()) {
            SetVector(*mr, "_PlanPosition", glm::vec4(0));
            SetVector(*mr, "_PlanNormal", glm::vec4(0));
        }
}

// ---- CuttableObject ----

void CuttableObject::onStart() {
    ChoppingObject::onStart();
    // trees and rocks authored without their own inventory or produce take the spot's
    if (auto* spot = object().parent() ? object().parent()->get<ChoppingActivity>() : nullptr) {
        if (!inventory) inventory = spot->_inventory;
        if (producedResource.empty()) producedResource = spot->_producedResource;
    }
    // The first solid collider is the one switched off while felled; trigger colliders are left
    // alone, so presence is still tracked during regrowth.
    for (Collider* c : object().getAll<Collider>())
        if (!c->isTrigger) {
            objectCollider = c;
            break;
        }
    cuttingController = object().get<ObjectCuttingController>();
    shakers.clear();
    for (Shaker* sh : object().getAllInChildren<Shaker>(true)) shakers.emplace_back(sh);
    if (!shakers.empty()) {
        // one sway for the whole plant, so its parts move together
        const float freq = services().random.range(1.0f, 2.0f);
        const float amp = services().random.range(0.1f, 0.15f);
        for (auto& sh : shakers)
            if (Shaker* x = sh.get()) x->InitWind(freq, amp);
    }
    if (GameObject* w = wholeObject.get()) {
        // Felling tips or shrinks the object, so its authored pose is kept here for
        // CompleteChopping and Grow to restore.
        _standingRotation = w->localRotation();
        _standingScale = w->localScale();
    }
    if (GameObject* b = brokenObject.get()) b->setActive(false);
}

void CuttableObject::Chop(IAIChopper* aiChopper) {
    // A felled object gives nothing: produce only comes from standing trees and rocks.
    if (IsGrowing()) return;
    if (aiChopper) {
        // A worker fills its own stack and leaves the inventory untouched. A refused hit returns
        // before the base Chop, so it does not count towards felling.
        if (aiChopper->ChopStack() >= aiChopper->StackCapacity()) return;
        if (Vector3Variable* loc = aiChopper->ActivityLocation()) loc->Value = object().position();
        aiChopper->IncrementChopStack();
    } else {
        if (!inventory) return;
        // This compares with the capacity directly, so a capacity of 0 refuses the hit, whereas
        // IsStackFull would answer false.
        if (inventory->GetCount(producedResource) >= StackCapacityOf(inventory, producedResource)) return;
        if (activityLocation) activityLocation->Value = object().position();
        inventory->AddResource(producedResource, produceAmount);
        if (_onResourceProduced) _onResourceProduced->Invoke(producedResource);
    }
    // Produce is credited before this call, so the felling hit pays like the others: three hits at
    // produceAmount 1 give 3.
    ChoppingObject::Chop(aiChopper);
    if (tutorial) tutorial->Achieve(phase);
}

void CuttableObject::runScale(AnimationCurveSO* curve, glm::vec3 from, glm::vec3 to, float seconds,
                              const char* name) {
    GameObject* w = wholeObject.get();
    if (!w) return;
    // An earlier routine of the same name and any tween on the object must end first, or both
    // would write the scale in the same frames.
    stopRoutines(name);
    scene().tweens().kill(w);
    w->setLocalScale(from);
    if (curve) {
        Ref<GameObject> handle(w);
        startRoutine(curve->DoAnimation(
                         [handle](glm::vec3 s) {
                             if (GameObject* o = handle.get()) o->setLocalScale(s);
                         },
                         from, to, seconds),
                     name);
    } else {
        scene().tweens().scale(w, to, seconds).ease(Ease::OutBack);
    }
}

void CuttableObject::ChopPart() {
    if (shakers.empty()) {
        // Without shakers the hit shows as a snap to half size and a quarter-second return.
        runScale(hitCurveSO, _standingScale * 0.5f, _standingScale, 0.25f, "Hit");
    } else {
        for (auto& sh : shakers)
            if (Shaker* x = sh.get()) x->Shake();
    }
    if (ObjectCuttingController* cut = cuttingController.get()) cut->Cut();
}

void CuttableObject::CompleteChopping() {
    // A felled object is out of reach of the chop search until it has grown back.
    if (Collider* c = objectCollider.get()) c->setEnabled(false);
    // A hit animation still running would go on writing the scale during the fall. It may have
    // stopped partway, hence the reset to the standing scale below.
    stopRoutines("Hit");
    GameObject* w = wholeObject.get();
    if (GameObject* b = brokenObject.get()) b->setActive(true);
    if (!w) return;
    scene().tweens().kill(w);
    w->setLocalScale(_standingScale);
    Ref<GameObject> handle(w);
    auto hide = [handle] {
        if (GameObject* o = handle.get()) o->setActive(false);
    };
    if (fallSeconds <= 0.0f) {
        hide();
        return;
    }
    if (fallAngle != 0.0f) {
        // tip over away from the object's front, speeding up as it goes
        const glm::quat tipped = _standingRotation * glm::angleAxis(glm::radians(fallAngle), glm::vec3(1, 0, 0));
        scene().tweens().localRotate(w, tipped, fallSeconds).ease(Ease::InQuad).onComplete(hide);
    } else {
        scene().tweens().scale(w, _standingScale * 0.05f, fallSeconds).ease(Ease::InBack).onComplete(hide);
    }
}

void CuttableObject::Grow() {
    if (GameObject* b = brokenObject.get()) b->setActive(false);
    if (Collider* c = objectCollider.get()) c->setEnabled(true);
    if (GameObject* w = wholeObject.get()) {
        // With timeToGrow 0.3 and fallSeconds 0.6 the fall is still running here, and would keep
        // tipping the regrown object.
        scene().tweens().kill(w);
        w->setLocalRotation(_standingRotation);
        w->setActive(true);
    }
    runScale(growCurveSO, glm::vec3(0), _standingScale, 0.5f, "Grow");
    if (ObjectCuttingController* cut = cuttingController.get()) cut->Reset();
}

}  // namespace pa

namespace pa {

// ---- ChoppingStackUpgrader ----

void ChoppingStackUpgrader::UpgradeActivity() {
    const int32_t level = std::max(0, Level());
    if (!_inventory || !_inventory->stackCapacities) {
        Log::warn("ChoppingStackUpgrader on " + object().name + " has no inventory capacities to set");
        return;
    }
    // Computed in 64 bits so that large settings cannot overflow before the clamp. With the
    // defaults, level 3 gives 12 + 6 * 3 = 30.
    const int64_t cap = int64_t(initialCapacity) + int64_t(additionalCapacity) * level;
    _inventory->stackCapacities->SetValue(resource, int32_t(std::clamp<int64_t>(cap, 0, INT32_MAX)));
    // The pivots stretch in height only: level 0 gives 2 and level 3 gives 5.
    for (auto& pivot : stackPivots)
        if (GameObject* p = pivot.get()) p->setLocalScale(glm::vec3(1.0f, float(level + 2), 1.0f));
    _inventory->onStackUpdate.Invoke();
}

}  // namespace pa
