#include <cmath>
#include "game/summary.h"

namespace pa {

std::string summaryLine(Engine& engine, double wallMs) {
    OrderedJson j;
    j["seconds"] = std::round(engine.services().clock.time() * 1000.0) / 1000.0;
    j["frames"] = engine.services().clock.frame();
    j["wall_ms"] = std::round(wallMs);
    j["inventory"] = OrderedJson::object();
    return j.dump();
}

std::string reportHeader(Engine&) { return "time,coins,workers\n"; }
std::string reportRow(Engine& engine) { return std::to_string(int(engine.services().clock.time())) + ",0,0\n"; }

}  // namespace pa
