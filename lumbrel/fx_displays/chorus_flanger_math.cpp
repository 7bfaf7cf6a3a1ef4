/*
 * Computes the points and text that the chorus and flanger graphs show. mod_oscillator sweeps the
 * delay in both effects. For the chorus, chorus_voice_trace samples one voice's past delays and
 * chorus_delay_y places them. For the flanger, flanger_delays gives delays in samples, the unit in
 * which flanger_comb_points and flanger_comb_db take one.
 */
#include "lumbrel/fx_displays/chorus_flanger_math.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>

#include "lumbrel/fx_displays/fx_display.h"

namespace lumbrel {

namespace {
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
}

float mod_oscillator(bool triangle, float phase) {
    if (!std::isfinite(phase)) return 0.0f;
    if (!triangle) return std::sin(kTwoPi * phase);
    // Taking the floor off brings a negative phase into the cycle too: -0.25 becomes 0.75, where
    // the triangle is at its lowest, -1.
    const float u = phase - std::floor(phase);
    if (u < 0.25f) return 4.0f * u;
    if (u < 0.75f) return 2.0f - 4.0f * u;
    return 4.0f * u - 4.0f;
}

GraphArea chorus_graph(float left, float top, float width, float height) {
    return {left + 30.0f, top + 14.0f, std::max(width - 34.0f, 1.0f), std::max(height - 22.0f, 1.0f)};
}

GraphArea flanger_graph(float left, float top, float width, float height) {
    return {left + 30.0f, top + 14.0f, std::max(width - 34.0f, 1.0f), std::max(height - 30.0f, 1.0f)};
}

float chorus_depth_limit(const ChorusValues& v) {
    return std::min(finite_or(v.depth, 0.0f), std::max(finite_or(v.delay, 0.0f) - 1.0f, 0.0f));
}

float chorus_delay_y(const GraphArea& g, float ms) { return g.gt + (1.0f - ms / 40.0f) * g.h; }

std::vector<ui::Point> chorus_voice_trace(const ChorusValues& v, uint32_t voice, const GraphArea& g, float depth,
                                          float t) {
    std::vector<ui::Point> points;
    const int last = int(std::floor(std::floor(g.w) / 3.0f));
    points.reserve(size_t(last + 1));
    const float rate = finite_or(v.rate, 0.0f);
    const float delay = finite_or(v.delay, 0.0f);
    for (int j = 0; j <= last; ++j) {
        // The left edge is t - 3 and the full width is t. At width 200 the last point, j = 66, is
        // at 198, or t - 0.03.
        const float tau = t - 3.0f * (1.0f - 3.0f * float(j) / g.w);
        const float phi = tau * rate + float(voice) * finite_or(v.phase, 0.0f);
        points.push_back({g.gl + 3.0f * float(j), chorus_delay_y(g, delay + depth * mod_oscillator(v.triangle, phi))});
    }
    return points;
}

float flanger_comb_db(const FlangerValues& v, float freq_hz, float delay_samples) {
    using C = std::complex<double>;
    const double omega = 2.0 * std::numbers::pi * double(freq_hz) / double(kDisplayRate);
    const C z_d = std::exp(C(0.0, -omega * double(delay_samples)));
    C damping = 1.0;
    const float damp = finite_or(v.damp, 20000.0f);
    // From 20000 Hz up the loop is undamped; below that, a one-pole low-pass with gain 1 at 0 Hz
    // is applied.
    if (damp < 20000.0f) {
        const double p = std::exp(-2.0 * std::numbers::pi * double(std::max(damp, 10.0f)) / double(kDisplayRate));
        damping = (1.0 - p) / (1.0 - p * std::exp(C(0.0, -omega)));
    }
    const double mix = double(finite_or(v.mix, 0.0f));
    const C loop = 1.0 - double(finite_or(v.feedback, 0.0f)) * damping * z_d;
    // Feedback near ±1 can make the loop's denominator vanish: hold it off zero.
    const C wet = std::abs(loop) > 1e-9 ? z_d / loop : z_d / 1e-9;
    // With mix 0.5 and no feedback, a delay of half a period makes wet -1 and the sum 0, which the
    // floor turns into -60 dB.
    const double mag = std::abs((1.0 - mix) + mix * wet);
    const double db = 20.0 * std::log10(std::max(std::isfinite(mag) ? mag : 0.001, 0.001));
    return float(db);
}

std::vector<ui::Point> flanger_comb_points(const FlangerValues& v, const GraphArea& g, float delay_samples) {
    std::vector<ui::Point> points;
    const int columns = int(std::floor(g.w));
    points.reserve(size_t(columns / 2 + 1));
    for (int c = 0; c <= columns; c += 2) {
        const float f = 10000.0f * float(c) / g.w;
        const float db = flanger_comb_db(v, f, delay_samples);
        // The top edge is +18 dB and the bottom -36 dB, where lower values are held; 0 dB is a
        // third of the way down.
        points.push_back({g.gl + float(c), g.gt + std::clamp((18.0f - db) / 54.0f, 0.0f, 1.0f) * g.h});
    }
    return points;
}

FlangerDelays flanger_delays(const FlangerValues& v, float t) {
    const float depth_s = finite_or(v.depth, 0.0f) * 48.0f;
    const float delay_s = finite_or(v.delay, 0.0f) * 48.0f;
    const float l = t * finite_or(v.rate, 0.0f);
    // The floor of 1 sample flattens a sweep deeper than the delay: 1 ms with a depth of 2 ms
    // would otherwise reach 48 - 96 samples.
    return {std::max(delay_s + depth_s * mod_oscillator(v.triangle, l), 1.0f),
            std::max(delay_s + depth_s * mod_oscillator(v.triangle, l + finite_or(v.phase, 0.0f)), 1.0f)};
}

std::string flanger_notch_text(const FlangerValues& v, float left_delay_samples) {
    // The negated comparison makes a NaN mix count as dry too.
    if (!(v.mix > 0.001f)) return "mix 0: dry, no comb";
    char text[64];
    std::snprintf(text, sizeof text, "notches every %.0f Hz", double(kDisplayRate / (left_delay_samples + 1.0f)));
    return text;
}

}  // namespace lumbrel
