#include "ui/world_anchor.h"

#include <algorithm>

#include "ui/screen_projector.h"

namespace pa {

namespace {
// Runs for every anchor every frame: the UI part of each component, not a cast.
bool playsUi(const GameObject& o) {
    for (auto& c : o.components())
        if (const auto part = c->uiPart();
            (part == Component::UiPart::Rect || part == Component::UiPart::Canvas) && !c->destroyPending())
            return true;
    return false;
}
}  // namespace

GameObject* WorldAnchor::target() const {
    if (GameObject* t = _target.get()) return t;
    for (GameObject* p = object().parent(); p; p = p->parent())
        if (!playsUi(*p)) return p;
    return nullptr;
}

void WorldAnchor::place() {
    GameObject* t = target();
    UiRect* r = uiRectOf(object());
    if (!t || !r) return;
    const glm::vec3 at = t->position() + _offset;
    placeUiAtPixel(*r, services().view.worldToScreen(at));
    if (_fullSizeAt <= 0 && _hideBeyond <= 0) return;
    float k = viewScaleAt(services().view, at, parentPixelScale(*r), _fullSizeAt, _leastScale);
    if (GameObject* n = _near ? _near->Value.get() : nullptr; n && _hideBeyond > 0) {
        constexpr float kFade = 1.5f;  // world units over which it shrinks away
        const glm::vec2 d{at.x - n->position().x, at.z - n->position().z};
        k *= std::clamp((_hideBeyond - glm::length(d)) / kFade, 0.0f, 1.0f);
    }
    // never quite zero: a shrunk-away icon keeps a layout scale to place it by when it returns
    object().setLocalScale(glm::vec3(std::max(k, 0.01f)));
}

}  // namespace pa
