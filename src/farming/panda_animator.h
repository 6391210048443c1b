#pragma once
// The bamboo-eating panda: eats delivered sticks one at a time and reports each one eaten.
#include <cstdint>
#include <functional>

#include "platform/object.h"
#include "ui/sawing_progress_ui.h"

namespace pa {

class Animator;

class PandaAnimator : public Component {
public:
    static constexpr const char* IsEating = "IsEating";
    static constexpr const char* NotEating = "NotEating";
    static constexpr float kLeadIn = 3.75f;
    static constexpr float kPerStick = 8.333f;

    Ref<SawingProgressUI> _progressUI;  // the fill and the sticks still to eat
    std::function<void()> onStartEating, onStopEating;
    // Run once per stick eaten; the panda's trigger sets it to pay for the stick.
    std::function<void()> OnPandaEatBamboo;

    template <class V>
    void fields(V& v) {
        v("_progressUI", _progressUI);
    }

    void StartEating(int32_t count);
    void StopEating();
    bool isEating() const { return _isEating; }
    int32_t bambooCount() const { return _bambooCount; }
    float progress() const { return _progress; }

protected:
    void onCreate() override;
    bool wantsUpdate() const override { return false; }

private:
    Routine Eating();
    Routine Progress(float duration);
    void setProgress(float p);
    void showCount();

    bool _isEating = false;
    Ref<Animator> _animator;
    int32_t _bambooCount = 0;
    float _progress = 0;
};

}  // namespace pa
