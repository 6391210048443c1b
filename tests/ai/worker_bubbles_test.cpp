// The bubbles over the shipped workers name the object they follow, so placing them walks no
// parents: it must be the one the walk would find, inside the worker's own tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai_farmer.h"
#include "ai/timed_workers.h"
#include "economy/warehouse.h"
#include "game/game.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "ui/world_anchor.h"

using namespace pa;

namespace {

// One Rect or Canvas component is enough to make an object part of the interface. An object
// without components falls through to false and counts as a world object.
bool playsUi(const GameObject& o) {
    for (auto& c : o.components())
        if (c->uiPart() == Component::UiPart::Rect || c->uiPart() == Component::UiPart::Canvas) return true;
    return false;
}

// The search starts at the parent, so the object itself is never the answer. Interface parents are
// skipped, and null means the root was reached without meeting a world object.
GameObject* nearestWorldAncestor(const GameObject& o) {
    for (GameObject* p = o.parent(); p; p = p->parent())
        if (!playsUi(*p)) return p;
    return nullptr;
}

// Depth first, the object itself before its children, so an anchor on the worker's own root is
// collected too.
void collectAnchors(GameObject& o, std::vector<WorldAnchor*>& out) {
    if (auto* a = o.get<WorldAnchor>()) out.push_back(a);
    for (GameObject* c : o.children()) collectAnchors(*c, out);
}

}  // namespace

TEST(WorkerBubbles, EveryShippedWorkersBubbleFollowsItsOwnWorker) {
    auto prefs = makeMemoryPrefs();
    // Four islands are stored as unlocked before the engine gets the store and loads the scene, so
    // whatever reads these keys while loading already finds them.
    for (const char* key : {"Island_2", "Island_3", "Island_4", "Island_5"})
        prefs->setString(key, R"({"NumOfRequiredResource":100000,"IsUnlocked":true})");
    Engine engine{PA_CONTENT_DIR};
    engine.services().prefs = prefs.get();
    registerGameTypes(engine.types());
    LogCapture cap;
    ASSERT_TRUE(engine.loadAssets());
    ASSERT_TRUE(engine.loadScene("Main"));
    Scene& scene = *engine.activeScene();

    // every farmhand a warehouse hires, and the choppers and the wizard standing in the world
    std::vector<GameObject*> workers;
    // The hired worker exists only as a prefab, so one copy per warehouse is built here. A
    // warehouse without a prefab adds nothing.
    for (Warehouse* w : scene.findComponents<Warehouse>(true))
        if (w->_workerPrefab) workers.push_back(engine.instantiate(w->_workerPrefab, glm::vec3(0), glm::quat(1, 0, 0, 0)));
    for (TimedWorker* t : scene.findComponents<TimedWorker>(true)) workers.push_back(&t->object());
    // Without this floor the loop below would pass on an empty list.
    ASSERT_GE(workers.size(), 6u);

    for (GameObject* worker : workers) {
        ASSERT_NE(worker, nullptr);
        SCOPED_TRACE(worker->name);
        std::vector<WorldAnchor*> anchors;
        collectAnchors(*worker, anchors);
        ASSERT_FALSE(anchors.empty()) << "no bubble";
        for (WorldAnchor* a : anchors) {
            // The field is checked apart from target(): an anchor that had to walk up could still
            // return the right object.
            EXPECT_NE(a->_target.get(), nullptr) << a->object().name << " finds its target by walking up";
            EXPECT_EQ(a->target(), nearestWorldAncestor(a->object())) << a->object().name;
            ASSERT_NE(a->target(), nullptr);
            // Matching the walk is not enough, because the walk could leave the worker and end on
            // a world object above it.
            EXPECT_TRUE(a->target() == worker || a->target()->isDescendantOf(worker)) << a->object().name;
        }
    }
}
