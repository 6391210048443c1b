#include "ui/window.h"

#include "platform/log.h"

namespace pa {

CanvasGroup* Window::canvasGroup() {
    if (!_canvasGroup) {
        _canvasGroup = object().get<CanvasGroup>();
        if (!_canvasGroup) _canvasGroup = object().addComponent<CanvasGroup>();
    }
    return _canvasGroup.get();
}

void Window::onCreate() {
    // a place created earlier in the scene may have opened it already (the warehouse badge of a
    // loaded worker): that opening stands, faded in now that the window's parts exist
    if (_isOpen) {
        _isOpen = false;
        Window::Open(Callback{});  // the plain fade, whatever a kind of window does on its own Open
        return;
    }
    if (_openOnAwake)
        Open();
    else
        CloseImmediate();
}

void Window::SetInteractable(bool isInteractable) {
    CanvasGroup* g = canvasGroup();
    g->setInteractable(isInteractable);
    g->setBlocksPointer(isInteractable);
}

void Window::CloseImmediate() {
    scene().tweens().kill(canvasGroup());
    canvasGroup()->setAlpha(0);
    SetInteractable(false);
    _isOpen = false;
    tellClosed();
}

void Window::OpenImmediate() {
    scene().tweens().kill(canvasGroup());
    canvasGroup()->setAlpha(1);
    SetInteractable(true);
    _isOpen = true;
}

void Window::fadeTo(float alpha, Callback done) {
    CanvasGroup* g = canvasGroup();
    // a fade still running from the last transition must not finish on top of this one
    scene().tweens().kill(g);
    Ref<CanvasGroup> ref = g;
    auto& tw = scene().tweens().value(g->life(), g, g->alpha, alpha, TransitionTime, [ref](float a) {
        if (ref) ref->setAlpha(a);
    });
    tw.ease(Ease::OutQuad);
    if (done) tw.onComplete(std::move(done));
}

void Window::Open(Callback onOpen) {
    if (_isOpen) return;
    Ref<Window> self = this;
    fadeTo(1.0f, [self] {
        // closed again before the fade ended: nothing of the opening may run
        if (self && self->_isOpen) self->OnOpenAnimationFinished();
    });
    if (onOpen) _onOpen = {std::move(onOpen)};
    _onOpen.push_back([self] {
        if (self && self->_isOpen) self->SetInteractable(true);
    });
    _isOpen = true;
}

void Window::Close(Callback onClose) {
    if (!_isOpen) return;
    Ref<Window> self = this;
    if (onClose) _onClose = {std::move(onClose)};
    _onClose.push_back([self] {
        if (!self) return;
        self->SetInteractable(false);
        self->fadeTo(0.0f, {});
    });
    OnCloseAnimationFinished();
    _isOpen = false;
    tellClosed();
}

void Window::OnOpenAnimationFinished() {
    auto list = std::move(_onOpen);
    _onOpen.clear();
    for (auto& cb : list)
        if (cb) cb();
}

void Window::OnCloseAnimationFinished() {
    auto list = std::move(_onClose);
    _onClose.clear();
    for (auto& cb : list)
        if (cb) cb();
}

bool Window::callOperation(std::string_view name) {
    if (name == "Open") Open();
    else if (name == "Close") Close();
    else if (name == "OpenImmediate") OpenImmediate();
    else if (name == "CloseImmediate") CloseImmediate();
    else return false;
    return true;
}

void BubbleWindow::Message(const std::string& text) {
    if (_messageText) _messageText->setText(text);
}

void BubbleWindow::Open() {
    GameObject* obj = &object();
    if (!_isOpen) {
        obj->setLocalScale(glm::vec3(0));
        scene().tweens().kill(obj);
        scene().tweens().scale(obj, glm::vec3(1), TransitionTime).ease(Ease::OutBack);
    }
    Window::Open();
}

void BubbleWindow::Close() {
    GameObject* obj = &object();
    if (_isOpen) {
        scene().tweens().kill(obj);
        scene().tweens().scale(obj, glm::vec3(0), TransitionTime).ease(Ease::InQuad);
    }
    Window::Close();
}

}  // namespace pa
