// The summary members that come from the economy and the world: upgrade levels, hired
// workers, islands and badges.
#include <nlohmann/json.hpp>

#include "activities/upgrades.h"
#include "ads/ad_sdk_manager.h"
#include "economy/badges.h"
#include "economy/warehouse.h"
#include "game/game.h"
#include "game/summary.h"
#include "skins/character_skin.h"
#include "world/land.h"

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
    game.stats()->addExtra([&game](OrderedJson& j) { j["islands"] = game.islandsInWorld(); });
    game.stats()->addExtra([&engine](OrderedJson& j) {
        auto* badges = engine.assets().get<BadgesHolderDataContext>("Badges");
        j["badges"] = badges ? badges->UnlockedCount() : 0;
    });
    game.stats()->addExtra([&engine](OrderedJson& j) {
        auto* skins = engine.assets().get<SkinsContainer>("Skins");
        j["skins"] = skins ? skins->UnlockedByAdverts() : 0;
    });
    game.stats()->addExtra([&engine](OrderedJson& j) {
        auto* vehicles = engine.assets().get<SkinsContainer>("Vehicles");
        j["vehicles"] = vehicles ? vehicles->UnlockedByAdverts() : 0;
    });
    game.stats()->addExtra([](OrderedJson& j) {
        const AdRunCounts& c = AdSdkManager::RunCounts;
        j["ads"] = OrderedJson{{"rewarded", c.rewarded}, {"rewards", c.rewards}, {"interstitials", c.interstitials}};
    });
}

int Game::islandsInWorld() const {
    if (quit_) return islandsAtQuit_;
    int n = 0;
    for (Scene* s : {&engine_->persistent(), engine_->activeScene()})
        if (s) n += pa::islandsInWorld(*s);
    return n;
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
