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

struct DelayLine {
    std::vector<float> buffer;  // sized once, when the owning effect is built
    uint32_t position = 0;      // where the next write goes
};

// Main thread (allocates): a zeroed line of `length` slots (at least 4).
DelayLine make_delay_line(uint32_t length);

// Zeroes the buffer and sets the write position to 0.
void clear_delay_line(DelayLine& line);

inline uint32_t delay_line_size(const DelayLine& line) { return uint32_t(line.buffer.size()); }

inline void push_delay_line(DelayLine& line, float value) {
    line.buffer[line.position] = value;
    ++line.position;
    if (line.position == line.buffer.size()) line.position = 0;
}

// The sample at `age`, which must be below the line's size.
inline float delay_line_at(const DelayLine& line, uint32_t age) {
    const uint32_t size = uint32_t(line.buffer.size());
    uint32_t index = line.position + size - 1 - age;
    if (index >= size) index -= size;
    return line.buffer[index];
}

// The four samples around a fractional read `delay` samples back, clamped to 1..size-3 (a read at
// 1.0 gives age 1 exactly), and the fraction: ages i - 1 .. i + 2 around the delay.
struct LagrangeTaps {
    float s_m1, s_0, s_1, s_2;
    float f;
};

inline LagrangeTaps delay_line_taps(const DelayLine& line, float delay) {
    const uint32_t size = delay_line_size(line);
    const float top = float(std::max<int64_t>(int64_t(size) - 3, 1));
    // NaN reads as the shortest delay.
    const float d = std::isnan(delay) ? 1.0f : std::clamp(delay, 1.0f, top);
    const uint32_t i = uint32_t(d);
    // Age i - 1 sits at index position - i; the older three follow at falling indices.
    const float* buffer = line.buffer.data();
    uint32_t newest = line.position + size - i;
    if (newest >= size) newest -= size;
    if (newest >= 3) return {buffer[newest], buffer[newest - 1], buffer[newest - 2], buffer[newest - 3], d - float(i)};
    return {buffer[newest], buffer[newest >= 1 ? newest - 1 : newest + size - 1],
            buffer[newest >= 2 ? newest - 2 : newest + size - 2], buffer[newest + size - 3], d - float(i)};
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

// Fractional read `delay` samples back by four-point Lagrange interpolation (see
// delay_line_taps). Inline: the modulated effects read several times per frame.
inline float read_delay_line(const DelayLine& line, float delay) {
    const LagrangeTaps t = delay_line_taps(line, delay);
    return lagrange_cubic(t.s_m1, t.s_0, t.s_1, t.s_2, t.f);
}

// Four reads at once, lane k from lines[k] at delays[k] (a line may appear more than once): the
// same values as four read_delay_line calls, with the interpolation in vector lanes.
inline lanes::F4 read_delay_lines(const DelayLine* const (&lines)[4], lanes::F4 delays) {
    lanes::F4 s_m1, s_0, s_1, s_2, f;
    for (int k = 0; k < lanes::kWidth4; ++k) {
        const LagrangeTaps t = delay_line_taps(*lines[k], delays[k]);
        s_m1[k] = t.s_m1;
        s_0[k] = t.s_0;
        s_1[k] = t.s_1;
        s_2[k] = t.s_2;
        f[k] = t.f;
    }
    return lagrange_cubic(s_m1, s_0, s_1, s_2, f);
}

}  // namespace korvane::effects
