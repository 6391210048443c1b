#include "ui/world_anchor.h"

#include "ui/screen_projector.h"

namespace pa {

namespace {
// Runs for every anchor every frame: the UI part of each component, not a cast.
Component* partOf(const GameObject& o, Component::UiPart part) {
    for (auto& c : o.components())
        if (c->uiPart() == part && !c->destroyPending()) return c.get();
    return nullptr;
}
}  // namespace

GameObject* WorldAnchor::target() const {
    if (GameObject* t = _target.get()) return t;
    for (GameObject* p = object().parent(); p; p = p->parent())
        if (!partOf(*p, UiPart::Rect) && !partOf(*p, UiPart::Canvas)) return p;
    return nullptr;
}

void WorldAnchor::place() {
    GameObject* t = target();
    auto* r = static_cast<UiRect*>(partOf(object(), UiPart::Rect));
    if (t && r) placeUiAtPixel(*r, services().view.worldToScreen(t->position() + _offset));
}

}  // namespace pa
