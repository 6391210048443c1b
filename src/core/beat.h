#pragma once
// The steady pace of repeated work (a swing, one item carried, one stone ground). Each wait is
// measured from when the last beat was due rather than from the frame that noticed it, so a
// slow device does not add a frame's lateness to every beat: the work keeps its pace at 30 and
// at 60 frames a second. A pause in the work (reset, or a beat missed by far) starts afresh.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pa {

class Beat {
public:
    // Lateness a beat may carry over; more means the work stopped between beats.
    static constexpr double kCarry = 0.25;

    // Seconds to wait for the beat `seconds` after the last one (after `now` without one):
    // `co_await Wait::seconds(beat.next(now, s))`.
    float next(double now, float seconds) {
        const double from = due_ >= 0 && now - due_ <= kCarry ? due_ : now;
        due_ = from + double(std::max(seconds, 0.0f));
        // a hair early, so a frame landing on the beat itself is not rounded past it
        return float(std::max(0.0, due_ - now - 1e-6));
    }
    // The next beat counts from whenever the work starts again.
    void reset() { due_ = -1; }

private:
    double due_ = -1;
};

// A payment that runs on in game time, counted out in whole units: the fraction is kept for
// the next frame, and the amounts below are what the pace pays over the whole frame (not its
// rate at the frame's start), so the same stretch of time pays the same at any frame rate.
class PacedCount {
public:
    int64_t take(double amount) {
        owed_ += std::max(amount, 0.0);
        const double whole = std::floor(owed_);
        owed_ -= whole;
        return int64_t(whole);
    }
    // Owed but not yet a whole unit.
    double owed() const { return owed_; }
    void reset() { owed_ = 0; }

    // Paying off `rest` at (rest + last) a second: fast at first, `last` a second at the end.
    static double shrinking(double rest, double last, float dt) { return (rest + last) * -std::expm1(-double(dt)); }
    // Paying at `first` a second until `first` are paid, then at the paid amount a second.
    static double growing(double paid, double first, float dt) {
        double t = dt, pay = 0;
        if (paid < first) {
            const double linear = std::min(t, (first - paid) / first);
            pay = first * linear;
            paid += pay;
            t -= linear;
        }
        return t > 0 ? pay + paid * std::expm1(t) : pay;
    }

private:
    double owed_ = 0;
};

}  // namespace pa
