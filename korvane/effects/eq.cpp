/*
 * Runs a stereo five-band equaliser one frame at a time, and computes the biquad coefficients it
 * and other effects use. A frame's values are turned into five fixed band slots, and a slot's
 * coefficients are computed again only when a value that shapes it has changed. The signal then
 * passes through the slots in series, each blended in by its own level, so that switching a band
 * on or off is a ramp and not a jump. Filter memory, levels and the last planned values all live
 * in the caller's EqState, which must be created for the sample rate before the first frame.
 */
#include "korvane/effects/eq.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <limits>
#include <optional>

#include "korvane/lanes.h"

namespace korvane::effects {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kSqrt2 = std::numbers::sqrt2;

// Keeps the angle w strictly between 0 and pi, so the sin(w / 2) terms the designs divide by
// cannot be zero. At 44.1 kHz the ceiling is 21609 Hz. The rate must be above about 20.4 Hz, since
// std::clamp needs its lower bound not to exceed the upper one.
double design_freq(float freq, float sample_rate) {
    const double fmax = 0.49 * double(sample_rate);
    return std::clamp(double(freq), 10.0, fmax);
}

// Needed beside the nullopt results: a NaN passes every "< 0" test in the matched designs and
// would otherwise reach the filter.
bool all_finite(const BiquadCoeffs& c) {
    return std::isfinite(c.b0) && std::isfinite(c.b1) && std::isfinite(c.b2) && std::isfinite(c.a1) &&
           std::isfinite(c.a2);
}

// Takes the poles straight from the analogue ones by z = e^s, then solves for a two-coefficient
// numerator that gives gain 1 at DC and half power at w.
std::optional<BiquadCoeffs> matched_lowpass(double w) {
    BiquadCoeffs c;
    c.a1 = -2.0 * std::exp(-w / kSqrt2) * std::cos(w / kSqrt2);
    c.a2 = std::exp(-kSqrt2 * w);
    const double sw = std::sin(w / 2.0);
    // p1 runs from 0 at DC to 1 at Nyquist. On this scale a biquad's squared magnitude is a simple
    // polynomial, which is what makes the matching solvable in closed form.
    const double p1 = sw * sw;
    const double p0 = 1.0 - p1;
    const double sum = 1.0 + c.a1 + c.a2;
    const double a0_ = sum * sum;
    const double diff = 1.0 - c.a1 + c.a2;
    const double a1_ = diff * diff;
    // The numerator's squared value at Nyquist. The bracket is the denominator's squared magnitude
    // at w, and the factor 0.5 is the half-power target there.
    const double b1_ = ((a1_ * p1 + a0_ * p0 - 16.0 * c.a2 * p0 * p1) * 0.5 - a0_ * p0) / p1;
    // It is about to go under a square root; a negative value means no real numerator meets the
    // target, and design_eq_band falls back.
    if (b1_ < 0.0) return std::nullopt;
    c.b0 = (std::sqrt(b1_) + sum) / 2.0;
    c.b1 = sum - c.b0;
    c.b2 = 0.0;
    return c;
}

// Fixes the poles first, then finds a numerator with gain 1 at DC, gain g at w and a magnitude
// slope that puts the extremum at w.
std::optional<BiquadCoeffs> matched_peak(double w, double gain_db, double q) {
    BiquadCoeffs c;
    const double g = std::pow(10.0, gain_db / 20.0);
    // The damping depends on the gain as well as on q: +6 dB with q = 1 gives about 0.35, while -6
    // dB gives about 0.71.
    const double z = 1.0 / (2.0 * std::sqrt(g) * std::max(q, 0.1));
    c.a2 = std::exp(-2.0 * z * w);
    // Above a damping of 1 the poles are real and the cosine becomes a hyperbolic one; +6 dB with
    // q = 0.1 gives about 3.5 and goes this way.
    c.a1 = z <= 1.0 ? -2.0 * std::exp(-z * w) * std::cos(std::sqrt(1.0 - z * z) * w)
                    : -2.0 * std::exp(-z * w) * std::cosh(std::sqrt(z * z - 1.0) * w);
    const double sw = std::sin(w / 2.0);
    const double p1 = sw * sw;
    const double p0 = 1.0 - p1;
    const double sum = 1.0 + c.a1 + c.a2;
    const double diff = 1.0 - c.a1 + c.a2;
    const double A0 = sum * sum;
    const double A1 = diff * diff;
    const double A2 = -4.0 * c.a2;
    // R1 sets the squared magnitude at w to g squared, R2 its slope to that of the denominator
    // scaled by the same factor.
    const double R1 = (A0 * p0 + A1 * p1 + 4.0 * p0 * p1 * A2) * g * g;
    const double R2 = (A1 - A0 + 4.0 * (p0 - p1) * A2) * g * g;
    const double B0 = A0;
    const double B2 = (R1 - R2 * p1 - B0) / (4.0 * p1 * p1);
    const double B1 = R2 + B0 + 4.0 * (p1 - p0) * B2;
    if (B1 < 0.0) return std::nullopt;
    // Turns squared magnitudes back into coefficients: b0 + b2 equals W and b0 + b1 + b2 equals
    // sqrt(B0), hence the exact unit gain at DC.
    const double W = (std::sqrt(B0) + std::sqrt(B1)) / 2.0;
    if (W * W + B2 < 0.0) return std::nullopt;
    c.b0 = (W + std::sqrt(W * W + B2)) / 2.0;
    c.b1 = (std::sqrt(B0) - std::sqrt(B1)) / 2.0;
    c.b2 = -B2 / (4.0 * c.b0);
    return c;
}

std::optional<BiquadCoeffs> matched_shelf(double f, double sample_rate, double gain_db, bool high) {
    const double G = std::pow(10.0, gain_db / 20.0);
    // Without this return a flat shelf would make every target 1 and the quotients below 0 / 0.
    // The default coefficients pass the signal unchanged.
    if (std::fabs(1.0 - G) < 1e-6) return BiquadCoeffs{};
    // A low shelf is worked out as a high shelf of the inverse gain and scaled at the end. For +6
    // dB, g is about 0.501 and ig about 1.995; the inner shelf has gain 1 at DC, so the scaling by
    // ig in k leaves 1.995 there.
    const double g = high ? G : 1.0 / G;
    const double ig = 1.0 / g;
    const double x = f / (0.5 * sample_rate);
    const double x4 = x * x * x * x;
    const double h0 = x / std::sqrt(1.543 * x * x + 0.16);
    const double h1 = x / std::sqrt(3.806 * x * x + 0.947);
    const double h04 = h0 * h0 * h0 * h0;
    const double h14 = h1 * h1 * h1 * h1;
    // Squared magnitudes of the analogue shelf at Nyquist, h0 and h1, with frequencies as
    // fractions of Nyquist.
    const double T0 = (g + x4) / (ig + x4);
    const double T1 = (g * h04 + x4) / (ig * h04 + x4);
    const double T2 = (g * h14 + x4) / (ig * h14 + x4);
    const double sh0 = std::sin(kPi / 2.0 * h0);
    const double sh1 = std::sin(kPi / 2.0 * h1);
    const double s0 = sh0 * sh0;
    const double s1 = sh1 * sh1;
    const double A = (1.0 - s1) * (T2 - 1.0);
    const double B = (1.0 - s0) * (T1 - 1.0);
    const double C0 = (T0 - T1) * s0 * s0;
    const double C1 = (T0 - T2) * s1 * s1;
    const double P = (C1 * B - C0 * A) / (-C1 * s0 * B - C0 * s1 * A);
    const double Qp = B * (1.0 + s0 * P) / C0;
    if (Qp < 0.0 || T0 * Qp < 0.0) return std::nullopt;
    const double E0 = (P - T0 * Qp) / 4.0;
    const double E1 = (P - Qp) / 4.0;
    const double F0 = (std::sqrt(T0 * Qp) + 1.0) / 2.0;
    const double F1 = (std::sqrt(Qp) + 1.0) / 2.0;
    if (F0 * F0 + E0 < 0.0 || F1 * F1 + E1 < 0.0) return std::nullopt;
    const double W0 = (std::sqrt(F0 * F0 + E0) + F0) / 2.0;
    const double W1 = (std::sqrt(F1 * F1 + E1) + F1) / 2.0;
    const double k = high ? 1.0 / W1 : ig / W1;
    BiquadCoeffs c;
    c.b0 = W0 * k;
    c.b1 = (1.0 - F0) * k;
    c.b2 = -E0 / (4.0 * W0) * k;
    c.a1 = (1.0 - F1) / W1;
    c.a2 = -E1 / (4.0 * W1 * W1);
    return c;
}

void clear_band(EqBandState& b) { b = EqBandState{}; }

// Compares only the fields the kind's design reads, so a moved value that has no influence does
// not cause new coefficients.
bool same_design(const EqBand& a, const EqBand& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case kEqLowCut:
        case kEqHighCut: return a.freq == b.freq;
        case kEqLowShelf:
        case kEqHighShelf: return a.freq == b.freq && a.gain == b.gain;
        default: return a.freq == b.freq && a.gain == b.gain && a.q == b.q;
    }
}

// Leaves s1 and s2 alone: a band whose parameters move keeps its filter memory and carries on
// without a restart.
void set_section(EqSection& s, const BiquadCoeffs& c) {
    s.b0 = lanes::D2{} + c.b0;
    s.b1 = lanes::D2{} + c.b1;
    s.b2 = lanes::D2{} + c.b2;
    s.a1 = lanes::D2{} + c.a1;
    s.a2 = lanes::D2{} + c.a2;
}

// Transposed direct form II on both channels; a channel whose result is not finite has its
// states cleared and passes its input.
lanes::D2 run_section(EqSection& s, lanes::D2 x) {
    using lanes::D2;
    using lanes::M2;
    D2 y = s.b0 * x + s.s1;
    D2 s1 = s.b1 * x - s.a1 * y + s.s2;
    D2 s2 = s.b2 * x - s.a2 * y;
    // v - v is 0 for a finite v and NaN for an infinite or NaN one.
    const M2 finite = ((y - y) + (s1 - s1) + (s2 - s2)) == 0.0;
    const D2 a1 = lanes::abs(s1);
    const D2 a2 = lanes::abs(s2);
    // Once both states of a channel fall below 1e-30 they are cleared, so a decaying tail does not
    // linger in slow subnormal numbers.
    const M2 keep = finite & ~((a1 > a2 ? a1 : a2) < 1e-30);
    s.s1 = keep ? s1 : D2{};
    s.s2 = keep ? s2 : D2{};
    // A branch, not a select: the test then stays off the path from the input to the output, which
    // runs through every band in turn.
    if (__builtin_expect(lanes::bits(finite) == 0x3u, 1)) return y;
    return finite ? y : x;
}

// Bit for bit: values that compare equal but differ in their bits (+0 and -0) only replan to the
// same bands, and NaN, which never compares equal, gives an off band either way.
bool same_values(const EqValues& a, const EqValues& b) {
    // Two loads of four floats plus high_cut cover all nine fields. The assertion checks the size
    // only; the loads also rely on the declared field order.
    static_assert(sizeof(EqValues) == 9 * sizeof(float));
    using namespace lanes;
    const I4 head =
        ((I4)load4(&a.low_cut) == (I4)load4(&b.low_cut)) & ((I4)load4(&a.mid_gain) == (I4)load4(&b.mid_gain));
    return bits(head) == 0xFu && std::bit_cast<uint32_t>(a.high_cut) == std::bit_cast<uint32_t>(b.high_cut);
}

// Out of line: it runs only when a value changes, and inlined it made every frame's call set up
// the planning's stack frame.
[[gnu::noinline]] void plan_bands(EqState& eq, const EqValues& values) {
    eq.cached = values;
    eq.planned = true;
    const std::array<EqBand, 5> plan = plan_eq_bands(values);
    for (size_t i = 0; i < plan.size(); ++i) {
        EqBandState& b = eq.bands[i];
        b.off = plan[i].kind == kEqBandOff;
        // A band being switched off keeps its old band and section, since process_eq still runs
        // them while it fades. If it returns unchanged before the fade ends, only the flag flips
        // and the level climbs from where it was.
        if (!b.off && !same_design(b.band, plan[i])) {
            const BiquadCoeffs c = design_eq_band(plan[i], eq.sample_rate);
            set_section(b.section, c);
            b.band = plan[i];
        }
    }
}

double input_sample(float x) { return std::isfinite(x) ? std::clamp(double(x), -100.0, 100.0) : 0.0; }

}  // namespace

BiquadCoeffs design_biquad(const EqBand& band, float sample_rate) {
    const double sr = double(sample_rate);
    const double f = design_freq(band.freq, sample_rate);
    const double w = 2.0 * kPi * f / sr;
    const double c = std::cos(w);
    const double s = std::sin(w);
    BiquadCoeffs r;
    switch (band.kind) {
        case kEqLowCut:
        case kEqHighCut: {
            const double alpha = s / kSqrt2;
            const double a0 = 1.0 + alpha;
            r.a1 = -2.0 * c / a0;
            r.a2 = (1.0 - alpha) / a0;
            if (band.kind == kEqLowCut) {
                r.b0 = r.b2 = (1.0 + c) / 2.0 / a0;
                r.b1 = -(1.0 + c) / a0;
            } else {
                r.b0 = r.b2 = (1.0 - c) / 2.0 / a0;
                r.b1 = (1.0 - c) / a0;
            }
            return r;
        }
        case kEqLowShelf:
        case kEqHighShelf: {
            // Half the gain in dB, because A enters both numerator and denominator: +6 dB gives A
            // of about 1.41, and the full gain is A squared, about 2.0.
            const double A = std::pow(10.0, double(band.gain) / 40.0);
            const double alpha = s / kSqrt2;
            const double k = 2.0 * std::sqrt(A) * alpha;
            double b0, b1, b2, a0, a1, a2;
            if (band.kind == kEqLowShelf) {
                b0 = A * ((A + 1.0) - (A - 1.0) * c + k);
                b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
                b2 = A * ((A + 1.0) - (A - 1.0) * c - k);
                a0 = (A + 1.0) + (A - 1.0) * c + k;
                a1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
                a2 = (A + 1.0) + (A - 1.0) * c - k;
            } else {
                b0 = A * ((A + 1.0) + (A - 1.0) * c + k);
                b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
                b2 = A * ((A + 1.0) + (A - 1.0) * c - k);
                a0 = (A + 1.0) - (A - 1.0) * c + k;
                a1 = 2.0 * ((A - 1.0) - (A + 1.0) * c);
                a2 = (A + 1.0) - (A - 1.0) * c - k;
            }
            return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
        }
        default: {
            const double A = std::pow(10.0, double(band.gain) / 40.0);
            // The floor on q keeps a zero or negative q from dividing by zero or moving the poles
            // out of the unit circle.
            const double alpha = s / (2.0 * std::max(double(band.q), 0.1));
            const double a0 = 1.0 + alpha / A;
            return {(1.0 + alpha * A) / a0, -2.0 * c / a0, (1.0 - alpha * A) / a0, -2.0 * c / a0,
                    (1.0 - alpha / A) / a0};
        }
    }
}

// Designs in double and rounds only the finished coefficients.
BiquadCoeffsF32 design_biquad_f32(const EqBand& band, float sample_rate) {
    const BiquadCoeffs c = design_biquad(band, sample_rate);
    return {float(c.b0), float(c.b1), float(c.b2), float(c.a1), float(c.a2)};
}

BiquadCoeffs design_eq_band(const EqBand& band, float sample_rate) {
    if (band.kind == kEqLowCut) return design_biquad(band, sample_rate);
    const double f = design_freq(band.freq, sample_rate);
    const double w = 2.0 * kPi * f / double(sample_rate);
    std::optional<BiquadCoeffs> matched;
    switch (band.kind) {
        case kEqHighCut: matched = matched_lowpass(w); break;
        case kEqPeak: matched = matched_peak(w, band.gain, band.q); break;
        case kEqLowShelf: matched = matched_shelf(f, sample_rate, band.gain, false); break;
        case kEqHighShelf: matched = matched_shelf(f, sample_rate, band.gain, true); break;
        default: break;
    }
    // An unsolved or non-finite result falls through to the cookbook design, so a caller always
    // gets some filter for the band.
    if (matched && all_finite(*matched)) return *matched;
    return design_biquad(band, sample_rate);
}

// Each slot holds one kind or is off, which lets plan_bands pair slots with EqState's bands by
// index. Thresholds are strict: a low cut at 20 Hz, a high cut at 20000 Hz or a gain of 0.01 dB
// leaves the band off. Any non-finite value a band uses turns it off too.
std::array<EqBand, 5> plan_eq_bands(const EqValues& v) {
    std::array<EqBand, 5> bands{};
    if (std::isfinite(v.low_cut) && v.low_cut > 20.0f) bands[0] = {kEqLowCut, v.low_cut, 0.0f, 0.0f};
    if (std::isfinite(v.low_freq) && std::isfinite(v.low_gain) && std::fabs(v.low_gain) > 0.01f) {
        bands[1] = {kEqLowShelf, v.low_freq, std::clamp(v.low_gain, -30.0f, 30.0f), 0.0f};
    }
    if (std::isfinite(v.mid_freq) && std::isfinite(v.mid_gain) && std::isfinite(v.mid_q) &&
        std::fabs(v.mid_gain) > 0.01f) {
        bands[2] = {kEqPeak, v.mid_freq, std::clamp(v.mid_gain, -30.0f, 30.0f), std::clamp(v.mid_q, 0.1f, 20.0f)};
    }
    if (std::isfinite(v.high_freq) && std::isfinite(v.high_gain) && std::fabs(v.high_gain) > 0.01f) {
        bands[3] = {kEqHighShelf, v.high_freq, std::clamp(v.high_gain, -30.0f, 30.0f), 0.0f};
    }
    if (std::isfinite(v.high_cut) && v.high_cut < 20000.0f) bands[4] = {kEqHighCut, v.high_cut, 0.0f, 0.0f};
    return bands;
}

EqState create_eq(float sample_rate) {
    EqState eq;
    eq.sample_rate = sample_rate;
    // The level change per frame for a 10 ms fade: 1/480 at 48 kHz. The lower bound of 1 frame
    // keeps the step from exceeding 1.
    eq.ramp_step = 1.0 / std::max(0.01 * double(sample_rate), 1.0);
    return eq;
}

void reset_eq(EqState& eq) {
    // Forces planning on the next frame. With the bands cleared but the plan still marked valid,
    // unchanged values would leave the equaliser passing its input.
    eq.planned = false;
    for (EqBandState& b : eq.bands) clear_band(b);
}

Stereo process_eq(EqState& eq, Stereo in, const EqFrame& frame) {
    const double in_l = input_sample(in.left);
    const double in_r = input_sample(in.right);
    // A NaN mix gives the dry signal; infinities clamp to 0 or 1.
    const double mix = std::isnan(frame.mix) ? 0.0 : std::clamp(double(frame.mix), 0.0, 1.0);

    if (!eq.planned || !same_values(frame.values, eq.cached)) plan_bands(eq, frame.values);

    lanes::D2 v = {in_l, in_r};
    for (EqBandState& b : eq.bands) {
        if (b.band.kind == kEqBandOff) continue;
        if (b.off) {
            b.level = std::max(b.level - eq.ramp_step, 0.0);
            if (b.level <= 0.0) {
                // Also sets the kind to off, so the band is skipped from now on and a later return
                // finds no matching design and starts with empty filter memory.
                clear_band(b);
                continue;
            }
        } else if (b.level < 1.0) {
            b.level = std::min(b.level + eq.ramp_step, 1.0);
        }
        // Crossfades between the band's input and output: at level 0.25 a quarter of the band's
        // change is added. The result feeds the next band.
        v += b.level * (run_section(b.section, v) - v);
    }

    // The dry part is the cleaned and clamped input, so a NaN sample gives a finite output even at
    // mix 0. The bands run at any mix, which keeps their memory current when the mix rises.
    return {float(in_l + mix * (v[0] - in_l)), float(in_r + mix * (v[1] - in_r))};
}

}  // namespace korvane::effects
