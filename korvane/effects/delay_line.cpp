#include "korvane/effects/delay_line.h"

#include <algorithm>
#include <cmath>

namespace korvane::effects {

DelayLine make_delay_line(uint32_t length) {
    DelayLine line;
    line.buffer.assign(std::max<uint32_t>(length, 4), 0.0f);
    return line;
}

void clear_delay_line(DelayLine& line) {
    std::fill(line.buffer.begin(), line.buffer.end(), 0.0f);
    line.position = 0;
}

float read_delay_line(const DelayLine& line, float delay) {
    const uint32_t size = delay_line_size(line);
    const float top = float(std::max<int64_t>(int64_t(size) - 3, 1));
    // NaN reads as the shortest delay.
    const float d = std::isnan(delay) ? 1.0f : std::clamp(delay, 1.0f, top);
    const uint32_t i = uint32_t(d);
    const float f = d - float(i);
    const float s_m1 = delay_line_at(line, i - 1);
    const float s_0 = delay_line_at(line, i);
    const float s_1 = delay_line_at(line, i + 1);
    const float s_2 = delay_line_at(line, i + 2);
    const float fp1 = f + 1.0f;
    const float fm1 = f - 1.0f;
    const float fm2 = f - 2.0f;
    return s_m1 * (-f * fm1 * fm2 / 6.0f) + s_0 * (fp1 * fm1 * fm2 / 2.0f) + s_1 * (-fp1 * f * fm2 / 2.0f) +
           s_2 * (fp1 * f * fm1 / 6.0f);
}

}  // namespace korvane::effects
