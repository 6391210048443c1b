#include "ui/world_anchor.h"

#include <algorithm>


namespace pa {

namespace {
// Runs for every anchor every frame: the UI part of each component, not a cast.
bool playsUi(const GameObject& o) {
    if (!o.hasUiLayer()) return false;
    for (auto& c : o.components())
        if (const auto part = c->attachedUiPart();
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
    // the camera moved (most frames while the farmer walks): no use comparing the rest
    if (const uint64_t v = services().view.version(); v != view_) {
        view_ = v;
        stamped_ = false;
        project(*r, *t);
        return;
    }
    GameObject* n = _near ? _near->Value.get() : nullptr;
    const glm::vec4 tuning{_fullSizeAt, _leastScale, _hideBeyond, _hideWithin};
    const OverWorldStamp now = overWorldStamp(*r, services().view, t, _offset, n, tuning);
    if (stamped_ && now == before_ && now == after_) return;  // nothing moved: it stands where it would go
    project(*r, *t);
    before_ = now;
    after_ = overWorldStamp(*r, services().view, t, _offset, n, tuning);
    stamped_ = true;
}

void WorldAnchor::project(UiRect& rect, GameObject& target) {
    UiRect* r = &rect;
    const LiveView& view = services().view;
    const glm::vec3 t = target.position();
    const glm::vec3 at = t + _offset;
    const UiRect* parent = parentRectOf(*r);
    // one walk up the tree tells the layout of the move and the new scale together
    const glm::vec2 pixel = view.worldToScreen(at);
    const float under = parentPixelScale(*r, parent);
    float k = 1;
    const bool sized = _fullSizeAt > 0 || _hideBeyond > 0 || _hideWithin > 0;
    if (sized) {
        k = viewScaleAt(view, at, pixel, under, _fullSizeAt, _leastScale);
        if (GameObject* n = _near ? _near->Value.get() : nullptr) {
            const glm::vec3 np = n->position();
            const float far = glm::length(glm::vec2(at.x - np.x, at.z - np.z));
            if (_hideBeyond > 0) k *= std::clamp((_hideBeyond - far) / 1.5f, 0.0f, 1.0f);  // shrinks away over 1.5
            // "standing on it" is measured from the place itself, not from the icon at its edge
            const float on = glm::length(glm::vec2(t.x - np.x, t.z - np.z));
            if (_hideWithin > 0) k *= std::clamp((on - _hideWithin) / 0.5f, 0.0f, 1.0f);
        }
    }
    // out of sight it stays where it left the screen (or shrank away): nothing to lay out again
    const float own = sized ? std::max(k, 0.01f) : object().localScale().x;
    // its pivot goes to the pixel, and its own scale works round its centre
    const glm::vec2 centre = pixel + (0.5f - r->pivot) * r->size * under;
    // judged on the screen the layout is for (a window just resized shows more or less)
    const glm::vec2 screen = services().input.screenSize;
    const bool unseen = r->unseenFrom(centre, under * own, {0, 0, screen.x, screen.y});
    if (unseen && unseen_) return;
    unseen_ = unseen;
    r->followWorld();
    const bool moved = placeUiAtPixelQuietly(*r, pixel, parent);
    if (!sized) {
        if (moved) r->changed();
        return;
    }
    // never quite zero: a shrunk-away icon keeps a layout scale to place it by when it returns
    const glm::vec3 scale(std::max(k, 0.01f));
    if (scale != object().localScale()) object().setLocalScale(scale);  // tells the layout
    else if (moved) r->changed();
}

}  // namespace pa
