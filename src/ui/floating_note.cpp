/*
 * Pops a label up at its object: Show sets the text, drops the tweens of an earlier Show, then
 * springs the scale up from 0.7 while the alpha fades in, holds and fades out.
 */
#include "ui/floating_note.h"

#include "platform/tween.h"

namespace pa {

void FloatingNote::onCreate() {
    if (auto* g = object().get<CanvasGroup>()) g->setAlpha(0);
}

const std::string& FloatingNote::Text() const {
    static const std::string none;
    return _text ? _text->text : none;
}

void FloatingNote::Show(const std::string& text) {
    if (Label* l = _text.get()) l->setText(text);
    auto* g = object().get<CanvasGroup>();
    if (!g) return;
    auto& tw = scene().tweens();
    tw.kill(g);
    tw.kill(&object());
    GameObject* o = &object();
    o->setLocalScale(glm::vec3(0.7f));
    tw.scale(o, glm::vec3(1.0f), 0.25f).ease(Ease::OutBack);
    tw.value(life(), g, g->alpha, 1.0f, 0.15f, [g](float a) { g->setAlpha(a); });
    // The delay counts from Show: at 2.5 the note is gone after 2.9 seconds.
    tw.value(life(), g, 1.0f, 0.0f, 0.4f, [g](float a) { g->setAlpha(a); }).delay(_seconds);
}

}  // namespace pa
