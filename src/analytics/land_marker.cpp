/*
 * Keeps enabled islands in a per-scene registry and finds an object's island by walking up its
 * parents.
 */
#include "analytics/land_marker.h"

#include <algorithm>

#include "platform/scene.h"

namespace pa {

void Land::onEnable() { scene().registry(kRegistry).push_back(this); }

void Land::onDisable() {
    auto& r = scene().registry(kRegistry);
    // Without this the registry would keep a pointer to a disabled island.
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

int32_t Land::IndexAbove(const GameObject& obj) {
    for (const GameObject* o = &obj; o; o = o->parent())
        if (const Land* l = o->get<Land>()) return l->index;
    return 0;
}

}  // namespace pa
