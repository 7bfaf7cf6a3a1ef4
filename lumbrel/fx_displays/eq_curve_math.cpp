/*
 * Turns EQ values into what the display needs: a response in dB, its height on the plot, the
 * handle positions and the handle under a point. EqResponse designs the bands in its constructor,
 * and db() then evaluates them at one frequency without changing any state. Curve and handles
 * share eq_level_y(), so a gain sits at the same height in both.
 */
#include "lumbrel/fx_displays/eq_curve_math.h"

#include <cmath>
#include <numbers>

namespace lumbrel {

namespace {
constexpr float kHandleReach = 10.0f;
}

EqResponse::EqResponse(const EqValues& values, float rate) : rate_(rate) {
    const auto plan = korvane::effects::plan_eq_bands(values);
    for (size_t i = 0; i < plan.size(); ++i) {
        // An absent band is never designed; its flag keeps db() from evaluating the unused
        // coefficients.
        present_[i] = plan[i].kind != korvane::effects::kEqBandOff;
        if (present_[i]) coeffs_[i] = korvane::effects::design_eq_band(plan[i], rate);
    }
}

double EqResponse::db(float freq_hz) const {
    // phi is the squared sine of half the digital angular frequency: 0 at DC and 1 at half the
    // rate, 24 kHz at 48 kHz.
    const double s = std::sin(std::numbers::pi * double(freq_hz) / double(rate_));
    const double phi = s * s;
    double total = 0.0;
    for (size_t i = 0; i < coeffs_.size(); ++i) {
        if (!present_[i]) continue;
        const auto& k = coeffs_[i];
        // The squared magnitude of the biquad written in phi, without complex numbers; the
        // denominator has the same form with its leading coefficient normalised to 1.
        const double num = (k.b0 + k.b1 + k.b2) * (k.b0 + k.b1 + k.b2) * (1.0 - phi) +
                           (k.b0 - k.b1 + k.b2) * (k.b0 - k.b1 + k.b2) * phi - 16.0 * k.b0 * k.b2 * phi * (1.0 - phi);
        const double den = (1.0 + k.a1 + k.a2) * (1.0 + k.a1 + k.a2) * (1.0 - phi) +
                           (1.0 - k.a1 + k.a2) * (1.0 - k.a1 + k.a2) * phi - 16.0 * k.a2 * phi * (1.0 - phi);
        const double power = num / den;
        // Adding decibels multiplies the magnitudes, as for bands in series. The floor of 1e-24
        // limits a band to -240 dB where a zero would give minus infinity, and NaN is tested apart
        // because std::max would return it.
        total += 10.0 * std::log10(std::isnan(power) ? 1e-24 : std::max(power, 1e-24));
    }
    return total;
}

// Designs every present band again on each call; for many frequencies, keep one EqResponse.
double eq_curve_db(const EqValues& values, float freq_hz, float rate) { return EqResponse(values, rate).db(freq_hz); }

float eq_level_y(const PlotArea& plot, double db) {
    // 12 dB gives 0.25 of the height, and a NaN lands on the 0 dB line instead of slipping through
    // the clamp.
    const double t = std::isnan(db) ? 0.5 : std::clamp(0.5 - db / 48.0, 0.0, 1.0);
    return plot.top + float(t) * plot.height;
}

std::array<ui::Point, kEqHandleCount> eq_handle_points(const PlotArea& plot, const EqValues& v) {
    const std::array<float, kEqHandleCount> freqs = {v.low_cut, v.low_freq, v.mid_freq, v.high_freq, v.high_cut};
    // The cuts have no gain, so their handles stay on the 0 dB line.
    const std::array<float, kEqHandleCount> gains = {0.0f, v.low_gain, v.mid_gain, v.high_gain, 0.0f};
    std::array<ui::Point, kEqHandleCount> points{};
    for (size_t k = 0; k < kEqHandleCount; ++k) {
        points[k] = {plot.left + log_axis_pos(freqs[k]) * plot.width, eq_level_y(plot, double(gains[k]))};
    }
    return points;
}

std::optional<size_t> nearest_eq_handle(const std::array<ui::Point, kEqHandleCount>& handles, ui::Point p) {
    std::optional<size_t> best;
    float best_distance = kHandleReach;
    for (size_t k = 0; k < handles.size(); ++k) {
        const float d = ui::distance(handles[k], p);
        // The !best test admits a first handle at exactly the reach, where d < best_distance
        // fails; after that the strict comparison keeps the earlier of two equally near handles.
        if (d <= best_distance && (!best || d < best_distance)) {
            best = k;
            best_distance = d;
        }
    }
    return best;
}

}  // namespace lumbrel
