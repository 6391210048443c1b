/*
 * Eats delivered sticks one at a time. StartEating() adds to the count and starts Eating() unless
 * it is already running. After a lead-in that routine starts Progress() for the bar, waits out one
 * stick, lowers the count and calls OnPandaEatBamboo; at zero it ends through StopEating().
 */
#include "farming/panda_animator.h"

#include <algorithm>

#include "activities/animator.h"
#include "core/beat.h"

namespace pa {

void PandaAnimator::onCreate() { _animator = object().get<Animator>(); }

void PandaAnimator::setProgress(float p) {
    _progress = p;
    if (SawingProgressUI* ui = _progressUI.get()) ui->UpdateProgress(p);
}

void PandaAnimator::showCount() {
    if (SawingProgressUI* ui = _progressUI.get()) ui->UpdateCount(std::max(_bambooCount, 0));
}

void PandaAnimator::StartEating(int32_t count) {
    // Added in 64 bits, so a huge delivery stops at INT32_MAX instead of overflowing.
    _bambooCount = int32_t(std::clamp<int64_t>(int64_t(_bambooCount) + count, 0, INT32_MAX));
    // Eating() reads the count again after each stick, so added ones are eaten in the same run.
    if (_isEating) {
        showCount();
        return;
    }
    _isEating = true;
    startRoutine(Eating(), "Eating");
    if (onStartEating) onStartEating();
}

Routine PandaAnimator::Eating() {
    if (Animator* a = _animator.get()) a->SetTrigger(IsEating);
    if (SawingProgressUI* ui = _progressUI.get()) ui->StartProgress(_bambooCount);
    Beat beat;
    co_await Wait::seconds(beat.next(scene().time(), kLeadIn));
    while (_bambooCount > 0) {
        setProgress(0);
        // The last stick's bar routine may still be in its final quarter; two would write the same
        // bar.
        stopRoutines("Progress");
        startRoutine(Progress(kPerStick), "Progress");
        co_await Wait::seconds(beat.next(scene().time(), kPerStick));
        --_bambooCount;
        showCount();
        if (OnPandaEatBamboo) OnPandaEatBamboo();
    }
    if (SawingProgressUI* ui = _progressUI.get()) ui->StopProgress();
    StopEating();
}

Routine PandaAnimator::Progress(float duration) {
    float t = 0;
    while (t < duration) {
        // The bar shows 0.25 at once and is full after three quarters of the duration.
        t += duration / 4;
        setProgress(std::min(t / duration, 1.0f));
        co_await Wait::seconds(duration / 4);
    }
}

void PandaAnimator::StopEating() {
    stopRoutines("Progress");
    _isEating = false;
    if (onStopEating) onStopEating();
    if (Animator* a = _animator.get()) a->SetTrigger(NotEating);
}

}  // namespace pa
