#pragma once
// Renderers and cameras as scene components; each frame they become a gfx::Frame.
#include <map>
#include <string>

#include "platform/content.h"
#include "platform/render_list.h"

namespace pa {

template <>
struct EnumNames<gfx::Mesh> {
    static constexpr std::array<const char*, 10> names{"Box",   "RoundedBox", "Cylinder", "Cone", "Sphere",
                                                        "Capsule", "Plane",   "Disc",     "Torus", "Water"};
};

// One procedural mesh drawn at the object, offset and sized in its local space.
class MeshRenderer : public Component {
public:
    gfx::Mesh mesh = gfx::Mesh::Box;
    glm::vec3 offset{0};
    glm::vec3 size{1};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec4 color{1};
    glm::vec4 color2{1};
    glm::vec4 params{0};
    int renderLayer = 0;
    bool castShadow = true;

    template <class V>
    void fields(V& v) {
        v("mesh", mesh); v("offset", offset); v("size", size); v("rotation", rotation); v("color", color);
        v("color2", color2); v("params", params); v("renderLayer", renderLayer); v("castShadow", castShadow);
    }

    // Named material values the game drives: "_Emission", "_Offset", "_Blend" map onto the
    // shader's params; others are kept for whoever reads them.
    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name) const;
    void SetColor(const glm::vec4& c) { color = c; }

    static constexpr const char* kRegistry = "MeshRenderer";

protected:
    // renderers keep a scene list, so a frame never searches every object for them
    void onEnable() override;
    void onDisable() override;  // swaps the last renderer into its place: O(1)
    bool wantsUpdate() const override { return false; }

private:
    std::map<std::string, float> floats_;
    size_t listIndex_ = 0;
};

// A camera the brain may pick: the highest priority among the enabled ones wins, and a
// change of camera blends over blendTime.
class VirtualCamera : public Component {
public:
    int priority = 10;
    Ref<GameObject> follow;
    glm::vec3 followOffset{0, 14, -11};  // from the target, in world axes
    float fovY = 38.0f;
    float blendTime = 0.6f;
    bool lookAtTarget = true;
    // A screen narrower than this aspect (portrait) still shows the width this aspect shows:
    // the view widens up to maxFovY, then the camera backs away along its offset.
    float referenceAspect = 16.0f / 9.0f;
    float maxFovY = 50.0f;
    // How much of that width a narrow screen keeps, 0..1 as an exponent of the aspect ratio:
    // 1 keeps all of it (and shows far more ground above and below), 0.5 keeps the area shown.
    float widthKeep = 1.0f;

    template <class V>
    void fields(V& v) {
        v("priority", priority); v("follow", follow); v("followOffset", followOffset); v("fovY", fovY);
        v("blendTime", blendTime); v("lookAtTarget", lookAtTarget); v("referenceAspect", referenceAspect);
        v("maxFovY", maxFovY);
        v("widthKeep", widthKeep);
    }
    // The camera for a screen of this aspect (width / height; 0 = the reference aspect).
    gfx::Camera evaluate(float aspect = 0) const;
    // Live cameras keep a scene list, so the brain never searches every object each frame.
    static constexpr const char* kRegistry = "VirtualCamera";

protected:
    bool wantsUpdate() const override { return false; }
    void onEnable() override;
    void onDisable() override;

private:
    size_t listIndex_ = 0;
};

class CameraBrain {
public:
    // The camera of this frame, blending when the live virtual camera changes.
    gfx::Camera update(Scene& scene, float dt, float aspect = 0);
    const VirtualCamera* live() const { return live_.get(); }
    bool blending() const { return blendLeft_ > 0; }

private:
    Ref<VirtualCamera> live_;
    // the scene's list of cameras, found by name once per scene structure (a structure
    // number is never seen in two scenes, so a kept list is never another scene's)
    uint64_t camerasOf_ = 0;
    std::vector<Component*>* cameras_ = nullptr;
    gfx::Camera from_{}, current_{};
    float blendLeft_ = 0, blendTotal_ = 0;
};

// Every active renderer of the scene into frame.items (appends).
void collectRenderers(Scene& scene, gfx::Frame& frame);

void registerRenderTypes(TypeRegistry& types);

}  // namespace pa
