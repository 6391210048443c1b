#pragma once
// Keeps a UI element over a point of the world (a speech bubble over a worker, a note over
// a stall): after every frame its pivot goes to where the point shows on screen.
#include "platform/ui.h"

namespace pa {

class WorldAnchor : public Component {
public:
    Ref<GameObject> _target;  // the nearest ancestor without a UI rectangle when not set
    glm::vec3 _offset{0, 2, 0};
    template <class V>
    void fields(V& v) {
        v("_target", _target);
        v("_offset", _offset);
    }
    GameObject* target() const;
    void place();

protected:
    void onEnable() override { place(); }
    void lateUpdate() override { place(); }
};

}  // namespace pa
