/*
 * Gives gameplay code one function per report, so callers need not know the record types. Each
 * function fills a fresh record on the stack and passes it to AnalyticsSystem::Track before
 * returning; no state is kept between calls. Amounts are copied as given: nothing here checks
 * ranges or signs, or works out what is left.
 */
#include "analytics/reports.h"

#include "analytics/analytics_system.h"

namespace pa::analytics {

namespace {
// T picks the record type and thereby its event id, so gains and costs share one body. It must
// have the four fields set here and a default constructor.
template <class T>
void raw(const std::string& type, int32_t change, int32_t left, const std::string& method) {
    T e;
    e.rawmaterial_type = type;
    e.change_rawmaterial = change;
    e.rawmaterialcyleft = left;
    e.method = method;
    AnalyticsSystem::Track(e);
}
template <class T>
void currency(int32_t change, int32_t left, const std::string& method) {
    T e;
    e.currency_change = change;
    e.currency_left = left;
    e.method = method;
    AnalyticsSystem::Track(e);
}
}  // namespace

void RawMaterialGet(const std::string& type, int32_t change, int32_t left, const std::string& method) {
    raw<gt_rawmaterial_get>(type, change, left, method);
}
void RawMaterialCost(const std::string& type, int32_t change, int32_t left, const std::string& method) {
    raw<gt_rawmaterial_cost>(type, change, left, method);
}
void SeedsGet(const std::string& type, int32_t change, int32_t left, const std::string& method) {
    gt_seeds_get e;
    e.seeds_type = type;
    e.change_seeds = change;
    e.seeds_left = left;
    e.method = method;
    AnalyticsSystem::Track(e);
}
void SeedsCost(const std::string& type, int32_t change, int32_t left, const std::string& automation,
               const std::string& method) {
    gt_seeds_cost e;
    e.seeds_type = type;
    e.change_seeds = change;
    e.seeds_left = left;
    // automation and method are both strings and sit side by side in the parameters, so a swapped
    // call still compiles.
    e.automation = automation;
    e.method = method;
    AnalyticsSystem::Track(e);
}
void CurrencyGet(int32_t change, int32_t left, const std::string& method) { currency<gt_currency_get>(change, left, method); }
// LandAnalytics::Report already tracks gt_currency_cost for a land unlock; calling this as well
// would count that cost twice.
void CurrencyCost(int32_t change, int32_t left, const std::string& method) { currency<gt_currency_cost>(change, left, method); }
void AiUse(const std::string& id, int32_t useTimes, int32_t speed) {
    gt_ai_use e;
    e.id = id;
    e.ai_use_times = useTimes;
    e.ai_speed = speed;
    AnalyticsSystem::Track(e);
}
void StorageUse(const std::string& id, int32_t level, int32_t fullTimes, int32_t amount) {
    gt_storage_use e;
    e.storage_id = id;
    e.storage_level = level;
    e.storage_full_times = fullTimes;
    e.storage_amount = amount;
    AnalyticsSystem::Track(e);
}
void AdButtonClick(const std::string& adType, const std::string& adPosition) {
    gt_ad_button_click e;
    // Replaces the record's "rv" default even when adType is empty.
    e.ad_type = adType;
    e.ad_position = adPosition;
    AnalyticsSystem::Track(e);
}
void GetSkin(const std::string& skinId) {
    gt_game_getskin e;
    e.skin_id = skinId;
    AnalyticsSystem::Track(e);
}
void GetVehicle(const std::string& vehicleId) {
    gt_game_vehicle e;
    e.vehicle_id = vehicleId;
    AnalyticsSystem::Track(e);
}

}  // namespace pa::analytics
