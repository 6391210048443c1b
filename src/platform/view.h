#pragma once
// The live view: world <-> screen through the camera the frame is drawn with, the screen
// size and the camera's heading. The game aims it every frame (headless too, with the same
// camera maths), so flights, markers and billboards line up with what is on screen. Until it
// is aimed, a fixed top-down camera over the origin stands in.
#include <cstdint>

#include <glm/glm.hpp>

#include "platform/render_list.h"

namespace pa {

struct ScreenRay {
    glm::vec3 origin{0};
    glm::vec3 direction{0, -1, 0};
};

// Projection times view of a camera for a screen of this aspect (width / height); the
// renderers draw with it.
glm::mat4 cameraViewProjection(const gfx::Camera& camera, float aspect);

class LiveView {
public:
    void aim(const gfx::Camera& camera, glm::vec2 screenSize);
    void reset() {
        const uint64_t v = version_;
        *this = LiveView{};
        version_ = v + 1;
    }
    bool aimed() const { return aimed_; }
    // Changes whenever the projection changes (cheap to compare).
    uint64_t version() const { return version_; }

    // Pixels, origin top-left; a point behind the camera lands far off screen.
    glm::vec2 worldToScreen(glm::vec3 world) const;
    ScreenRay screenToRay(glm::vec2 pixel) const;
    glm::vec2 screenSize() const { return screen_; }
    glm::vec3 position() const { return position_; }
    glm::vec3 forward() const { return forward_; }
    // Level and to the right of the view, unit length ((1, 0, 0) looking straight down).
    glm::vec3 right() const { return right_; }
    // Compass direction the camera looks, radians from +Z towards +X.
    float heading() const;

    // The stand-in camera: this many pixels per world unit, +X right, +Z up the screen.
    static constexpr float kFallbackPixelsPerUnit = 16.0f;

private:
    bool aimed_ = false;
    uint64_t version_ = 0;
    glm::mat4 viewProj_{1}, inverse_{1};
    glm::vec2 screen_{1280, 720};
    glm::vec3 position_{0, 30, 0};
    glm::vec3 forward_{0, -1, 0};
    glm::vec3 right_{1, 0, 0};
    gfx::Camera camera_;  // what the last aim was given
};

}  // namespace pa
