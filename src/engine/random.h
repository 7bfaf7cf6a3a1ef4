#pragma once
// The engine's random numbers: a 32-bit xorshift generator (shifts 13, 17, 5) for running
// sequences, and the SplitMix64 output function that fixes a note's randomness by its stamp.
#include <cstdint>

namespace vorlix {

constexpr uint32_t xorshift32(uint32_t s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// The draws read the top 24 bits of the state the step produced.
constexpr float unit_value(uint32_t state) { return float(state >> 8) * 0x1p-24f; }         // [0, 1)
constexpr float signed_value(uint32_t state) { return float(state >> 8) * 0x1p-23f - 1.0f; }  // [-1, 1)

inline float unit_draw(uint32_t& state) {
    state = xorshift32(state);
    return unit_value(state);
}

inline float signed_draw(uint32_t& state) {
    state = xorshift32(state);
    return signed_value(state);
}

constexpr uint64_t mix64(uint64_t x) {
    uint64_t z = x + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

constexpr float unit24(uint64_t x) { return float(mix64(x) >> 40) * 0x1p-24f; }
constexpr uint32_t high32(uint64_t x) { return uint32_t(mix64(x) >> 32); }

}  // namespace vorlix
