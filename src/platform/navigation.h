#pragma once
// Walkable-ground navigation: a navigation mesh built at load from the ground (box colliders
// on the ground layer, or an authored list of polygons) and path queries on it. Without a
// mesh, paths are straight lines.
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "platform/object.h"

namespace pa {

class Scene;

struct NavPolygon {
    std::vector<glm::vec3> points;  // convex or not, in order around the outline
    template <class V>
    void fields(V& v) {
        v("points", points);
    }
};

struct NavSettings {
    float cellSize = 0.2f;
    float cellHeight = 0.1f;
    float agentRadius = 0.3f;
    float agentHeight = 1.6f;
    float agentClimb = 0.3f;
    float maxSlopeDegrees = 45.0f;
    // boxes (min, max) nobody walks through: buildings, fences, trunks
    std::vector<std::pair<glm::vec3, glm::vec3>> obstacles;
};

class NavMesh {
public:
    NavMesh();
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Builds from walkable triangles (indices into verts, three per triangle). False (and no
    // mesh) when nothing walkable is left or the library is missing.
    bool Build(const std::vector<glm::vec3>& verts, const std::vector<int>& tris, const NavSettings& s = {});
    // The tops of boxes and flat polygons.
    static void AddBoxTop(const glm::vec3& min, const glm::vec3& max, std::vector<glm::vec3>& verts,
                          std::vector<int>& tris);
    static void AddPolygon(const NavPolygon& p, std::vector<glm::vec3>& verts, std::vector<int>& tris);

    // A hash of everything a build reads: the same hash gives the same mesh.
    static uint64_t InputHash(const std::vector<glm::vec3>& verts, const std::vector<int>& tris, const NavSettings& s);
    // The built mesh as Detour reads it (kept before Detour links it in place); empty without
    // a mesh. Load takes such bytes back: false (and no mesh) when Detour refuses them.
    const std::vector<unsigned char>& Data() const { return data_; }
    bool Load(std::vector<unsigned char> data);

    bool Ready() const;
    // Corner points from `from` to `to` (both included); a straight line when there is no
    // mesh or no path.
    std::vector<glm::vec3> FindPath(const glm::vec3& from, const glm::vec3& to) const;
    // The nearest point on the mesh, or p itself.
    glm::vec3 ClosestPoint(const glm::vec3& p) const;

private:
    bool init(const std::vector<unsigned char>& data);
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<unsigned char> data_;
};

// A mesh kept in a file between runs, with the hash of the input it was built from.
enum class NavCacheRead { Missing, Stale, Damaged, Ok };
NavCacheRead readNavCache(const std::string& path, uint64_t inputHash, std::vector<unsigned char>& data);
bool writeNavCache(const std::string& path, uint64_t inputHash, const std::vector<unsigned char>& data);

// The scene's walkable ground: builds its mesh on the first frame from every solid box
// collider on groundLayer plus the authored polygons. Workers ask it for paths. A mesh kept
// for the same ground in one of services().cacheDirs (<dir>/<scene>.navmesh) is read instead
// of built; a fresh build is kept in the first of them.
class NavMeshSurface : public Component {
public:
    int groundLayer = 9;  // "Ground"
    std::vector<NavPolygon> polygons;
    float agentRadius = 0.3f;

    template <class V>
    void fields(V& v) {
        v("groundLayer", groundLayer);
        v("polygons", polygons);
        v("agentRadius", agentRadius);
    }

    void Rebuild();
    const NavMesh& Mesh();
    bool FromCache() {
        waitForBuild();
        return fromCache_;
    }
    std::vector<glm::vec3> FindPath(const glm::vec3& from, const glm::vec3& to);

    // The first surface of the scene, or none.
    static NavMeshSurface* Find(Scene& scene);

protected:
    void onStart() override;
    bool wantsUpdate() const override { return false; }

private:
    void waitForBuild();
    NavMesh mesh_;
    bool built_ = false;
    bool fromCache_ = false;
    // Recast runs on a thread of its own from the first frame; the first path waits for it.
    // Declared after the mesh, so it is joined before the mesh goes.
    std::future<void> building_;
};

// A path between two points: the surface's when there is one, otherwise the straight line
// (with one log line per scene).
std::vector<glm::vec3> FindWalkPath(Scene& scene, const glm::vec3& from, const glm::vec3& to);

}  // namespace pa
