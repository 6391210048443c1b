#pragma once
// UI placed at the pixels the live view (Services::view) projects world points to.
#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "platform/ui.h"
#include "platform/view.h"

namespace pa {

// The pixels per reference pixel of the layer an element is placed in: its parent's, or its
// own last scale without the element's own (a pop, a shrink with distance). `parent` is the
// parent's rectangle (uiRectOf its parent object), when the caller has it at hand.
inline float parentPixelScale(const UiRect& r, const UiRect* parent) {
    if (parent && parent->pixelScale() > 0) return parent->pixelScale();
    if (!(r.pixelScale() > 0)) return 1.0f;
    const float own = r.object().localScale().x;
    return own > 1e-3f && std::isfinite(own) ? r.pixelScale() / own : r.pixelScale();
}

inline const UiRect* parentRectOf(const UiRect& r) {
    GameObject* p = r.object().parent();
    return p ? uiRectOf(*p) : nullptr;
}

inline float parentPixelScale(const UiRect& r) { return parentPixelScale(r, parentRectOf(r)); }

// The fields placeUiAtPixel writes, written without telling the layout; true when they
// changed (the caller tells it, once for all it changed).
inline bool placeUiAtPixelQuietly(UiRect& r, glm::vec2 pixel, const UiRect* parent) {
    glm::vec2 origin{0};
    if (parent) origin = {parent->rect().x, parent->rect().y};
    const bool anchored = uiAssign(r.anchorMin, glm::vec2(0));
    const bool reanchored = uiAssign(r.anchorMax, glm::vec2(0));
    const bool moved = uiAssign(r.position, (pixel - origin) / parentPixelScale(r, parent));
    return anchored || reanchored || moved;
}

inline bool placeUiAtPixelQuietly(UiRect& r, glm::vec2 pixel) { return placeUiAtPixelQuietly(r, pixel, parentRectOf(r)); }

// Puts a UI element's pivot at a pixel position, whatever its anchors were: anchored to
// its parent's top-left corner.
inline void placeUiAtPixel(UiRect& r, glm::vec2 pixel) {
    if (placeUiAtPixelQuietly(r, pixel)) r.changed();
}

// How much of its authored size a label over the world keeps at this point: full where a
// world unit there spans `fullAt` reference pixels or more, shrinking with the world down to
// `least` where the view is pulled back (a tall screen shows more of the island at once), so
// the labels do not crowd what they name.
// `atPixel` is where `world` shows (view.worldToScreen(world)), when the caller has it.
inline float viewScaleAt(const LiveView& view, glm::vec3 world, glm::vec2 atPixel, float pixelScale, float fullAt,
                         float least) {
    if (fullAt <= 0) return 1.0f;
    const float px = glm::distance(atPixel, view.worldToScreen(world + view.right()));
    const float unit = px / (pixelScale > 0 ? pixelScale : 1.0f);
    if (!(unit > 0) || !std::isfinite(unit)) return 1.0f;
    return std::clamp(unit / fullAt, std::min(least, 1.0f), 1.0f);
}
inline float viewScaleAt(const LiveView& view, glm::vec3 world, float pixelScale, float fullAt, float least) {
    if (fullAt <= 0) return 1.0f;
    return viewScaleAt(view, world, view.worldToScreen(world), pixelScale, fullAt, least);
}

// What placing an element over a world point reads and writes. While it reads as it did both
// before and after the last placing (that placing changed nothing and nothing moved since),
// placing it again would write what is already there: markers skip the projection then.
struct OverWorldStamp {
    const UiRect* rect = nullptr;
    uint64_t view = 0;
    const GameObject* target = nullptr;
    uint64_t targetMoves = 0;
    const GameObject* near = nullptr;
    uint64_t nearMoves = 0;
    glm::vec4 parentRect{0};
    float parentScale = 0, ownScale = 0;
    glm::vec3 offset{0};
    glm::vec4 tuning{0};
    // what the last placing wrote
    glm::vec2 anchorMin{0}, anchorMax{0}, position{0};
    glm::vec3 localScale{0};
    bool operator==(const OverWorldStamp&) const = default;
};

inline OverWorldStamp overWorldStamp(const UiRect& r, const LiveView& view, const GameObject* target, glm::vec3 offset,
                                     const GameObject* near, glm::vec4 tuning) {
    OverWorldStamp s;
    s.rect = &r;
    s.view = view.version();
    s.target = target;
    s.targetMoves = target ? target->transformVersion() : 0;
    s.near = near;
    s.nearMoves = near ? near->transformVersion() : 0;
    if (const UiRect* pr = parentRectOf(r)) {
        s.parentRect = pr->rect();
        s.parentScale = pr->pixelScale();
    }
    s.ownScale = r.pixelScale();
    s.offset = offset;
    s.tuning = tuning;
    s.anchorMin = r.anchorMin;
    s.anchorMax = r.anchorMax;
    s.position = r.position;
    s.localScale = r.object().localScale();
    return s;
}

// The centre of an element's last layout, in pixels.
inline glm::vec2 uiCenterPixel(const UiRect& r) {
    glm::vec4 q = r.rect();
    return {q.x + q.z * 0.5f, q.y + q.w * 0.5f};
}

}  // namespace pa
