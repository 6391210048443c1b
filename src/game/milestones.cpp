/*
 * Keeps the play time at which named steps were first reached and carries it from run to run
 * through the store. load clears whatever was marked, so it has to come before the first mark.
 */
#include "game/milestones.h"

#include <nlohmann/json.hpp>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/log.h"

namespace pa {

namespace {
bool usable(const Json& v) { return v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() >= 0; }
}  // namespace

void Milestones::load(PrefsStore& prefs) {
    before_ = 0;
    at_.clear();
    auto text = readSavedText(prefs, kKey);
    if (!text) return;
    Json j = parseJson(*text, false);
    // A missing "played" refuses the whole record, a missing "at" does not, and a single bad time
    // inside "at" is merely skipped.
    if (!j.is_object() || !j.contains("played") || !usable(j["played"]) ||
        (j.contains("at") && !j["at"].is_object())) {
        keepUnreadable(prefs, kKey, "not a record of milestones");
        Log::error("Milestones: the saved record is unreadable; counting from now");
        return;
    }
    before_ = j["played"].get<double>();
    if (j.contains("at"))
        for (auto& [name, t] : j["at"].items())
            if (usable(t)) at_[name] = t.get<double>();
}

// Writes the total and leaves before_ alone, so saving twice in a run counts no second twice.
void Milestones::save(PrefsStore& prefs, double runSeconds) const {
    Json at = Json::object();
    for (auto& [name, t] : at_) at[name] = t;
    prefs.setString(kKey, Json{{"played", played(runSeconds)}, {"at", at}}.dump());
}

void Milestones::mark(const std::string& name, double runSeconds) {
    if (reached(name)) return;
    // Rounded to tenths: 100 s from earlier runs plus 23.46 s gives 123.5.
    at_[name] = std::round(played(runSeconds) * 10.0) / 10.0;
    Log::info("milestone: " + name + " at " + std::to_string(int(played(runSeconds))) + " s of play");
}

OrderedJson Milestones::json() const {
    std::vector<std::pair<double, std::string>> order;
    for (auto& [name, t] : at_) order.emplace_back(t, name);
    std::sort(order.begin(), order.end());
    OrderedJson out = OrderedJson::object();
    for (auto& [t, name] : order) out[name] = t;
    return out;
}

}  // namespace pa
