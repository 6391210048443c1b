/*
 * Worker output is measured during play and paid out as goods for the time away at the next start.
 * Load restores the rates and the last-seen time, and onStart then runs credit() before it takes
 * the baselines in _seen. From there update() calls measure() about once a second to compare each
 * warehouse with its baseline and build up _data.rates. Save writes those rates with the current
 * wall time, which closes the loop for the next credit().
 */
#include "economy/away_earnings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "economy/warehouse.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace pa {

namespace {
// A saved rate past this is no measurement of ours (a worker delivers a few goods a second).
constexpr double kMaxGoodsPerSecond = 100;

bool usable(double x) { return std::isfinite(x) && x >= 0; }
}  // namespace

double WorkerRate::PerSecond() const {
    // The negated comparison also turns NaN seconds into 0, and the minimum rules out division by
    // zero. For example, 90 goods over 300 seconds give 0.3 a second.
    if (!(seconds >= AwayEarnings::kMinMeasuredSeconds) || !usable(goods)) return 0;
    return std::min(goods / seconds, kMaxGoodsPerSecond);
}

const WorkerRate* AwayEarnings::Rate(const std::string& resource) const {
    for (const auto& r : _data.rates)
        if (r.resource == resource) return &r;
    return nullptr;
}

// The returned reference holds until the next rate is added, because push_back may move the
// vector.
WorkerRate& AwayEarnings::rateOf(const std::string& resource) {
    for (auto& r : _data.rates)
        if (r.resource == resource) return r;
    _data.rates.push_back({resource, 0, 0});
    return _data.rates.back();
}

void AwayEarnings::Load() {
    _loaded = true;
    auto text = Register();
    if (!text || text->empty()) return;
    // Parsing goes into a local, so unreadable text leaves _data at its defaults; lastSeen is then
    // 0 and credit() pays nothing.
    AwayData d;
    std::string why;
    if (!fromJsonText(*text, d, &why)) {
        KeepUnreadable(why);
        Log::error("Away earnings " + SaveId() + ": no earnings for this absence");
        return;
    }
    // keep only what a measurement can be: an edited text earns nothing extra
    std::vector<WorkerRate> kept;
    for (auto& r : d.rates) {
        if (r.resource.empty() || !usable(r.goods) || !usable(r.seconds)) {
            Log::warn("Away earnings " + SaveId() + ": the measured rate of '" + r.resource + "' is unusable; dropped");
            continue;
        }
        kept.push_back(r);
    }
    d.rates = std::move(kept);
    // Zero is what credit() takes for a first start: a bad time earns nothing, yet the rates are
    // kept.
    if (!std::isfinite(d.lastSeen) || d.lastSeen < 0) d.lastSeen = 0;
    _data = std::move(d);
}

std::string AwayEarnings::Save() {
    AwayData d = _data;
    d.lastSeen = services().wallTime();
    return toJsonText(d);
}

void AwayEarnings::onStart() {
    credit();
    // what was credited is no worker's work: measuring starts from here
    if (_warehouses)
        for (const auto& key : _warehouses->Keys())
            if (Warehouse* w = _warehouses->Get(key))
                _seen[key] = {w->TotalAmount(), w->RemainingStorage() > 0, w->HasWorker()};
}

void AwayEarnings::credit() {
    _credited.clear();
    _awaySeconds = 0;
    if (_data.lastSeen <= 0 || !_warehouses) return;  // a first start: nobody was away
    const double now = services().wallTime();
    double away = now - _data.lastSeen;
    if (!std::isfinite(away) || away < 0) {
        // headless runs keep their own clock, which an earlier fast run left ahead of the system's
        const std::string why = "Away earnings: the clock reads earlier than the last save; nothing earned while away";
        if (services().headless) Log::info(why);
        else Log::warn(why);
        return;
    }
    const double cap = double(_maxAwayHours) * 3600.0;
    if (away > cap) away = cap;
    // Set before the minimum is tested, so AwaySeconds() reports short absences too.
    _awaySeconds = away;
    if (away < _minAwaySeconds) return;
    std::string lines;
    for (const auto& key : _warehouses->Keys()) {
        Warehouse* w = _warehouses->Get(key);
        if (!w || !w->HasWorker()) continue;
        const WorkerRate* r = Rate(key);
        const double perSecond = r ? r->PerSecond() : 0;
        // At 0.3 a second, 7200 seconds away make 2160 goods; with room for 500, 500 are added.
        // The minimum is taken in double, so the cast to int32_t stays in range however large the
        // product is.
        const double made = std::floor(perSecond * away);
        const int32_t room = std::max<int32_t>(0, w->RemainingStorage());
        const int32_t add = int32_t(std::min<double>(made, room));
        if (add <= 0) continue;
        w->AddResources(add);
        _credited[key] = add;
        lines += (lines.empty() ? "" : "\n") + std::string("+") + std::to_string(add) + " " + key;
    }
    if (_credited.empty()) return;
    const int minutes = int(away / 60);
    std::string head = minutes >= 60 ? std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min"
                                     : std::to_string(minutes) + " min";
    Log::info("Away earnings: " + head + " away; the workers filled their warehouses");
    if (Label* l = _message.get()) l->setText("Away " + head + ". Your workers stored:\n" + lines);
    if (Window* win = _window.get()) win->Open();
}

void AwayEarnings::update() {
    _sinceMeasure += services().clock.dt();
    if (_sinceMeasure < 1.0) return;
    // The real elapsed time is passed rather than a flat second, so a long frame does not inflate
    // the rate.
    measure(_sinceMeasure);
    _sinceMeasure = 0;
}

void AwayEarnings::measure(double elapsed) {
    if (!_warehouses) return;
    for (const auto& key : _warehouses->Keys()) {
        Warehouse* w = _warehouses->Get(key);
        if (!w) continue;
        // A key seen for the first time gets a Seen with worker false, so that look just sets the
        // baseline.
        Seen& seen = _seen[key];
        const int32_t total = w->TotalAmount();
        // a second of work counts when the worker was there and the warehouse had room
        if (seen.worker && w->HasWorker() && seen.room) {
            WorkerRate& r = rateOf(key);
            // A total lower than at the last look counts as no goods, not as negative output.
            r.goods += std::max(0, total - seen.total);
            r.seconds += elapsed;
            // Halving both numbers keeps the rate but lets new work weigh twice as much as old:
            // 900 goods over 1801 seconds become 450 over 900.5.
            if (r.seconds > kMeasureWindow) {
                r.goods *= 0.5;
                r.seconds *= 0.5;
            }
        }
        seen = {total, w->RemainingStorage() > 0, w->HasWorker()};
    }
}

bool AwayEarnings::callOperation(std::string_view name) {
    // "Close" counts as handled even when no window is set; other names go on to the base class.
    if (name == "Close") {
        if (Window* win = _window.get()) win->Close();
        return true;
    }
    return Saveable::callOperation(name);
}

}  // namespace pa
