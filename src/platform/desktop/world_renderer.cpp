/*
 * Draws one frame's instanced 3D world with OpenGL: a sun shadow map, the solid pieces, the
 * dithered see-through ones and the blended water. prepare must run first, because it computes the
 * camera and sun matrices, culls and sorts the frame's items into buckets, uploads them as one
 * instance buffer and renders the shadow map. The later draw calls take only ranges into that
 * buffer, so they show whatever the last prepare stored. Water is drawn after the solid pieces,
 * since its shader reads their depth to find the shore. drawWater and probeWater share one
 * occlusion query, and waterSeen reads its answer on a later call without waiting for it.
 */
#include "platform/desktop/world_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/log.h"
#include "platform/mesh.h"
#include "platform/view.h"

namespace pa::desktop {
namespace {

// ---------------------------------------------------------------- shaders

const char* kWorldVs = R"(
layout(location=0) in vec3 aPos;
layout(location=1) in vec3 aNormal;
layout(location=2) in vec4 iM0;
layout(location=3) in vec4 iM1;
layout(location=4) in vec4 iM2;
layout(location=5) in vec4 iM3;
layout(location=6) in vec4 iColor;
layout(location=7) in vec4 iColor2;
layout(location=8) in vec4 iParams;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform float uTime;
uniform vec3 uSunDir;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uCamPos;
uniform vec2 uFog;
out vec4 vShade;    // sun wrap, n.l, rim, fog
out vec3 vAmbient;  // linear sky/ground fill plus rim
out vec3 vWorld;
out vec3 vNormal;
out float vStripe;  // belt stripes: position along the stripes, offset by the scroll
// per instance: flat, so software GL does not interpolate them
flat out vec4 vColor;
flat out vec4 vParams;
out vec3 vLight;  // shadow-map coordinates (the sun's projection is orthographic: no divide)

// Gentle swell: three long sines; returns height and its slope.
vec3 wave(vec2 p, float t) {
    float h = 0.5 * sin(p.x * 0.45 + t * 1.1) + 0.35 * sin(p.y * 0.55 - t * 0.9)
            + 0.3 * sin((p.x + p.y) * 0.3 + t * 0.7);
    float dx = 0.5 * 0.45 * cos(p.x * 0.45 + t * 1.1) + 0.3 * 0.3 * cos((p.x + p.y) * 0.3 + t * 0.7);
    float dz = 0.35 * 0.55 * cos(p.y * 0.55 - t * 0.9) + 0.3 * 0.3 * cos((p.x + p.y) * 0.3 + t * 0.7);
    return vec3(h, dx, dz) * 0.07;
}

void main() {
    mat4 M = mat4(iM0, iM1, iM2, iM3);
    vec4 w = M * vec4(aPos, 1.0);
    // Inverse-transpose for rotation * scale without a per-vertex matrix inverse.
    vec3 s2 = vec3(dot(M[0].xyz, M[0].xyz), dot(M[1].xyz, M[1].xyz), dot(M[2].xyz, M[2].xyz));
    vec3 n = mat3(M) * (aNormal / max(s2, vec3(1e-8)));
#ifdef WATER
    {
        vec3 wv = wave(w.xz, uTime);
        w.y += wv.x;
        n = vec3(-wv.y * 4.0, 1.0, -wv.z * 4.0);  // slopes exaggerated for shading only
    }
#endif
    vWorld = w.xyz;
    vNormal = n;
    vStripe = aPos.x * 4.0 + iParams.y;
    vColor = iColor;
    vParams = iParams;
    vLight = (uLightViewProj * w).xyz * 0.5 + 0.5;
#if !defined(WATER) && !defined(SHADOW_PASS)
    // Everything but the shadow is lit per vertex: smooth enough on low-poly shapes, and
    // it keeps the per-pixel work on software GL to two shadow taps.
    vec3 N = normalize(n);
    vec3 V = normalize(uCamPos - w.xyz);
    if (dot(N, V) < 0.0) N = -N;  // open meshes seen from below
    vec3 L = -uSunDir;
    float ndl = dot(N, L);
    vec3 base = mix(iColor.rgb, iColor2.rgb, clamp(iParams.z, 0.0, 1.0));
    vColor = vec4(base * base, iColor.a);
    vec3 hemi = mix(uGround * uGround, uSky * uSky, N.y * 0.5 + 0.5);
    float rim = 1.0 - max(dot(N, V), 0.0);
    rim = rim * rim * rim;
    float fog = clamp((length(uCamPos - w.xyz) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
    vShade = vec4(clamp((ndl + 0.3) / 1.3, 0.0, 1.0), ndl, rim, fog);
    vAmbient = hemi * 0.92 + uSky * uSky * rim * 0.16;
#endif
#ifdef WATER_PROBE
    w.y += 0.085;  // a flat plane just over the highest wave: it shows wherever the waves would
#endif
#if defined(SHADOW_PASS) && !defined(WATER_PROBE)
    gl_Position = uLightViewProj * w;
#else
    gl_Position = uViewProj * w;
#endif
}
)";

// The colour is a constant because no user of this stage keeps it: the shadow pass needs just the
// depth the rasteriser writes, and the water probe masks colour out and counts samples.
const char* kShadowFs = R"(
layout(location=0) out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Three programs come from this source: plain, with FADE, and with WATER, which swaps in the
// second main. In the plain and FADE programs the vertex stage has already squared the colour into
// linear light, so main lights it and takes the square root once at the end. A point outside the
// shadow box counts as sunlit. The FADE test keeps a pixel when alpha * 16 reaches its pattern
// value plus 0.5: at alpha 0.5 that is 8, so the values 0 to 7 stay and 8 to 15 go, half the
// pixels.
const char* kWorldFs = R"(
in vec3 vWorld;
in vec3 vNormal;
in float vStripe;
flat in vec4 vColor;
flat in vec4 vParams;
in vec3 vLight;
in vec4 vShade;
in vec3 vAmbient;
layout(location=0) out vec4 fragColor;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform float uTime;
uniform float uPulse;  // the glow's beat, the same for every pixel
uniform sampler2DShadow uShadow;
uniform sampler2D uSceneDepth;
uniform vec2 uViewport;
uniform vec2 uNearFar;

// Gamma 2 instead of 2.2: indistinguishable here and far cheaper on software GL.
vec3 toLin(vec3 c) { return c * c; }
vec3 toSrgb(vec3 c) { return sqrt(max(c, vec3(0.0))); }

float shadowAt(float ndl) {
    vec3 p = vLight;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float bias = 0.0008 + 0.0015 * (1.0 - clamp(ndl, 0.0, 1.0));
    // One bilinear compare tap on a 768 map gives the soft edge two taps gave on 1024, and the
    // tap is most of the fragment cost on software GL.
    return texture(uShadow, vec3(p.xy, p.z - bias));
}

float shadowFast() {
    vec3 p = vLight;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    return texture(uShadow, vec3(p.xy, p.z - 0.001));
}

float linearDepth(float d) {
    float z = d * 2.0 - 1.0;
    return 2.0 * uNearFar.x * uNearFar.y / (uNearFar.y + uNearFar.x - z * (uNearFar.y - uNearFar.x));
}

#ifndef WATER
// A see-through fade without sorting: a colour alpha below 1 drops that share of the pixels
// in a fixed 4x4 pattern, so a roof between the camera and the farmer shows him through it.
const float kDither[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0, 3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
void main() {
#ifdef FADE
    // Only faded instances use this program: a shader that can discard shades every
    // fragment before its depth test on software GL, so the solid world must not.
    ivec2 q = ivec2(gl_FragCoord.xy) & 3;
    if (vColor.a * 16.0 < kDither[q.x + q.y * 4] + 0.5) discard;
#endif
    vec3 albedo = vColor.rgb;
    if (vParams.y != 0.0 && fract(vStripe) < 0.5) albedo *= 0.74;
    float ndl = vShade.y;
    float sh = shadowAt(ndl);
    sh = min(sh, smoothstep(-0.05, 0.15, ndl) * 0.6 + 0.4 * sh);
    vec3 col = albedo * (uSunColor * uSunColor * (vShade.x * mix(0.3, 1.0, sh) * 0.8) + vAmbient);
    float e = clamp(vParams.x, 0.0, 1.0);
    if (e > 0.0) {
        vec3 gold = vec3(1.0, 0.67, 0.12);
        col = mix(col, gold, e * 0.45) + gold * e * (0.3 * uPulse + 0.8 * vShade.z);
    }
    fragColor = vec4(mix(sqrt(col), uFogColor, vShade.w), 1.0);
}
#else
// sin to about 0.1 %: a parabola per half period, refined once. The ripples and the foam line
// take three per pixel, and software GL's own sin costs several times as much.
float fastSin(float x) {
    float y = fract(x * 0.15915494 + 0.5) * 2.0 - 1.0;  // x = pi * y, modulo a whole turn
    float p = 4.0 * y * (1.0 - abs(y));
    return p * (0.775 + 0.225 * abs(p));
}
// x^60 by squaring, the same value as pow() without its log and exp
float pow60(float x) {
    float x4 = x * x;
    x4 *= x4;
    float x8 = x4 * x4, x16 = x8 * x8;
    return x16 * x16 * x16 * x8 * x4;
}
void main() {
    vec3 N = normalize(vNormal);
    vec3 L = -uSunDir;
    vec3 V = normalize(uCamPos - vWorld);
    vec3 base = vColor.rgb;
    float scene = linearDepth(texture(uSceneDepth, gl_FragCoord.xy / uViewport).r);
    float depth = max(scene - linearDepth(gl_FragCoord.z), 0.0);
    float shore = 1.0 - smoothstep(0.0, 1.4, depth);
    float foam = 1.0 - smoothstep(0.05, 0.22, depth + 0.05 * fastSin(uTime * 1.6 + vWorld.x * 1.3 + vWorld.z));
    // Deeper water a shade darker; the shore band lighter, then a thin foam line.
    base *= mix(1.0, 0.82, smoothstep(2.0, 8.0, depth));
    base = mix(base, vec3(0.62, 0.89, 0.95), shore);
    base = mix(base, vec3(0.93, 0.98, 0.98), foam * 0.8);
    // Fine ripples only in the shading, so the surface glints without more vertices.
    float t = uTime;
    N = normalize(N + vec3(0.09 * fastSin(vWorld.x * 1.7 + vWorld.z * 0.6 + t * 1.3), 0.0,
                           0.09 * fastSin(vWorld.z * 2.1 - vWorld.x * 0.5 - t * 1.1)));
    float alpha = max(mix(0.92, 0.5, shore), foam * 0.9) * smoothstep(0.0, 0.04, depth);
    vec3 albedo = toLin(base);
    float ndl = dot(N, L);
    float wrap = clamp((ndl + 0.3) / 1.3, 0.0, 1.0);
    float sh = shadowFast();
    vec3 hemi = mix(toLin(uGround), toLin(uSky), N.y * 0.5 + 0.5);
    vec3 col = albedo * (toLin(uSunColor) * wrap * mix(0.35, 1.0, sh) * 0.95 + hemi * 0.75);
    float rim = 1.0 - max(dot(N, V), 0.0);
    col += toLin(uSky) * rim * rim * rim * 0.05;
    vec3 H = normalize(L + V);
    col += toLin(uSunColor) * pow60(max(dot(N, H), 0.0)) * 0.3 * sh;
    col = toSrgb(col);
    float f = clamp((length(uCamPos - vWorld) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
    fragColor = vec4(mix(col, uFogColor, f), alpha);
}
#endif
)";

}  // namespace

// Needs a current GL context. A program that fails to build ends it early, before any buffer,
// query or mesh exists; a failed depth target is logged and also gives false. shutdown tests each
// handle before deleting it, so it can clean up after either failure.
bool WorldRenderer::init(const GlInfo& gl) {
    gl_ = gl;
    // Separate programs rather than branches: software GL runs both sides of a branch.
    litProg_ = buildProgram(gl, "world", kWorldVs, kWorldFs);
    // The shader sources carry no #version line of their own, so a define can simply be put in
    // front of them. It goes before both stages so that their #ifdef blocks agree.
    const std::string fade = "#define FADE 1\n";
    fadeProg_ = buildProgram(gl, "world faded", fade + kWorldVs, fade + kWorldFs);
    const std::string water = "#define WATER 1\n";
    waterProg_ = buildProgram(gl, "water", water + kWorldVs, water + kWorldFs);
    // SHADOW_PASS projects by the sun's matrix and leaves out the per-vertex lighting, whose
    // outputs kShadowFs does not read.
    shadowProg_ = buildProgram(gl, "shadow", std::string("#define SHADOW_PASS 1\n") + kWorldVs, kShadowFs);
    // the water as a flat plane in the camera's view, with the shadow pass's empty fragment stage
    probeProg_ = buildProgram(gl, "water probe", std::string("#define SHADOW_PASS 1\n#define WATER_PROBE 1\n") + kWorldVs,
                              kShadowFs);
    // A program handle of 0 means the build failed. All five are needed, so one failure is enough
    // to give up.
    if (!litProg_ || !fadeProg_ || !shadowProg_ || !waterProg_ || !probeProg_) return false;
    glGenBuffers(1, &instanceVbo_);
    glGenQueries(1, &waterQuery_);
    buildMeshes();

    // Two depth maps of one size. The world shader samples the first; the second holds casters
    // that have not changed and is copied into the first with a depth blit, so their sizes must
    // stay equal.
    const bool ok = makeDepthTarget(shadowSize_, shadowSize_, true, shadowTex_, shadowFbo_) &&
                    makeDepthTarget(shadowSize_, shadowSize_, false, stillTex_, stillFbo_);
    if (!ok) Log::error("gl: shadow framebuffer incomplete");
    // prepare empties the buckets with clear(), which keeps their capacity, so this room is reused
    // from frame to frame instead of being allocated again.
    for (auto& b : mainBuckets_) b.reserve(256);
    for (auto& b : fadeBuckets_) b.reserve(16);
    for (auto& b : groundBuckets_) b.reserve(16);
    for (auto& b : shadowBuckets_) b.reserve(256);
    return ok;
}

// The GL context must still be current here. Handles are zeroed after deletion, so a second call
// finds nothing left to delete.
void WorldRenderer::shutdown() {
    for (auto& m : meshes_) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ibo) glDeleteBuffers(1, &m.ibo);
        // Resetting the whole entry also clears the index count, so a stale slot cannot be drawn
        // with a deleted vertex array.
        m = {};
    }
    if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTex_) glDeleteTextures(1, &shadowTex_);
    if (stillFbo_) glDeleteFramebuffers(1, &stillFbo_);
    if (stillTex_) glDeleteTextures(1, &stillTex_);
    stillFbo_ = stillTex_ = 0;
    // What was recorded about the still map describes a texture that no longer exists. If it were
    // kept, a later prepare could choose to reuse a map that had never been drawn.
    stillCasters_.forget();
    if (litProg_) glDeleteProgram(litProg_);
    if (fadeProg_) glDeleteProgram(fadeProg_);
    if (shadowProg_) glDeleteProgram(shadowProg_);
    if (waterProg_) glDeleteProgram(waterProg_);
    if (probeProg_) glDeleteProgram(probeProg_);
    if (waterQuery_) glDeleteQueries(1, &waterQuery_);
    instanceVbo_ = shadowFbo_ = shadowTex_ = litProg_ = fadeProg_ = shadowProg_ = waterProg_ = probeProg_ = 0;
    waterQuery_ = 0;
    // With the query object gone a pending answer can never arrive. Unknown makes waterSeen say
    // yes until a new query has been answered.
    waterState_ = WaterState::Unknown;
}

// Each mesh takes two neighbouring slots, the detailed one at mesh * 2 and the coarse one right
// after it. Slot 7, for example, is the coarse form of mesh 3. The rest of the class relies on
// this layout when it turns a mesh into a slot or a slot back into a mesh.
void WorldRenderer::buildMeshes() {
    using gfx::MeshVertex;
    for (int k = 0; k < kSlots; ++k) {
        const gfx::MeshData b = gfx::buildMesh(gfx::Mesh(k / 2), k % 2 == 1);
        MeshGl& g = meshes_[size_t(k)];
        g.closed = b.closed;
        g.indexCount = GLsizei(b.indices.size());
        glGenVertexArrays(1, &g.vao);
        glBindVertexArray(g.vao);
        glGenBuffers(1, &g.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.vertices.size() * sizeof(MeshVertex)), b.vertices.data(),
                     GL_STATIC_DRAW);
        // glVertexAttribPointer stores the buffer bound at the time in the vertex array, so
        // attributes 0 and 1 stay tied to this mesh even after bindInstances binds the instance
        // buffer.
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        glGenBuffers(1, &g.ibo);
        // The index buffer binding belongs to the vertex array, so this has to happen while g.vao
        // is bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(b.indices.size() * sizeof(uint32_t)), b.indices.data(),
                     GL_STATIC_DRAW);
        // Attributes 2 to 8 advance once per instance rather than once per vertex. They have no
        // data pointer yet: bindInstances must set one before the mesh is drawn.
        for (GLuint a = 2; a <= 8; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
    }
    // Unbinding keeps a later index buffer bind from changing the last mesh's vertex array by
    // accident.
    glBindVertexArray(0);
}

// Points the per-instance attributes at the instance numbered `first` in the shared buffer. The
// offset goes into the pointers because the draw call used here has no parameter for a first
// instance, so this must be repeated for each range. It leaves the mesh's vertex array bound for
// the draw that follows.
void WorldRenderer::bindInstances(const MeshGl& m, size_t first) {
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const GLsizei stride = sizeof(Instance);
    const size_t base = first * sizeof(Instance);
    // A mat4 attribute fills four locations, one per column, at byte offsets 0, 16, 32 and 48. No
    // offsetof is added here, so the model matrix must remain the first member of Instance.
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + c * sizeof(glm::vec4)));
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, color)));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, color2)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, params)));
}

// Draws with whatever program and framebuffer are bound. The mesh and the range are separate
// arguments on purpose: probeWater draws the water's instances with the plane's geometry.
void WorldRenderer::drawRange(int mesh, const Range& r) {
    if (!r.count) return;
    const MeshGl& m = meshes_[size_t(mesh)];
    // Back faces of a closed mesh are hidden by its front, so culling them costs nothing in the
    // picture. An open mesh can be seen from both sides and would lose its underside. The culling
    // state is left as set here for the next draw.
    if (m.closed)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    bindInstances(m, r.first);
    glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(r.count));
}

namespace {
// 0.87 is just over half the diagonal of a unit cube, sqrt(3) / 2 = 0.866. The longest axis scales
// it, so a stretched piece gets a sphere that is too large rather than too small: scales 2, 1 and
// 4 give 0.87 * 4 = 3.48.
float radiusOf(const glm::mat4& m) {
    return 0.87f * std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
}
// A sphere against the clip volume of vp (perspective or orthographic), conservatively.
bool inFrustum(const glm::mat4& vp, const glm::vec3& c, float r) {
    const glm::vec4 p = vp * glm::vec4(c, 1.0f);
    // the sphere's extent in clip space along each axis, bounded by the matrix rows
    for (int axis = 0; axis < 3; ++axis) {
        // glm matrices are indexed by column first, so a row has to be gathered from one element
        // of each column.
        const glm::vec3 row(vp[0][axis], vp[1][axis], vp[2][axis]);
        const glm::vec3 rowW(vp[0][3], vp[1][3], vp[2][3]);
        // Moving the centre by at most r changes a clip coordinate by at most r times the length
        // of its row, and w likewise by its own row. For an orthographic matrix rowW is zero, so
        // ew is zero too.
        const float e = r * glm::length(row), ew = r * glm::length(rowW);
        // Rejected only if the sphere's lowest value still exceeds the highest w it could have.
        // With an orthographic matrix, w = 1 and e = 0.2, a centre at 1.15 is kept and one at 1.3
        // is dropped.
        if (p[axis] - e > p.w + ew) return false;
        if (p[axis] + e < -p.w - ew) return false;
    }
    // A sphere just outside a corner can still pass. That costs a needless draw but never removes
    // something visible.
    return true;
}
}  // namespace

// Call once per frame before the draw methods. It fills the matrices, the ranges and the instance
// buffer, then draws the shadow map if `shadows` is set. `keepStill` allows unchanged casters to
// be kept in the still map between frames, and has no effect without shadows.
void WorldRenderer::prepare(const gfx::Frame& frame, glm::ivec2 viewport, bool shadows, bool keepStill) {
    // A minimised window may report a size of zero, which would divide by zero in the aspect ratio
    // below.
    viewport_ = glm::max(viewport, glm::ivec2(1));
    const auto& cam = frame.camera;
    // Camera: the same maths the live view projects with, so the UI lines up with the world.
    viewProj_ = cameraViewProjection(cam, float(viewport_.x) / float(viewport_.y));

    // Shadow box: where the view frustum meets the ground, seen from the sun, padded.
    glm::vec3 sun = glm::normalize(frame.light.sunDirection);
    // Normalising a zero vector gives NaN in each component, so testing x is enough to catch it.
    // setCommonUniforms has the same fallback, and the two must match or the shading and the
    // shadows would come from different directions.
    if (!std::isfinite(sun.x)) sun = glm::normalize(glm::vec3(-0.5f, -1.0f, -0.35f));
    // lookAt takes a cross product of the view direction and up, which vanishes when they are
    // parallel. A sun almost straight overhead therefore uses the z axis.
    glm::vec3 up = std::abs(sun.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    glm::mat4 invVp = glm::inverse(viewProj_);
    glm::vec3 lo(1e30f), hi(-1e30f);
    glm::vec3 centre(0);
    std::array<glm::vec3, 8> pts;
    int np = 0;
    const float maxReach = 80.0f;
    for (int cy = -1; cy <= 1; cy += 2)
        for (int cx = -1; cx <= 1; cx += 2) {
            // The four screen corners are taken back from clip space to the world, once on the
            // near plane (z = -1) and once on the far plane (z = 1). The division by w undoes the
            // perspective.
            glm::vec4 n4 = invVp * glm::vec4(float(cx), float(cy), -1, 1);
            glm::vec4 f4 = invVp * glm::vec4(float(cx), float(cy), 1, 1);
            glm::vec3 n = glm::vec3(n4) / n4.w, f = glm::vec3(f4) / f4.w;
            glm::vec3 d = glm::normalize(f - n);
            float t = maxReach;
            // Rays pointing level or upwards never meet the ground and keep the 80 unit limit,
            // which stops the box from growing with the far plane. A corner at height 10 looking
            // down with d.y = -0.5 stops at (10 + 1) / 0.5 = 22 units.
            if (d.y < -1e-3f) t = std::min(t, (n.y - (-1.0f)) / -d.y);  // just below the ground
            pts[size_t(np++)] = n;
            pts[size_t(np++)] = n + d * t;
        }
    for (auto& p : pts) centre += p / 8.0f;
    glm::mat4 lightView = glm::lookAt(centre - sun * 60.0f, centre, up);
    for (auto& p : pts) {
        glm::vec3 q = glm::vec3(lightView * glm::vec4(p, 1));
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
    }
    // The padding also absorbs the snapping below, which can move the far edges inwards by up to
    // one texel.
    lo -= glm::vec3(3, 3, 0);
    hi += glm::vec3(3, 3, 0);
    // Snap the box to whole texels so shadows do not crawl when the camera pans.
    float texel = std::max(hi.x - lo.x, hi.y - lo.y) / float(shadowSize_);
    // The box becomes a square with sides of shadowSize_ texels. With a width of 76.8 and a 768
    // map a texel is 0.1, so a left edge at -38.43 moves to -38.5 and the right edge lands at
    // 38.3. A degenerate box with no extent skips this and avoids dividing by zero.
    if (texel > 0) {
        lo.x = std::floor(lo.x / texel) * texel;
        lo.y = std::floor(lo.y / texel) * texel;
        hi.x = lo.x + texel * float(shadowSize_);
        hi.y = lo.y + texel * float(shadowSize_);
    }
    // Casters above the view (tall trees) sit between the sun and the box; z is negative forward.
    glm::mat4 lightProj = glm::ortho(lo.x, hi.x, lo.y, hi.y, -hi.z - 40.0f, -lo.z + 5.0f);
    lightViewProj_ = lightProj * lightView;

    // The still buckets are emptied further down, once the plan for the still casters is known.
    for (auto& b : mainBuckets_) b.clear();
    for (auto& b : fadeBuckets_) b.clear();
    for (auto& b : groundBuckets_) b.clear();
    for (auto& b : shadowBuckets_) b.clear();
    casters_.clear();
    casterInst_.clear();
    // Coarse mesh below ~14 px projected radius.
    const float pxPerUnitAtOne = float(viewport_.y) * 0.5f / std::tan(glm::radians(std::clamp(cam.fovYDegrees, 5.0f, 150.0f)) * 0.5f);
    for (const auto& it : frame.items) {
        // An item with an unknown mesh number would index past the slot arrays, so it is skipped.
        // So is one that shares no layer bit with the camera.
        int k = int(it.mesh);
        if (k < 0 || k >= kMeshCount) continue;
        if (!(it.layer & cam.layerMask)) continue;
        int slot = k * 2;
        // Water stays in its detailed slot whatever its distance. hasWater, probeWater and
        // drawWater look in that slot alone, so a coarse water item would vanish.
        if (it.mesh != gfx::Mesh::Water) {
            float s = std::max({glm::length(glm::vec3(it.model[0])), glm::length(glm::vec3(it.model[1])),
                                glm::length(glm::vec3(it.model[2]))});
            // The lower limit avoids a division by zero when the camera stands at the item's
            // origin. In a 1080 pixel high view with a 60 degree field of view, a piece of scale 1
            // turns coarse beyond about 33 units: 0.5 * 935 / 33.4 = 14.
            float d = std::max(glm::length(glm::vec3(it.model[3]) - cam.position), 0.1f);
            if (s * 0.5f * pxPerUnitAtOne / d < 14.0f) ++slot;
        }
        Instance inst{it.model, it.color, it.color2, it.params};
        // unit meshes fit a sphere of radius 0.87 (water planes are stretched: never culled)
        const glm::vec3 at(it.model[3]);
        const float reach = it.mesh == gfx::Mesh::Water ? 1e9f : radiusOf(it.model);
        if (inFrustum(viewProj_, at, reach)) {
            // Large pieces (island ground, beach, paths) go after everything standing on them, so
            // what they hide fails the depth test instead of being shaded and then covered.
            auto& group = it.mesh == gfx::Mesh::Water ? mainBuckets_
                          : it.color.a < 0.99f        ? fadeBuckets_
                          : reach > kGroundReach      ? groundBuckets_
                                                      : mainBuckets_;
            // Water is chosen before alpha is looked at, so see-through water does not end up
            // among the faded pieces. Only one group receives the item.
            group[size_t(slot)].push_back(inst);
        }
        // casters outside the shadow box cannot darken anything on screen; the coarse mesh
        // casts the same shadow at shadow-map resolution
        if (it.castShadow && it.mesh != gfx::Mesh::Water && inFrustum(lightViewProj_, at, reach))
        {
            // This test stands apart from the camera test because something off screen can still
            // throw its shadow into view. slot | 1 picks the coarse slot, whether or not the item
            // is already in it. casters_ and casterInst_ are filled together and must keep
            // matching indices.
            casters_.push_back({uint32_t(&it - frame.items.data()), uint32_t(slot | 1), it.model});
            casterInst_.push_back(inst);
        }
    }
    using Plan = StillCasters::Plan;
    // Sets held_ for the casters that belong in the still map and says whether that map is to be
    // redrawn, reused or left out. The sun's matrix is an input because depths drawn through
    // another matrix would not line up with this frame.
    const Plan plan = stillCasters_.plan(frame.items, casters_, lightViewProj_, keepStill && shadows, held_);
    for (auto& b : stillBuckets_) b.clear();
    // A caster that is not held is drawn into the shadow map this frame. A held one is uploaded
    // only when the still map is being remade; otherwise its depth is already there and it needs
    // no instance at all.
    for (size_t i = 0; i < casters_.size(); ++i) {
        if (!held_[i])
            shadowBuckets_[casters_[i].slot].push_back(casterInst_[i]);
        else if (plan == Plan::Remake)
            stillBuckets_[casters_[i].slot].push_back(casterInst_[i]);
    }
    // Near to far inside each kind, so ground under props fails the depth test early
    // instead of being shaded and then covered.
    const glm::vec3 camPos = cam.position;
    // Faded pieces are left unsorted: their surviving pixels are opaque and write depth, so the
    // order does not change the picture.
    for (auto* buckets : {&mainBuckets_, &groundBuckets_})
        for (auto& bucket : *buckets)
            if (bucket.size() > 1)
                std::sort(bucket.begin(), bucket.end(), [&](const Instance& a, const Instance& b) {
                    // Comparing squared distances gives the same order without the square roots.
                    glm::vec3 da = glm::vec3(a.model[3]) - camPos, db = glm::vec3(b.model[3]) - camPos;
                    return glm::dot(da, da) < glm::dot(db, db);
                });
    // The groups are laid end to end in one array, and each range is recorded before its instances
    // are appended, while the size is still its starting index. If slot 0 holds 3 instances and
    // slot 1 holds 2, their ranges are {0, 3} and {3, 2}, and the next begins at 5.
    staging_.clear();
    for (int k = 0; k < kSlots; ++k) {
        mainRanges_[size_t(k)] = {staging_.size(), mainBuckets_[size_t(k)].size()};
        staging_.insert(staging_.end(), mainBuckets_[size_t(k)].begin(), mainBuckets_[size_t(k)].end());
    }
    for (int k = 0; k < kSlots; ++k) {
        groundRanges_[size_t(k)] = {staging_.size(), groundBuckets_[size_t(k)].size()};
        staging_.insert(staging_.end(), groundBuckets_[size_t(k)].begin(), groundBuckets_[size_t(k)].end());
    }
    for (int k = 0; k < kSlots; ++k) {
        fadeRanges_[size_t(k)] = {staging_.size(), fadeBuckets_[size_t(k)].size()};
        staging_.insert(staging_.end(), fadeBuckets_[size_t(k)].begin(), fadeBuckets_[size_t(k)].end());
    }
    for (int k = 0; k < kSlots; ++k) {
        shadowRanges_[size_t(k)] = {staging_.size(), shadowBuckets_[size_t(k)].size()};
        staging_.insert(staging_.end(), shadowBuckets_[size_t(k)].begin(), shadowBuckets_[size_t(k)].end());
    }
    // These ranges are empty unless the still map is being remade, since the still buckets are
    // filled only then.
    for (int k = 0; k < kSlots; ++k) {
        stillRanges_[size_t(k)] = {staging_.size(), stillBuckets_[size_t(k)].size()};
        staging_.insert(staging_.end(), stillBuckets_[size_t(k)].begin(), stillBuckets_[size_t(k)].end());
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // At least one instance is allowed for, so the buffer never has zero size.
    size_t bytes = std::max<size_t>(staging_.size(), 1) * sizeof(Instance);
    // Capacity never shrinks and at least doubles when it grows: from 1000 bytes, a need for 1100
    // gives 2000, while a need for 2500 gives 2500.
    if (bytes > instanceCapacity_) instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
    // Asking for fresh storage lets the driver leave the old block to draws still reading it,
    // instead of making this upload wait for them.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity_), nullptr, GL_STREAM_DRAW);  // orphan
    if (!staging_.empty())
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(staging_.size() * sizeof(Instance)), staging_.data());


    // Shadow pass.
    if (!shadows) return;
    // The caller may be drawing into a framebuffer of its own, so its binding is saved here and
    // put back at the end.
    GLint prevFbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFbo);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glEnable(GL_DEPTH_TEST);
    // Clearing depth obeys the depth mask, so writes must be on before the clears below as well as
    // for the draws.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths slightly away from the sun, more on steep slopes. Together with the
    // bias in the shader this keeps a surface from shadowing itself.
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(shadowProg_);
    glUniformMatrix4fv(glGetUniformLocation(shadowProg_, "uLightViewProj"), 1, GL_FALSE, glm::value_ptr(lightViewProj_));
    // The still map has to be complete before the copy below reads it.
    if (plan == Plan::Remake) {
        glBindFramebuffer(GL_FRAMEBUFFER, stillFbo_);
        glClear(GL_DEPTH_BUFFER_BIT);
        drawCasters(stillRanges_);
    }
    if (plan == Plan::All) {
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glClear(GL_DEPTH_BUFFER_BIT);
    } else {
        // the nearest depth wins whatever the order, so the still casters drawn earlier and the
        // moving ones drawn now give the map drawing them all at once would
        glBindFramebuffer(GL_READ_FRAMEBUFFER, stillFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFbo_);
        glBlitFramebuffer(0, 0, shadowSize_, shadowSize_, 0, 0, shadowSize_, shadowSize_, GL_DEPTH_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    }
    drawCasters(shadowRanges_);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(prevFbo));
    // The viewport is set to this frame's size, not to one saved earlier. When shadows are off the
    // method has already returned and the viewport is untouched.
    glViewport(0, 0, viewport_.x, viewport_.y);
}

// Draws into the framebuffer that is bound, with the program that is bound, so prepare uses it for
// both the still map and the shadow map.
void WorldRenderer::drawCasters(const std::array<Range, kSlots>& ranges) {
    for (int k = 0; k < kSlots; ++k) {
        const Range& r = ranges[size_t(k)];
        if (!r.count) continue;
        const MeshGl& m = meshes_[size_t(k)];
        bindInstances(m, r.first);
        // only the sunlit side of a closed mesh writes depth: half the fill
        if (m.closed)
            glEnable(GL_CULL_FACE);
        else
            glDisable(GL_CULL_FACE);
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(r.count));
    }
}

// Makes p current and fills its uniforms. A uniform the program lacks has location -1, which
// OpenGL ignores, so one function serves the lit, faded, water and probe programs. Texture unit 0
// is left active with the shadow map on it.
void WorldRenderer::setCommonUniforms(GLuint p, const gfx::Frame& frame) {
    const auto& l = frame.light;
    glUseProgram(p);
    glUniformMatrix4fv(glGetUniformLocation(p, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj_));
    glUniformMatrix4fv(glGetUniformLocation(p, "uLightViewProj"), 1, GL_FALSE, glm::value_ptr(lightViewProj_));
    glUniform1f(glGetUniformLocation(p, "uTime"), frame.time);
    // Swings between 0.6 and 1.0, one beat in about 1.26 seconds (2 pi / 5).
    glUniform1f(glGetUniformLocation(p, "uPulse"), 0.8f + 0.2f * std::sin(frame.time * 5.0f));
    glm::vec3 sun = glm::normalize(l.sunDirection);
    if (!std::isfinite(sun.x)) sun = glm::normalize(glm::vec3(-0.5f, -1.0f, -0.35f));
    glUniform3fv(glGetUniformLocation(p, "uSunDir"), 1, glm::value_ptr(sun));
    glUniform3fv(glGetUniformLocation(p, "uSunColor"), 1, glm::value_ptr(l.sunColor));
    glUniform3fv(glGetUniformLocation(p, "uSky"), 1, glm::value_ptr(l.skyAmbient));
    glUniform3fv(glGetUniformLocation(p, "uGround"), 1, glm::value_ptr(l.groundAmbient));
    glUniform3fv(glGetUniformLocation(p, "uCamPos"), 1, glm::value_ptr(frame.camera.position));
    // Haze towards the horizon in a lighter version of the sky.
    glm::vec3 fog = glm::mix(glm::vec3(frame.clearColor), glm::vec3(0.93f, 0.96f, 0.97f), 0.35f);
    // The shader mixes this in after its square root, so it is a display colour and must not be
    // squared like the light colours.
    glUniform3fv(glGetUniformLocation(p, "uFogColor"), 1, glm::value_ptr(fog));
    // Keeps far at least one unit beyond near, so the depth range cannot collapse to nothing.
    float far = std::max(frame.camera.farZ, frame.camera.nearZ + 1.0f);
    // Haze start and end distances. A far plane at 200 gives 45 and 140; one at 100 gives 30 and
    // 100, so the haze is full by the time geometry is cut off.
    glUniform2f(glGetUniformLocation(p, "uFog"), std::min(45.0f, far * 0.3f), std::min(140.0f, far));
    // linearDepth in the water shader inverts the projection with these two values, so its
    // distances hold only if they match the planes the camera matrix was built with.
    glUniform2f(glGetUniformLocation(p, "uNearFar"), std::max(frame.camera.nearZ, 0.01f), far);
    glUniform2f(glGetUniformLocation(p, "uViewport"), float(viewport_.x), float(viewport_.y));
    glUniform1i(glGetUniformLocation(p, "uShadow"), 0);
    glUniform1i(glGetUniformLocation(p, "uSceneDepth"), 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
}

// Needs prepare's results for the same frame. It sets the depth, blend and culling state it
// depends on rather than trusting what earlier drawing left behind, and water is left for
// drawWater.
void WorldRenderer::drawOpaque(const gfx::Frame& frame) {
    setCommonUniforms(litProg_, frame);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    for (int k = 0; k < kSlots; ++k)
        if (gfx::Mesh(k / 2) != gfx::Mesh::Water) drawRange(k, mainRanges_[size_t(k)]);
    for (int k = 0; k < kSlots; ++k) drawRange(k, groundRanges_[size_t(k)]);
    // The program switch and its uniforms are skipped when nothing is faded. Kept pixels write
    // depth like solid ones, so water drawn later is hidden behind them correctly.
    bool faded = false;
    for (const Range& r : fadeRanges_) faded = faded || r.count > 0;
    if (faded) {
        setCommonUniforms(fadeProg_, frame);
        for (int k = 0; k < kSlots; ++k) drawRange(k, fadeRanges_[size_t(k)]);
    }
    glDisable(GL_CULL_FACE);
}

// Answers for the last prepare: water survives culling there, so this means the frame contained a
// water item on a visible layer, not that any of it can be seen.
bool WorldRenderer::hasWater() const { return mainRanges_[size_t(gfx::Mesh::Water) * 2].count > 0; }

// Call it before probeWater or drawWater, since both restart the query and discard its old answer.
// A "no" stays in force until another query is made, so when drawWater is skipped, probeWater is
// the way to notice the water coming back into view.
bool WorldRenderer::waterSeen() {
    if (waterState_ == WaterState::Pending) {
        // last frame's answer: after its swap it is ready, so asking does not wait on the rasteriser
        GLuint ready = 0;
        glGetQueryObjectuiv(waterQuery_, GL_QUERY_RESULT_AVAILABLE, &ready);
        // Without an answer yet, water counts as visible: drawing it needlessly is cheaper than a
        // hole in the sea. The state stays Pending, so the next call asks again.
        if (!ready) return true;
        GLuint any = 0;
        glGetQueryObjectuiv(waterQuery_, GL_QUERY_RESULT, &any);
        waterVisible_ = any != 0;
        waterState_ = WaterState::None;
    }
    return waterState_ == WaterState::Unknown || waterVisible_;
}

// Tests whether water would show, without drawing it. Run it after drawOpaque, because it compares
// against the depth already in the bound framebuffer. The plane lies 0.085 above the water's rest
// height, while the waves reach at most (0.5 + 0.35 + 0.3) * 0.07 = 0.0805, so it errs towards
// visible.
void WorldRenderer::probeWater(const gfx::Frame& frame) {
    if (!hasWater()) return;
    setCommonUniforms(probeProg_, frame);
    glEnable(GL_DEPTH_TEST);
    // With depth and colour writes both off, the plane leaves no mark on the picture and affects
    // only the query.
    glDepthMask(GL_FALSE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glBeginQuery(GL_ANY_SAMPLES_PASSED, waterQuery_);
    // two triangles instead of the sea's 8,000: the depth test over the screen is the cost
    drawRange(int(gfx::Mesh::Plane) * 2 + 1, mainRanges_[size_t(gfx::Mesh::Water) * 2]);
    glEndQuery(GL_ANY_SAMPLES_PASSED);
    waterState_ = WaterState::Pending;
    // The masks are global state: left off, they would also suppress later draws and clears.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
}

// sceneDepth must hold the finished depth of the solid pieces. The shader subtracts the water's
// own distance from it to get the depth of water along the view, which drives the shore tint, the
// foam and the fade to nothing where the water meets land.
void WorldRenderer::drawWater(const gfx::Frame& frame, GLuint sceneDepth) {
    if (!hasWater()) return;
    setCommonUniforms(waterProg_, frame);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, sceneDepth);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    // Water is tested against the scene but writes no depth, so it does not hide anything drawn
    // after it.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: water at 0.5 over 1 gives
    // 0.5 + 1 * 0.5 = 1. The colour factors would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The visible draw doubles as the next visibility test, so no separate probe is needed in a
    // frame that draws water.
    glBeginQuery(GL_ANY_SAMPLES_PASSED, waterQuery_);
    drawRange(int(gfx::Mesh::Water) * 2, mainRanges_[size_t(gfx::Mesh::Water) * 2]);
    glEndQuery(GL_ANY_SAMPLES_PASSED);
    waterState_ = WaterState::Pending;
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE1);
    // Releasing the depth texture keeps it from staying bound for sampling when it is next used as
    // a render target. Unit 0 is then made active again, as other texture binds expect.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace pa::desktop
