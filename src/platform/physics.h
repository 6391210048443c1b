#pragma once
// Colliders, trigger volumes and queries. Colliders sit in uniform grids (static or dynamic,
// trigger or solid) and change cells only when their transform changes, so a move costs
// O(cells it spans) however many colliders there are. Only colliders marked dynamic
// (characters) look for overlaps, as static props never trigger each other, and a solid
// dynamic collider only looks at triggers. The shape and its flags are read when the
// collider is enabled and whenever its transform changes.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/glm.hpp>

#include "platform/fields.h"
#include "platform/object.h"

namespace pa {

enum class Shape : uint8_t { Sphere, Box, Capsule };
template <>
struct EnumNames<Shape> {
    static constexpr std::array<const char*, 3> names{"Sphere", "Box", "Capsule"};
};

struct Aabb {
    glm::vec3 min{0}, max{0};
    bool overlaps(const Aabb& o) const {
        return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y &&
               min.z <= o.max.z && max.z >= o.min.z;
    }
};

// A collider's shape in world space; the world keeps one per collider while it stands still.
struct WorldShape {
    struct Segment {
        glm::vec3 a, b;
    };
    Shape shape;
    glm::vec3 center;
    float radius;
    Segment seg;          // capsule axis
    glm::mat4 toLocal;    // box: world -> box space (unscaled half extents below)
    glm::vec3 half;
};

class Collider : public Component {
public:
    // what the physics step reads of every character each step comes first, side by side:
    // a crowd does not fit in the caches, so each line touched per character counts
    bool isTrigger = false;
    bool dynamic = false;       // moves: checks for trigger overlaps each step
    float radius = 0.5f;        // sphere, capsule (a character's push-out reads it every frame)

private:
    friend class PhysicsWorld;
    bool placedSinceLook_ = true;
    bool huge_ = false;             // in the grid's always-visited list
    bool queued_ = false;           // moved since the grids were last brought up to date
    bool deferred_ = false;         // waits for the next full flush (a pushOut needs only statics)
    bool dropped_ = false;          // left the dynamic list: its pairs end at the next step
    int grid_ = -1;                 // the grid it sits in
    uint32_t id_ = 0;
    int slot_ = -1;
    // a solid character's last look for triggers: while it was not placed again and no
    // trigger took or left cells, it touches the same ones
    uint64_t lookedAt_ = 0;         // the triggers' version it looked at; 0 = never
    std::vector<uint32_t> touching_;  // what its last look found (ids): its pairs
    int x0_ = 0, z0_ = 0, x1_ = -1, z1_ = -1;
    int dynamicIndex_ = -1;         // in the world's list of dynamic colliders
    int pairs_ = 0;                 // trigger pairs it is part of

public:
    Shape shape = Shape::Sphere;
    glm::vec3 center{0};
    glm::vec3 size{1};          // box
    float height = 2.0f;        // capsule, along local Y

    template <class V>
    void fields(V& v) {
        v("shape", shape); v("center", center); v("radius", radius); v("size", size);
        v("height", height); v("isTrigger", isTrigger); v("dynamic", dynamic);
    }

    Aabb worldBounds() const;
    bool overlapsSphere(const glm::vec3& c, float r) const;
    bool overlaps(const Collider& other) const;
    std::optional<float> raycast(const glm::vec3& origin, const glm::vec3& dir, float maxDist) const;
    uint32_t id() const { return id_; }

protected:
    void onEnable() override;
    void onDisable() override;
    bool wantsUpdate() const override { return false; }
};

struct RayHit {
    Collider* collider = nullptr;
    float distance = 0;
    glm::vec3 point{0};
};

constexpr uint32_t kAllLayers = 0xffffffffu;

// A push-out's last answer, kept by the body that asks every frame: while no standing solid
// took or left its cells and the body asks from the same point, the answer is the same.
struct PushOutMemo {
    static constexpr int kMaxBy = 4;
    glm::vec3 in{0}, out{0};
    float radius = 0, step = 0;
    uint32_t mask = 0;
    uint64_t version = 0;        // the standing solids' version it was found at; 0 = none
    int count = 0;               // the solids that pushed, kept to check they still push
    Collider* by[kMaxBy]{};
};

class PhysicsWorld {
public:
    explicit PhysicsWorld(float cellSize = 4.0f) : cell_(cellSize) {}
    void add(Collider* c);
    void remove(Collider* c);  // sends exits for its pairs
    void step();

    std::vector<Collider*> overlapSphere(const glm::vec3& c, float r, uint32_t layerMask = kAllLayers,
                                         bool includeTriggers = true);
    bool checkSphere(const glm::vec3& c, float r, uint32_t layerMask = kAllLayers, bool includeTriggers = true);
    // Where a body of this radius standing at `feet` ends up once moved out of the solid,
    // still colliders on the mask's layers it overlaps, in the ground plane; what rises less
    // than `step` above the feet is walked over. Default: the default layer only, so plots,
    // the ground and other working layers never block.
    glm::vec3 pushOut(glm::vec3 feet, float radius, uint32_t layerMask = 1u, float step = 0.3f);
    // The same, answering from memo while it still holds (and keeping it).
    glm::vec3 pushOut(glm::vec3 feet, float radius, PushOutMemo& memo, uint32_t layerMask = 1u, float step = 0.3f);
    std::optional<RayHit> raycast(const glm::vec3& origin, const glm::vec3& dir, float maxDist,
                                  uint32_t layerMask = kAllLayers, bool includeTriggers = true);
    size_t colliderCount() const { return live_; }
    // Check mode: every push-out answered from memo is also worked out afresh; a difference
    // is counted (tests run the shipped game under it).
    void checkPushOutMemos(bool on) { checkMemos_ = on; }
    size_t pushOutMemoHits() const { return memoHits_; }
    size_t pushOutMemoMismatches() const { return memoMismatches_; }
    // The transform of obj changed: its colliders and those below it take new cells.
    void moved(GameObject* obj);

private:
    struct Pair {
        uint32_t a, b;  // a = the dynamic side's id, b = the other
        bool operator==(const Pair& o) const { return a == o.a && b == o.b; }
    };
    struct PairHash {
        size_t operator()(const Pair& p) const { return (uint64_t(p.a) << 32 | p.b) * 0x9E3779B97F4A7C15ull; }
    };
    using CellKey = uint64_t;
    static CellKey key(int x, int z) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(z); }
    struct Grid {
        std::unordered_map<CellKey, std::vector<Collider*>> cells;
        std::vector<Collider*> huge;  // spans too many cells (the ground): always a candidate
        uint32_t layers = 0;          // every layer placed in it so far: a query for others skips it
    };
    enum GridKind { StaticSolid = 0, StaticTrigger = 1, DynamicSolid = 2, DynamicTrigger = 3 };
    static int kindOf(const Collider* c) { return (c->dynamic ? 2 : 0) + (c->isTrigger ? 1 : 0); }
    void queue(Collider* c);
    void flush();                  // every queued collider takes its cells
    void flushStaticSolid();       // only those in (or bound for) the standing solids' grid
    void place(Collider* c);
    void unplace(Collider* c);
    void setDynamic(Collider* c, bool on);
    glm::vec3 pushOutOnce(glm::vec3 feet, float radius, uint32_t mask, float step, PushOutMemo* memo);
    template <class F>
    void forCandidates(const Aabb& box, bool includeTriggers, uint32_t layerMask, F&& f);
    template <class F>
    void visitGrid(Grid& g, const Aabb& box, F&& f);
    void sendEnter(Collider* a, Collider* b);
    void sendExit(Collider* a, Collider* b);
    Collider* byId(uint32_t id) const;

    float cell_;
    std::vector<Collider*> colliders_;            // slot -> collider (null = free)
    std::vector<int> freeSlots_;
    std::unordered_map<uint32_t, Collider*> ids_;
    size_t live_ = 0;
    uint32_t nextId_ = 1;
    Grid grids_[4];                               // by GridKind
    uint64_t staticSolidVersion_ = 1;             // bumped whenever a standing solid takes or leaves cells
    uint64_t triggerVersion_ = 1;                 // the same for every trigger
    bool checkMemos_ = false;
    size_t memoHits_ = 0, memoMismatches_ = 0;
    std::vector<Collider*> dynamics_;             // the dynamic colliders
    std::vector<Collider*> queued_;
    std::vector<Collider*> deferred_;
    std::vector<Collider*> dropped_;              // left the dynamic list since the last step
    std::vector<uint32_t> lastTouching_;          // scratch: a looker's pairs before its look
    std::vector<Aabb> bounds_;                    // by slot
    std::vector<WorldShape> shapes_;              // by slot
    // the touching pairs, each with the step that found it. A pair ends only when its dynamic
    // side looks again without finding it (or leaves): nothing walks every pair each step, as
    // a crowd standing in a trigger would have its pairs read from memory every step
    std::unordered_map<Pair, uint32_t, PairHash> pairs_;
    uint32_t stepStamp_ = 0;
    uint32_t queryStamp_ = 0;
    std::vector<uint32_t> seen_;                  // by slot: last query stamp
};

}  // namespace pa
