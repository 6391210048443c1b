// The island's logic frame over ten game minutes, as thread-CPU time: a short quiet window
// hides the minutes in which workers run out of seeds, so every frame of every minute counts.
//   pa_bench_frames [workers...] [--minutes N] [--wall-limit S]
// Prints one CSV line per worker count: workers,median_minute_us,worst_minute_us,minutes.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/game.h"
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
    for (int i = 0; i < workers && t; ++i)
        g->engine().instantiate(t, glm::vec3(-9 + float(i % 10) * 0.6f, 0, 12 - float(i / 10) * 0.6f), glm::quat(1, 0, 0, 0));
    return g;
}
}  // namespace

int main(int argc, char** argv) {
    Log::setQuiet(true);
    std::vector<int> counts;
    int minutes = 10;
    double wallLimit = 600;  // seconds per worker count: a slow build still finishes
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--minutes" && i + 1 < argc) minutes = std::atoi(argv[++i]);
        else if (a == "--wall-limit" && i + 1 < argc) wallLimit = std::atof(argv[++i]);
        else counts.push_back(std::atoi(a.c_str()));
    }
    if (counts.empty()) counts = {1, 10, 50, 200, 1000};
    const std::string dir = (std::filesystem::temp_directory_path() / ("pa-frames-" + std::to_string(::getpid()))).string();
    std::printf("workers,median_minute_us,worst_minute_us,minutes\n");
    for (int n : counts) {
        auto g = startIsland(n, dir);
        if (!g) {
            std::fprintf(stderr, "content failed to load\n");
            return 1;
        }
        const auto wall0 = std::chrono::steady_clock::now();
        std::vector<double> perMinute;  // mean frame cost of each game minute
        for (int m = 0; m < minutes; ++m) {
            const double t0 = threadCpuUs();
            for (int f = 0; f < 3600; ++f) g->frame(1.0f / 60);
            perMinute.push_back((threadCpuUs() - t0) / 3600.0);
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count() > wallLimit) break;
        }
        std::vector<double> sorted = perMinute;
        std::sort(sorted.begin(), sorted.end());
        const size_t k = sorted.size();
        const double median = k % 2 ? sorted[k / 2] : (sorted[k / 2 - 1] + sorted[k / 2]) / 2;
        std::printf("%d,%.1f,%.1f,%zu\n", n, median, sorted.back(), k);
        std::fflush(stdout);
        g.reset();
        std::filesystem::remove_all(dir);
    }
    return 0;
}
