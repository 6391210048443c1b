/*
 * Drives a work panel: starting clears the fill, shows the count and moves the frame to its open
 * width, and stopping clears the fill, hides the count and moves the frame back. Tweens are killed
 * on their target before a new one starts, so quick repeated calls do not fight over it. Parts
 * that are not set are skipped.
 */
#include "ui/sawing_progress_ui.h"

#include <algorithm>

#include "platform/scene.h"
#include "ui/screen_projector.h"

namespace pa {

void SawingProgressUI::tweenWidth(float w) {
    UiRect* r = _imageParent.get();
    if (!r) return;
    Ref<UiRect> ref(r);
    scene().tweens().kill(r);
    // Height is read again at each step, so only the width is animated.
    scene().tweens().value(r->life(), r, r->size.x, w, 0.3f, [ref](float x) {
        if (ref) ref->setSize({x, ref->size.y});
    });
}

void SawingProgressUI::StartProgress(int32_t count) {
    UpdateProgress(0);
    UpdateCount(count);
    tweenWidth(_openWidth);
    if (Label* l = _count.get()) l->object().setActive(true);
}

void SawingProgressUI::UpdateCount(int32_t count) {
    Label* l = _count.get();
    if (!l) return;
    l->setText(std::to_string(count));
    GameObject* o = &l->object();
    scene().tweens().kill(o);
    // A killed pop may have stopped part-way; without this reset the yoyo would return to that
    // enlarged size.
    o->setLocalScale(glm::vec3(1));
    scene().tweens().scale(o, glm::vec3(1.3f), 0.2f).loops(2, LoopMode::Yoyo);
}

void SawingProgressUI::UpdateProgress(float progress) {
    _fill = std::clamp(progress, 0.0f, 1.0f);
    if (ProgressBar* b = _progress.get()) b->setFill(_fill);
}

float SawingProgressUI::GetCurrentProgress() const {
    if (ProgressBar* b = _progress.get()) return b->fill;
    return _fill;
}

void SawingProgressUI::StopProgress() {
    UpdateProgress(0);
    tweenWidth(_closedWidth);
    if (Label* l = _count.get()) l->object().setActive(false);
}

void SawingProgressUI::placeOverWorld() {
    GameObject* a = worldAnchor.get();
    auto* r = a ? uiRectOf(object()) : nullptr;
    if (r) placeUiAtPixel(*r, services().view.worldToScreen(a->position() + worldOffset));
}

}  // namespace pa
