// Cost of one frame of loose pieces in the debris world: a shattered block's worth of
// pieces flying apart and settling, as the number of blocks broken at once grows.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/debris.h"

using namespace pa;

static void BM_DebrisFrameAfterABreak(benchmark::State& state) {
    const int blocks = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        DebrisWorld w;
        for (int b = 0; b < blocks; ++b)
            for (int k = 0; k < 12; ++k) {
                const glm::vec3 at(float(b) * 3.0f + float(k % 2) * 0.7f, 0.25f + float(k / 4) * 0.5f,
                                   float((k / 2) % 2) * 0.7f);
                const auto id = w.addBox(glm::vec3(0.34f, 0.24f, 0.34f), at, glm::quat(1, 0, 0, 0), 1);
                w.setDynamic(id, true);
                w.applyExplosion(id, glm::vec3(float(b) * 3.0f + 0.35f, 0, 0.35f), 300, 6);
            }
        state.ResumeTiming();
        // the 1.5 s the pieces live after the last hit, at 60 frames a second
        for (int f = 0; f < 90; ++f) w.step(1.0f / 60);
        benchmark::DoNotOptimize(w.steps());
    }
    state.SetItemsProcessed(state.iterations() * 90);
    state.counters["bodies"] = double(blocks * 12);
}
BENCHMARK(BM_DebrisFrameAfterABreak)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMicrosecond);
