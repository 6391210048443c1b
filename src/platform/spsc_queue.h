#pragma once
// A bounded lock-free queue for one producer thread and one consumer thread: how a
// foreign thread hands records to the frame loop without a lock.
#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <utility>

namespace pa {

template <class T, size_t N>
class SpscQueue {
    static_assert(N >= 2 && (N & (N - 1)) == 0, "capacity must be a power of two");

public:
    // Producer side. False (and the record dropped) when full.
    bool push(T value) {
        const size_t head = head_.load(std::memory_order_relaxed);
        const size_t tail = tail_.load(std::memory_order_acquire);
        if (head - tail >= N) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        slots_[head & (N - 1)] = std::move(value);
        head_.store(head + 1, std::memory_order_release);
        return true;
    }
    // Consumer side.
    std::optional<T> pop() {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        const size_t head = head_.load(std::memory_order_acquire);
        if (tail == head) return std::nullopt;
        T v = std::move(slots_[tail & (N - 1)]);
        tail_.store(tail + 1, std::memory_order_release);
        return v;
    }
    bool empty() const { return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire); }
    size_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    std::array<T, N> slots_{};
    std::atomic<size_t> head_{0};
    std::atomic<size_t> tail_{0};
    std::atomic<size_t> dropped_{0};
};

}  // namespace pa
