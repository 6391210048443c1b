// The summary members that come from the economy and the world: upgrade levels, hired
// workers, islands and badges.
#include <nlohmann/json.hpp>
#include <typeinfo>
#include <unordered_map>

#include "activities/upgrades.h"
#include "ads/ad_sdk_manager.h"
#include "ai/timed_workers.h"
#include "platform/analytics_sdk.h"
#include "economy/badges.h"
#include "economy/warehouse.h"
#include "game/game.h"
#include "game/milestones.h"
#include "game/summary.h"
#include "skins/character_skin.h"
#include "tutorial/tutorial.h"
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
    game.stats()->addExtra([&game](OrderedJson& j) {
        const Game::WorkerKinds k = game.workerKinds();
        j["worker_kinds"] = OrderedJson{{"farmhands", k.farmhands}, {"choppers", k.choppers}, {"wizards", k.wizards}};
    });
    game.stats()->addExtra([&game](OrderedJson& j) { j["islands"] = game.islandsInWorld(); });
    game.stats()->addExtra([&game](OrderedJson& j) { j["milestones"] = game.milestones().json(); });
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
    game.stats()->addExtra([&engine](OrderedJson& j) {
        // the step being taught, read from the channel, which outlives the scene at quit
        auto* ch = engine.assets().get<TutorialChannel>("Tutorial/Channel");
        j["tutorial"] = !ch || ch->finished ? "done" : PhaseName(ch->phase);
    });
    game.stats()->addExtra([](OrderedJson& j) {
        const AdRunCounts& c = AdSdkManager::RunCounts;
        j["ads"] = OrderedJson{{"rewarded", c.rewarded}, {"rewards", c.rewards}, {"interstitials", c.interstitials}};
    });
    game.stats()->addExtra([&engine](OrderedJson& j) {
        const AnalyticsSdk* a = engine.services().analytics;
        j["analytics_events"] = a ? a->recorded() : 0;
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
    const WorkerKinds k = workerKinds();
    return k.farmhands + k.choppers + k.wizards;
}

void Game::findWorkers(Scene& scene, WorkerComponents& list) const {
    // what findComponents<T>(true) finds for the three kinds, in one walk: a cast depends
    // only on the component's class, so each class is cast once and remembered (most
    // components are of a few dozen classes; the structure changes about once a second)
    list.warehouses.clear();
    list.choppers.clear();
    list.wizards.clear();
    for (auto& o : scene.objects()) {
        if (o->destroyPending()) continue;
        for (auto& c : o->components()) {
            if (c->destroyPending()) continue;
            const Component& comp = *c;  // typeid of a plain reference: nothing evaluated twice
            const std::type_info* type = &typeid(comp);
            auto it = workerClasses_.find(type);
            if (it == workerClasses_.end()) {
                const uint8_t kinds = (dynamic_cast<Warehouse*>(c.get()) ? 1 : 0) |
                                      (dynamic_cast<AIChopper*>(c.get()) ? 2 : 0) |
                                      (dynamic_cast<AIWizard*>(c.get()) ? 4 : 0);
                it = workerClasses_.emplace(type, kinds).first;
            }
            if (!it->second) continue;
            if (it->second & 1) list.warehouses.push_back(dynamic_cast<Warehouse*>(c.get()));
            if (it->second & 2) list.choppers.push_back(dynamic_cast<AIChopper*>(c.get()));
            if (it->second & 4) list.wizards.push_back(dynamic_cast<AIWizard*>(c.get()));
        }
    }
}

Game::WorkerKinds Game::workerKinds() const {
    // a warehouse remembers its worker in its save, so farmhands count the game so far; a
    // chopper or wizard counts while its advert's time runs
    if (quit_) return workersAtQuit_;
    WorkerKinds k;
    Scene* scenes[2] = {&engine_->persistent(), engine_->activeScene()};
    for (int i = 0; i < 2; ++i) {
        Scene* s = scenes[i];
        if (!s) continue;
        WorkerComponents& list = workerLists_[i];
        if (list.version != s->structureVersion()) {
            list.version = s->structureVersion();
            findWorkers(*s, list);
        }
        for (Warehouse* w : list.warehouses) k.farmhands += w->HasWorker() ? 1 : 0;
        for (AIChopper* c : list.choppers) k.choppers += c->isActive ? 1 : 0;
        for (AIWizard* w : list.wizards) k.wizards += w->isActive ? 1 : 0;
    }
    return k;
}

}  // namespace pa
