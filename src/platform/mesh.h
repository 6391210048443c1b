#pragma once
// The procedural low-poly primitives as vertex and index lists, built without a graphics
// backend: any renderer uploads them, and tests check their shape headless.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render_list.h"

namespace pa::gfx {

struct MeshVertex {
    glm::vec3 pos, normal;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;  // triangles, wound counter-clockwise seen from outside
    bool closed = true;             // a solid (back faces may be culled); planes and discs are open
};

// One primitive at unit size (see gfx::Mesh). `lowDetail` is the coarse level for objects
// that are small on screen.
MeshData buildMesh(Mesh kind, bool lowDetail);

}  // namespace pa::gfx
