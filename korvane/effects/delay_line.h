// The circular buffer that the delay, chorus, flanger, reverb and rotary read from, with a
// fractional read by four-point Lagrange interpolation.
//
// Age a names the sample written a writes ago, age 0 being the most recent one.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "korvane/lanes.h"

namespace korvane::effects {

// Slot j of the ring is buffer[kDelayGuard + j]; the last kDelayGuard slots are kept a second time
// in front of the first, so that the four samples of a fractional read always lie side by side.
// The ring's length is a power of two at least the line's size; a line never reads further back
// than its size, so the longer ring only makes the wrap a mask.
inline constexpr uint32_t kDelayGuard = 3;

struct DelayLine {
    std::vector<float> buffer;  // sized once, when the owning effect is built
    uint32_t position = 0;      // where the next write goes
    uint32_t size = 0;          // the samples the line holds
    uint32_t mask = 0;          // slots of the ring - 1
    float longest = 1.0f;       // the longest fractional read: max(size - 3, 1)
};

// Main thread (allocates): a zeroed line of `length` slots (at least 4).
DelayLine make_delay_line(uint32_t length);

// Zeroes the buffer and sets the write position to 0.
void clear_delay_line(DelayLine& line);

inline uint32_t delay_line_size(const DelayLine& line) { return line.size; }

inline void push_delay_line(DelayLine& line, float value) {
    const uint32_t position = line.position;
    float* const buffer = line.buffer.data();
    buffer[kDelayGuard + position] = value;
    if (position + kDelayGuard > line.mask) buffer[position + kDelayGuard - line.mask - 1] = value;
    line.position = (position + 1) & line.mask;
}

// The sample at `age`, which must be below the line's size.
inline float delay_line_at(const DelayLine& line, uint32_t age) {
    return line.buffer[kDelayGuard + ((line.position - 1 - age) & line.mask)];
}

// The delay a fractional read uses: clamped to 1..size-3, NaN read as 1.
inline float clamp_read_delay(const DelayLine& line, float delay) {
    return std::isnan(delay) ? 1.0f : std::clamp(delay, 1.0f, line.longest);
}

// The four samples around a clamped read at whole delay i: ages i + 2, i + 1, i, i - 1, oldest
// first, side by side from the returned address.
inline const float* delay_line_window(const DelayLine& line, uint32_t i) {
    return line.buffer.data() + ((line.position - i) & line.mask);  // ring slot of age i - 1
}

// The Lagrange cubic through four samples (at f = -1, 0, 1, 2) in Horner form; T is a float or a
// lane vector of them.
template <class T>
inline T lagrange_cubic(T s_m1, T s_0, T s_1, T s_2, T f) {
    const T c1 = s_1 - (1.0f / 3.0f) * s_m1 - 0.5f * s_0 - (1.0f / 6.0f) * s_2;
    const T c2 = 0.5f * (s_m1 + s_1) - s_0;
    const T c3 = (1.0f / 6.0f) * (s_2 - s_m1) + 0.5f * (s_0 - s_1);
    return ((c3 * f + c2) * f + c1) * f + s_0;
}

// Fractional read `delay` samples back by four-point Lagrange interpolation of ages i - 1 .. i + 2
// around it. Inline: the modulated effects read several times per frame.
inline float read_delay_line(const DelayLine& line, float delay) {
    const float d = clamp_read_delay(line, delay);
    const uint32_t i = uint32_t(d);
    const float* s = delay_line_window(line, i);
    return lagrange_cubic(s[3], s[2], s[1], s[0], d - float(i));
}

// Four reads at once, lane k from lines[k] at delays[k] (a line may appear more than once): the
// same values as four read_delay_line calls, with the clamping and the interpolation in vector lanes.
inline lanes::F4 read_delay_lines(const DelayLine* const (&lines)[4], lanes::F4 delays) {
    using namespace lanes;
    const F4 longest = {lines[0]->longest, lines[1]->longest, lines[2]->longest, lines[3]->longest};
    // max() reads NaN as its bound, so NaN reads as 1 as in the single read.
    const F4 d = min(max(delays, splat4(1.0f)), longest);
    const I4 whole = to_int(d);
    F4 window[4];
    for (int k = 0; k < kWidth4; ++k) window[k] = load4(delay_line_window(*lines[k], uint32_t(whole[k])));
    // Lane k of window[j]: the sample j places from the oldest of lane k's four.
    transpose(window);
    return lagrange_cubic(window[3], window[2], window[1], window[0], d - to_float(whole));
}

// Four reads from one line at once, lane k at delays[k]: the same values as four read_delay_line calls.
inline lanes::F4 read_delay_line4(const DelayLine& line, lanes::F4 delays) {
    using namespace lanes;
    const F4 d = min(max(delays, splat4(1.0f)), splat4(line.longest));
    const I4 whole = to_int(d);
    // The ring slot of age whole - 1 in each lane, as delay_line_window finds it.
    const I4 slot = (I4{} + int32_t(line.position) - whole) & int32_t(line.mask);
    const float* const buffer = line.buffer.data();
    F4 window[4];
    for (int k = 0; k < kWidth4; ++k) window[k] = load4(buffer + slot[k]);
    transpose(window);
    return lagrange_cubic(window[3], window[2], window[1], window[0], d - to_float(whole));
}

}  // namespace korvane::effects
