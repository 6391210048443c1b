#pragma once
#include <string>

#include "platform/engine.h"

namespace pa {

// One JSON line: seconds, frames, wall_ms, inventory, produced, upgrades, workers.
std::string summaryLine(Engine& engine, double wallMs);
std::string reportHeader(Engine& engine);
std::string reportRow(Engine& engine);

}  // namespace pa
