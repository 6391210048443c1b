/*
 * Turns one land unlock attempt into two reports, each delivered twice: first to the callbacks,
 * then as a tracked record built from the same values.
 */
#include "analytics/land_events.h"

#include "analytics/analytics_system.h"

namespace pa {

Callback<const GtCurrencyCost&> LandAnalytics::onCurrencyCost;
Callback<const GtLandUnlock&> LandAnalytics::onLandUnlock;

void LandAnalytics::Report(int32_t change, int32_t left, int32_t land, const std::string& landType, bool success) {
    // Land 3 gives method "unlock_land_3", land_id "land_3" and land_sequence 3; the cost is
    // reported even when success is false.
    GtCurrencyCost cost{change, left, "unlock_land_" + std::to_string(land)};
    GtLandUnlock unlock{"land_" + std::to_string(land), land, landType, success ? "success" : "fail"};
    onCurrencyCost.Invoke(cost);
    onLandUnlock.Invoke(unlock);
    gt_currency_cost c;
    c.currency_change = cost.currency_change;
    c.currency_left = cost.currency_left;
    c.method = cost.method;
    AnalyticsSystem::Track(c);
    gt_land_unlock u;
    u.land_id = unlock.land_id;
    u.land_type = unlock.land_type;
    u.land_sequence = unlock.land_sequence;
    u.unlock_result = unlock.unlock_result;
    AnalyticsSystem::Track(u);
}

}  // namespace pa
