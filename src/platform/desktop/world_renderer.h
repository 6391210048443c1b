#pragma once
// Draws the 3D part of a gfx::Frame: one instanced draw per mesh kind per pass, a sun
// shadow map with PCF, and a water pass that reads the scene depth for its shore band.
#include <array>
#include <vector>

#include <glm/glm.hpp>

#include "platform/desktop/gl_common.h"
#include "platform/desktop/still_casters.h"
#include "platform/render_list.h"

namespace pa::desktop {

class WorldRenderer {
public:
    bool init(const GlInfo& gl);
    void shutdown();

    // Sorts and uploads the frame's instances, then renders the shadow map (unless told not to,
    // for frame-time triage; `keepStill` off draws every caster each frame, to compare).
    void prepare(const gfx::Frame& frame, glm::ivec2 viewport, bool shadows = true, bool keepStill = true);
    // Everything but water, into the bound framebuffer.
    void drawOpaque(const gfx::Frame& frame);
    // Water with blending; `sceneDepth` is a resolved copy of the opaque depth buffer.
    void drawWater(const gfx::Frame& frame, GLuint sceneDepth);
    bool hasWater() const;
    // Whether any water pixel passed the depth test when water was last drawn or probed: the
    // sea lies under every island, so at most views it is in the frustum and wholly hidden.
    bool waterSeen();
    // The water's depth test alone, no colour: keeps `waterSeen` current while it is hidden.
    void probeWater(const gfx::Frame& frame);
    // The next frame draws water in full (a new view, a warm-up).
    void forgetWater() { waterState_ = WaterState::Unknown; }
    void assumeWaterHidden() {
        waterState_ = WaterState::None;
        waterVisible_ = false;
    }

private:
    struct Instance {
        glm::mat4 model;
        glm::vec4 color, color2, params;
    };
    struct MeshGl {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        bool closed = true;
    };
    struct Range {
        size_t first = 0, count = 0;
    };
    static constexpr int kMeshCount = int(gfx::Mesh::Count);
    // Two detail levels per kind: small-on-screen instances use the coarse one, because
    // software GL is vertex-bound long before it is fill-bound.
    static constexpr int kSlots = kMeshCount * 2;
    static constexpr float kGroundReach = 6.0f;  // bounding radius of a piece drawn last

    void buildMeshes();
    void bindInstances(const MeshGl& m, size_t first);
    void setCommonUniforms(GLuint prog, const gfx::Frame& frame);
    void drawRange(int mesh, const Range& r);
    void drawCasters(const std::array<Range, kSlots>& ranges);

    GlInfo gl_;
    GLuint litProg_ = 0, fadeProg_ = 0, waterProg_ = 0, shadowProg_ = 0, probeProg_ = 0;
    GLuint waterQuery_ = 0;
    enum class WaterState { Unknown, Pending, None } waterState_ = WaterState::Unknown;
    bool waterVisible_ = true;
    GLuint instanceVbo_ = 0;
    size_t instanceCapacity_ = 0;
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    int shadowSize_ = 768;
    std::array<MeshGl, kSlots> meshes_{};
    std::array<std::vector<Instance>, kSlots> mainBuckets_, groundBuckets_, fadeBuckets_, shadowBuckets_;
    std::array<Range, kSlots> mainRanges_{}, groundRanges_{}, fadeRanges_{}, shadowRanges_{};
    // casters that stood still for a while are drawn once into a map kept for later frames
    StillCasters stillCasters_;
    std::vector<StillCasters::Caster> casters_;
    std::vector<Instance> casterInst_;
    std::vector<uint8_t> held_;
    std::array<std::vector<Instance>, kSlots> stillBuckets_;
    std::array<Range, kSlots> stillRanges_{};
    GLuint stillFbo_ = 0, stillTex_ = 0;
    std::vector<Instance> staging_;
    glm::mat4 viewProj_{1}, lightViewProj_{1};
    glm::ivec2 viewport_{1};
};

}  // namespace pa::desktop
