#pragma once
// The live view: world <-> screen and the camera's heading, for code that cannot see the
// renderer's camera. Held in Services and set by the game every frame from the active
// camera; until then (headless) a fixed top-down camera over the origin is used, so flights
// and markers still have somewhere to go.
#include <functional>

#include <glm/glm.hpp>

namespace pa {

struct ScreenRay {
    glm::vec3 origin{0};
    glm::vec3 direction{0, -1, 0};
};

class LiveView {
public:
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
    void reset() { *this = LiveView{}; }
};

}  // namespace pa
