#pragma once
// UI placed at the pixels the live view (Services::view) projects world points to.
#include <glm/glm.hpp>

#include "platform/ui.h"
#include "platform/view.h"

namespace pa {

// Puts a UI element's pivot at a pixel position, whatever its anchors were: anchored to
// its parent's top-left corner.
inline void placeUiAtPixel(UiRect& r, glm::vec2 pixel) {
    glm::vec2 origin{0};
    float scale = r.pixelScale() > 0 ? r.pixelScale() : 1.0f;
    if (GameObject* p = r.object().parent())
        if (auto* pr = p->get<UiRect>()) {
            origin = {pr->rect().x, pr->rect().y};
            if (pr->pixelScale() > 0) scale = pr->pixelScale();
        }
    r.anchorMin = r.anchorMax = glm::vec2(0);
    r.position = (pixel - origin) / scale;
}

// The centre of an element's last layout, in pixels.
inline glm::vec2 uiCenterPixel(const UiRect& r) {
    glm::vec4 q = r.rect();
    return {q.x + q.z * 0.5f, q.y + q.w * 0.5f};
}

}  // namespace pa
