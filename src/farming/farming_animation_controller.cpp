/*
 * Shows a worker's tools, sets its animation triggers and works the plots within reach.
 * StartActivity() chooses by the activity's name: watering and cutting run as a routine that
 * repeats the work frame by frame until StopActivity() or another start ends it, while planting
 * happens when FarmAreas() is called. The three around-helpers share one plot search and go on
 * when at least one plot found is in the state they need; plots in another state turn the call
 * down themselves.
 */
#include "farming/farming_animation_controller.h"

#include <algorithm>
#include <vector>

#include "activities/activity.h"
#include "activities/animator.h"
#include "economy/resource_basket.h"
#include "farming/plant_area.h"
#include "platform/scene.h"

namespace pa {

namespace {
void show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}
// Calls f once with the distinct plots in the sphere, after the search is done; the list may be
// empty.
template <class F>
void forPlots(Scene& scene, const glm::vec3& centre, float radius, uint32_t mask, F&& f) {
    std::vector<PlantArea*> plots;
    for (Collider* c : scene.physics().overlapSphere(centre, radius, mask, true)) {
        PlantArea* p = c->object().get<PlantArea>();
        // a plot with several colliders is one plot
        if (p && std::find(plots.begin(), plots.end(), p) == plots.end()) plots.push_back(p);
    }
    f(plots);
}
bool anyIn(const std::vector<PlantArea*>& plots, GroundState s) {
    return std::any_of(plots.begin(), plots.end(), [s](PlantArea* p) { return p->state == s; });
}
}  // namespace

void FarmingAnimationController::onCreate() { _characterAnimator = object().get<Animator>(); }

void FarmingAnimationController::setTrigger(const char* name) {
    if (Animator* a = _characterAnimator.get()) a->SetTrigger(name);
}

void FarmingAnimationController::StartActivity(Activity* activity) {
    if (!activity) return;
    if (_routine) {
        stopRoutine(_routine);
        _routine = 0;
    }
    const std::string& name = activity->_activityName;
    // Containing "Farm" is enough here, and "Rock" in the same name picks mushroomBasket over
    // sack; the other two names must match exactly.
    if (name.find("Farm") != std::string::npos) {
        setTrigger(Farm);
        show(name.find("Rock") != std::string::npos ? mushroomBasket : sack, true);
    } else if (name == "Grow") {
        show(watercan, true);
        _routine = startRoutine(Watering(), "Watering");
    } else if (name == "Release") {
        show(scissors, true);
        if (ResourceBasket* b = basket.get()) b->object().setActive(true);
        _routine = startRoutine(Cutting(), "Cutting");
    }
}

void FarmingAnimationController::StopActivity() {
    if (_routine) stopRoutine(_routine);
    _routine = 0;
    if (Animator* a = _characterAnimator.get()) {
        a->SetTrigger(Done);
        // Work triggers still pending are cleared, so none of them can set off a work animation
        // after Done.
        a->ResetTrigger(Release);
        a->ResetTrigger(Grow);
        a->ResetTrigger(Farm);
    }
    show(sack, false);
    show(watercan, false);
    show(scissors, false);
    show(mushroomBasket, false);
}

Routine FarmingAnimationController::Watering() {
    setTrigger(Grow);
    Ref<GameObject> anchor(watercan ? watercan->findChild("Anchor") : nullptr);
    // Has no end of its own; stopRoutine() with the id in _routine ends it.
    while (true) {
        if (GameObject* a = anchor.get()) waterAround(a->position(), growingRadius);
        waterAround(object().position(), growingRadius);
        co_await Wait::frame();
    }
}

Routine FarmingAnimationController::Cutting() {
    setTrigger(Release);
    while (true) {
        // A plot inside both circles is cut once: the first Release() that finds room leaves it
        // Empty.
        cutAround(object().position(), kReach);
        if (GameObject* s = scissors.get()) cutAround(s->position(), kReach);
        co_await Wait::frame();
    }
}

void FarmingAnimationController::FarmAreas() {
    if (GameObject* h = hand.get()) plantAround(h->position(), kReach);
    plantAround(object().position(), kReach);
}

void FarmingAnimationController::plantAround(const glm::vec3& centre, float radius) {
    forPlots(scene(), centre, radius, layerMask, [this](const std::vector<PlantArea*>& plots) {
        if (!anyIn(plots, GroundState::Empty)) return;
        Ref<GameObject> from = hand ? hand : Ref<GameObject>(&object());
        // The third plot in the list (k = 2) is planted after 0.1 s. Plots that are not Empty
        // ignore the call but still take a place in the count.
        for (size_t k = 0; k < plots.size(); ++k) plots[k]->Farm(from, kFarmDelayStep * float(k), true);
    });
}

void FarmingAnimationController::waterAround(const glm::vec3& centre, float radius) {
    forPlots(scene(), centre, radius, layerMask, [](const std::vector<PlantArea*>& plots) {
        if (!anyIn(plots, GroundState::Planted)) return;
        for (PlantArea* p : plots) p->Grow(true);
    });
}

void FarmingAnimationController::cutAround(const glm::vec3& centre, float radius) {
    forPlots(scene(), centre, radius, layerMask, [this](const std::vector<PlantArea*>& plots) {
        ResourceBasket* b = basket.get();
        // without a basket a worker's cut would land in the player's inventory
        if (!b || !anyIn(plots, GroundState::Grown)) return;
        // With a full basket the plot stays Grown and is asked again next frame.
        for (PlantArea* p : plots) p->Release(b);
    });
}

bool FarmingAnimationController::callOperation(std::string_view name) {
    if (name == "FarmAreas") {
        FarmAreas();
        return true;
    }
    if (name == "StopActivity") {
        StopActivity();
        return true;
    }
    return false;
}

}  // namespace pa
