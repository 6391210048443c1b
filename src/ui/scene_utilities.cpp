/*
 * Switches a referenced object off on enable, sets another's active state after a delay, and
 * destroys its own object one second after a trigger entry by something tagged Box.
 */
#include "ui/scene_utilities.h"

#include "platform/scene.h"

namespace pa {

void DIsableAndEnableObject::onEnable() {
    if (GameObject* p = Panal.get()) p->setActive(false);
}

void EnableObjectAfterTime::onCreate() {
    invoke("Activate", timeToActivateAfter, [this] {
        if (GameObject* p = panal.get()) p->setActive(activeStatues);
    });
}

void DestroyOnCollision::onTriggerEnter(Collider& other) {
    if (other.object().tag != "Box" || isInvoking("DestroySelf")) return;
    invoke("DestroySelf", 1.0f, [this] { scene().destroy(&object()); });
}

}  // namespace pa
