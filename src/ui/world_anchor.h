#pragma once
// Keeps a screen element over a point of the world (a sign over a building, a price list
// over the shop).
#include "platform/object.h"

namespace pa {

class WorldAnchor : public Component {
public:
    Ref<GameObject> target;  // none: this object's own world position
    glm::vec3 worldOffset{0, 2.5f, 0};

    template <class V>
    void fields(V& v) {
        v("target", target);
        v("worldOffset", worldOffset);
    }
    const char* typeName() const override { return "WorldAnchor"; }

protected:
    void lateUpdate() override;
};

}  // namespace pa
