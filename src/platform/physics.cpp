/*
 * Turns colliders into world shapes, keeps them in hashed XZ grids, and answers overlap, ray and
 * push-out queries from those grids. Added or moved colliders are only queued; a flush then
 * computes their shape, bounds and cells, so a query has to flush before it reads a grid. Four
 * grids separate standing from dynamic and solid from trigger, with the trigger grids at odd
 * indices. step compares what each dynamic collider touches now with what it touched before, and
 * sends the enter and exit calls once all the pairs are settled. Version counters raised by
 * placing and unplacing let resting bodies and remembered push-outs skip work.
 */
#include "platform/physics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene.h"

namespace pa {

namespace {
using Segment = WorldShape::Segment;

// Projects p on the segment and clamps to its ends. For a segment from x = 0 to x = 10 and p =
// (12, 3, 0), t is 120 / 100, clamped to 1, and the result is 4 + 9 = 13. A zero-length segment
// uses t = 0, which gives the distance to its one point.
float distPointSegmentSq(const glm::vec3& p, const Segment& s) {
    glm::vec3 ab = s.b - s.a;
    float len2 = glm::dot(ab, ab);
    float t = len2 > 0 ? std::clamp(glm::dot(p - s.a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    glm::vec3 d = p - (s.a + ab * t);
    return glm::dot(d, d);
}

// Finds the nearest points s1.a + d1 * s and s2.a + d2 * t with both parameters held in 0 to 1.
// The result stays squared, so callers compare it with a squared radius sum and need no root.
// Segments with a squared length up to 1e-8 count as points, which keeps a and e out of the
// divisions when they are near zero.
float distSegmentSegmentSq(const Segment& s1, const Segment& s2) {
    glm::vec3 d1 = s1.b - s1.a, d2 = s2.b - s2.a, r = s1.a - s2.a;
    float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    float s = 0, t = 0;
    if (a <= 1e-8f && e <= 1e-8f) return glm::dot(r, r);
    if (a <= 1e-8f) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        float c = glm::dot(d1, r);
        if (e <= 1e-8f) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            float b = glm::dot(d1, d2), denom = a * e - b * b;
            // denom is zero for parallel segments, where many pairs are equally near, so s = 0 is
            // as good a start as another. t then follows from s. If t has to be clamped to an end,
            // s is no longer the nearest point to it and is solved again.
            s = denom != 0 ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    glm::vec3 d = (s1.a + d1 * s) - (s2.a + d2 * t);
    return glm::dot(d, d);
}

float maxAxis(const glm::vec3& v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }
}  // namespace

// Rebuilt from the object's current matrix at each call. The world keeps the result per slot in
// shapes_, while the Collider methods call this directly and so do not depend on a flush.
static WorldShape worldShape(const Collider& c) {
    const GameObject& o = c.object();
    WorldShape w{};
    w.shape = c.shape;
    glm::mat4 m = o.worldMatrix();
    glm::vec3 s = o.lossyScale();
    w.center = glm::vec3(m * glm::vec4(c.center, 1.0f));
    switch (c.shape) {
        // A sphere stays a sphere under uneven scale by taking the largest axis: radius 1 with
        // scale (1, 3, 2) gives 3.
        case Shape::Sphere: w.radius = c.radius * maxAxis(s); break;
        case Shape::Capsule: {
            w.radius = c.radius * std::max(std::abs(s.x), std::abs(s.z));
            // The height includes both round caps, so the radius comes off each half. Height 2,
            // radius 0.5 and scale 1 leave a half line of 0.5. A capsule shorter than its own
            // width gets 0 and acts as a sphere.
            float halfLine = std::max(0.0f, c.height * 0.5f * std::abs(s.y) - w.radius);
            // The tiny offset keeps normalize from dividing by zero when the object's y scale is
            // 0.
            glm::vec3 up = glm::normalize(glm::vec3(m * glm::vec4(0, 1, 0, 0)) + glm::vec3(1e-9f));
            w.seg = {w.center - up * halfLine, w.center + up * halfLine};
            break;
        }
        case Shape::Box: {
            // The collider's centre is part of the matrix, so in box space the box sits at the
            // origin. The scale is in the matrix too, which is why half stays unscaled.
            glm::mat4 boxToWorld = m * glm::translate(glm::mat4(1.0f), c.center);
            w.toLocal = glm::inverse(boxToWorld);
            w.half = c.size * 0.5f;
            w.radius = glm::length(w.half * glm::abs(s));
            break;
        }
    }
    return w;
}

static bool sphereVsBox(const glm::vec3& c, float r, const WorldShape& box) {
    // work in box space; the sphere's radius is scaled by the box's inverse scale (approximate
    // for non-uniform scale, exact for uniform)
    glm::vec3 lc = glm::vec3(box.toLocal * glm::vec4(c, 1.0f));
    // The first column's length is the inverse of the x scale. For a box scaled by 2 it is 0.5, so
    // a sphere of radius 1 is tested with radius 0.5 in box space.
    float rs = r * glm::length(glm::vec3(box.toLocal[0]));
    glm::vec3 q = glm::clamp(lc, -box.half, box.half);
    glm::vec3 d = lc - q;
    return glm::dot(d, d) <= rs * rs;
}

static Aabb shapeBounds(const WorldShape& w) {
    switch (w.shape) {
        case Shape::Sphere: return {w.center - glm::vec3(w.radius), w.center + glm::vec3(w.radius)};
        case Shape::Capsule:
            return {glm::min(w.seg.a, w.seg.b) - glm::vec3(w.radius), glm::max(w.seg.a, w.seg.b) + glm::vec3(w.radius)};
        case Shape::Box: {
            glm::mat4 toWorld = glm::inverse(w.toLocal);
            Aabb b{glm::vec3(1e30f), glm::vec3(-1e30f)};
            for (int i = 0; i < 8; ++i) {
                // The three low bits of i pick the sign of each axis, so 0 to 7 cover all the
                // corners; i = 5 gives +x, -y, +z. Taking the corners to the world first makes the
                // bounds hold a turned box.
                glm::vec3 corner((i & 1) ? w.half.x : -w.half.x, (i & 2) ? w.half.y : -w.half.y,
                                 (i & 4) ? w.half.z : -w.half.z);
                glm::vec3 p = glm::vec3(toWorld * glm::vec4(corner, 1.0f));
                b.min = glm::min(b.min, p);
                b.max = glm::max(b.max, p);
            }
            return b;
        }
    }
    return {};
}

Aabb Collider::worldBounds() const { return shapeBounds(worldShape(*this)); }

namespace {
bool roundOverlapsSphere(const WorldShape& w, const glm::vec3& c, float r) {
    switch (w.shape) {
        case Shape::Sphere: {
            float rr = w.radius + r;
            glm::vec3 d = c - w.center;
            return glm::dot(d, d) <= rr * rr;
        }
        case Shape::Capsule: {
            float rr = w.radius + r;
            return distPointSegmentSq(c, w.seg) <= rr * rr;
        }
        case Shape::Box: return sphereVsBox(c, r, w);
    }
    return false;
}

// Handles every pairing of shapes. A sphere is treated as a zero-length segment, so one segment
// distance covers all pairs of round shapes. Two boxes are compared by their world bounds alone,
// which is the only use of the bounds here.
bool shapesOverlap(const WorldShape& a, const Aabb& boundsA, const WorldShape& b, const Aabb& boundsB) {
    auto asSegment = [](const WorldShape& s) { return s.shape == Shape::Capsule ? s.seg : Segment{s.center, s.center}; };
    if (a.shape != Shape::Box && b.shape != Shape::Box) {
        float rr = a.radius + b.radius;
        return distSegmentSegmentSq(asSegment(a), asSegment(b)) <= rr * rr;
    }
    if (a.shape == Shape::Box && b.shape == Shape::Box) return boundsA.overlaps(boundsB);
    const WorldShape& box = a.shape == Shape::Box ? a : b;
    const WorldShape& round = a.shape == Shape::Box ? b : a;
    if (round.shape == Shape::Sphere) return sphereVsBox(round.center, round.radius, box);
    // capsule vs box: test a few spheres along the axis
    for (int i = 0; i <= 4; ++i) {
        glm::vec3 p = round.seg.a + (round.seg.b - round.seg.a) * (float(i) / 4.0f);
        if (sphereVsBox(p, round.radius, box)) return true;
    }
    return false;
}
}  // namespace

bool Collider::overlapsSphere(const glm::vec3& c, float r) const { return roundOverlapsSphere(worldShape(*this), c, r); }

bool Collider::overlaps(const Collider& other) const {
    return shapesOverlap(worldShape(*this), worldBounds(), worldShape(other), other.worldBounds());
}

std::optional<float> Collider::raycast(const glm::vec3& origin, const glm::vec3& dir, float maxDist) const {
    WorldShape w = worldShape(*this);
    // Solves the ray against a sphere with the quadratic's leading term taken as 1, so dir must
    // have unit length. From the origin along +x to a sphere of radius 1 at x = 5, b is -5, cc is
    // 24, disc is 1 and the hit is at 4. An origin inside the sphere gives 0, and a ray that
    // starts outside and points away is a miss.
    auto raySphere = [&](const glm::vec3& c, float r) -> std::optional<float> {
        glm::vec3 m = origin - c;
        float b = glm::dot(m, dir), cc = glm::dot(m, m) - r * r;
        if (cc > 0 && b > 0) return std::nullopt;
        float disc = b * b - cc;
        if (disc < 0) return std::nullopt;
        float t = std::max(0.0f, -b - std::sqrt(disc));
        if (t > maxDist) return std::nullopt;
        return t;
    };
    switch (shape) {
        case Shape::Sphere: return raySphere(w.center, w.radius);
        case Shape::Capsule: {
            // march the axis with spheres: good enough for picking characters
            std::optional<float> best;
            for (int i = 0; i <= 6; ++i) {
                auto t = raySphere(w.seg.a + (w.seg.b - w.seg.a) * (float(i) / 6.0f), w.radius);
                if (t && (!best || *t < *best)) best = t;
            }
            return best;
        }
        case Shape::Box: {
            glm::vec3 o = glm::vec3(w.toLocal * glm::vec4(origin, 1.0f));
            glm::vec3 d = glm::vec3(w.toLocal * glm::vec4(dir, 0.0f));
            // In box space the ray's direction takes on the box's inverse scale, so distances are
            // multiplied by that length on the way in and divided by it on the way out. For a box
            // scaled by 2, maxDist 10 becomes 5, and an entry at 2 is reported as 4.
            float scale = glm::length(d);
            if (scale <= 0) return std::nullopt;
            float tmin = 0, tmax = maxDist * scale;
            d /= scale;
            for (int i = 0; i < 3; ++i) {
                // A ray parallel to a pair of faces cannot enter through them: it misses if it
                // starts outside them, otherwise the other axes decide. This also avoids the
                // division by d[i].
                if (std::abs(d[i]) < 1e-8f) {
                    if (o[i] < -w.half[i] || o[i] > w.half[i]) return std::nullopt;
                    continue;
                }
                float t1 = (-w.half[i] - o[i]) / d[i], t2 = (w.half[i] - o[i]) / d[i];
                if (t1 > t2) std::swap(t1, t2);
                // tmin is the latest entry and tmax the earliest exit over the axes. Once they
                // cross, no point of the ray lies between all the faces. tmin starts at 0, so an
                // origin inside the box is a hit at distance 0.
                tmin = std::max(tmin, t1);
                tmax = std::min(tmax, t2);
                if (tmin > tmax) return std::nullopt;
            }
            return tmin / scale;
        }
    }
    return std::nullopt;
}

void Collider::onEnable() { scene().physics().add(this); }
void Collider::onDisable() { scene().physics().remove(this); }

// ---- world ----

void PhysicsWorld::add(Collider* c) {
    // slot_ is -1 while a collider is out of the world, which makes a second add or remove do
    // nothing.
    if (c->slot_ >= 0) return;
    // Each registration gets a new id. Pairs are stored by id, so one from an earlier registration
    // resolves to null in byId instead of to a collider that has since come back.
    c->id_ = nextId_++;
    // The slot indexes colliders_, bounds_, shapes_ and seen_ alike, so the four grow together and
    // a freed slot is reused in all of them.
    if (!freeSlots_.empty()) {
        c->slot_ = freeSlots_.back();
        freeSlots_.pop_back();
        colliders_[size_t(c->slot_)] = c;
    } else {
        c->slot_ = int(colliders_.size());
        colliders_.push_back(c);
        bounds_.emplace_back();
        shapes_.emplace_back();
        seen_.push_back(0);
    }
    ids_[c->id_] = c;
    ++live_;
    GameObject& o = c->object();
    o.colliders_.push_back(c);
    // moved relies on this count to skip branches without colliders, so add and remove must change
    // it by matching amounts.
    o.addSubtreeColliders(1);
    // its flags are often set just after it is added: it takes its cells at the next query or step
    queue(c);
}

// dynamics_ is unordered: the last entry fills the hole and its index is updated. When c is itself
// the last entry this still works, because its own index is set to -1 at the end.
void PhysicsWorld::setDynamic(Collider* c, bool on) {
    if (on == (c->dynamicIndex_ >= 0)) return;
    if (on) {
        c->dynamicIndex_ = int(dynamics_.size());
        dynamics_.push_back(c);
        return;
    }
    // Once out of dynamics_ the collider looks for partners no more, so the next step must end the
    // pairs it holds.
    if (!c->touching_.empty() && !c->dropped_) {
        c->dropped_ = true;
        dropped_.push_back(c);
    }
    Collider* last = dynamics_.back();
    dynamics_[size_t(c->dynamicIndex_)] = last;
    last->dynamicIndex_ = c->dynamicIndex_;
    dynamics_.pop_back();
    c->dynamicIndex_ = -1;
}

Collider* PhysicsWorld::byId(uint32_t id) const {
    auto it = ids_.find(id);
    return it == ids_.end() ? nullptr : it->second;
}

// All bookkeeping is finished before any exit is sent, because a handler may call back into the
// world and must find the collider fully gone. The pairs to report are therefore gathered first.
void PhysicsWorld::remove(Collider* c) {
    if (c->slot_ < 0) return;
    const uint32_t id = c->id_;
    std::vector<Pair> gone;
    // pairs_ on the collider counts the pairs it is in on either side, so one that touches nothing
    // skips the scan of the whole table.
    if (c->pairs_ > 0)
        for (auto& [p, stamp] : pairs_)
            if (p.a == id || p.b == id) gone.push_back(p);
    // exits in id order, whatever order the pairs were found in
    std::sort(gone.begin(), gone.end(), [](const Pair& x, const Pair& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
    for (auto& p : gone) {
        pairs_.erase(p);
        if (Collider* other = byId(p.a == id ? p.b : p.a)) --other->pairs_;
    }
    c->pairs_ = 0;
    unplace(c);
    // This may put c on dropped_, so that list is cleaned only afterwards. Its pairs are already
    // erased and must not be ended again by the next step.
    setDynamic(c, false);
    c->touching_.clear();
    c->lookedAt_ = 0;
    if (c->dropped_) {
        dropped_.erase(std::find(dropped_.begin(), dropped_.end(), c));
        c->dropped_ = false;
    }
    if (c->queued_) {
        queued_.erase(std::find(queued_.begin(), queued_.end(), c));
        c->queued_ = false;
    }
    if (c->deferred_) {
        deferred_.erase(std::find(deferred_.begin(), deferred_.end(), c));
        c->deferred_ = false;
    }
    GameObject& o = c->object();
    if (auto it = std::find(o.colliders_.begin(), o.colliders_.end(), c); it != o.colliders_.end()) {
        *it = o.colliders_.back();
        o.colliders_.pop_back();
    }
    o.addSubtreeColliders(-1);
    colliders_[size_t(c->slot_)] = nullptr;
    freeSlots_.push_back(c->slot_);
    c->slot_ = -1;
    ids_.erase(id);
    --live_;
    // the partner still hears the exit; the removed side hears it too while it is live
    for (auto& p : gone) {
        // Looked up again for each pair, since the handler of an earlier exit may have removed
        // this partner.
        Collider* other = byId(p.a == id ? p.b : p.a);
        if (!other) continue;
        sendExit(c, other);
    }
}

void PhysicsWorld::queue(Collider* c) {
    if (c->queued_) return;
    c->queued_ = true;
    queued_.push_back(c);
}

// Queues the colliders of obj and of what hangs below it. With 1 collider of its own and a subtree
// count of 3, it goes on to the children that hold the other 2; with equal counts there is nothing
// below to find.
void PhysicsWorld::moved(GameObject* obj) {
    for (Collider* c : obj->colliders_) queue(c);
    // a character's colliders sit on its root: its bones and props are not visited at all
    if (size_t(obj->subtreeColliders_) == obj->colliders_.size()) return;
    for (GameObject* ch : obj->children_)
        if (ch->subtreeColliders_) moved(ch);
}

// A collider put off by flushStaticSolid and then moved again is on both lists. Its second place
// finds the same cells and returns early.
void PhysicsWorld::flush() {
    // placing never queues, so the lists are stable while they are walked
    for (Collider* c : queued_) {
        c->queued_ = false;
        if (c->slot_ >= 0) place(c);
    }
    queued_.clear();
    for (Collider* c : deferred_) {
        c->deferred_ = false;
        if (c->slot_ >= 0) place(c);
    }
    deferred_.clear();
}

void PhysicsWorld::flushStaticSolid() {
    // every character pushes itself out of the buildings each frame: the characters that moved
    // before it wait for the next full flush rather than take cells twice a frame
    for (Collider* c : queued_) {
        c->queued_ = false;
        if (c->slot_ < 0) continue;
        // Both the old and the new grid count: a solid that has just become dynamic or a trigger
        // must leave the standing solids now, or it would still be found among them.
        if (c->grid_ == StaticSolid || kindOf(c) == StaticSolid) {
            place(c);
        } else if (!c->deferred_) {
            c->deferred_ = true;
            deferred_.push_back(c);
        }
    }
    queued_.clear();
}

// Takes c out of the cells recorded when it was placed, not those of its present bounds, so it
// must run before x0_ to z1_ are overwritten. Emptied cells are erased, which keeps cells.size()
// equal to the number of occupied cells that visitGrid compares with.
void PhysicsWorld::unplace(Collider* c) {
    if (c->grid_ < 0) return;
    if (c->grid_ == StaticSolid) ++staticSolidVersion_;
    if (c->grid_ & 1) ++triggerVersion_;
    Grid& g = grids_[c->grid_];
    auto drop = [c](std::vector<Collider*>& v) {
        auto it = std::find(v.begin(), v.end(), c);
        if (it == v.end()) return;
        *it = v.back();
        v.pop_back();
    };
    if (c->huge_) {
        drop(g.huge);
    } else {
        for (int x = c->x0_; x <= c->x1_; ++x)
            for (int z = c->z0_; z <= c->z1_; ++z) {
                auto it = g.cells.find(key(x, z));
                if (it == g.cells.end()) continue;
                drop(it->second);
                if (it->second.empty()) g.cells.erase(it);
            }
    }
    c->grid_ = -1;
}

// Refreshes shape, bounds and grid from the collider's present state. The versions go up even when
// the cells stay the same, because cached answers depend on the exact bounds.
void PhysicsWorld::place(Collider* c) {
    const WorldShape& w = shapes_[size_t(c->slot_)] = worldShape(*c);
    const Aabb b = bounds_[size_t(c->slot_)] = shapeBounds(w);
    setDynamic(c, c->dynamic);
    const int kind = kindOf(c);
    // new bounds in the same cells change a push-out too
    if (kind == StaticSolid || c->grid_ == StaticSolid) ++staticSolidVersion_;
    // A new version makes resting dynamic solids look again in the next step, as a trigger may
    // have moved onto or off them.
    if ((kind & 1) || (c->grid_ >= 0 && (c->grid_ & 1))) ++triggerVersion_;
    c->placedSinceLook_ = true;
    // Bits are only added here, so the mask may name layers no longer present. It can rule out a
    // whole grid, but the layer of each collider still has to be tested.
    grids_[kind].layers |= 1u << (c->object().layer & 31);  // read at each move, like the shape
    // floor, not a plain cast, keeps the cells even across zero: with a cell size of 4, x = -1
    // belongs to cell -1, while a cast would put it in cell 0 with x = 1.
    const int x0 = int(std::floor(b.min.x / cell_)), x1 = int(std::floor(b.max.x / cell_));
    const int z0 = int(std::floor(b.min.z / cell_)), z1 = int(std::floor(b.max.z / cell_));
    // A collider spanning more than 65 cells on a side goes to a list that each visit of the grid
    // checks, rather than into thousands of cells.
    const bool huge = (x1 - x0) > 64 || (z1 - z0) > 64;
    if (c->grid_ == kind && c->huge_ == huge && (huge || (c->x0_ == x0 && c->x1_ == x1 && c->z0_ == z0 && c->z1_ == z1)))
        return;  // same cells: the new bounds are all it needs
    unplace(c);
    Grid& g = grids_[kind];
    c->grid_ = kind;
    c->huge_ = huge;
    c->x0_ = x0; c->x1_ = x1; c->z0_ = z0; c->z1_ = z1;
    if (huge) {
        g.huge.push_back(c);
        return;
    }
    for (int x = x0; x <= x1; ++x)
        for (int z = z0; z <= z1; ++z) g.cells[key(x, z)].push_back(c);
}

// Calls f once for each collider whose bounds meet the box. One that lies in several cells is
// recognised by its stamp in seen_, so the caller must raise queryStamp_ before each new query. f
// must not place or unplace colliders, because the cell lists are being walked.
template <class F>
void PhysicsWorld::visitGrid(Grid& g, const Aabb& box, F&& f) {
    auto visit = [&](const std::vector<Collider*>& cell) {
        for (Collider* c : cell) {
            uint32_t& s = seen_[size_t(c->slot_)];
            if (s == queryStamp_) continue;
            s = queryStamp_;
            if (!bounds_[size_t(c->slot_)].overlaps(box)) continue;
            f(c);
        }
    };
    if (!g.cells.empty()) {
        int x0 = int(std::floor(box.min.x / cell_)), x1 = int(std::floor(box.max.x / cell_));
        int z0 = int(std::floor(box.min.z / cell_)), z1 = int(std::floor(box.max.z / cell_));
        // Walks whichever is fewer, the cells under the box or the occupied ones: a box over 100
        // by 100 cells in a grid with 300 occupied cells visits 300 lists instead of making 10000
        // lookups. The 64-bit product cannot overflow for a very large box.
        if (int64_t(x1 - x0 + 1) * int64_t(z1 - z0 + 1) > int64_t(g.cells.size())) {
            for (auto& [k, cell] : g.cells) visit(cell);
        } else {
            for (int x = x0; x <= x1; ++x)
                for (int z = z0; z <= z1; ++z) {
                    auto it = g.cells.find(key(x, z));
                    if (it != g.cells.end()) visit(it->second);
                }
        }
    }
    visit(g.huge);
}

template <class F>
void PhysicsWorld::forCandidates(const Aabb& box, bool includeTriggers, uint32_t layerMask, F&& f) {
    // queries between steps see objects where they stand now
    flush();
    // One stamp serves all four grids, since a collider is in one of them at a time.
    ++queryStamp_;
    for (int k = 0; k < 4; ++k)
        if ((includeTriggers || !(k & 1)) && (grids_[k].layers & layerMask)) visitGrid(grids_[k], box, f);
}

void PhysicsWorld::sendEnter(Collider* a, Collider* b) {
    // A handler may destroy either collider, so both are held by Ref and checked before each call.
    // If one is gone after the first side has heard, the second side is not told.
    Ref<Collider> ra(a), rb(b);
    for (auto* c : a->object().getAll<Component>())
        if (c->isActiveAndEnabled() && rb) c->onTriggerEnter(*rb.get());
    if (!ra || !rb) return;
    for (auto* c : b->object().getAll<Component>())
        if (c->isActiveAndEnabled() && ra) c->onTriggerEnter(*ra.get());
}

void PhysicsWorld::sendExit(Collider* a, Collider* b) {
    Ref<Collider> ra(a), rb(b);
    // Unlike an enter, an exit also reaches components that are not active and enabled, since
    // remove, which onDisable calls, sends exits too.
    for (auto* c : a->object().getAll<Component>())
        if (rb && !c->destroyPending_ && c->live_) c->onTriggerExit(*rb.get());
    if (!ra || !rb) return;
    for (auto* c : b->object().getAll<Component>())
        if (ra && !c->destroyPending_ && c->live_) c->onTriggerExit(*ra.get());
}

// Runs in phases: place what changed, end the pairs of dropped colliders, let each dynamic
// collider look around, update the counts, then send exits and after them enters. No handler runs
// until the search is over, so dynamics_ and the grids do not change while they are walked.
void PhysicsWorld::step() {
    // flags set on a dynamic collider after it was placed count from this step on (a crowd's
    // colliders are not in the caches: each is asked for a few places ahead)
    for (size_t k = 0, n = dynamics_.size(); k < n; ++k) {
        if (k + 8 < n) __builtin_prefetch(dynamics_[k + 8]);
        Collider* c = dynamics_[k];
        if (c->grid_ != kindOf(c)) queue(c);
    }
    flush();
    const uint32_t stamp = ++stepStamp_;
    std::vector<Pair> exits, enters;  // empty most steps: nothing allocated
    // the pairs of what is no longer dynamic end: it looks no more
    for (Collider* c : dropped_) {
        c->dropped_ = false;
        if (c->dynamicIndex_ >= 0) continue;  // dynamic again: its next look sorts its pairs out
        for (uint32_t b : c->touching_)
            if (pairs_.erase(Pair{c->id_, b})) exits.push_back(Pair{c->id_, b});
        c->touching_.clear();
        c->lookedAt_ = 0;
    }
    dropped_.clear();
    for (size_t k = 0; k < dynamics_.size(); ++k) {
        Collider* c = dynamics_[k];
        // a character standing among triggers that stand too: the same pairs go on
        if (!c->isTrigger && !c->placedSinceLook_ && c->lookedAt_ == triggerVersion_) continue;
        c->placedSinceLook_ = false;
        c->lookedAt_ = c->isTrigger ? 0 : triggerVersion_;
        // The old list moves to a shared scratch vector, which is empty at this point in each
        // round, so both buffers keep their memory.
        lastTouching_.swap(c->touching_);
        c->touching_.clear();
        const Aabb box = bounds_[size_t(c->slot_)];
        ++queryStamp_;
        auto test = [&](Collider* other) {
            if (other == c || &other->object() == &c->object()) return;
            // two dynamic colliders: count the pair once
            if (other->dynamic && other->id_ < c->id_) return;
            const size_t i = size_t(c->slot_), j = size_t(other->slot_);
            if (!shapesOverlap(shapes_[i], bounds_[i], shapes_[j], bounds_[j])) return;
            auto [it, fresh] = pairs_.try_emplace(Pair{c->id_, other->id_}, stamp);
            // Only a pair not yet in the table is an enter; one that goes on is found there and
            // stays silent.
            if (fresh) enters.push_back(it->first);
            c->touching_.push_back(other->id_);
        };
        // two solid colliders never make a pair: a solid one looks at triggers only
        visitGrid(grids_[StaticTrigger], box, test);
        visitGrid(grids_[DynamicTrigger], box, test);
        if (c->isTrigger) {
            visitGrid(grids_[StaticSolid], box, test);
            visitGrid(grids_[DynamicSolid], box, test);
        }
        // what it touched before and no longer finds: those pairs end (a pair already gone
        // with its other side is not there to end)
        if (lastTouching_.empty()) continue;
        std::vector<uint32_t>& now = c->touching_;
        // Short lists are scanned as they are; sorting pays only when there are more entries to
        // search.
        if (now.size() > 8) std::sort(now.begin(), now.end());
        for (uint32_t b : lastTouching_) {
            const bool still = now.size() > 8 ? std::binary_search(now.begin(), now.end(), b)
                                              : std::find(now.begin(), now.end(), b) != now.end();
            // erase returns 0 when remove has already ended the pair and sent its exit, which
            // prevents a second one.
            if (!still && pairs_.erase(Pair{c->id_, b})) exits.push_back(Pair{c->id_, b});
        }
        lastTouching_.clear();
    }
    auto count = [this](const Pair& p, int d) {
        if (Collider* a = byId(p.a)) a->pairs_ += d;
        if (Collider* b = byId(p.b)) b->pairs_ += d;
    };
    // The counts must be right before the first handler runs, because a handler that removes a
    // collider relies on them to find its pairs.
    for (auto& p : exits) count(p, -1);
    for (auto& p : enters) count(p, +1);
    // deterministic dispatch order
    auto byIds = [](const Pair& x, const Pair& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; };
    std::sort(exits.begin(), exits.end(), byIds);
    std::sort(enters.begin(), enters.end(), byIds);
    for (auto& p : exits) {
        // Resolved just before each call, since an earlier handler may have removed either side.
        Collider* a = byId(p.a);
        Collider* b = byId(p.b);
        if (a && b) sendExit(a, b);
    }
    for (auto& p : enters) {
        Collider* a = byId(p.a);
        Collider* b = byId(p.b);
        // A pair that an earlier handler ended is no longer in the table and gets no enter.
        if (!a || !b || !pairs_.count(p)) continue;
        sendEnter(a, b);
    }
}

std::vector<Collider*> PhysicsWorld::overlapSphere(const glm::vec3& c, float r, uint32_t mask, bool includeTriggers) {
    std::vector<Collider*> out;
    Aabb box{c - glm::vec3(r), c + glm::vec3(r)};
    forCandidates(box, includeTriggers, mask, [&](Collider* col) {
        // The grid's layer mask covers all its colliders together, so each one is tested here. The
        // & 31 keeps the shift within 32 bits.
        if (!(mask & (1u << (col->object().layer & 31)))) return;
        // The grid reflects the flag at the last placing; this reads it as it is now.
        if (!includeTriggers && col->isTrigger) return;
        if (roundOverlapsSphere(shapes_[size_t(col->slot_)], c, r)) out.push_back(col);
    });
    // Cell order depends on the history of moves; sorting by id gives callers a stable order.
    std::sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->id() < b->id(); });
    return out;
}

bool PhysicsWorld::checkSphere(const glm::vec3& c, float r, uint32_t mask, bool includeTriggers) {
    return !overlapSphere(c, r, mask, includeTriggers).empty();
}

glm::vec3 PhysicsWorld::pushOut(glm::vec3 feet, float radius, uint32_t mask, float step) {
    // Written as a negation so that a NaN radius is refused too. Non-finite x or z could not be
    // turned into cell numbers.
    if (!(radius > 0) || !std::isfinite(feet.x) || !std::isfinite(feet.z)) return feet;
    return pushOutOnce(feet, radius, mask, step, nullptr);
}

// Returns the remembered answer when the input and the standing solids are unchanged, otherwise
// computes and stores a new one. The memo belongs to the caller and is rewritten here.
glm::vec3 PhysicsWorld::pushOut(glm::vec3 feet, float radius, PushOutMemo& memo, uint32_t mask, float step) {
    if (!(radius > 0) || !std::isfinite(feet.x) || !std::isfinite(feet.z)) return feet;
    // what is bound for the standing solids takes its cells first, so the version is current
    flushStaticSolid();
    // Compares bits, so 0 and -0 count as different; that costs a new computation but never gives
    // a wrong reuse.
    const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (memo.version == staticSolidVersion_ && same(memo.in, feet) && same(memo.radius, radius) && memo.mask == mask &&
        same(memo.step, step)) {
        // the solids that pushed sit where they sat (any move bumps the version); one that
        // left the mask's layers or went out of play no longer pushes
        bool holds = true;
        for (int i = 0; i < memo.count && holds; ++i) {
            // These plain pointers are read only while the version matches. Taking a standing
            // solid out of its grid raises the version in unplace, so a removed one is not
            // reached.
            const Collider* c = memo.by[i];
            holds = (mask & (1u << (c->object().layer & 31))) && c->isActiveAndEnabled();
        }
        if (holds) {
            ++memoHits_;
            // With this check on, each reuse is also computed afresh and differences are counted;
            // the caller still gets the remembered answer.
            if (checkMemos_) {
                const glm::vec3 fresh = pushOutOnce(feet, radius, mask, step, nullptr);
                if (!same(fresh, memo.out)) ++memoMismatches_;
            }
            return memo.out;
        }
    }
    memo.in = feet;
    memo.radius = radius;
    memo.mask = mask;
    memo.step = step;
    memo.count = 0;
    memo.version = 0;
    const glm::vec3 out = pushOutOnce(feet, radius, mask, step, &memo);
    // count is -1 when more solids pushed than the memo can list. The version then stays 0 and the
    // answer is returned without being stored.
    if (memo.count >= 0) {
        memo.out = out;
        memo.version = staticSolidVersion_;
    }
    return out;
}

// Moves the feet in XZ only and leaves y alone. The body is taken as 2 units tall.
glm::vec3 PhysicsWorld::pushOutOnce(glm::vec3 feet, float radius, uint32_t mask, float step, PushOutMemo* memo) {
    // a few passes settle a body wedged between two solids
    for (int pass = 0; pass < 3; ++pass) {
        bool moved = false;
        Aabb box{feet - glm::vec3(radius, 0, radius), feet + glm::vec3(radius, 2.0f, radius)};
        flushStaticSolid();
        ++queryStamp_;
        // only standing solids push: their own grid
        visitGrid(grids_[StaticSolid], box, [&](Collider* col) {
            // cheapest tests first: most neighbours are plots and props on other layers
            if (col->isTrigger || col->dynamic) return;
            const Aabb b = bounds_[size_t(col->slot_)];
            // Solids whose top is below feet.y + step are stepped over: with feet at 0 and step
            // 0.3, a kerb 0.2 high does not push. Those that start above the body's 2 units do not
            // push either.
            if (b.max.y < feet.y + step || b.min.y > feet.y + 2.0f) return;
            if (!(mask & (1u << (col->object().layer & 31))) || !col->isActiveAndEnabled()) return;
            // Flat coordinates from here on: the y of these vec2 values is world z.
            glm::vec2 p{feet.x, feet.z};
            glm::vec2 lo{b.min.x, b.min.z}, hi{b.max.x, b.max.z};
            glm::vec2 push{0};
            if (col->shape != Shape::Box) {
                // round bodies push out radially from their axis
                glm::vec2 c = (lo + hi) * 0.5f;
                // With bounds 1 wide and a body radius of 0.5, r is 1, so a body 0.6 from the axis
                // is pushed out by 0.4. Right on the axis there is no direction to follow, and +x
                // is used.
                float r = std::min(hi.x - lo.x, hi.y - lo.y) * 0.5f + radius;
                glm::vec2 d = p - c;
                float len = glm::length(d);
                if (len >= r) return;
                push = len > 1e-5f ? d / len * (r - len) : glm::vec2(r, 0);
            } else {
                // A box pushes by its world bounds. q is the nearest point of that rectangle, and
                // equals p when the centre is inside.
                glm::vec2 q = glm::clamp(p, lo, hi);
                glm::vec2 d = p - q;
                float len = glm::length(d);
                if (len >= radius) return;
                if (len > 1e-5f) {
                    push = d / len * (radius - len);
                } else {
                    // inside: leave by the nearest side
                    float l = p.x - lo.x, rr = hi.x - p.x, dn = p.y - lo.y, up = hi.y - p.y;
                    // The push covers the way to the side plus the body's radius: 0.2 inside the
                    // low x side with radius 0.5 gives -0.7, which ends 0.5 outside.
                    float m = std::min({l, rr, dn, up});
                    if (m == l) push = {-(l + radius), 0};
                    else if (m == rr) push = {rr + radius, 0};
                    else if (m == dn) push = {0, -(dn + radius)};
                    else push = {0, up + radius};
                }
            }
            // Later solids in this pass see the moved feet, but the search box stays where the
            // pass began. The next pass builds a new one and finds neighbours that the push
            // brought near.
            feet.x += push.x;
            feet.z += push.y;
            moved = true;
            if (memo && memo->count >= 0) {
                // too many to check again: this answer is not kept
                if (memo->count == PushOutMemo::kMaxBy) memo->count = -1;
                else memo->by[memo->count++] = col;
            }
        });
        // A pass without a push means the feet are clear of what was found, so the remaining
        // passes would change nothing.
        if (!moved) break;
    }
    return feet;
}

std::optional<RayHit> PhysicsWorld::raycast(const glm::vec3& origin, const glm::vec3& dirIn, float maxDist,
                                            uint32_t mask, bool includeTriggers) {
    float len = glm::length(dirIn);
    if (len <= 0 || maxDist <= 0) return std::nullopt;
    // The direction is normalised for Collider::raycast, so the hit distance is in world units
    // whatever length the caller passed.
    glm::vec3 dir = dirIn / len;
    // The cap keeps the search box finite when maxDist is very large or infinite.
    glm::vec3 end = origin + dir * std::min(maxDist, 1e4f);
    Aabb box{glm::min(origin, end), glm::max(origin, end)};
    std::optional<RayHit> best;
    forCandidates(box, includeTriggers, mask, [&](Collider* col) {
        if (!(mask & (1u << (col->object().layer & 31)))) return;
        if (!includeTriggers && col->isTrigger) return;
        // The nearest hit wins; at equal distances the first one visited is kept.
        if (auto t = col->raycast(origin, dir, maxDist))
            if (!best || *t < best->distance) best = RayHit{col, *t, origin + dir * *t};
    });
    return best;
}

}  // namespace pa
