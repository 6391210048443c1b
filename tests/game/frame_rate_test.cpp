// The shipped world plays the same at 20, 30 and 60 frames a second: a stretch of work takes
// the same game time (within a frame) and ends with the same goods.
#include <cmath>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "ai/timed_workers.h"
#include "core/inventory.h"
#include "game/game.h"
#include "platform/engine.h"
#include "stations/chopping.h"
#include "stations/sawing.h"
#include "world/island_extend_area.h"

using namespace pa;

namespace {

// The shipped world with Timber Isle and Stone Isle open, stepped at one frame rate.
struct World {
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    std::unique_ptr<Engine> engine;
    InventoryDataContext* inv = nullptr;
    GameObject* player = nullptr;
    float dt;

    explicit World(int fps) : dt(1.0f / float(fps)) {
        for (const char* key : {"Island_2", "Island_3"})
            prefs->setString(key, R"({"NumOfRequiredResource":100000,"IsUnlocked":true})");
        // Bamboo Isle's spot open and unpaid
        prefs->setString("Island_4", R"({"NumOfRequiredResource":0,"IsUnlocked":true})");
        engine = std::make_unique<Engine>(PA_CONTENT_DIR);
        engine->services().prefs = prefs.get();
        registerGameTypes(engine->types());
        if (!engine->loadAssets() || !engine->loadScene("Main")) return;
        inv = engine->assets().get<InventoryDataContext>("Inventory");
        auto players = scene().findAllWithTag("Player");
        if (!players.empty()) player = players.front();
        tick(1.0f);  // the islands have grown to their size
    }
    Scene& scene() { return *engine->activeScene(); }
    void tick(float seconds) {
        for (int i = 0, n = int(std::lround(seconds / dt)); i < n; ++i) engine->tick(dt);
    }
    // Game seconds until done() holds (checked after every frame), at most `limit`.
    double until(const std::function<bool()>& done, double limit) {
        double t = 0;
        while (!done() && t < limit) {
            engine->tick(dt);
            t += dt;
        }
        return t;
    }
    template <class T>
    T* only() {
        auto all = scene().findComponents<T>();
        return all.size() == 1 ? all.front() : nullptr;
    }
    void set(const char* resource, int32_t n) { inv->AddResource(resource, n - inv->GetCount(resource)); }
};

struct Stretch {
    const char* name;
    // Starts the work; false when the world lacks what it needs.
    std::function<bool(World&)> start;
    std::function<bool(World&)> done;
    std::function<int32_t(World&)> goods;  // what the work made
    // Besides a frame: a walker notices each arrival on the frame after it, a little later
    // on a slower device (a share of the time).
    double walkingSlack = 0;
};

struct Outcome {
    double seconds = -1;
    int32_t goods = -1;
};

Outcome play(const Stretch& s, int fps) {
    World w(fps);
    if (!w.inv || !w.player || !s.start(w)) {
        ADD_FAILURE() << s.name << " at " << fps << " fps: the shipped world lacks its place";
        return {};
    }
    Outcome o;
    o.seconds = w.until([&] { return s.done(w); }, 60.0);
    o.goods = s.goods(w);
    return o;
}

// Stands the farmer on an activity's pad and starts it, as its button does.
bool startAt(World& w, Activity* a, glm::vec3 offset) {
    if (!a) return false;
    w.player->setPosition(a->object().position() + offset);
    w.tick(0.5f);
    if (!a->area() || !a->area()->PlayerIn()) return false;
    a->OnStartActivity();
    return true;
}

ChoppingActivity* grove(World& w) {
    GameObject* g = w.scene().find("Tree Grove");
    return g ? g->get<ChoppingActivity>() : nullptr;
}

}  // namespace

TEST(FrameRate, TheSameWorkTakesTheSameGameTimeAtAnyFrameRate) {
    const Stretch stretches[] = {
        {"felling a tree, three swings",
         [](World& w) {
             ChoppingActivity* a = grove(w);
             GameObject* tree = a ? a->object().findChild("Tree 0", false) : nullptr;
             if (!tree) return false;
             w.set("Log", 0);
             // beside the tree, on the camera's side, as a player stands to chop
             return startAt(w, a, tree->position() - a->object().position() + glm::vec3(0, 0, -1.0f));
         },
         [](World& w) { return w.inv->GetCount("Log") >= 3; }, [](World& w) { return w.inv->GetCount("Log"); }},
        {"paying Bamboo Isle's spot",
         [](World& w) {
             GameObject* spot = w.scene().findByContentId("spot4");
             if (!spot || !spot->get<IslandExtendArea>() || !spot->get<IslandExtendArea>()->IsUnlocked()) return false;
             w.set("Coin", 5000);
             w.player->setPosition(spot->position());
             return true;
         },
         [](World& w) {
             GameObject* spot = w.scene().findByContentId("spot4");
             return !spot || spot->get<IslandExtendArea>()->Completed();
         },
         [](World& w) { return w.inv->GetCount("Coin"); }},
        {"a hired chopper's first two loads to the saw",
         [](World& w) {
             for (AIChopper* c : w.scene().findComponents<AIChopper>())
                 if (dynamic_cast<SawingActivity*>(c->sawingActivityArea.get())) {
                     c->Activate();
                     return true;
                 }
             return false;
         },
         [](World& w) {
             for (AIChopper* c : w.scene().findComponents<AIChopper>())
                 if (c->isActive) return c->Delivered() >= 2 * c->stackCapacity;
             return true;
         },
         [](World& w) {
             int32_t n = 0;
             for (AIChopper* c : w.scene().findComponents<AIChopper>()) n += c->Delivered();
             return n;
         },
         0.02},
        {"sawing three logs",
         [](World& w) {
             w.set("Log", 3);
             return startAt(w, w.only<SawingActivity>(), glm::vec3(0, 0, 2.4f));
         },
         [](World& w) { return !w.only<SawingActivity>()->IsWorking(); },
         [](World& w) { return w.inv->GetCount("Seed/Wood"); }},
    };
    for (const Stretch& s : stretches) {
        const Outcome fast = play(s, 60);
        EXPECT_GT(fast.seconds, 0.5) << s.name;
        EXPECT_LT(fast.seconds, 59.0) << s.name << ": never done";
        for (int fps : {30, 20}) {
            const Outcome slow = play(s, fps);
            // within a frame of the slower rate: the slow device does not fall behind beat by beat
            EXPECT_NEAR(slow.seconds, fast.seconds, 1.0 / fps + s.walkingSlack * fast.seconds + 1e-6)
                << s.name << " at " << fps << " fps";
            EXPECT_EQ(slow.goods, fast.goods) << s.name << " at " << fps << " fps";
        }
    }
}
