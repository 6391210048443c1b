/*
 * Builds a walkable mesh from box tops and polygons, keeps it on disk and answers path queries on
 * it. NavMeshSurface gathers the geometry on the calling thread; a background task then hashes it,
 * tries each cache directory, and failing that runs Recast and writes the result to the first
 * directory. Built and cached bytes both go through NavMesh::Load, so they become a usable mesh in
 * the same way. Queries through the surface wait for the task before touching the mesh. Without
 * Recast no mesh is ever ready and paths are the two end points.
 */
#include "platform/navigation.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/log.h"
#include "platform/physics.h"
#include "platform/scene.h"

#ifdef PA_HAVE_RECAST
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>
#endif

namespace pa {

#ifdef PA_HAVE_RECAST
// Owns both Detour objects. The query refers to the mesh, so it is freed first; either may still
// be null when setup stopped halfway.
struct NavMesh::Impl {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    ~Impl() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
};

namespace {
// Frees the intermediate build stages whatever step fails.
struct BuildStages {
    rcHeightfield* hf = rcAllocHeightfield();
    rcCompactHeightfield* chf = rcAllocCompactHeightfield();
    rcContourSet* cset = rcAllocContourSet();
    rcPolyMesh* pmesh = rcAllocPolyMesh();
    rcPolyMeshDetail* dmesh = rcAllocPolyMeshDetail();
    ~BuildStages() {
        rcFreeHeightField(hf);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
    }
};
}  // namespace
#else
struct NavMesh::Impl {};
#endif

// Defined after Impl, so its full type is known where impl_ is destroyed.
NavMesh::NavMesh() = default;
NavMesh::~NavMesh() = default;

bool NavMesh::Ready() const {
#ifdef PA_HAVE_RECAST
    return impl_ && impl_->mesh && impl_->query;
#else
    return false;
#endif
}

// Adds only the top face, so a box is a floor to walk on and its sides play no part. Indices start
// at the current vertex count, which lets many boxes share the lists: with 4 vertices already
// present, the new triangles are 4 5 6 and 4 6 7.
void NavMesh::AddBoxTop(const glm::vec3& mn, const glm::vec3& mx, std::vector<glm::vec3>& verts,
                        std::vector<int>& tris) {
    const int b = int(verts.size());
    verts.push_back({mn.x, mx.y, mn.z});
    verts.push_back({mn.x, mx.y, mx.z});
    verts.push_back({mx.x, mx.y, mx.z});
    verts.push_back({mx.x, mx.y, mn.z});
    // Counter-clockwise seen from above, so the up-facing triangles read as walkable.
    for (int t : {b, b + 1, b + 2, b, b + 2, b + 3}) tris.push_back(t);
}

void NavMesh::AddPolygon(const NavPolygon& p, std::vector<glm::vec3>& verts, std::vector<int>& tris) {
    // Fewer than three points enclose no area; nothing is added.
    if (p.points.size() < 3) return;
    const int b = int(verts.size());
    for (auto& v : p.points) verts.push_back(v);
    // A fan; winding is fixed per triangle to face up.
    for (size_t i = 1; i + 1 < p.points.size(); ++i) {
        // Every triangle shares point 0, which suits convex outlines; on a concave one the fan can
        // cover ground outside the outline.
        glm::vec3 a = p.points[0], c = p.points[i], d = p.points[i + 1];
        // The y part of the cross product of the two edges from a. With a at the origin, c = (0,
        // 0, 1) and d = (1, 0, 1) it is 1, so the order already faces up and is kept.
        const float ny = (c.z - a.z) * (d.x - a.x) - (c.x - a.x) * (d.z - a.z);
        if (ny >= 0) {
            tris.insert(tris.end(), {b, b + int(i), b + int(i) + 1});
        } else {
            tris.insert(tris.end(), {b, b + int(i) + 1, b + int(i)});
        }
    }
}

bool NavMesh::Build(const std::vector<glm::vec3>& verts, const std::vector<int>& tris, const NavSettings& s) {
    // The old mesh goes first, so a build that fails leaves the object not ready and without
    // bytes, not answering for old ground.
    impl_.reset();
    data_.clear();
#ifndef PA_HAVE_RECAST
    (void)verts, (void)tris, (void)s;
    Log::warn("Navigation: built without Recast; paths are straight lines");
    return false;
#else
    if (verts.empty() || tris.size() < 3) {
        Log::warn("Navigation: no walkable ground to build a navigation mesh from");
        return false;
    }
    rcContext ctx(false);
    const int nv = int(verts.size());
    const int nt = int(tris.size() / 3);
    // Recast takes flat float arrays, which works because glm::vec3 is three packed floats.
    const float* fv = &verts[0].x;
    float bmin[3], bmax[3];
    rcCalcBounds(fv, nv, bmin, bmax);
    // Leaves an agent's height of room above the highest ground.
    bmax[1] += s.agentHeight;
    int w = 0, h = 0;
    rcCalcGridSize(bmin, bmax, s.cellSize, &w, &h);
    // Caps the grid at 16,777,216 cells, which is 1024 x 1024 units at a cell size of 0.25. The
    // product is taken in 64 bits because two large ints could overflow.
    if (w <= 0 || h <= 0 || int64_t(w) * h > 4096 * 4096) {
        Log::warn("Navigation: ground of " + std::to_string(w) + "x" + std::to_string(h) + " cells is unusable");
        return false;
    }
    // Height and radius round up and climb rounds down, so working in whole cells never makes the
    // agent smaller or more able than its settings. With a cell height of 0.2, a height of 1.7
    // becomes 9 cells and a climb of 0.5 becomes 2.
    const int walkHeight = int(std::ceil(s.agentHeight / s.cellHeight));
    const int walkClimb = int(std::floor(s.agentClimb / s.cellHeight));
    const int walkRadius = int(std::ceil(s.agentRadius / s.cellSize));

    BuildStages st;
    std::vector<unsigned char> areas(size_t(nt), 0);
    if (!rcCreateHeightfield(&ctx, *st.hf, w, h, bmin, bmax, s.cellSize, s.cellHeight)) return false;
    // Triangles start as unwalkable, and this marks those flat enough. It judges the slope by the
    // triangle's normal, so ground wound to face down would stay unwalkable.
    rcMarkWalkableTriangles(&ctx, s.maxSlopeDegrees, fv, nv, tris.data(), nt, areas.data());
    if (!rcRasterizeTriangles(&ctx, fv, nv, tris.data(), areas.data(), nt, *st.hf, walkClimb)) return false;
    // The three filters change which spans are walkable, so they must run after rasterising and
    // before the compact heightfield, which keeps only walkable spans.
    rcFilterLowHangingWalkableObstacles(&ctx, walkClimb, *st.hf);
    rcFilterLedgeSpans(&ctx, walkHeight, walkClimb, *st.hf);
    rcFilterWalkableLowHeightSpans(&ctx, walkHeight, *st.hf);
    if (!rcBuildCompactHeightfield(&ctx, walkHeight, walkClimb, *st.hf, *st.chf)) return false;
    // Obstacles are cut out before the erosion below, so the agent's radius is kept clear around
    // them as well as along the outer edge.
    for (const auto& [lo, hi] : s.obstacles) rcMarkBoxArea(&ctx, &lo.x, &hi.x, RC_NULL_AREA, *st.chf);
    if (!rcErodeWalkableArea(&ctx, walkRadius, *st.chf)) return false;
    if (!rcBuildDistanceField(&ctx, *st.chf)) return false;
    // Isolated regions under 8 cells are dropped, and those under 20 are merged into a neighbour
    // where possible.
    if (!rcBuildRegions(&ctx, *st.chf, 0, 8, 20)) return false;
    // Contours may stray 1.3 cells from the raw outline. The longest edge is 12 world units turned
    // into cells: 40 at a cell size of 0.3.
    if (!rcBuildContours(&ctx, *st.chf, 1.3f, int(12.0f / s.cellSize), *st.cset)) return false;
    // Six corners per polygon is the most Detour accepts.
    if (!rcBuildPolyMesh(&ctx, *st.cset, 6, *st.pmesh)) return false;
    if (!rcBuildPolyMeshDetail(&ctx, *st.pmesh, *st.chf, s.cellSize * 6, s.cellHeight, *st.dmesh)) return false;
    if (st.pmesh->npolys == 0) {
        Log::warn("Navigation: the ground left no walkable polygons");
        return false;
    }
    // The default query filter passes only polygons with at least one flag set; left at 0, no path
    // could use them.
    for (int i = 0; i < st.pmesh->npolys; ++i) st.pmesh->flags[i] = 1;

    dtNavMeshCreateParams p;
    // Zeroed so that the fields not set below, such as off-mesh links and tile position, mean
    // none.
    std::memset(&p, 0, sizeof p);
    p.verts = st.pmesh->verts;
    p.vertCount = st.pmesh->nverts;
    p.polys = st.pmesh->polys;
    p.polyAreas = st.pmesh->areas;
    p.polyFlags = st.pmesh->flags;
    p.polyCount = st.pmesh->npolys;
    p.nvp = st.pmesh->nvp;
    p.detailMeshes = st.dmesh->meshes;
    p.detailVerts = st.dmesh->verts;
    p.detailVertsCount = st.dmesh->nverts;
    p.detailTris = st.dmesh->tris;
    p.detailTriCount = st.dmesh->ntris;
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentClimb;
    rcVcopy(p.bmin, st.pmesh->bmin);
    rcVcopy(p.bmax, st.pmesh->bmax);
    p.cs = s.cellSize;
    p.ch = s.cellHeight;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) {
        Log::warn("Navigation: could not create the navigation mesh data");
        return false;
    }
    // Copied into a vector so Detour's buffer can go back to its own allocator at once.
    std::vector<unsigned char> bytes(data, data + size);
    dtFree(data);
    return Load(std::move(bytes));
#endif
}

// Replaces the current mesh. The bytes are kept only after init accepts them, so data_ is
// non-empty only alongside a working mesh.
bool NavMesh::Load(std::vector<unsigned char> data) {
    impl_.reset();
    data_.clear();
    if (!init(data)) return false;
    data_ = std::move(data);
    return true;
}

bool NavMesh::init(const std::vector<unsigned char>& bytes) {
#ifndef PA_HAVE_RECAST
    (void)bytes;
    return false;
#else
    if (bytes.empty()) return false;
    // Detour links the tile in place and frees it with the mesh: it gets a copy of its own
    auto* data = static_cast<unsigned char*>(dtAlloc(int(bytes.size()), DT_ALLOC_PERM));
    if (!data) return false;
    std::memcpy(data, bytes.data(), bytes.size());
    // Assembled in a local and moved into impl_ only once mesh and query both work, so every early
    // return leaves the object not ready.
    auto impl = std::make_unique<Impl>();
    impl->mesh = dtAllocNavMesh();
    if (!impl->mesh || dtStatusFailed(impl->mesh->init(data, int(bytes.size()), DT_TILE_FREE_DATA))) {
        // The mesh takes over the buffer only when its init succeeds, so after a failure it is
        // released here.
        dtFree(data);
        Log::warn("Navigation: could not initialise the navigation mesh");
        return false;
    }
    impl->query = dtAllocNavMeshQuery();
    // From here the mesh owns the buffer, and destroying the local impl frees both. The 2048 is
    // the number of search nodes a query may use, which bounds how far one search can spread.
    if (!impl->query || dtStatusFailed(impl->query->init(impl->mesh, 2048))) {
        Log::warn("Navigation: could not initialise path queries");
        return false;
    }
    impl_ = std::move(impl);
    return true;
#endif
}

namespace {
// FNV-1a, 64 bits: stable across runs and machines of one byte order
struct Hasher {
    uint64_t h = 14695981039346656037ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void value(const T& v) {
        // Hashes the raw bytes, so T must have no padding; padding bytes could differ between
        // equal values and change the key.
        bytes(&v, sizeof v);
    }
};
// Bumped whenever Build changes what it makes of the same input.
constexpr uint32_t kBuildVersion = 1;
constexpr char kCacheMagic[8] = {'P', 'A', 'N', 'A', 'V', 'M', 'S', 'H'};
// Stored as raw bytes at the start of the file, followed by dataSize bytes of mesh. inputHash
// tells whether the file belongs to this ground, dataHash whether its contents are intact.
struct CacheHeader {
    char magic[8];
    uint64_t inputHash;
    uint64_t dataSize;
    uint64_t dataHash;
};
}  // namespace

// Must cover everything Build reads: a setting left out could change without the cached mesh being
// rebuilt. Order counts too, so the same triangles listed differently give another key.
uint64_t NavMesh::InputHash(const std::vector<glm::vec3>& verts, const std::vector<int>& tris, const NavSettings& s) {
    Hasher h;
    h.value(kBuildVersion);
#ifdef PA_HAVE_RECAST
    h.value(int(DT_NAVMESH_VERSION));
#endif
    // Each list is preceded by its length, so values moving from the end of one list to the start
    // of the next cannot produce the same byte stream.
    h.value(uint64_t(verts.size()));
    if (!verts.empty()) h.bytes(verts.data(), verts.size() * sizeof(glm::vec3));
    h.value(uint64_t(tris.size()));
    if (!tris.empty()) h.bytes(tris.data(), tris.size() * sizeof(int));
    for (float f : {s.cellSize, s.cellHeight, s.agentRadius, s.agentHeight, s.agentClimb, s.maxSlopeDegrees}) h.value(f);
    h.value(uint64_t(s.obstacles.size()));
    for (const auto& [lo, hi] : s.obstacles) {
        h.value(lo);
        h.value(hi);
    }
    return h.h;
}

NavCacheRead readNavCache(const std::string& path, uint64_t inputHash, std::vector<unsigned char>& data) {
    data.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return NavCacheRead::Missing;
    CacheHeader head{};
    if (!in.read(reinterpret_cast<char*>(&head), sizeof head) ||
        std::memcmp(head.magic, kCacheMagic, sizeof kCacheMagic) != 0)
        return NavCacheRead::Damaged;
    // Checked before the contents are read, so a file for other ground costs only its header.
    if (head.inputHash != inputHash) return NavCacheRead::Stale;
    // Bounded to 64 MiB before the resize, so a corrupt size cannot cause a huge allocation.
    if (head.dataSize == 0 || head.dataSize > (64u << 20)) return NavCacheRead::Damaged;
    data.resize(size_t(head.dataSize));
    Hasher h;
    // The conditions run in order: a short file fails the read, extra bytes fail the peek, and
    // only then are the contents hashed and compared. Whatever fails, the caller gets an empty
    // vector.
    if (!in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size())) || in.peek() != EOF ||
        (h.bytes(data.data(), data.size()), h.h != head.dataHash)) {
        data.clear();
        return NavCacheRead::Damaged;
    }
    return NavCacheRead::Ok;
}

bool writeNavCache(const std::string& path, uint64_t inputHash, const std::vector<unsigned char>& data) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error is not looked at here; if the directory is missing, the write below fails and
    // flush reports it.
    fs::create_directories(fs::path(path).parent_path(), ec);
    CacheHeader head{};
    std::memcpy(head.magic, kCacheMagic, sizeof kCacheMagic);
    head.inputHash = inputHash;
    head.dataSize = data.size();
    Hasher h;
    h.bytes(data.data(), data.size());
    head.dataHash = h.h;
    // written aside and renamed, so a reader never sees half a file
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&head), sizeof head);
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        // Stream errors stick, so this one test covers a failed open, a failed write and a full
        // disk. The file is closed before removal because some platforms refuse to delete an open
        // one.
        if (!out.flush()) {
            out.close();
            fs::remove(tmp, ec);
            return false;
        }
    }
    // The inner scope has closed the stream by now, as some platforms refuse to rename an open
    // file.
    fs::rename(tmp, path, ec);
    if (ec) fs::remove(tmp, ec);
    return !ec;
}

std::vector<glm::vec3> NavMesh::FindPath(const glm::vec3& from, const glm::vec3& to) const {
#ifdef PA_HAVE_RECAST
    if (Ready()) {
        // Half sizes of the search box: an end point snaps to the nearest polygon within 2 units
        // sideways and 4 up or down. When there is none, its reference stays 0 and the straight
        // line is returned.
        const float ext[3] = {2.0f, 4.0f, 2.0f};
        dtPolyRef a = 0, b = 0;
        float pa[3], pb[3];
        impl_->query->findNearestPoly(&from.x, ext, &impl_->filter, &a, pa);
        impl_->query->findNearestPoly(&to.x, ext, &impl_->filter, &b, pb);
        if (a && b) {
            dtPolyRef polys[256];
            int n = 0;
            // Finds the chain of polygons to cross, at most 256. If the goal cannot be reached,
            // Detour returns the chain that gets nearest to it, so the path may stop short.
            impl_->query->findPath(a, b, pa, pb, &impl_->filter, polys, &n, 256);
            if (n > 0) {
                float pts[64 * 3];
                int count = 0;
                // Pulls the chain tight into corner points, at most 64. It runs between the
                // snapped points, so the first and last may differ slightly from the arguments.
                impl_->query->findStraightPath(pa, pb, polys, n, pts, nullptr, nullptr, &count, 64);
                if (count > 0) {
                    std::vector<glm::vec3> out;
                    out.reserve(size_t(count));
                    for (int i = 0; i < count; ++i) out.emplace_back(pts[i * 3], pts[i * 3 + 1], pts[i * 3 + 2]);
                    return out;
                }
            }
        }
    }
#endif
    return {from, to};
}

glm::vec3 NavMesh::ClosestPoint(const glm::vec3& p) const {
#ifdef PA_HAVE_RECAST
    if (Ready()) {
        const float ext[3] = {2.0f, 4.0f, 2.0f};
        dtPolyRef ref = 0;
        float q[3];
        // The call can succeed without finding a polygon; ref is then 0 and q was never filled, so
        // both are tested.
        if (dtStatusSucceed(impl_->query->findNearestPoly(&p.x, ext, &impl_->filter, &ref, q)) && ref)
            return {q[0], q[1], q[2]};
    }
#endif
    return p;
}

// ---- NavMeshSurface ----

void NavMeshSurface::onStart() { Rebuild(); }

void NavMeshSurface::Rebuild() {
    // A running task still writes mesh_ and fromCache_, so it has to finish before another starts.
    waitForBuild();
    // Means a build was started, not that it worked, so FindPath does not start a new one on every
    // call after a failure.
    built_ = true;
    std::vector<glm::vec3> verts;
    std::vector<int> tris;
    for (Collider* c : scene().findComponents<Collider>()) {
        // Ground is every solid box on groundLayer, taken as the top of its world bounds.
        if (c->isTrigger || c->object().layer != groundLayer || c->shape != Shape::Box) continue;
        const Aabb b = c->worldBounds();
        NavMesh::AddBoxTop(b.min, b.max, verts, tris);
    }
    for (auto& p : polygons) NavMesh::AddPolygon(p, verts, tris);
    NavSettings s;
    s.agentRadius = agentRadius;
    // what stops the farmer stops the workers' paths too
    for (Collider* c : scene().findComponents<Collider>()) {
        // Obstacles are the solid colliders on layer 0 that do not move; dynamic ones are left out
        // because the mesh is not updated as they travel.
        if (c->isTrigger || c->dynamic || c->object().layer != 0) continue;
        const Aabb b = c->worldBounds();
        // Compares a world height with the climb, taking the ground as y = 0: with a climb of 0.4,
        // a kerb topping out at 0.3 does not block.
        if (b.max.y < s.agentClimb) continue;
        s.obstacles.emplace_back(b.min, b.max);
    }
    fromCache_ = false;
    // the geometry is read here, on the game's thread; the build touches only its own copies
    building_ = std::async(std::launch::async, [this, verts = std::move(verts), tris = std::move(tris), s,
                                                dirs = services().cacheDirs, file = scene().name() + ".navmesh"] {
        // Runs on the task's thread. It writes mesh_ and fromCache_ through this, so the surface
        // must stay in place until the task ends, and other code may read them only after
        // waitForBuild.
        const uint64_t key = NavMesh::InputHash(verts, tris, s);
        std::string stale;
        // Directories are tried in order and the first usable file wins.
        for (const std::string& dir : dirs) {
            const std::string path = (std::filesystem::path(dir) / file).string();
            std::vector<unsigned char> data;
            const NavCacheRead read = readNavCache(path, key, data);
            if (read == NavCacheRead::Missing) continue;
            if (read == NavCacheRead::Stale) {
                // Only the first outdated file is remembered, for the message below; a later
                // directory may still hold a match.
                if (stale.empty()) stale = path;
                continue;
            }
            // Bytes that match their hash but that Load refuses are treated as damaged too.
            if (read == NavCacheRead::Ok && mesh_.Load(std::move(data))) {
                fromCache_ = true;
                return;
            }
            Log::warn("Navigation: the kept mesh " + path + " is damaged; it is not used");
            std::error_code ec;
            // Only the first directory is ever written to, so only its file is removed.
            if (dir == dirs.front()) std::filesystem::remove(path, ec);  // the build below replaces it
        }
        // ground that changed is expected (a new layout), and costs one build
        if (!stale.empty()) Log::info("Navigation: the kept mesh " + stale + " is of other ground: building it again");
        // A failed build writes nothing, so the next run tries again.
        if (!mesh_.Build(verts, tris, s)) return;
        Log::info("Navigation mesh built from " + std::to_string(tris.size() / 3) + " triangles");
        if (dirs.empty()) return;
        const std::string path = (std::filesystem::path(dirs.front()) / file).string();
        if (!writeNavCache(path, key, mesh_.Data())) Log::warn("Navigation: could not keep the mesh in " + path);
    });
}

void NavMeshSurface::waitForBuild() {
    // get() empties the future, so later calls return at once. It also rethrows here anything the
    // task threw.
    if (building_.valid()) building_.get();
}

const NavMesh& NavMeshSurface::Mesh() {
    // The reference stays valid as long as the surface, but its contents change with the next
    // Rebuild.
    waitForBuild();
    return mesh_;
}

std::vector<glm::vec3> NavMeshSurface::FindPath(const glm::vec3& from, const glm::vec3& to) {
    // Covers a query that comes before onStart. The first path request may therefore block for a
    // whole build.
    if (!built_) Rebuild();
    waitForBuild();
    return mesh_.FindPath(from, to);
}

NavMeshSurface* NavMeshSurface::Find(Scene& scene) { return scene.findComponent<NavMeshSurface>(); }

std::vector<glm::vec3> FindWalkPath(Scene& scene, const glm::vec3& from, const glm::vec3& to) {
    NavMeshSurface* s = NavMeshSurface::Find(scene);
    if (s) {
        // Asked before Ready, because FindPath starts a build when none was begun and Mesh only
        // waits for one. If the mesh is still not ready, this path is a plain straight line and is
        // dropped in favour of the logged fallback.
        auto path = s->FindPath(from, to);
        if (s->Mesh().Ready()) return path;
    }
    static const Scene* warned = nullptr;
    // Remembers only the latest scene, so the message appears once per scene in a row and not on
    // every path request.
    if (warned != &scene) {
        warned = &scene;
        Log::info("Navigation: no navigation mesh in scene " + scene.name() + "; walking straight lines");
    }
    return {from, to};
}

}  // namespace pa
