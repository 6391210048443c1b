/*
 * Defines one struct per gameplay event, with public fields and a constructor that sets the id.
 * Callers fill a concrete type, while the dispatcher receives it as a const TrackedEvent& and has
 * to match eventId to the type before it can read the fields. Ids and types must therefore stay
 * paired, and a new record also needs an entry in AnalyticsSystem's catalogue, or Describe returns
 * false for it. The raw material and currency pairs each share a base struct for their fields, but
 * every record keeps its own id.
 */
#pragma once
// Typed gameplay analytics records. Callers create one, fill its fields and hand it to
// AnalyticsSystem::Track; the record is not kept. Each record's eventId is set by its type.
#include <cstdint>
#include <string>

namespace pa {

struct TrackedEvent {
    std::string eventId;
    std::string ABT;  // not read: the dispatcher takes the channel itself
    // explicit stops a plain string from being passed to Track as if it were a record.
    explicit TrackedEvent(std::string id) : eventId(std::move(id)) {}
    // Makes the type polymorphic, so a reference to the base can be checked with dynamic_cast.
    virtual ~TrackedEvent() = default;
};

struct Login : TrackedEvent {
    Login() : TrackedEvent("Login") {}
};
// AnalyticsSystem holds one of these as a member, unlike the records that callers build per
// report.
struct Event_GameRunTime : TrackedEvent {
    float time = 0;
    Event_GameRunTime() : TrackedEvent("Event_GameRunTime") {}
};
struct gt_ad_button_click : TrackedEvent {
    std::string ad_type = "rv";
    std::string ad_position;
    gt_ad_button_click() : TrackedEvent("gt_ad_button_click") {}
};
struct gt_ad_show_end : TrackedEvent {
    std::string ad_type, ad_position, result;
    gt_ad_show_end() : TrackedEvent("gt_ad_show_end") {}
};
struct gt_game_getskin : TrackedEvent {
    std::string skin_id;
    gt_game_getskin() : TrackedEvent("gt_game_getskin") {}
};
struct gt_game_vehicle : TrackedEvent {
    std::string vehicle_id;
    gt_game_vehicle() : TrackedEvent("gt_game_vehicle") {}
};
// Has no id of its own: the inherited constructor makes each derived record supply one.
struct RawMaterialFields : TrackedEvent {
    std::string rawmaterial_type;
    int32_t change_rawmaterial = 0;
    int32_t rawmaterialcyleft = 0;
    std::string method;
    using TrackedEvent::TrackedEvent;
};
struct gt_rawmaterial_get : RawMaterialFields {
    gt_rawmaterial_get() : RawMaterialFields("gt_rawmaterial_get") {}
};
struct gt_rawmaterial_cost : RawMaterialFields {
    gt_rawmaterial_cost() : RawMaterialFields("gt_rawmaterial_cost") {}
};
struct gt_seeds_get : TrackedEvent {
    std::string seeds_type;
    int32_t change_seeds = 0;
    int32_t seeds_left = 0;
    std::string method;
    gt_seeds_get() : TrackedEvent("gt_seeds_get") {}
};
struct gt_seeds_cost : TrackedEvent {
    std::string seeds_type;
    int32_t change_seeds = 0;
    int32_t seeds_left = 0;
    std::string automation;  // sent as "auto"
    std::string method;
    gt_seeds_cost() : TrackedEvent("gt_seeds_cost") {}
};
struct CurrencyFields : TrackedEvent {
    int32_t currency_change = 0;
    int32_t currency_left = 0;
    std::string method;
    using TrackedEvent::TrackedEvent;
};
struct gt_currency_get : CurrencyFields {
    gt_currency_get() : CurrencyFields("gt_currency_get") {}
};
// Tracked from both the CurrencyCost report and LandAnalytics::Report.
struct gt_currency_cost : CurrencyFields {
    gt_currency_cost() : CurrencyFields("gt_currency_cost") {}
};
// Sent under "game_functionui", without the prefix.
struct gt_game_functionui : TrackedEvent {
    std::string function_click;
    gt_game_functionui() : TrackedEvent("game_functionui") {}
};
struct gt_ai_use : TrackedEvent {
    std::string id;
    int32_t ai_use_times = 0;
    int32_t ai_speed = 0;
    gt_ai_use() : TrackedEvent("gt_ai_use") {}
};
struct gt_storage_use : TrackedEvent {
    std::string storage_id;
    int32_t storage_level = 0;
    int32_t storage_full_times = 0;
    int32_t storage_amount = 0;
    gt_storage_use() : TrackedEvent("gt_storage_use") {}
};
// land_id and land_sequence carry the same number: LandAnalytics::Report sends land 3 as "land_3"
// and 3.
struct gt_land_unlock : TrackedEvent {
    std::string land_id;
    std::string land_type;
    int32_t land_sequence = 0;
    std::string unlock_result;  // "success" or "fail"
    gt_land_unlock() : TrackedEvent("gt_land_unlock") {}
};

}  // namespace pa
