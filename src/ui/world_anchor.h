#pragma once
// Keeps a UI element over a point of the world (a speech bubble over a worker, a note over
// a stall): before every layout its pivot goes to where the point shows on screen.
#include "platform/ui.h"
#include "ui/screen_projector.h"
#include "platform/variables.h"

namespace pa {

class WorldAnchor : public UiOverWorld {
public:
    Ref<GameObject> _target;  // the nearest ancestor without a UI rectangle when not set
    glm::vec3 _offset{0, 2, 0};
    // Shrinks with the world where a unit spans fewer reference pixels than this (0: never).
    float _fullSizeAt = 0;
    float _leastScale = 0.6f;
    // Fades out while its point lies farther than this from `_near` (0: always shown), so only
    // the places around the farmer show their icons.
    GameObjectVariable* _near = nullptr;
    float _hideBeyond = 0;
    float _hideWithin = 0;  // and while `_near` stands this close to the target (0: never)
    template <class V>
    void fields(V& v) {
        v("_target", _target);
        v("_offset", _offset);
        v("_fullSizeAt", _fullSizeAt);
        v("_leastScale", _leastScale);
        v("_near", _near);
        v("_hideBeyond", _hideBeyond);
        v("_hideWithin", _hideWithin);
    }
    GameObject* target() const;
    void place();

protected:
    void onEnable() override {
        UiOverWorld::onEnable();
        place();
    }
    void placeOverWorld() override { place(); }

private:
    void project(UiRect& r, GameObject& t);
    uint64_t view_ = 0;
    bool stamped_ = false;
    bool unseen_ = false;
    OverWorldStamp before_, after_;
};

}  // namespace pa
