#include "ui/world_anchor.h"

#include "ui/screen_projector.h"

namespace pa {

GameObject* WorldAnchor::target() const {
    if (GameObject* t = _target.get()) return t;
    for (GameObject* p = object().parent(); p; p = p->parent())
        if (!p->get<UiRect>() && !p->get<UiCanvas>()) return p;
    return nullptr;
}

void WorldAnchor::place() {
    GameObject* t = target();
    auto* r = object().get<UiRect>();
    if (t && r) placeUiAtPixel(*r, services().view.worldToScreen(t->position() + _offset));
}

}  // namespace pa
