#pragma once
// Colliders, trigger volumes and queries. A uniform grid is rebuilt each physics step, so
// a step costs O(colliders); only colliders marked dynamic (characters) look for overlaps,
// as static props never trigger each other.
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

class Collider : public Component {
public:
    Shape shape = Shape::Sphere;
    glm::vec3 center{0};
    float radius = 0.5f;        // sphere, capsule
    glm::vec3 size{1};          // box
    float height = 2.0f;        // capsule, along local Y
    bool isTrigger = false;
    bool dynamic = false;       // moves: checks for trigger overlaps each step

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

private:
    friend class PhysicsWorld;
    uint32_t id_ = 0;
    int slot_ = -1;
    bool countedStatic_ = false;
    bool registeredDynamic_ = false;
};

struct RayHit {
    Collider* collider = nullptr;
    float distance = 0;
    glm::vec3 point{0};
};

constexpr uint32_t kAllLayers = 0xffffffffu;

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
    std::optional<RayHit> raycast(const glm::vec3& origin, const glm::vec3& dir, float maxDist,
                                  uint32_t layerMask = kAllLayers, bool includeTriggers = true);
    size_t colliderCount() const { return live_; }
    // A transform above or at a static collider changed.
    void staticMoved() { staticMoved_ = true; }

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
    // Static colliders sit in a grid rebuilt only when one of them is added, removed or
    // moved; dynamic ones in a small grid rebuilt every step.
    struct Grid {
        std::unordered_map<CellKey, std::vector<Collider*>> cells;
        std::vector<Collider*> huge;  // spans too many cells (the ground): always a candidate
        void clear() {
            for (auto& [k, v] : cells) v.clear();
            huge.clear();
        }
    };
    void insert(Grid& g, Collider* c, const Aabb& b);
    void registerKind(Collider* c);
    void unregisterKind(Collider* c);
    void refresh();
    const Aabb& boundsOf(Collider* c);
    template <class F>
    void forCandidates(const Aabb& box, F&& f);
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
    Grid static_, dynamic_;
    std::vector<Collider*> dynamics_;             // the dynamic colliders, in the order added
    bool staticDirty_ = true;
    bool staticMoved_ = true;
    std::vector<Aabb> bounds_;                    // by slot
    std::vector<uint64_t> boundsVersion_;         // by slot: the transform version bounds_ were made at
    std::unordered_set<Pair, PairHash> pairs_, nextPairs_;
    uint32_t queryStamp_ = 0;
    std::vector<uint32_t> seen_;                  // by slot: last query stamp
};

}  // namespace pa
