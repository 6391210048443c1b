// The summary members that come from the economy: upgrade levels and hired workers.
#include "activities/upgrades.h"
#include "economy/warehouse.h"
#include "game/game.h"
#include "game/summary.h"

namespace pa {

void addSummaryExtras(Game& game) {
    Engine& engine = game.engine();
    game.stats()->addExtra([&engine](OrderedJson& j) {
        OrderedJson levels = OrderedJson::object();
        if (auto* up = engine.assets().get<UpgradesDataContext>("Upgrades"))
            if (up->data)
                for (const auto& activity : up->data->Keys()) levels[activity] = up->GetActivityLevel(activity);
        j["upgrades"] = levels;
    });
    game.stats()->addExtra([&game](OrderedJson& j) { j["workers"] = game.workersHired(); });
}

int Game::workersHired() const {
    // a warehouse remembers its worker in its save, so this counts the game so far
    if (quit_) return workersAtQuit_;
    int n = 0;
    for (Scene* s : {&engine_->persistent(), engine_->activeScene()})
        if (s)
            for (Warehouse* w : s->findComponents<Warehouse>(true)) n += w->HasWorker() ? 1 : 0;
    return n;
}

}  // namespace pa
