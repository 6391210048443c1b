#pragma once
// Panels that open and close with a fade of their canvas group: activity buttons, warehouse
// and badge windows, speech bubbles, the boot screens.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace pa {

class Window : public Component {
public:
    using Callback = std::function<void()>;
    static constexpr float TransitionTime = 0.2f;

    bool _openOnAwake = false;
    template <class V>
    void fields(V& v) {
        v("_openOnAwake", _openOnAwake);
    }

    bool IsOpen() const { return _isOpen; }
    void SetInteractable(bool isInteractable);
    void CloseImmediate();
    virtual void OpenImmediate();
    virtual void Open() { Open(Callback{}); }
    virtual void Open(Callback onOpen);
    virtual void Close() { Close(Callback{}); }
    virtual void Close(Callback onClose);
    // Ends of the open/close animations; without an animator the fade's end stands in.
    void OnOpenAnimationFinished();
    void OnCloseAnimationFinished();

    // "Open", "Close", "OpenImmediate", "CloseImmediate" for content bindings.
    bool callOperation(std::string_view name) override;

    CanvasGroup* canvasGroup();
    size_t pendingOpenCallbacks() const { return _onOpen.size(); }
    size_t pendingCloseCallbacks() const { return _onClose.size(); }
    // Whoever keeps this window open hears when it closes (*flag is set while watcher lives),
    // instead of asking every frame.
    void watchClose(bool* flag, Life watcher) {
        _closeFlag = flag;
        _closeWatcher = std::move(watcher);
    }

protected:
    void onCreate() override;
    bool wantsUpdate() const override { return false; }
    void fadeTo(float alpha, Callback done);
    void tellClosed() {
        if (_closeFlag && _closeWatcher && _closeWatcher->alive) *_closeFlag = true;
    }

    bool _isOpen = false;
    bool* _closeFlag = nullptr;
    Life _closeWatcher;
    Ref<CanvasGroup> _canvasGroup;
    std::vector<Callback> _onClose;
    std::vector<Callback> _onOpen;
};

// A window that also pops in and out by scale and shows a message.
class BubbleWindow : public Window {
public:
    Ref<Label> _messageText;
    template <class V>
    void fields(V& v) {
        Window::fields(v);
        v("_messageText", _messageText);
    }
    void Message(const std::string& text);
    using Window::Open;
    using Window::Close;
    void Open() override;
    void Close() override;
};

}  // namespace pa
