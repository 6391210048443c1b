/*
 * Works out from the game clock whether the tool boost is running and how large the work radius
 * is, so no timer has to expire it.
 */
#include "activities/activity_ads.h"

#include <algorithm>

#include "platform/services.h"

namespace pa {

float ActivityAdsSO::Now() const { return services ? float(services->clock.time()) : 0.0f; }

bool ActivityAdsSO::CanIncreaseRadius() const { return endRadiusTime - Now() <= 0.0f; }

void ActivityAdsSO::IncreaseFarmingRadius() {
    if (!CanIncreaseRadius()) return;  // a running boost is not extended
    // Started at 500 s, the boost ends at 680 s.
    endRadiusTime = std::max(endRadiusTime, Now()) + kBoostSeconds;
}

bool ActivityAdsSO::IsActive() const { return endRadiusTime > Now(); }

float ActivityAdsSO::GetRadiusMultiplier() const { return IsActive() ? radiusMultiplier : defaultFarmingRadius; }

}  // namespace pa
