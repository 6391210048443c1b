/*
 * Writes a step's name and the wall clock in nanoseconds to stderr; the environment is read once,
 * at the first call.
 */
#include "platform/start_stamp.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace pa {

void startStamp(const char* step) {
    static const bool on = std::getenv("PA_STAMP_START") != nullptr;
    if (!on) return;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::fprintf(stderr, "start-stamp %s %lld\n", step, (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
}

}  // namespace pa
