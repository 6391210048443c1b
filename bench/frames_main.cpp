// The island's logic frame over ten game minutes, as thread-CPU time: a short quiet window
// hides the minutes in which workers run out of seeds, so every frame of every minute counts.
//   pa_bench_frames [workers...] [--minutes N] [--wall-limit S] [--world]
// Prints one CSV line per worker count: workers,median_minute_us,worst_minute_us,minutes.
// --world: the whole world instead of the first island: a fresh store is played (unmeasured)
// until every island is open, then the workers are hired out over every warehouse's kind of
// worker; a last line "save_on_pause_ms,median,worst,count" times the pause save of it.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ai/timed_workers.h"
#include "core/inventory.h"
#include "economy/warehouse.h"
#include "game/game.h"
#include "platform/scene.h"
#include "platform/log.h"

using namespace pa;

namespace {
double threadCpuUs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

std::unique_ptr<Game> startIsland(int workers, const std::string& dir) {
    GameOptions o;
    o.headless = true;
    o.autoplay = true;
    o.autosaveSeconds = 0;
    o.dataDir = dir;
    std::filesystem::remove_all(o.dataDir);
    auto g = std::make_unique<Game>(o);
    if (!g->start()) return nullptr;
    const Template* t = g->engine().assets().findTemplate("FarmerWorker");
    // the first is hired at its warehouse as a player hires one (paid for with coins given for
    // it), so the game counts its workers as hired; the rest are placed beside it
    int placed = 0;
    if (workers > 0)
        for (Warehouse* w : g->engine().activeScene()->findComponents<Warehouse>(true))
            if (w->_workerPrefab == t && w->_inventory && !w->HasWorker()) {
                w->_inventory->AddResource(w->_currency, w->GetHirePrice());
                w->HireWorker();
                placed = w->HasWorker() ? 1 : 0;
                break;
            }
    for (int i = placed; i < workers && t; ++i)
        g->engine().instantiate(t, glm::vec3(-9 + float(i % 10) * 0.6f, 0, 12 - float(i / 10) * 0.6f), glm::quat(1, 0, 0, 0));
    return g;
}

// What the workers brought to their warehouses: the same order of production at every build.
long long delivered(Game& g) {
    long long n = 0;
    for (Scene* s : {&g.engine().persistent(), g.engine().activeScene()})
        if (s)
            for (Warehouse* w : s->findComponents<Warehouse>(true)) n += w->TotalAmount();
    return n;
}

// Plays a fresh store until every island is open (at most six game hours); true when they are.
bool openWholeWorld(const std::string& dir) {
    GameOptions o;
    o.headless = true;
    o.autoplay = true;
    o.autosaveSeconds = 0;
    o.dataDir = dir;
    std::filesystem::remove_all(o.dataDir);
    Game g(o);
    if (!g.start()) return false;
    // every island template is an island to open
    int all = 1;
    while (g.engine().assets().findTemplate("Islands/Island_" + std::to_string(all + 1))) ++all;
    for (int s = 0; s < 6 * 3600 && g.islandsInWorld() < all; ++s)
        for (int f = 0; f < 60; ++f) g.frame(1.0f / 60);
    const bool open = g.islandsInWorld() >= all;
    std::fprintf(stderr, "whole world: %d of %d islands open after %.0f game s\n", g.islandsInWorld(), all,
                 g.services().clock.time());
    g.quit();
    return open;
}

// The whole world's store with workers of every kind a warehouse hires, spread over them.
std::unique_ptr<Game> startWorld(int workers, const std::string& dir) {
    GameOptions o;
    o.headless = true;
    o.autoplay = true;
    o.autosaveSeconds = 0;
    o.dataDir = dir;
    auto g = std::make_unique<Game>(o);
    if (!g->start()) return nullptr;
    // the workers an advert hires for a while (choppers, the wizard) stand in the world: all of
    // them work, and warehouse workers of every kind make up the rest
    const auto timed = g->engine().activeScene()->findComponents<TimedWorker>();
    for (TimedWorker* t : timed) t->Activate();
    std::vector<Warehouse*> homes;
    for (Warehouse* w : g->engine().activeScene()->findComponents<Warehouse>(true))
        if (w->_workerPrefab) homes.push_back(w);
    std::fprintf(stderr, "whole world: %d islands, %zu timed workers, %zu kinds of warehouse worker\n",
                 g->islandsInWorld(), timed.size(), homes.size());
    workers -= int(timed.size());
    for (int i = 0; i < workers && !homes.empty(); ++i) {
        Warehouse* w = homes[size_t(i) % homes.size()];
        const glm::vec3 at = w->WorkerSpawnPosition() + glm::vec3(float(i % 5) * 0.6f, 0, float(i / 5 % 5) * 0.6f);
        g->engine().instantiate(w->_workerPrefab, at, w->WorkerSpawnRotation());
    }
    return g;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t k = v.size();
    return k == 0 ? 0 : k % 2 ? v[k / 2] : (v[k / 2 - 1] + v[k / 2]) / 2;
}
}  // namespace

int main(int argc, char** argv) {
    Log::setQuiet(true);
    std::vector<int> counts;
    int minutes = 10;
    bool world = false;
    double wallLimit = 600;  // seconds per worker count: a slow build still finishes
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--minutes" && i + 1 < argc) minutes = std::atoi(argv[++i]);
        else if (a == "--wall-limit" && i + 1 < argc) wallLimit = std::atof(argv[++i]);
        else if (a == "--world") world = true;
        else counts.push_back(std::atoi(a.c_str()));
    }
    if (counts.empty()) counts = {1, 10, 50, 200, 1000};
    const std::string dir = (std::filesystem::temp_directory_path() / ("pa-frames-" + std::to_string(::getpid()))).string();
    const std::string worldDir = dir + "-world";
    if (world && !openWholeWorld(worldDir)) {
        std::fprintf(stderr, "the autoplay player did not open every island in six game hours\n");
        return 1;
    }
    std::printf("workers,median_minute_us,worst_minute_us,minutes\n");
    std::vector<double> saves;
    for (int n : counts) {
        auto g = world ? startWorld(n, worldDir) : startIsland(n, dir);
        if (!g) {
            std::fprintf(stderr, "content failed to load\n");
            return 1;
        }
        const auto wall0 = std::chrono::steady_clock::now();
        std::vector<double> perMinute;  // mean frame cost of each game minute
        for (int m = 0; m < minutes; ++m) {
            const double t0 = threadCpuUs();
            for (int f = 0; f < 3600; ++f) g->frame(1.0f / 60);
            if (world)  // an advert's five minutes are up: hired again
                for (TimedWorker* t : g->engine().activeScene()->findComponents<TimedWorker>())
                    if (!t->isActive) t->Activate();
            perMinute.push_back((threadCpuUs() - t0) / 3600.0);
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count() > wallLimit) break;
        }
        std::vector<double> sorted = perMinute;
        std::sort(sorted.begin(), sorted.end());
        const size_t k = sorted.size();
        const double median = k % 2 ? sorted[k / 2] : (sorted[k / 2 - 1] + sorted[k / 2]) / 2;
        std::printf("%s%d,%.1f,%.1f,%zu\n", world ? "world" : "", n, median, sorted.back(), k);
        std::fflush(stdout);
        std::fprintf(stderr, "%d workers: %lld delivered to warehouses, %d hired; minutes (us):", n, delivered(*g),
                     g->workersHired());
        for (double m : perMinute) std::fprintf(stderr, " %.0f", m);
        std::fprintf(stderr, "\n");
        if (world)
            for (int i = 0; i < 20; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                g->pause(true);
                saves.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
                g->pause(false);
                for (int f = 0; f < 30; ++f) g->frame(1.0f / 60);
            }
        g.reset();
        std::filesystem::remove_all(dir);
    }
    if (world) {
        std::printf("save_on_pause_ms,%.2f,%.2f,%zu\n", median(saves), *std::max_element(saves.begin(), saves.end()),
                    saves.size());
        std::filesystem::remove_all(worldDir);
    }
    return 0;
}
