#pragma once
// World <-> screen for game code that cannot see the renderer's camera. The game sets the
// functions every frame from the live camera; until then (headless) a fixed top-down
// camera over the origin is used, so flights and markers still have somewhere to go.
#include <functional>

#include <glm/glm.hpp>

#include "platform/ui.h"

namespace pa {

struct ScreenRay {
    glm::vec3 origin{0};
    glm::vec3 direction{0, -1, 0};
};

class ScreenProjector {
public:
    static ScreenProjector& Instance() {
        static ScreenProjector p;
        return p;
    }

    // Set by the game; empty means the fixed top-down camera.
    std::function<glm::vec2(glm::vec3)> worldToScreen;
    std::function<ScreenRay(glm::vec2)> screenToRay;
    glm::vec3 cameraPosition{0, 30, 0};
    glm::vec3 cameraForward{0, -1, 0};
    glm::vec2 screenSize{1280, 720};

    // The fixed camera: pixelsPerUnit pixels per world unit, +X right, +Z up the screen.
    static constexpr float pixelsPerUnit = 16.0f;

    glm::vec2 project(glm::vec3 world) const {
        if (worldToScreen) return worldToScreen(world);
        return {screenSize.x * 0.5f + world.x * pixelsPerUnit, screenSize.y * 0.5f - world.z * pixelsPerUnit};
    }
    ScreenRay ray(glm::vec2 screen) const {
        if (screenToRay) return screenToRay(screen);
        return {{(screen.x - screenSize.x * 0.5f) / pixelsPerUnit, cameraPosition.y,
                 (screenSize.y * 0.5f - screen.y) / pixelsPerUnit},
                {0, -1, 0}};
    }
    glm::vec3 forward() const { return worldToScreen ? cameraForward : glm::vec3(0, -1, 0); }
    glm::vec3 position() const { return cameraPosition; }

    // Back to the fixed camera (tests, a new run).
    void reset() { *this = ScreenProjector{}; }
};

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
