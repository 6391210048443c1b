// Game-logic costs of the first island: a full save and loading the content.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "core/inventory.h"
#include "game/game.h"
#include "platform/log.h"
#include "platform/navigation.h"

using namespace pa;

namespace {
std::unique_ptr<Game> startIsland(int workers) {
    Log::setQuiet(true);
    GameOptions o;
    o.headless = true;
    o.autoplay = true;
    o.autosaveSeconds = 0;
    o.dataDir = (std::filesystem::temp_directory_path() / ("pa-bench-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(o.dataDir);
    auto g = std::make_unique<Game>(o);
    if (!g->start()) return nullptr;
    const Template* t = g->engine().assets().findTemplate("FarmerWorker");
    for (int i = 0; i < workers && t; ++i)
        g->engine().instantiate(t, glm::vec3(-9 + float(i % 10) * 0.6f, 0, 12 - float(i / 10) * 0.6f), glm::quat(1, 0, 0, 0));
    for (int i = 0; i < 600; ++i) g->frame(1.0f / 60);  // settle into play
    return g;
}
}  // namespace

// The island frame with workers is measured over whole game minutes: see frames_main.cpp.

static void BM_SaveOnPause(benchmark::State& state) {
    auto g = startIsland(10);
    if (!g) {
        state.SkipWithError("content failed to load");
        return;
    }
    for (int i = 0; i < 60 * 600; ++i) g->frame(1.0f / 60);  // ten minutes in: a fuller state
    for (auto _ : state) g->saveNow();
}
BENCHMARK(BM_SaveOnPause)->Unit(benchmark::kMillisecond);

static void BM_ContentLoad(benchmark::State& state) {
    Log::setQuiet(true);
    for (auto _ : state) {
        auto prefs = makeMemoryPrefs();  // outlives the engine, whose teardown saves
        Engine e(PA_CONTENT_DIR);
        e.services().prefs = prefs.get();
        registerGameTypes(e.types());
        e.loadAssets();
        e.loadScene("Main");
    }
}
BENCHMARK(BM_ContentLoad)->Unit(benchmark::kMillisecond);

// The first island's navigation mesh from its ground: built (0) or read from a kept file (1).
static void BM_NavigationMesh(benchmark::State& state) {
    auto g = startIsland(0);
    NavMeshSurface* surface = g ? NavMeshSurface::Find(*g->engine().activeScene()) : nullptr;
    if (!surface) {
        state.SkipWithError("no navigation surface on the island");
        return;
    }
    const std::string kept = (std::filesystem::temp_directory_path() / ("pa-bench-nav-" + std::to_string(::getpid()))).string();
    auto& dirs = g->services().cacheDirs;
    dirs = {kept};
    surface->Rebuild();  // leaves a kept file
    surface->Mesh();
    if (state.range(0) == 0) dirs.clear();
    for (auto _ : state) {
        surface->Rebuild();
        benchmark::DoNotOptimize(surface->Mesh().Ready());
    }
    std::filesystem::remove_all(kept);
}
BENCHMARK(BM_NavigationMesh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The summary line of an inventory with as many types as a save may bring: linear in them.
static void BM_SummaryOfALargeInventory(benchmark::State& state) {
    auto g = startIsland(0);
    if (!g) {
        state.SkipWithError("content failed to load");
        return;
    }
    auto* inv = g->engine().assets().get<InventoryDataContext>("Inventory");
    for (int64_t i = 0; i < state.range(0); ++i) inv->AddResource("Type" + std::to_string(i), 1);
    for (auto _ : state) benchmark::DoNotOptimize(g->summary(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SummaryOfALargeInventory)->Arg(1000)->Arg(10000)->Complexity()->Unit(benchmark::kMillisecond);
