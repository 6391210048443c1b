/*
 * Turns typed event records into a name and a list of keyed fields and passes them to
 * QarnAnalysis. TrackEvent calls Describe, which looks up the record's eventId in a fixed table;
 * the handler found there checks the record's real type and appends its fields. An empty or
 * unknown id, or a record of the wrong type, ends the path before anything is sent. The static
 * Track goes through the one registered instance, so without it events are dropped. That instance
 * also sends a running-time event at a steady interval from its update.
 */
#include "analytics/analytics_system.h"

#include <cstdio>
#include <unordered_map>

#include "analytics/qarn_analysis.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace pa {

namespace {
// Set by the first system created and cleared when that same one is destroyed.
Ref<AnalyticsSystem> g_instance;

// The id is plain data and does not prove the type, so the cast is checked; a mismatch is logged
// and gives null.
template <class T>
const T* as(const TrackedEvent& e) {
    const T* t = dynamic_cast<const T*>(&e);
    if (!t) Log::warn("Analytics: a record says " + Log::quote(e.eventId) + " but is of another type; dropped");
    return t;
}

using Handler = bool (*)(const TrackedEvent&, std::string&, AnalyticsFields&);

// Serves both the get and the cost event: their fields sit in a shared base, and just the id tells
// them apart.
bool rawMaterial(const TrackedEvent& e, std::string&, AnalyticsFields& f) {
    const auto* r = as<RawMaterialFields>(e);
    if (!r) return false;
    f.insert(f.end(), {{"rawmaterial_type", r->rawmaterial_type},
                       {"change_rawmaterial", r->change_rawmaterial},
                       {"rawmaterialcyleft", r->rawmaterialcyleft},
                       {"method", r->method}});
    return true;
}

bool currency(const TrackedEvent& e, std::string&, AnalyticsFields& f) {
    const auto* r = as<CurrencyFields>(e);
    if (!r) return false;
    f.insert(f.end(), {{"currency_change", r->currency_change}, {"currency_left", r->currency_left}, {"method", r->method}});
    return true;
}

// Built on first use, so it does not depend on the order in which static objects are set up. The
// lambdas capture nothing, which is what lets them convert to the plain Handler pointer.
const std::unordered_map<std::string, Handler>& catalogue() {
    static const std::unordered_map<std::string, Handler> table = {
        {"Login", [](const TrackedEvent& e, std::string&, AnalyticsFields&) { return as<Login>(e) != nullptr; }},
        {"Event_GameRunTime",
         [](const TrackedEvent& e, std::string&, AnalyticsFields& f) {
             // A handler returns false on a type mismatch, which makes Describe fail and the event
             // go unsent.
             const auto* r = as<Event_GameRunTime>(e);
             if (r) f.emplace_back("time", r->time);
             return r != nullptr;
         }},
        {"gt_ad_button_click",
         [](const TrackedEvent& e, std::string&, AnalyticsFields& f) {
             const auto* r = as<gt_ad_button_click>(e);
             // Keys here are the names sent out and may differ from the members: ad_type travels
             // as "type".
             if (r) f.insert(f.end(), {{"type", r->ad_type}, {"position", r->ad_position}});
             return r != nullptr;
         }},
        {"gt_ad_show_end",
         [](const TrackedEvent& e, std::string&, AnalyticsFields& f) {
             const auto* r = as<gt_ad_show_end>(e);
             if (r) f.insert(f.end(), {{"type", r->ad_type}, {"position", r->ad_position}, {"result", r->result}});
             return r != nullptr;
         }},
        {"gt_game_getskin",
         [](const TrackedEvent& e, std::string&, AnalyticsFields& f) {
             const auto* r = as<gt_game_getskin>(e);
             if (r) f.emplace_back("skin_id", r->skin_id);
             return r != nullptr;
         }},
        {"gt_game_vehicle",
         [](const TrackedEvent& e, std::string&, AnalyticsFields& f) {
             const auto* r = as<gt_game_vehicle>(e);
             if (r) f.emplace_back("skin_id", r->vehicle_id);  // the vehicle travels under the skin key
             return r != nullptr;
         }},
        {"gt_rawmaterial_get", rawMaterial},
        {"gt_rawmaterial_cost", rawMaterial},
        {"gt_seeds_get",
         [](const TrackedEvent& e, std::string&, AnalyticsFields& f) {
             const auto* r = as<gt_seeds_get>(e);
             if (r)
                 f.insert(f.end(), {{"seeds_type", r->seeds_type},
                                    {"change_seeds", r->change_seeds},
                                    {"seeds_left", r->seeds_left},
                                    {"method", r->method}});
             return r != nullptr;
         }},
        {"gt_seeds_cost",
         [](const TrackedEvent& e, std::string&, AnalyticsFields& f) {
             // The member automation goes out as "auto", a C++ keyword that could not name a
             // member.
             const auto* r = as<gt_seeds_cost>(e);
             if (r)
                 f.insert(f.end(), {{"seeds_type", r->seeds_type},
                                    {"change_seeds", r->change_seeds},
                                    {"seeds_left", r->seeds_left},
                                    {"auto", r->automation},
                                    {"method", r->method}});
             return r != nullptr;
         }},
        {"gt_currency_get", currency},
        {"gt_currency_cost",
         [](const TrackedEvent& e, std::string& n, AnalyticsFields& f) {
             if (!currency(e, n, f)) return false;
             // The unchecked cast relies on currency having just proved the type of this same
             // record; keep it after that call.
             const auto& r = static_cast<const CurrencyFields&>(e);
             Log::info("CurrencyCost " + std::to_string(r.currency_change) + ", " + std::to_string(r.currency_left) +
                       ", " + r.method);
             return true;
         }},
        {"game_functionui",
         [](const TrackedEvent& e, std::string&, AnalyticsFields& f) {
             // The key has no gt_ although the type does; the lookup goes by the record's eventId,
             // so the two must match exactly.
             const auto* r = as<gt_game_functionui>(e);
             if (!r) return false;
             Log::info("UI button Has been clicked " + r->function_click);
             f.emplace_back("function_click", r->function_click);
             return true;
         }},
        {"gt_ai_use",
         [](const TrackedEvent& e, std::string&, AnalyticsFields& f) {
             const auto* r = as<gt_ai_use>(e);
             if (!r) return false;
             Log::info("ai_use " + r->id + ", " + std::to_string(r->ai_speed) + ", " + std::to_string(r->ai_use_times));
             f.insert(f.end(), {{"id", r->id}, {"ai_use_times", r->ai_use_times}, {"ai_speed", r->ai_speed}});
             return true;
         }},
        {"gt_storage_use",
         [](const TrackedEvent& e, std::string&, AnalyticsFields& f) {
             const auto* r = as<gt_storage_use>(e);
             if (!r) return false;
             // The log gives the amount before the full times, while the sent fields have them the
             // other way round.
             Log::info("storage_use " + r->storage_id + ", " + std::to_string(r->storage_level) + ", " +
                       std::to_string(r->storage_amount) + ", " + std::to_string(r->storage_full_times));
             f.insert(f.end(), {{"storage_id", r->storage_id},
                                {"storage_level", r->storage_level},
                                {"storage_full_times", r->storage_full_times},
                                {"storage_amount", r->storage_amount}});
             return true;
         }},
        {"gt_land_unlock",
         [](const TrackedEvent& e, std::string&, AnalyticsFields& f) {
             const auto* r = as<gt_land_unlock>(e);
             if (!r) return false;
             Log::info("LandUnlock " + r->land_id + ", " + std::to_string(r->land_sequence) + ", " + r->land_type + ", " +
                       r->unlock_result);
             f.insert(f.end(), {{"land_id", r->land_id},
                                {"land_type", r->land_type},
                                {"land_sequence", r->land_sequence},
                                {"unlock_result", r->unlock_result}});
             return true;
         }},
    };
    return table;
}
}  // namespace

#ifdef PA_STORE_BUILD
// Store builds drop unknown ids silently; other builds warn about them.
bool AnalyticsSystem::LogUnknown = false;
#else
bool AnalyticsSystem::LogUnknown = true;
#endif

// Null before the first system is created and after it is destroyed, so callers must check.
AnalyticsSystem* AnalyticsSystem::Instance() { return g_instance.get(); }

// The outputs count only when this returns true. An empty or unknown id leaves them untouched, but
// a type mismatch is found after name and the ABT field have been written.
bool AnalyticsSystem::Describe(const TrackedEvent& e, const std::string& channel, std::string& name,
                               AnalyticsFields& fields) {
    if (e.eventId.empty()) return false;
    auto it = catalogue().find(e.eventId);
    if (it == catalogue().end()) {
        if (LogUnknown) Log::warn("Analytics: unknown event id " + Log::quote(e.eventId) + " dropped");
        return false;
    }
    name = e.eventId;
    // Handlers only append, so old contents must go first. A gt_currency_get with change 5 and 20
    // left on channel "A" gives ABT=A, currency_change=5, currency_left=20, then method.
    fields.clear();
    fields.emplace_back("ABT", channel);
    return it->second(e, name, fields);
}

void AnalyticsSystem::TrackEvent(const TrackedEvent& trackedEvent) {
    std::string name;
    AnalyticsFields fields;
    if (!Describe(trackedEvent, QarnAnalysis::ChannelName(), name, fields)) return;
    // With no QarnAnalysis the event is lost; nothing is queued for later.
    if (QarnAnalysis* q = QarnAnalysis::Instance()) q->LogEvent(name, fields, false);
}

void AnalyticsSystem::Track(const TrackedEvent& trackedEvent) {
    if (AnalyticsSystem* a = Instance()) a->TrackEvent(trackedEvent);
}

void AnalyticsSystem::onCreate() {
    if (g_instance && g_instance.get() != this) {
        // The first instance keeps its place. A later one marks itself and is disabled, so the
        // running time is not reported twice.
        duplicate_ = true;
        setEnabled(false);
        return;
    }
    g_instance = this;
    // Holds the time the next beat is due, not time gone by. With a beat of 30 s, a start at 10 s
    // gives 30 and a start at 45 s gives 75.
    passedTime = services().clock.time() < kHeartbeat ? kHeartbeat : services().clock.time() + kHeartbeat;
}

void AnalyticsSystem::onDestroy() {
    // A duplicate being destroyed must not unregister the instance that is in use.
    if (!duplicate_ && g_instance.get() == this) g_instance.reset();
}

void AnalyticsSystem::update() {
    if (duplicate_) return;
    const double now = services().clock.time();
    if (now - passedTime >= 0) {
        gameRunTime.time = kHeartbeat;  // each beat reports its own 30 s, never the total
        // Counted from now and not from the time that was due: a beat due at 30 but run at 30.4
        // puts the next at 60.4. After a long stall one event is sent, not one for each beat
        // missed.
        passedTime = now + kHeartbeat;
        TrackEvent(gameRunTime);
    }
}

void AnalyticFunctionUI::Game_FunctionUI() {
    gt_game_functionui e;
    e.function_click = functionClick;
    // Uses the static call, so a button pressed while no system exists does nothing.
    AnalyticsSystem::Track(e);
}

bool AnalyticFunctionUI::callOperation(std::string_view name) {
    // False tells the caller that the name is not handled here.
    if (name != "Game_FunctionUI") return false;
    Game_FunctionUI();
    return true;
}

}  // namespace pa
