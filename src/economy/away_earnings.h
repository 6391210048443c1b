#pragma once
// Offline earnings: while the game plays, each kind of hired worker's output is measured (goods
// delivered to its warehouse per second of work); on the next start the time away, capped,
// turns into goods in those warehouses at the measured rates, and a window says what came in.
#include <map>
#include <string>
#include <vector>

#include "core/save_system.h"
#include "platform/ui.h"
#include "ui/window.h"

namespace pa {

class Warehouses;

// One worker kind's measured output: goods delivered over seconds of work with room to
// deliver into.
struct WorkerRate {
    std::string resource;
    double goods = 0;
    double seconds = 0;
    template <class V>
    void fields(V& v) {
        v("resource", resource);
        v("goods", goods);
        v("seconds", seconds);
    }
    // Goods per second; zero until enough has been seen to trust it.
    double PerSecond() const;
};

struct AwayData {
    double lastSeen = 0;  // the wall clock at the last save
    std::vector<WorkerRate> rates;
    template <class V>
    void fields(V& v) {
        v("lastSeen", lastSeen);
        v("rates", rates);
    }
};

class AwayEarnings : public Saveable {
public:
    Warehouses* _warehouses = nullptr;
    Ref<Window> _window;
    Ref<Label> _message;
    float _maxAwayHours = 2;     // the longest absence that still earns
    float _minAwaySeconds = 60;  // shorter absences are no news
    template <class V>
    void fields(V& v) {
        Saveable::fields(v);
        v("_warehouses", _warehouses);
        v("_window", _window);
        v("_message", _message);
        v("_maxAwayHours", _maxAwayHours, kNotNegative);
        v("_minAwaySeconds", _minAwaySeconds, kNotNegative);
    }

    // Trusted measurements need this much work seen.
    static constexpr double kMinMeasuredSeconds = 60;
    // Older work counts for less once this much is seen, so upgrades show in the rate.
    static constexpr double kMeasureWindow = 1800;

    std::string Save() override;
    bool callOperation(std::string_view name) override;  // "Close"
    // What the last start credited, resource -> goods (for the window and tests).
    const std::map<std::string, int32_t>& Credited() const { return _credited; }
    double AwaySeconds() const { return _awaySeconds; }
    const WorkerRate* Rate(const std::string& resource) const;

protected:
    void Load() override;
    void onStart() override;
    void update() override;
    bool wantsUpdate() const override { return true; }

private:
    void credit();
    void measure(double elapsed);
    WorkerRate& rateOf(const std::string& resource);

    AwayData _data;
    bool _loaded = false;
    std::map<std::string, int32_t> _credited;
    double _awaySeconds = 0;
    double _sinceMeasure = 0;
    // per warehouse resource: total delivered and whether it had room at the last look
    struct Seen {
        int32_t total = 0;
        bool room = false;
        bool worker = false;
    };
    std::map<std::string, Seen> _seen;
};

}  // namespace pa
