/*
 * Shows short-lived messages by driving alpha values and a bubble window. The two notificators
 * listen to event channels from creation or start until they are destroyed, and restart their fade
 * when the event comes again. The speech bubble opens and closes its window as the player enters
 * and leaves its trigger, and tells a watcher when it may have shut. Image fades go through run,
 * which uses a curve asset if there is one and a linear routine if not.
 */
#include "ui/notices.h"

#include <algorithm>

namespace pa {

// ---- missing resources ----

void EnoughResourcesNotificator::onStart() {
    if (_onNoEnoughResources)
        _onNoEnoughResources->AddListener(this, &EnoughResourcesNotificator::OnNoEnoughResources);
    if (CanvasGroup* g = _canvasGroup.get()) g->setAlpha(0);
}

void EnoughResourcesNotificator::onDestroy() {
    if (_onNoEnoughResources)
        _onNoEnoughResources->RemoveListener(this, &EnoughResourcesNotificator::OnNoEnoughResources);
}

void EnoughResourcesNotificator::SetResource() {
    // With no requirement set, the icon and count keep what they last showed.
    if (!requiredResourceSo) return;
    _resource = requiredResourceSo->GetType();
    if (Image* i = _iconImage.get())
        if (_icons) i->setIcon((*_icons)[_resource]);
    if (Label* l = _countText.get()) l->setText(std::to_string(requiredResourceSo->GetCount()));
}

void EnoughResourcesNotificator::OnNoEnoughResources() {
    SetResource();
    CanvasGroup* g = _canvasGroup.get();
    if (!g) return;
    auto& tw = scene().tweens();
    // a newer notice owns the fade: the older one's fade-out must not hide it early
    tw.kill(g);
    // The tweens hold a Ref and test it, so a step does nothing once the group is gone.
    Ref<CanvasGroup> ref(g);
    auto set = [ref](float a) {
        if (ref) ref->setAlpha(a);
    };
    // Starts from the current alpha, so a notice that is still visible does not blink. The
    // fade-out follows from 1.0 to 1.2 seconds.
    tw.value(g->life(), g, g->alpha, 1.0f, 0.2f, set);
    tw.value(g->life(), g, 1.0f, 0.0f, 0.2f, set).delay(1.0f);
}

// ---- no funds ----

void NoFundText::onCreate() {
    if (!text) text = object().get<Label>();
    // Remembered before the text is hidden: setAlpha rebuilds the label's color from this RGB.
    if (Label* l = text.get()) _color = l->color;
    setAlpha(0);
    if (OnNoFund) OnNoFund->AddListener(this, &NoFundText::Flash);
}

void NoFundText::onDestroy() {
    if (OnNoFund) OnNoFund->RemoveListener(this, &NoFundText::Flash);
}

void NoFundText::setAlpha(float a) {
    // Flash runs from 2 down to 0, and the clamp turns the part above 1 into a hold: on the linear
    // path the text is fully shown for 0.5 seconds, then fades over the next 0.5.
    if (Label* l = text.get()) l->setColor(glm::vec4(glm::vec3(_color), std::clamp(a, 0.0f, 1.0f)));
}

void NoFundText::Flash() {
    stopRoutines("Flash");
    if (_animationCurveSo) {
        startRoutine(_animationCurveSo->DoAnimation([this](float a) { setAlpha(a); }, 2.0f, 0.0f, 1.0f), "Flash");
    } else {
        scene().tweens().kill(this);
        scene().tweens().value(life(), this, 2.0f, 0.0f, 1.0f, [this](float a) { setAlpha(a); }).ease(Ease::Linear);
    }
    // the curve forms stop short of their end value: make sure the text ends hidden
    invoke("HideNoFund", 1.05f, [this] { setAlpha(0); });
}

// ---- speech bubble ----

void TalkingBubble::Message(const std::string& text) {
    if (BubbleWindow* w = _window.get()) w->Message(text);
}

// One watcher at a time: a second call replaces the first here. The flag stays the caller's
// memory, so it must remain valid for as long as the watcher is alive.
void TalkingBubble::watchShut(bool* flag, Life watcher) {
    _shutFlag = flag;
    _shutWatcher = std::move(watcher);
    if (BubbleWindow* w = _window.get()) w->watchClose(flag, _shutWatcher);
}

void TalkingBubble::onDisable() {
    // The watcher's life is checked first because the flag may be gone with it.
    if (_shutFlag && _shutWatcher && _shutWatcher->alive) *_shutFlag = true;
}

void TalkingBubble::onTriggerEnter(Collider& other) {
    if (other.object().tag != "Player") return;
    const glm::vec3 toBubble = object().position() - other.object().position();
    // Negative when the player stands on the side the bubble faces: with the bubble at the origin
    // facing +z and the player at z = 2, the product is -2 and the window opens. From behind it
    // stays shut.
    if (glm::dot(toBubble, object().forward()) < 0)
        if (BubbleWindow* w = _window.get()) w->Open();
}

void TalkingBubble::onTriggerExit(Collider& other) {
    if (other.object().tag != "Player") return;
    if (BubbleWindow* w = _window.get()) w->Close();
}

// ---- image fades ----

void FadeOutAnimation::onStart() {
    if (!_image) _image = object().get<Image>();
    if (fadeOnStart && _image) FadeOut(animationDuration);
}

void FadeOutAnimation::setAlpha(float a) {
    if (Image* i = _image.get()) i->setColor({glm::vec3(i->color), std::clamp(a, 0.0f, 1.0f)});
}

Routine FadeOutAnimation::Linear(float from, float to, float duration) {
    float t = 0;
    // A duration of zero skips the loop, and with it the division, and goes straight to the end
    // value.
    while (t < duration) {
        setAlpha(from + (to - from) * (t / duration));
        co_await Wait::frame();
        t += services().clock.dt();
    }
    // The loop stops before t reaches duration, so the exact end value is set here.
    setAlpha(to);
}

void FadeOutAnimation::run(float from, float to, float duration) {
    stopRoutines("Fade");
    // Drops the late hide of an earlier FadeOut, which would otherwise blank an image that FadeIn
    // has just brought back.
    cancelInvoke("FadeEnd");
    if (animationCurveSO)
        startRoutine(animationCurveSO->DoAnimation([this](float a) { setAlpha(a); }, from, to, duration), "Fade");
    else
        startRoutine(Linear(from, to, duration), "Fade");
}

void FadeOutAnimation::FadeOut(float duration) {
    run(1.0f, 0.0f, duration);
    // Must come after run, which cancels a pending FadeEnd. It hides the image 0.1 seconds after
    // the fade, wherever the curve left it.
    invoke("FadeEnd", duration + 0.1f, [this] { setAlpha(0); });
}

void FadeOutAnimation::FadeIn(float duration) { run(0.0f, 1.0f, duration); }

}  // namespace pa
