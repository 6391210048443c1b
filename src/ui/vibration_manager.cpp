#include "ui/vibration_manager.h"

namespace pa {

double VibrationManager::lastPlayed = 0;
bool VibrationManager::played = false;

void VibrationManager::Haptic(Services& s) {
    double now = s.clock.time();
    // a pulse exactly one gap after the last is still dropped; the slack absorbs float steps
    if (played && now - lastPlayed <= vibrationGap + 1e-4) return;
    if (s.haptics) s.haptics->lightImpact();
    lastPlayed = now;
    played = true;
}

void VibrationManager::Reset() {
    lastPlayed = 0;
    played = false;
}

}  // namespace pa
