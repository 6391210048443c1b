#pragma once
// The one seeded random source of a run (PCG32), so a headless game replays exactly.
#include <cstdint>

namespace pa {

class Random {
public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed) {
        state_ = 0;
        next();
        state_ += seed;
        next();
    }
    uint32_t next() {
        uint64_t old = state_;
        state_ = old * 6364136223846793005ULL + 1442695040888963407ULL;
        uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        uint32_t rot = static_cast<uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
    }
    // [0, 1)
    float value() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }
    // [lo, hi)
    float range(float lo, float hi) { return lo + (hi - lo) * value(); }
    // [lo, hi) for integers; lo when the range is empty
    int rangeInt(int lo, int hi) {
        if (hi <= lo) return lo;
        return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo));
    }

private:
    uint64_t state_ = 0;
};

}  // namespace pa
