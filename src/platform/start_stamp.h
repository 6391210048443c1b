#pragma once
// PA_STAMP_START=1: one stderr line per start-up step, "start-stamp <step> <wall ns>", so a
// cold start can be traced from outside without a profiler. Costs one branch otherwise.
namespace pa {
void startStamp(const char* step);
}  // namespace pa
