#pragma once
// Routines: step-wise tasks resumed by the frame loop, written as C++20 coroutines.
//
//   Routine Grow(float t) { co_await Wait::seconds(t); ... }
//   startRoutine(Grow(2.f), "Grow");
//
// A routine runs at once up to its first wait. Its frame is destroyed when it ends, when it
// is stopped, or when its owner is destroyed: never capture a lambda's locals by reference in
// a lambda coroutine; pass what it needs as parameters (copied into the frame).
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace pa {

enum class WaitKind : uint8_t { None, Frame, Seconds, Until, EndOfFrame, Child };

struct WaitRequest {
    WaitKind kind = WaitKind::None;
    double until = 0;                  // Seconds: game time to resume at
    float seconds = 0;                 // Seconds: requested duration (resolved by the scheduler)
    std::function<bool()> condition;   // Until
    uint64_t setFrame = 0;             // the frame in which the routine began this wait
    bool resolved = false;             // the scheduler has stamped it
    bool setAtEndOfFrame = false;
};

class Routine {
public:
    struct promise_type {
        WaitRequest wait;
        std::coroutine_handle<promise_type> child;  // a routine this one awaits
        bool done = false;
        bool started = false;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            done = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception();
        std::suspend_always await_transform(WaitRequest w) {
            wait = std::move(w);
            return {};
        }
        std::suspend_always await_transform(Routine r);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    Handle release() { return std::exchange(h_, {}); }
    bool valid() const { return bool(h_); }

private:
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

namespace Wait {
inline WaitRequest frame() { return {WaitKind::Frame, 0, 0, {}}; }
inline WaitRequest seconds(float s) { return {WaitKind::Seconds, 0, s, {}}; }
inline WaitRequest until(std::function<bool()> c) { return {WaitKind::Until, 0, 0, std::move(c)}; }
inline WaitRequest endOfFrame() { return {WaitKind::EndOfFrame, 0, 0, {}}; }
}  // namespace Wait

using RoutineId = uint64_t;  // 0 = none

}  // namespace pa
