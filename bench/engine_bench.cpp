// Frame cost of the headless runtime as the number of trigger objects grows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/scene.h"

using namespace pa;

namespace {
// Gives each area something to notify while declining per-frame updates of its own.
struct Listener : Component {
    int hits = 0;
    void onTriggerEnter(Collider&) override { ++hits; }
    bool wantsUpdate() const override { return false; }
};
// Follows a curve that stays within 40 units of the origin on both axes, so walkers keep entering
// and leaving areas near the middle.
struct Walker : Component {
    float t = 0;
    void update() override {
        t += services().clock.dt();
        object().setPosition({std::sin(t) * 40.0f, 0, std::cos(t * 0.7f) * 40.0f});
    }
};
}  // namespace

static void BM_FrameWithTriggerObjects(benchmark::State& state) {
    Services services;
    Scene scene(services);
    const int n = int(state.range(0));
    // The smallest square that holds n objects: 1000 gives 32 per side, 10000 gives 100 and 100000
    // gives 317.
    const int side = int(std::ceil(std::sqrt(double(n))));
    for (int i = 0; i < n; ++i) {
        GameObject* o = scene.createObject("area");
        // Areas stand 3 apart with radius 1, so neighbours do not overlap. With 32 per side the
        // columns run from -48 to 45, roughly centred on the walkers.
        o->setPosition({float(i % side) * 3.0f - side * 1.5f, 0, float(i / side) * 3.0f - side * 1.5f});
        auto* c = o->addComponent<Collider>();
        c->isTrigger = true;
        c->radius = 1.0f;
        o->addComponent<Listener>();
    }
    for (int w = 0; w < 10; ++w) {
        GameObject* p = scene.createObject("walker");
        p->tag = "Player";
        auto col = std::make_unique<Collider>();
        col->dynamic = true;  // characters are built dynamic, as content does
        col->shape = Shape::Capsule;
        p->attach(std::move(col));
        // Different starting times spread the ten walkers along the same curve.
        p->addComponent<Walker>()->t = float(w);
    }
    for (auto _ : state) {
        // The clock moves first because Walker reads its dt during the tick.
        services.clock.advance(1.0f / 60.0f);
        scene.tick();
    }
    state.counters["objects"] = double(n);
    // Passes n to the complexity fit requested at registration.
    state.SetComplexityN(n);
}
BENCHMARK(BM_FrameWithTriggerObjects)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Complexity();



// One static collider moves, then a query brings the grid up to date: the cost of a change
// must not depend on how many statics stand around.
static void BM_StaticColliderChange(benchmark::State& state) {
    Services services;
    Scene scene(services);
    const int n = int(state.range(0));
    const int side = int(std::ceil(std::sqrt(double(n))));
    std::vector<GameObject*> movers;
    for (int i = 0; i < n; ++i) {
        GameObject* o = scene.createObject("prop");
        o->setPosition({float(i % side) * 2.0f, 0, float(i / side) * 2.0f});
        o->addComponent<Collider>()->radius = 0.5f;
        // Picks evenly spaced movers: 10000 / 16 is 625, so objects 0, 625 and so on up to 9375
        // give 16. The count must be at least 16, or the division yields 0 and the modulo fails.
        if (i % (n / 16) == 0) movers.push_back(o);
    }
    scene.physics().overlapSphere({0, 0, 0}, 1);  // everything placed
    size_t k = 0;
    float t = 0;
    for (auto _ : state) {
        GameObject* o = movers[k++ % movers.size()];
        // Each step is 3 units long and only its direction turns with t.
        t += 0.37f;
        o->setPosition(o->position() + glm::vec3(std::sin(t) * 3.0f, 0, std::cos(t) * 3.0f));
        // The query sits far from the grid, which starts at 0, so little but the update is
        // measured.
        benchmark::DoNotOptimize(scene.physics().checkSphere({-100, 0, -100}, 0.1f));
    }
    state.counters["statics"] = double(n);
}
BENCHMARK(BM_StaticColliderChange)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
