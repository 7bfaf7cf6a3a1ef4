#pragma once
// The EQ display's curve and handles: the same band plan and band designs as the EQ effect,
// evaluated at 48 kHz; +24 dB at the plot's top, 0 dB in its middle, -24 dB at its bottom.
#include <array>
#include <optional>
#include <vector>

#include "korvane/effects/eq.h"
#include "lumbrel/fx_displays/fx_display.h"

namespace lumbrel {

using korvane::effects::EqValues;

// The bands of a set of values, designed once to evaluate at many frequencies.
class EqResponse {
public:
    EqResponse(const EqValues& values, float rate);
    // Summed magnitude of the present bands in dB; 0 when none is present.
    double db(float freq_hz) const;

private:
    std::array<korvane::effects::BiquadCoeffs, 5> coeffs_{};
    std::array<bool, 5> present_{};
    float rate_;
};

double eq_curve_db(const EqValues& values, float freq_hz, float rate);

// The y of a gain on the plot, clamped to it.
float eq_level_y(const PlotArea& plot, double db);

inline constexpr size_t kEqHandleCount = 5;  // low cut, low shelf, mid peak, high shelf, high cut
std::array<ui::Point, kEqHandleCount> eq_handle_points(const PlotArea& plot, const EqValues& values);

// The nearest handle within 10 px of `p` (10 included), the first of equally near ones.
std::optional<size_t> nearest_eq_handle(const std::array<ui::Point, kEqHandleCount>& handles, ui::Point p);

}  // namespace lumbrel
