#pragma once
// Light haptic pulses, at most one per vibrationGap so bursts of feedback do not buzz.
#include "platform/services.h"

namespace pa {

struct Services;

class VibrationManager {
public:
    static constexpr double vibrationGap = 0.1;  // seconds of game time
    static void Haptic(Services& s);
    // Forgets the last pulse (a new run, tests).
    static void Reset();

private:
    static double lastPlayed;
    static bool played;
};

}  // namespace pa
