#include "game/summary.h"

#include <cmath>
#include <map>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/catalogues.h"
#include "core/inventory.h"
#include "stations/processed_goods.h"

namespace pa {

namespace {
InventoryDataContext* inventoryOf(Engine& engine) {
    if (auto* inv = engine.assets().get<InventoryDataContext>("Inventory")) return inv;
    auto all = engine.assets().all<InventoryDataContext>();
    return all.empty() ? nullptr : all.front();
}
}  // namespace

RunStats::RunStats(Engine& engine) : engine_(engine) {
    inventory_ = inventoryOf(engine);
    if (!inventory_) return;
    snapshot();
    inventory_->onResourcesUpdate.Add(this, [this] { onInventoryChanged(); });
}

RunStats::~RunStats() {
    if (inventory_) inventory_->onResourcesUpdate.Remove(this);
}

void RunStats::snapshot() {
    last_.clear();
    if (!inventory_ || !inventory_->inventory()) return;
    for (const auto& k : inventory_->inventory()->Keys()) last_[k] = inventory_->GetCount(k);
}

void RunStats::onInventoryChanged() {
    if (!inventory_ || !inventory_->inventory()) return;
    // every count of the table, read as it stands (the same as asking for each key)
    for (const auto& [k, now] : inventory_->inventory()->_items.entries()) {
        int32_t before = last_.count(k) ? last_[k] : 0;
        if (now > before) {
            if (k == "Coin") earned_ += now - before;
            // seeds are bought, but a machine's product may be stored under a seed key
            else if (k.rfind("Seed/", 0) != 0 || isProcessedGood(k)) produced_[k] += now - before;
        }
        last_[k] = now;
    }
}

OrderedJson RunStats::inventoryJson() const {
    OrderedJson inv = OrderedJson::object();
    if (!inventory_ || !inventory_->inventory()) return inv;
    // The table's keys are unique, so append to the ordered object directly: its operator[]
    // searches every key already there, which made a large inventory quadratic.
    auto& members = inv.get_ref<OrderedJson::object_t&>();
    for (const auto& [k, v] : inventory_->inventory()->_items.entries()) members.emplace_back(k, v);
    return inv;
}

std::string RunStats::summaryLine(double wallMs) const {
    OrderedJson j;
    j["seconds"] = std::round(engine_.services().clock.time() * 1000.0) / 1000.0;
    j["frames"] = engine_.services().clock.frame();
    j["wall_ms"] = std::round(wallMs);
    j["inventory"] = inventoryJson();
    OrderedJson produced = OrderedJson::object();
    auto& made = produced.get_ref<OrderedJson::object_t&>();
    for (auto& [k, v] : produced_) made.emplace_back(k, v);  // unique keys: no search (see inventoryJson)
    j["produced"] = produced;
    j["coins_earned"] = earned_;
    for (auto& extra : extras_) extra(j);
    return j.dump();
}

std::string RunStats::reportHeader() const {
    std::string h = "time,coins";
    auto add = [&](const std::string& k) {
        if (k == "Coin" || std::find(columns_.begin(), columns_.end(), k) != columns_.end()) return;
        h += ",";
        h += k;
        columns_.push_back(k);
    };
    if (inventory_ && inventory_->inventory())
        for (const auto& k : inventory_->inventory()->Keys()) add(k);
    // every resource the game shows an icon for, so columns exist before the first harvest
    for (auto* icons : engine_.assets().all<ResourcesIcons>())
        for (const auto& k : icons->Keys()) add(k);
    return h + ",workers\n";
}

std::string RunStats::reportRow(int workers) const {
    std::string r = std::to_string(int(std::floor(engine_.services().clock.time() + 1e-6)));
    r += "," + std::to_string(inventory_ ? inventory_->GetCount("Coin") : 0);
    for (const auto& k : columns_) r += "," + std::to_string(inventory_ ? inventory_->GetCount(k) : 0);
    return r + "," + std::to_string(workers) + "\n";
}

}  // namespace pa
