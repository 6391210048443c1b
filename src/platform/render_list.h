#pragma once
// What the game hands to a renderer each frame: backend-free, so the headless build and
// tests can build it too, and a phone port only replaces the backend that draws it.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace pa::gfx {

// Procedural low-poly primitives, each of unit size centred on the origin
// (Box/RoundedBox: 1x1x1; Cylinder/Cone/Capsule: radius 0.5, height 1 along +Y with the
// base at y=-0.5; Sphere: radius 0.5; Plane/Disc: 1x1 / radius 0.5 in XZ facing +Y;
// Water: a plane with gentle animated waves).
enum class Mesh : uint8_t { Box, RoundedBox, Cylinder, Cone, Sphere, Capsule, Plane, Disc, Torus, Water, Count };

struct DrawItem {
    Mesh mesh = Mesh::Box;
    glm::mat4 model{1.0f};
    glm::vec4 color{1.0f};
    // x: emission (0..1, the golden glow of a boosted tool), y: texture offset (stripes
    // scroll on belts), z: blend between color and color2 (crop ripening), w: unused.
    glm::vec4 params{0.0f};
    glm::vec4 color2{1.0f};
    uint32_t layer = 1;       // render layer bit; the camera's mask picks what it sees
    bool castShadow = true;
};

struct Camera {
    glm::vec3 position{0, 10, -10};
    glm::quat rotation{1, 0, 0, 0};  // looks along the rotated -Z, like a right-handed GL camera
    float fovYDegrees = 38.0f;
    float nearZ = 0.3f, farZ = 300.0f;
    uint32_t layerMask = 0xffffffffu;
};

struct Light {
    glm::vec3 sunDirection = glm::normalize(glm::vec3(-0.5f, -1.0f, -0.35f));  // travel direction
    glm::vec3 sunColor{1.0f, 0.96f, 0.88f};
    glm::vec3 skyAmbient{0.58f, 0.66f, 0.78f};
    glm::vec3 groundAmbient{0.42f, 0.40f, 0.33f};
};

enum class UiKind : uint8_t { Rect, Text, Circle, Icon };
enum class TextAlign : uint8_t { Left, Center, Right };

// One UI command in pixels, origin top-left; drawn in list order after the world.
struct UiCmd {
    UiKind kind = UiKind::Rect;
    glm::vec2 pos{0};    // Rect/Icon: top-left; Circle: centre; Text: anchor point (see align), vertical centre
    glm::vec2 size{0};   // Rect/Icon: width,height; Circle: x = radius; Text: y = font pixel size
    glm::vec4 color{1};
    float radius = 0;           // Rect corner radius
    float outline = 0;          // outline width in pixels (Rect, Circle, Text)
    glm::vec4 outlineColor{0.18f, 0.17f, 0.17f, 1.0f};
    float shadow = 0;           // drop shadow offset in pixels (Rect, Circle)
    TextAlign align = TextAlign::Left;
    std::string text;           // Text: the text; Icon: the icon's name in the backend's IconSet
    glm::vec4 clip{0, 0, 0, 0}; // scissor x,y,w,h in pixels; all zero = none
};

struct Frame {
    int width = 1280, height = 720;   // drawable pixels
    glm::vec4 clearColor{0.31f, 0.76f, 0.91f, 1.0f};
    Camera camera;
    Light light;
    float time = 0;                   // seconds, drives water waves
    std::vector<DrawItem> items;
    std::vector<UiCmd> ui;
};

}  // namespace pa::gfx
