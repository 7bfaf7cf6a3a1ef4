// The circular buffer that the delay, chorus, flanger, reverb and rotary read from, with a
// fractional read by four-point Lagrange interpolation.
//
// Age a names the sample written a writes ago, age 0 being the most recent one.
#pragma once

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
float read_delay_line(const DelayLine& line, float delay);

}  // namespace korvane::effects
