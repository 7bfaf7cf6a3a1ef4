#include "lumbrel/fx_displays/filter_response_math.h"

#include <algorithm>
#include <cmath>

namespace lumbrel {

float filter_response_magnitude(uint8_t mode, float cutoff_hz, float resonance, float freq_hz) {
    const float res = std::isnan(resonance) ? 0.0f : std::clamp(resonance, 0.0f, 1.0f);
    const float q = res * 19.5f + 0.5f;
    const float r = freq_hz / std::max(finite_or(cutoff_hz, 20.0f), 20.0f);
    const float c = 1.0f - r * r;
    const float d = std::sqrt((r / q) * (r / q) + c * c);
    if (!(d >= 1e-9f)) return 0.0f;
    switch (mode) {
        case 1: return r * r / d;
        case 2: return (r / q) / d;
        case 3: return std::fabs(c) / d;
        default: return 1.0f / d;
    }
}

float filter_level_y(float magnitude, float top, float height) {
    const float db = 20.0f * std::log10(std::max(finite_or(magnitude, 0.0f), 1e-9f));
    return top + ((-db + 12.0f) / 60.0f) * height;
}

ui::Point filter_handle_point(const PlotArea& plot, uint8_t mode, float cutoff_hz, float resonance) {
    const float cutoff = finite_or(cutoff_hz, 20.0f);
    const float x = plot.left + log_axis_pos(cutoff) * plot.width;
    // The response at the cutoff itself: r = cutoff / max(cutoff, 20). A resonant peak above
    // +12 dB or a notch's floor would put the handle outside the display, out of sight and out
    // of reach, so it stays on the plot's edge there.
    const float m = filter_response_magnitude(mode, std::max(cutoff, 20.0f), resonance, cutoff);
    return {x, std::clamp(filter_level_y(m, plot.top, plot.height), plot.top, plot.bottom())};
}

}  // namespace lumbrel
