/*
 * Generates the vertex and index lists of unit-sized primitives. The public function asks build
 * for one shape, and build fills a Builder either directly or through lathe, which revolves a
 * profile of rings, and cap, which closes a flat end. Generators supply positions and outward
 * normals and leave the winding to Builder::tri. Because vertices are only ever appended, a shape
 * made of several pieces must offset its indices by the vertex count at the start of each piece.
 */
#include "platform/mesh.h"

#include <cmath>

namespace pa::gfx {
namespace {

struct Builder {
    std::vector<MeshVertex> v;
    std::vector<uint32_t> i;

    uint32_t add(glm::vec3 p, glm::vec3 n) {
        // A zero normal becomes straight up, since normalising it would divide by zero.
        v.push_back({p, glm::length(n) > 0 ? glm::normalize(n) : glm::vec3(0, 1, 0)});
        return uint32_t(v.size() - 1);
    }
    // Winding follows the vertex normals, so every generator can ignore orientation.
    void tri(uint32_t a, uint32_t b, uint32_t c) {
        glm::vec3 fn = glm::cross(v[b].pos - v[a].pos, v[c].pos - v[a].pos);
        // Drops triangles whose cross product is shorter than 1e-7, such as those at a pole where
        // a whole ring shrinks to a point. This lets lathe emit full quads everywhere; a quad
        // touching a pole ends up as a single triangle.
        if (glm::dot(fn, fn) < 1e-14f) return;
        glm::vec3 avg = v[a].normal + v[b].normal + v[c].normal;
        // Swapping two corners turns a face that points against its vertex normals. This needs
        // normals that roughly agree with the surface; a generator passing inward normals would
        // get an inside-out mesh.
        if (glm::dot(fn, avg) < 0) std::swap(b, c);
        i.insert(i.end(), {a, b, c});
    }
    // The corners must be given in order around the outline, in either direction, because the quad
    // is split along a to c.
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        tri(a, b, c);
        tri(a, c, d);
    }
};

struct Ring {
    float y, r;       // position in the (radius, height) profile
    float ny, nr;     // normal in the same profile
};

// Each ring gets slices + 1 vertices, the last at the same place as the first, so the index
// arithmetic needs no wrap-around at the seam.
void lathe(Builder& b, const std::vector<Ring>& rings, int slices) {
    uint32_t base = uint32_t(b.v.size());
    for (auto& ring : rings)
        for (int s = 0; s <= slices; ++s) {
            float a = 6.2831853f * float(s) / float(slices);
            float c = std::cos(a), sn = std::sin(a);
            b.add({ring.r * c, ring.y, ring.r * sn}, {ring.nr * c, ring.ny, ring.nr * sn});
        }
    uint32_t row = uint32_t(slices + 1);
    for (size_t k = 0; k + 1 < rings.size(); ++k)
        for (int s = 0; s < slices; ++s) {
            // With 8 slices a row is 9 vertices, so the quad at k = 1, s = 2 starts at base + 11
            // and its partners on the next ring are base + 20 and base + 21.
            uint32_t a = base + uint32_t(k) * row + uint32_t(s);
            b.quad(a, a + 1, a + row + 1, a + row);
        }
}

// Makes its own rim vertices instead of sharing those of lathe, because the flat end needs
// vertical normals to keep a hard edge against the side.
void cap(Builder& b, float y, float r, float ny, int slices) {
    uint32_t c = b.add({0, y, 0}, {0, ny, 0});
    uint32_t first = uint32_t(b.v.size());
    for (int s = 0; s <= slices; ++s) {
        float a = 6.2831853f * float(s) / float(slices);
        b.add({r * std::cos(a), y, r * std::sin(a)}, {0, ny, 0});
    }
    for (int s = 0; s < slices; ++s) b.tri(c, first + uint32_t(s), first + uint32_t(s) + 1);
}

// Appends stacks + 1 rings, with angles in radians: -pi/2 is the bottom pole, 0 the widest ring
// and pi/2 the top pole. Neither a nor bY may be zero, as the normal divides by both.
void ellipsoidRings(std::vector<Ring>& out, int stacks, float yCentre, float a, float bY, float from, float to) {
    for (int k = 0; k <= stacks; ++k) {
        float phi = from + (to - from) * float(k) / float(stacks);
        float c = std::cos(phi), s = std::sin(phi);
        // On a squashed shape the normal is not the direction from the centre. With a = 0.5 and bY
        // = 0.25 at 45 degrees the point lies at (0.35, 0.18), but the normal before scaling is
        // (1.41, 2.83), much steeper.
        glm::vec2 n(c / a, s / bY);  // ellipse normal
        n = glm::normalize(n);
        out.push_back({yCentre + bY * s, a * c, n.y, n.x});
    }
}

Builder build(Mesh m, bool low) {
    Builder b;
    const float hp = 1.5707963f;
    switch (m) {
        case Mesh::Box: {
            for (int axis = 0; axis < 3; ++axis)
                for (int sgn = -1; sgn <= 1; sgn += 2) {
                    glm::vec3 n(0), u(0), w(0);
                    n[axis] = float(sgn);
                    u[(axis + 1) % 3] = 1;
                    w[(axis + 2) % 3] = 1;
                    glm::vec3 c = n * 0.5f;
                    // Each face adds four corners of its own, so neighbouring faces keep separate
                    // normals and the edges stay sharp: 24 vertices in all.
                    uint32_t a0 = b.add(c - u * 0.5f - w * 0.5f, n), a1 = b.add(c + u * 0.5f - w * 0.5f, n);
                    uint32_t a2 = b.add(c + u * 0.5f + w * 0.5f, n), a3 = b.add(c - u * 0.5f + w * 0.5f, n);
                    b.quad(a0, a1, a2, a3);
                }
            break;
        }
        case Mesh::RoundedBox: {
            // The coarse level gives up the bevel: 12 triangles in place of 108.
            if (low) return build(Mesh::Box, false);
            // Each face grid is pushed onto a box shrunk by the bevel radius: flat faces,
            // rounded edges and corners, shared edge vertices between faces.
            const float r = 0.12f, in = 0.5f - r;
            // The lines fall at -0.5, -0.38, 0.38 and 0.5, so the middle cell stays flat and the
            // outer strips bend into the bevel.
            const float g[] = {-0.5f, -in, in, 0.5f};
            const int N = 4;
            for (int axis = 0; axis < 3; ++axis)
                for (int sgn = -1; sgn <= 1; sgn += 2) {
                    glm::vec3 n(0), u(0), w(0);
                    n[axis] = float(sgn);
                    u[(axis + 1) % 3] = 1;
                    w[(axis + 2) % 3] = 1;
                    uint32_t base = uint32_t(b.v.size());
                    for (int y = 0; y < N; ++y)
                        for (int x = 0; x < N; ++x) {
                            glm::vec3 p = n * 0.5f + u * g[x] + w * g[y];
                            // The nearest point of the shrunken box. For p = (0.5, 0.5, 0.38) it
                            // is (0.38, 0.38, 0.38), so d is (0.71, 0.71, 0) and the vertex moves
                            // to about (0.465, 0.465, 0.38). As p lies on an outer face, the
                            // difference is at least r long and can be normalised.
                            glm::vec3 inner = glm::clamp(p, glm::vec3(-in), glm::vec3(in));
                            glm::vec3 d = glm::normalize(p - inner);
                            b.add(inner + d * r, d);
                        }
                    for (int y = 0; y + 1 < N; ++y)
                        for (int x = 0; x + 1 < N; ++x) {
                            uint32_t a = base + uint32_t(y * N + x);
                            b.quad(a, a + 1, a + N + 1, a + N);
                        }
                }
            break;
        }
        case Mesh::Cylinder: {
            const int sl = low ? 8 : 24;
            lathe(b, {{-0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 0, 1}}, sl);
            cap(b, 0.5f, 0.5f, 1, sl);
            cap(b, -0.5f, 0.5f, -1, sl);
            break;
        }
        case Mesh::Cone: {
            const int sl = low ? 6 : 12;
            // The side rises by 1 while the radius falls by 0.5, so its perpendicular is (1, 0.5).
            glm::vec2 n = glm::normalize(glm::vec2(1.0f, 0.5f));  // (radial, up) of the slope
            lathe(b, {{-0.5f, 0.5f, n.y, n.x}, {0.5f, 0.0f, n.y, n.x}}, sl);
            cap(b, -0.5f, 0.5f, -1, sl);
            break;
        }
        case Mesh::Sphere: {
            std::vector<Ring> rings;
            ellipsoidRings(rings, low ? 5 : 10, 0, 0.5f, 0.5f, -hp, hp);
            lathe(b, rings, low ? 8 : 16);
            break;
        }
        case Mesh::Capsule: {
            // Unit height: caps a quarter high each over a straight middle half.
            std::vector<Ring> rings;
            // This run ends and the next begins at radius 0.5 with level normals, so the quads
            // lathe puts between the two runs form the straight side.
            ellipsoidRings(rings, low ? 2 : 4, -0.25f, 0.5f, 0.25f, -hp, 0);
            ellipsoidRings(rings, low ? 2 : 4, 0.25f, 0.5f, 0.25f, 0, hp);
            lathe(b, rings, low ? 8 : 14);
            break;
        }
        case Mesh::Plane: {
            glm::vec3 n(0, 1, 0);
            // C++ leaves the order of these four add calls open, so vertex numbers may vary
            // between compilers, but each returned index still names its own corner.
            b.quad(b.add({-0.5f, 0, -0.5f}, n), b.add({0.5f, 0, -0.5f}, n), b.add({0.5f, 0, 0.5f}, n),
                   b.add({-0.5f, 0, 0.5f}, n));
            break;
        }
        case Mesh::Disc: cap(b, 0, 0.5f, 1, low ? 16 : 40); break;
        case Mesh::Torus: {
            // Distance from the centre to the middle of the tube, and the tube's own radius: the
            // ring spans 0.2 to 0.5.
            const float R = 0.35f, rr = 0.15f;
            const int seg = low ? 10 : 18, sides = low ? 6 : 8;
            for (int i = 0; i <= seg; ++i)
                for (int j = 0; j <= sides; ++j) {
                    float a = 6.2831853f * float(i) / float(seg), t = 6.2831853f * float(j) / float(sides);
                    glm::vec3 dir(std::cos(a), 0, std::sin(a));
                    glm::vec3 n = dir * std::cos(t) + glm::vec3(0, std::sin(t), 0);
                    b.add(dir * R + n * rr, n);
                }
            for (int i = 0; i < seg; ++i)
                for (int j = 0; j < sides; ++j) {
                    // One step around the ring is sides + 1 vertices. Indices start at zero
                    // because this shape is alone in its Builder.
                    uint32_t a = uint32_t(i * (sides + 1) + j);
                    b.quad(a, a + 1, a + sides + 2, a + sides + 1);
                }
            break;
        }
        case Mesh::Water: {
            // A fixed grid of 65 x 65 vertices, whatever the detail level.
            const int N = 64;
            for (int z = 0; z <= N; ++z)
                for (int x = 0; x <= N; ++x)
                    b.add({float(x) / N - 0.5f, 0, float(z) / N - 0.5f}, {0, 1, 0});
            for (int z = 0; z < N; ++z)
                for (int x = 0; x < N; ++x) {
                    uint32_t a = uint32_t(z * (N + 1) + x);
                    b.quad(a, a + 1, a + N + 2, a + N + 1);
                }
            break;
        }
        case Mesh::Count: break;
    }
    return b;
}

}  // namespace

MeshData buildMesh(Mesh kind, bool lowDetail) {
    Builder b = build(kind, lowDetail);
    MeshData m;
    m.vertices = std::move(b.v);
    m.indices = std::move(b.i);
    m.closed = !(kind == Mesh::Plane || kind == Mesh::Disc || kind == Mesh::Water);
    return m;
}

}  // namespace pa::gfx
