/*
 * Fills an indicator's icons and counts, hides it while the player works in its area, and keeps it
 * placed over that area on screen. onStart writes the content and subscribes to the two area
 * channels, whose handlers lead to show. placeOverWorld decides whether the position is stale and
 * leaves the placing and scaling to project.
 */
#include "activities/resource_indicator.h"

#include "ui/screen_projector.h"

namespace pa {

namespace {
// Sign and number, built without the operator+ that trips a false -Wrestrict in GCC 12.
std::string signedCount(char sign, int32_t n) {
    std::string s(1, sign);
    s += std::to_string(n);
    return s;
}
}  // namespace

void ResourceIndicator::onStart() {
    if (resourcesIcons) {
        if (Image* i = resourceImage.get()) i->setIcon((*resourcesIcons)[resource]);
        if (Image* i = consumedResourceImage.get()) i->setIcon((*resourcesIcons)[consumedResource]);
    }
    UpdateText(count);
    if (onPlayerEnterArea) onPlayerEnterArea->AddListener(this, &ResourceIndicator::OnPlayerEnterArea);
    if (onPlayerExitArea) onPlayerExitArea->AddListener(this, &ResourceIndicator::OnPlayerExitArea);
}

void ResourceIndicator::onDestroy() {
    if (onPlayerEnterArea) onPlayerEnterArea->RemoveListener(this, &ResourceIndicator::OnPlayerEnterArea);
    if (onPlayerExitArea) onPlayerExitArea->RemoveListener(this, &ResourceIndicator::OnPlayerExitArea);
}

void ResourceIndicator::UpdateText(int32_t n) {
    count = n;
    if (Label* l = _countText.get()) l->setText(signedCount('+', n));
    if (Label* l = _consumedCountText.get()) l->setText(signedCount('-', n));
}

// An activity from another area, or a null one, leaves the indicator as it is.
void ResourceIndicator::OnPlayerEnterArea(Activity* activity) {
    if (activity && _area && activity->area() == _area.get()) show(false);
}

// The exit carries no activity, so the indicator comes back whichever area was left.
void ResourceIndicator::OnPlayerExitArea() { show(true); }

void ResourceIndicator::show(bool on) {
    _shown = on;
    // Fading through the CanvasGroup leaves the children's active flags alone; without one the
    // children are switched, while this object itself is not.
    if (auto* g = object().get<CanvasGroup>()) g->setAlpha(on ? 1.0f : 0.0f);
    else
        for (GameObject* c : object().children()) c->setActive(on);
}

void ResourceIndicator::placeOverWorld() {
    ActivityArea* a = _area.get();
    UiRect* r = uiRectOf(object());
    if (!a || !r) return;
    if (const uint64_t v = services().view.version(); v != placedView_) {  // the camera moved
        placedView_ = v;
        stamped_ = false;
        project(*a, *r);
        return;
    }
    // nothing moved since it was placed (and that placing changed nothing): it stands right
    const glm::vec4 tuning{fullSizeAt, leastScale, 0, 0};
    const OverWorldStamp now = overWorldStamp(*r, services().view, &a->object(), worldOffset, nullptr, tuning);
    if (stamped_ && now == placedBefore_ && now == placedAfter_) return;
    project(*a, *r);
    placedBefore_ = now;
    // Stamped again after project, because placing can change the rect that goes into the stamp.
    // The next call is skipped when its stamp equals both: if placing moved something, before and
    // after differ and another pass runs, until a pass changes nothing.
    placedAfter_ = overWorldStamp(*r, services().view, &a->object(), worldOffset, nullptr, tuning);
    stamped_ = true;
}

void ResourceIndicator::project(ActivityArea& area, UiRect& rect) {
    ActivityArea* a = &area;
    UiRect* r = &rect;
    const glm::vec3 at = a->object().position() + worldOffset;
    const glm::vec2 pixel = services().view.worldToScreen(at);
    placeUiAtPixel(*r, pixel);
    if (fullSizeAt > 0)
        object().setLocalScale(
            glm::vec3(viewScaleAt(services().view, at, pixel, parentPixelScale(*r), fullSizeAt, leastScale)));
}

}  // namespace pa
