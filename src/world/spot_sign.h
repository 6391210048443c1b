#pragma once
// A sign on screen that stands over a place in the world (an extension spot's price): its
// rect follows the place's projected position every frame.
#include <glm/glm.hpp>

#include "platform/object.h"

namespace pa {

class SpotSign : public Component {
public:
    Ref<GameObject> worldAnchor;  // none: the sign's own object's parent
    glm::vec3 worldOffset{0, 1.5f, 0};
    template <class V>
    void fields(V& v) {
        v("worldAnchor", worldAnchor);
        v("worldOffset", worldOffset);
    }
    const char* typeName() const override { return "SpotSign"; }

protected:
    void lateUpdate() override;
};

}  // namespace pa
