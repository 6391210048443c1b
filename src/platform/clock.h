#pragma once
// The one game clock. Headless runs step it by a fixed amount; the desktop feeds the
// measured frame time, capped so a stall does not teleport anything.
#include <algorithm>
#include <cstdint>

namespace pa {

class GameClock {
public:
    static constexpr float kMaxStep = 1.0f / 3.0f;

    void advance(float realDelta) {
        dt_ = std::clamp(realDelta, 0.0f, kMaxStep) * timeScale_;
        unscaledDt_ = std::clamp(realDelta, 0.0f, kMaxStep);
        time_ += dt_;
        unscaledTime_ += unscaledDt_;
        ++frame_;
    }
    float dt() const { return dt_; }
    float unscaledDt() const { return unscaledDt_; }
    double time() const { return time_; }
    double unscaledTime() const { return unscaledTime_; }
    uint64_t frame() const { return frame_; }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = std::max(0.0f, s); }

private:
    float dt_ = 0, unscaledDt_ = 0, timeScale_ = 1;
    double time_ = 0, unscaledTime_ = 0;
    uint64_t frame_ = 0;
};

}  // namespace pa
