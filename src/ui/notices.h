#pragma once
// Notices: missing resources, the no-funds flash, speech bubbles and image fades.
#include <string>

#include "core/catalogues.h"
#include "core/event_channels.h"
#include "core/inventory.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "ui/window.h"

namespace pa {

class EnoughResourcesNotificator : public Component {
public:
    EventSO<>* _onNoEnoughResources = nullptr;
    ResourcesIcons* _icons = nullptr;
    Ref<CanvasGroup> _canvasGroup;
    Ref<Image> _iconImage;
    Ref<Label> _countText;
    Ref<Label> _msgText;
    RequiredResourceSO* requiredResourceSo = nullptr;
    std::string _resource;

    template <class V>
    void fields(V& v) {
        v("_onNoEnoughResources", _onNoEnoughResources);
        v("_icons", _icons);
        v("_canvasGroup", _canvasGroup);
        v("_iconImage", _iconImage);
        v("_countText", _countText);
        v("_msgText", _msgText);
        v("requiredResourceSo", requiredResourceSo);
    }

    void SetResource();
    void OnNoEnoughResources();

protected:
    void onStart() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }
};

class NoFundText : public Component {
public:
    AnimationCurveSO* _animationCurveSo = nullptr;
    EventSO<>* OnNoFund = nullptr;
    Ref<Label> text;

    template <class V>
    void fields(V& v) {
        v("_animationCurveSo", _animationCurveSo);
        v("OnNoFund", OnNoFund);
    }
    void Flash();

protected:
    void onCreate() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    void setAlpha(float a);
    glm::vec4 _color{1};
};

class TalkingBubble : public Component {
public:
    Ref<BubbleWindow> _window;
    template <class V>
    void fields(V& v) {
        v("_window", _window);
    }
    void Message(const std::string& text);
    // Whoever keeps the bubble open hears when it may have shut (its window closed, its object
    // hidden or gone): *flag is set while watcher lives. A crowd of waiting workers then reads
    // no bubble and no window on the frames nothing happened to them.
    void watchShut(bool* flag, Life watcher);

protected:
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    void onDisable() override;
    bool wantsUpdate() const override { return false; }

private:
    bool* _shutFlag = nullptr;
    Life _shutWatcher;
};

class FadeOutAnimation : public Component {
public:
    AnimationCurveSO* animationCurveSO = nullptr;
    Ref<Image> _image;
    bool fadeOnStart = true;
    float animationDuration = 1.0f;

    template <class V>
    void fields(V& v) {
        v("animationCurveSO", animationCurveSO);
        v("_image", _image);
        v("fadeOnStart", fadeOnStart);
        v("animationDuration", animationDuration);
    }

    void FadeOut(float duration);
    void FadeIn(float duration);

protected:
    void onStart() override;
    bool wantsUpdate() const override { return false; }

private:
    void run(float from, float to, float duration);
    Routine Linear(float from, float to, float duration);
    void setAlpha(float a);
};

}  // namespace pa
