/*
 * Signals that a pile or a storage is full, by flashing or by a standing sign. The three
 * components subscribe to their event channels in onCreate and unsubscribe with the same owner and
 * method in onDestroy. The two that flash start a coroutine that sets their alpha once a frame,
 * while the sign just switches its two images on and off as events arrive.
 */
#include "stacks/full_stack_feedback.h"

#include <algorithm>

#include "platform/content.h"
#include "platform/scene.h"
#include "platform/services.h"

namespace pa {

namespace {
// One flash: alpha from 2 down to 0 along the curve (linear without one). Flashes that
// overlap each set the alpha every frame until each ends; the last one leaves it at 0.
Routine Flash(Services* services, const AnimationCurveSO* curve, std::function<void(float)> set, float seconds) {
    float t = 0;
    while (t < seconds) {
        // Without a curve, k = 0.25 gives an alpha of 1.5 and k = 0.75 gives 0.5. The setters
        // clamp to 1, so the flash holds fully opaque for its first half and fades in the second.
        const float k = t / seconds;
        set(2.0f + (0.0f - 2.0f) * (curve ? curve->Evaluate(k) : k));
        co_await Wait::frame();
        t += services->clock.dt();
    }
    set(0.0f);
}
}  // namespace

// ---- FullStack ----

void FullStack::onCreate() {
    _material = object().get<MeshRenderer>();
    // Keeps the authored colour before the alpha is cleared; later writes take only its red, green
    // and blue.
    if (MeshRenderer* r = _material.get()) _color = r->color;
    setAlpha(0);
    if (OnFullStack) OnFullStack->AddListener(this, &FullStack::PlayAnimation);
}

void FullStack::onDestroy() {
    if (OnFullStack) OnFullStack->RemoveListener(this, &FullStack::PlayAnimation);
}

void FullStack::setAlpha(float a) {
    if (MeshRenderer* r = _material.get()) r->color = glm::vec4(glm::vec3(_color), std::clamp(a, 0.0f, 1.0f));
}

float FullStack::Alpha() const {
    const MeshRenderer* r = _material.get();
    return r ? r->color.a : 0.0f;
}

void FullStack::PlayAnimation(std::string resource) {
    // The channel carries every resource's name, so a marker drops those that are not its own.
    if (resource != resourceType) return;
    startRoutine(Flash(&services(), _animationCurveSo, [this](float a) { setAlpha(a); }, kFlashSeconds), "Flash");
}

// ---- FullStackText ----

void FullStackText::onCreate() {
    // A label assigned beforehand wins over the one on this object.
    if (!text) text = object().get<Label>();
    if (Label* l = text.get()) _color = l->color;
    setAlpha(0);
    if (OnFullStack) OnFullStack->AddListener(this, &FullStackText::PlayAnimation);
}

void FullStackText::onDestroy() {
    if (OnFullStack) OnFullStack->RemoveListener(this, &FullStackText::PlayAnimation);
}

void FullStackText::setAlpha(float a) {
    if (Label* l = text.get()) l->setColor(glm::vec4(glm::vec3(_color), std::clamp(a, 0.0f, 1.0f)));
}

float FullStackText::Alpha() const {
    const Label* l = text.get();
    return l ? l->color.a : 0.0f;
}

void FullStackText::PlayAnimation(std::string) {
    startRoutine(Flash(&services(), _animationCurveSo, [this](float a) { setAlpha(a); }, FullStack::kFlashSeconds), "Flash");
}

// ---- NotifyFullCapacity ----

void NotifyFullCapacity::onCreate() {
    if (NotifyFullCapacitySO) NotifyFullCapacitySO->AddListener(this, &NotifyFullCapacity::OnFullCapacity);
    if (AddToInventoryEventSO) AddToInventoryEventSO->AddListener(this, &NotifyFullCapacity::OnTakeResources);
    // Starts with the sign hidden, whatever state the images were authored in.
    OnTakeResources();
}

void NotifyFullCapacity::onDestroy() {
    if (NotifyFullCapacitySO) NotifyFullCapacitySO->RemoveListener(this, &NotifyFullCapacity::OnFullCapacity);
    if (AddToInventoryEventSO) AddToInventoryEventSO->RemoveListener(this, &NotifyFullCapacity::OnTakeResources);
}

void NotifyFullCapacity::OnFullCapacity(std::string resource) {
    if (Image* m = explanationMark.get()) m->object().setActive(true);
    if (Image* i = resourceIcon.get()) {
        // Without a catalogue the image is still shown, with the icon it already has.
        if (resourcesIcons) i->setIcon((*resourcesIcons)[resource]);
        i->object().setActive(true);
    }
}

void NotifyFullCapacity::OnTakeResources() {
    if (Image* m = explanationMark.get()) m->object().setActive(false);
    if (Image* i = resourceIcon.get()) i->object().setActive(false);
}

// Reads the mark's own active flag alone; the icon is not consulted.
bool NotifyFullCapacity::Shown() const {
    const Image* m = explanationMark.get();
    return m && m->object().activeSelf();
}

}  // namespace pa
