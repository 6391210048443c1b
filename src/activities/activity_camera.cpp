/*
 * Drives one close-up virtual camera by raising its priority and activating its object, then
 * restoring both. Each zoom cancels the pending callbacks of both directions, so only the latest
 * request can report back.
 */
#include "activities/activity_camera.h"

#include "platform/log.h"
#include "platform/render.h"

namespace pa {

VirtualCamera* ActivityCameraHandler::camera() const {
    GameObject* o = _virtualCamera.get();
    return o ? o->get<VirtualCamera>() : nullptr;
}

void ActivityCameraHandler::onStart() {
    // Taken once at start, before a zoom raises it; Zoomout puts this value back.
    if (VirtualCamera* c = camera()) _restPriority = c->priority;
    else Log::warn("ActivityCameraHandler " + object().name + " has no close-up camera");
}

float ActivityCameraHandler::blendTime() const {
    if (VirtualCamera* c = camera()) return c->blendTime;
    return 0.0f;
}

void ActivityCameraHandler::Zoomin(std::function<void()> onZoomin) {
    cancelInvoke("Zoomout");
    cancelInvoke("Zoomin");
    _zoomedIn = true;
    if (GameObject* o = _virtualCamera.get()) {
        o->setActive(true);
        if (VirtualCamera* c = camera()) c->priority = _closeUpPriority;
    }
    // The wait is the camera's own blendTime, not _zoominTime, and is 0 without a camera, so the
    // callback is still scheduled.
    if (onZoomin) invoke("Zoomin", blendTime(), std::move(onZoomin));
}

void ActivityCameraHandler::Zoomout(std::function<void()> onZoomout) {
    cancelInvoke("Zoomin");
    cancelInvoke("Zoomout");
    _zoomedIn = false;
    if (GameObject* o = _virtualCamera.get()) {
        // The priority is restored before the object is switched off, so the next activation does
        // not begin with the close-up value.
        if (VirtualCamera* c = camera()) c->priority = _restPriority;
        o->setActive(false);
    }
    if (onZoomout) invoke("Zoomout", blendTime(), std::move(onZoomout));
}

bool ActivityCameraHandler::callOperation(std::string_view name) {
    if (name == "Zoomin") {
        Zoomin();
        return true;
    }
    if (name == "Zoomout") {
        Zoomout();
        return true;
    }
    return false;
}

}  // namespace pa
