#pragma once
// Land unlock reports ("gt_currency_cost", "gt_land_unlock"): raised by island spots and
// field extension pads, heard by the analytics bridge.
#include <cstdint>
#include <string>

#include "core/callback.h"

namespace pa {

struct GtCurrencyCost {
    int32_t currency_change = 0;
    int32_t currency_left = 0;
    std::string method;
};
struct GtLandUnlock {
    std::string land_id;
    int32_t land_sequence = 0;
    std::string land_type;
    std::string unlock_result;  // "success" or "fail"
};

struct LandAnalytics {
    static Callback<const GtCurrencyCost&> onCurrencyCost;
    static Callback<const GtLandUnlock&> onLandUnlock;
    // Both reports for land number `land`: the currency spent and the unlock's result.
    static void Report(int32_t change, int32_t left, int32_t land, const std::string& landType, bool success);
};

}  // namespace pa
