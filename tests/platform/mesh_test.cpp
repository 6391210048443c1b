// The procedural primitives, checked without a graphics backend: unit size as documented,
// outward winding, closed solids that hold the volume their shape should.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/mesh.h"
#include "platform/render.h"

namespace pa::gfx {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

std::string nameOf(Mesh m) { return EnumNames<Mesh>::names[size_t(m)]; }

struct Case {
    Mesh mesh;
    glm::vec3 extent;  // half size along x, y, z
    float volume;      // of the ideal shape; 0 for open surfaces
};

const Case kCases[] = {
    {Mesh::Box, {0.5f, 0.5f, 0.5f}, 1.0f},
    {Mesh::RoundedBox, {0.5f, 0.5f, 0.5f}, 1.0f - (4 - kPi) * 0.12f * 0.12f * 3 * 0.76f},
    {Mesh::Cylinder, {0.5f, 0.5f, 0.5f}, kPi * 0.25f},
    {Mesh::Cone, {0.5f, 0.5f, 0.5f}, kPi * 0.25f / 3},
    {Mesh::Sphere, {0.5f, 0.5f, 0.5f}, 4.0f / 3 * kPi * 0.125f},
    {Mesh::Capsule, {0.5f, 0.5f, 0.5f}, kPi * 0.25f * 0.5f + 4.0f / 3 * kPi * 0.25f * 0.25f},
    {Mesh::Plane, {0.5f, 0.0f, 0.5f}, 0},
    {Mesh::Disc, {0.5f, 0.0f, 0.5f}, 0},
    {Mesh::Torus, {0.5f, 0.15f, 0.5f}, 2 * kPi * kPi * 0.35f * 0.15f * 0.15f},
    {Mesh::Water, {0.5f, 0.0f, 0.5f}, 0},
};

TEST(ProceduralMesh, EveryKindHasItsUnitSizeOutwardFacesAndItsVolume) {
    static_assert(std::size(kCases) == size_t(Mesh::Count));
    for (const Case& c : kCases) {
        for (bool low : {false, true}) {
            SCOPED_TRACE(nameOf(c.mesh) + (low ? " low" : " full"));
            const MeshData m = buildMesh(c.mesh, low);
            ASSERT_FALSE(m.indices.empty());
            ASSERT_EQ(m.indices.size() % 3, 0u);
            EXPECT_EQ(m.closed, c.volume > 0);
            glm::vec3 lo(1e9f), hi(-1e9f);
            for (const MeshVertex& v : m.vertices) {
                lo = glm::min(lo, v.pos);
                hi = glm::max(hi, v.pos);
                EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
            }
            // facets may stop short of a curve's extreme, never go past it
            const bool flat = c.mesh == Mesh::Plane || c.mesh == Mesh::Disc || c.mesh == Mesh::Water;
            for (int a = 0; a < 3; ++a) {
                EXPECT_LE(hi[a], c.extent[a] + 1e-4f) << "axis " << a;
                EXPECT_GE(hi[a], c.extent[a] * 0.85f - 1e-4f) << "axis " << a;
                EXPECT_NEAR(lo[a], flat && a == 1 ? 0.0f : -hi[a], 0.08f) << "axis " << a;
            }
            double volume = 0;
            for (size_t i = 0; i < m.indices.size(); i += 3) {
                for (size_t k = 0; k < 3; ++k) ASSERT_LT(m.indices[i + k], m.vertices.size());
                const MeshVertex &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]],
                                 &d = m.vertices[m.indices[i + 2]];
                const glm::vec3 face = glm::cross(b.pos - a.pos, d.pos - a.pos);
                EXPECT_GT(glm::dot(face, a.normal + b.normal + d.normal), 0.0f) << "a face turned inwards";
                volume += double(glm::dot(a.pos, glm::cross(b.pos, d.pos))) / 6.0;
            }
            // a closed outward surface encloses about its shape's volume; facets cut a little off curves
            if (c.volume > 0) {
                EXPECT_GT(volume / double(c.volume), low ? 0.75 : 0.85);
                EXPECT_LT(volume / double(c.volume), 1.05);
            }
        }
    }
}

TEST(ProceduralMesh, TheCoarseLevelIsCheaperForCurvedShapes) {
    for (Mesh k : {Mesh::RoundedBox, Mesh::Cylinder, Mesh::Cone, Mesh::Sphere, Mesh::Capsule, Mesh::Disc, Mesh::Torus}) {
        SCOPED_TRACE(nameOf(k));
        EXPECT_LT(buildMesh(k, true).indices.size(), buildMesh(k, false).indices.size());
    }
}

}  // namespace
}  // namespace pa::gfx
