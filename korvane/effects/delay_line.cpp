/*
 * Builds and zeroes delay lines whose power-of-two ring may be longer than their size.
 */
#include "korvane/effects/delay_line.h"

#include <algorithm>

namespace korvane::effects {

DelayLine make_delay_line(uint32_t length) {
    DelayLine line;
    line.size = std::max<uint32_t>(length, 4);
    uint32_t ring = 4;
    while (ring < line.size) ring <<= 1;
    line.mask = ring - 1;
    line.buffer.assign(kDelayGuard + ring, 0.0f);
    // A read at whole delay i reaches age i + 2, so at most size - 1.
    line.longest = float(line.size - 3);
    return line;
}

void clear_delay_line(DelayLine& line) {
    // Includes the guard copies.
    std::fill(line.buffer.begin(), line.buffer.end(), 0.0f);
    line.position = 0;
}

}  // namespace korvane::effects
