#pragma once
// Full-stack and full-storage feedback: a marker over a pile and a text label flash when the
// player cannot carry more, and a warehouse sign shows the full resource until goods are
// taken out of it.
#include <string>

#include "core/catalogues.h"
#include "core/event_channels.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace pa {

// Flashes its renderer's alpha from over-bright to clear; only for its own resource.
class FullStack : public Component {
public:
    AnimationCurveSO* _animationCurveSo = nullptr;
    StringEventSO* OnFullStack = nullptr;
    std::string resourceType;

    template <class V>
    void fields(V& v) {
        v("_animationCurveSo", _animationCurveSo);
        v("OnFullStack", OnFullStack);
        v("resourceType", resourceType);
    }

    static constexpr float kFlashSeconds = 1.0f;
    void PlayAnimation(std::string resource);
    float Alpha() const;

protected:
    void onCreate() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    void setAlpha(float a);
    Ref<MeshRenderer> _material;
    glm::vec4 _color{1};
};

// Flashes its text label for any full stack.
class FullStackText : public Component {
public:
    AnimationCurveSO* _animationCurveSo = nullptr;
    StringEventSO* OnFullStack = nullptr;
    Ref<Label> text;

    template <class V>
    void fields(V& v) {
        v("_animationCurveSo", _animationCurveSo);
        v("OnFullStack", OnFullStack);
    }

    void PlayAnimation(std::string resource);
    float Alpha() const;

protected:
    void onCreate() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    void setAlpha(float a);
    glm::vec4 _color{1};
};

// A warehouse's "full" sign: the exclamation mark and the full resource's icon.
class NotifyFullCapacity : public Component {
public:
    EventSO<std::string>* NotifyFullCapacitySO = nullptr;
    EventSO<>* AddToInventoryEventSO = nullptr;
    ResourcesIcons* resourcesIcons = nullptr;
    Ref<Image> explanationMark;
    Ref<Image> resourceIcon;

    template <class V>
    void fields(V& v) {
        v("NotifyFullCapacitySO", NotifyFullCapacitySO);
        v("AddToInventoryEventSO", AddToInventoryEventSO);
        v("resourcesIcons", resourcesIcons);
        v("explanationMark", explanationMark);
        v("resourceIcon", resourceIcon);
    }

    void OnFullCapacity(std::string resource);
    void OnTakeResources();
    bool Shown() const;

protected:
    void onCreate() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }
};

}  // namespace pa
