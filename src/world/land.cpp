/*
 * Answers questions about islands from their Land markers, animates an object's scale in and out,
 * and forwards the player's trigger contacts. ScaleIn grows to the scale that onCreate stored, and
 * SceneTrigger invokes its code callback before the bound calls.
 */
#include "world/land.h"

#include <algorithm>

#include "platform/scene.h"

namespace pa {


int32_t islandsInWorld(Scene& scene) { return int32_t(scene.registry(Land::kRegistry).size()); }

int32_t landIndexOf(const GameObject& obj) {
    const Land* land = obj.getInParent<Land>(true);
    return land ? land->index : 0;
}

// ---- DoScale ----

void DoScale::onCreate() {
    // Stored before ScaleIn sets the scale to zero, or the object would have nothing to grow back
    // to.
    _scale = object().localScale();
    if (canScaleIn) ScaleIn(kAppearSeconds);
}

void DoScale::ScaleIn(float time) {
    scene().tweens().kill(&object());
    object().setLocalScale(glm::vec3(0.0f));
    scene().tweens().scale(&object(), _scale, time).ease(Ease::OutBack);
    canScaleIn = false;
}

void DoScale::ScaleOut(float time) {
    scene().tweens().kill(&object());
    object().setLocalScale(glm::vec3(1.0f));
    scene().tweens().scale(&object(), glm::vec3(0.0f), time);
    canScaleIn = true;
}

bool DoScale::callOperation(std::string_view name) {
    if (name == "ScaleIn") ScaleIn(kAppearSeconds);
    else if (name == "ScaleOut") ScaleOut(kAppearSeconds);
    else return false;
    return true;
}

// ---- SceneTrigger ----

void SceneTrigger::run(const std::vector<UiCall>& calls) {
    // The default object is filled in on a copy, so the authored calls stay as they were and a
    // call that changes the list cannot upset the loop.
    auto copy = calls;
    for (auto& c : copy) {
        if (c.target.empty() && !c.object) c.object = &object();
        c.run(scene());
    }
}

void SceneTrigger::onTriggerEnter(Collider& other) {
    if (other.object().tag != kTag) return;
    entered.Invoke(&other);
    run(enterCalls);
}

void SceneTrigger::onTriggerExit(Collider& other) {
    if (other.object().tag != kTag) return;
    exited.Invoke(&other);
    run(exitCalls);
}

}  // namespace pa
