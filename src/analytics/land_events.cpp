#include "analytics/land_events.h"

namespace pa {

Callback<const GtCurrencyCost&> LandAnalytics::onCurrencyCost;
Callback<const GtLandUnlock&> LandAnalytics::onLandUnlock;

void LandAnalytics::Report(int32_t change, int32_t left, int32_t land, const std::string& landType, bool success) {
    onCurrencyCost.Invoke(GtCurrencyCost{change, left, "unlock_land_" + std::to_string(land)});
    onLandUnlock.Invoke(GtLandUnlock{"land_" + std::to_string(land), land, landType, success ? "success" : "fail"});
}

}  // namespace pa
