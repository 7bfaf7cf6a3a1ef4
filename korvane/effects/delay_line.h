// The circular buffer that the delay, chorus, flanger, reverb and rotary read from, with a
// fractional read by four-point Lagrange interpolation.
//
// Age a names the sample written a writes ago, age 0 being the most recent one.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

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

// Fractional read `delay` samples back, clamped to 1..size-3: a read at 1.0 gives age 1 exactly.
// Four-point Lagrange interpolation over ages i - 1 .. i + 2 around the delay. Inline: the
// modulated effects read several times per frame.
inline float read_delay_line(const DelayLine& line, float delay) {
    const uint32_t size = delay_line_size(line);
    const float top = float(std::max<int64_t>(int64_t(size) - 3, 1));
    // NaN reads as the shortest delay.
    const float d = std::isnan(delay) ? 1.0f : std::clamp(delay, 1.0f, top);
    const uint32_t i = uint32_t(d);
    const float f = d - float(i);
    // Age i - 1 sits at index position - i; the older three follow at falling indices.
    const float* buffer = line.buffer.data();
    uint32_t newest = line.position + size - i;
    if (newest >= size) newest -= size;
    float s_m1, s_0, s_1, s_2;
    if (newest >= 3) {
        s_m1 = buffer[newest];
        s_0 = buffer[newest - 1];
        s_1 = buffer[newest - 2];
        s_2 = buffer[newest - 3];
    } else {
        s_m1 = buffer[newest];
        s_0 = buffer[newest >= 1 ? newest - 1 : newest + size - 1];
        s_1 = buffer[newest >= 2 ? newest - 2 : newest + size - 2];
        s_2 = buffer[newest + size - 3];
    }
    // The Lagrange cubic through the four samples (at f = -1, 0, 1, 2) in Horner form.
    const float c1 = s_1 - (1.0f / 3.0f) * s_m1 - 0.5f * s_0 - (1.0f / 6.0f) * s_2;
    const float c2 = 0.5f * (s_m1 + s_1) - s_0;
    const float c3 = (1.0f / 6.0f) * (s_2 - s_m1) + 0.5f * (s_0 - s_1);
    return ((c3 * f + c2) * f + c1) * f + s_0;
}

}  // namespace korvane::effects
