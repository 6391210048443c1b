#pragma once
// What a run did, for the summary line and the per-second report.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace pa {

class InventoryDataContext;

class RunStats {
public:
    explicit RunStats(Engine& engine);
    ~RunStats();
    RunStats(const RunStats&) = delete;
    RunStats& operator=(const RunStats&) = delete;

    // One JSON line: seconds, frames, wall_ms, inventory, produced, coins_earned, and extras.
    std::string summaryLine(double wallMs) const;
    std::string reportHeader() const;
    std::string reportRow(int workers) const;
    // Subsystems add their members (upgrades, workers) to the summary.
    void addExtra(std::function<void(OrderedJson&)> f) { extras_.push_back(std::move(f)); }
    OrderedJson inventoryJson() const;

private:
    void snapshot();
    void onInventoryChanged();
    Engine& engine_;
    InventoryDataContext* inventory_ = nullptr;
    std::map<std::string, int32_t> last_;
    std::map<std::string, int64_t> produced_;
    int64_t earned_ = 0;
    std::vector<std::function<void(OrderedJson&)>> extras_;
    mutable std::vector<std::string> columns_;
};

}  // namespace pa
