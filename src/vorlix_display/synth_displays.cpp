/*
 * Turns synth parameters, engine readouts and scope samples into display numbers, then draws those
 * numbers on a canvas. The maths comes first and touches no canvas; the drawing functions call it
 * for curves, label places and axis positions. For the pulse train, parameters and readout are
 * first folded into a `TrainView`, which is all its drawing code sees. The scope takes one
 * snapshot of its buffer, reduces it to a low and high per column and paints bars. No result is
 * kept between calls, so a picture depends on the record and, for the scope, on the samples.
 */
#include "src/vorlix_display/synth_displays.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "lumbrel/style/palette.h"
#include "lumbrel/style/scale.h"
#include "lumbrel/widgets/draw_kit.h"

namespace vorlix {

namespace kit = lumbrel;

namespace {


namespace colours {
constexpr ui::Color centre_line = ui::rgb(28, 31, 35);  // also the tone region
constexpr ui::Color divider = ui::rgb(36, 40, 45);
constexpr ui::Color envelope = ui::rgb(58, 63, 70);  // also the masked-period ghost
constexpr ui::Color rhythm_region = ui::rgb(10, 11, 13);
constexpr ui::Color masked_label = ui::rgb(90, 96, 104);  // also the rate-axis ticks
constexpr ui::Color bracket = ui::rgb(126, 132, 140);     // also "rhythm"
constexpr ui::Color time_label = ui::rgb(154, 160, 168);  // also "tone"
constexpr ui::Color f2 = ui::rgba(34, 201, 220, 0.85f);
constexpr ui::Color f3 = ui::rgba(203, 99, 182, 0.85f);
}  // namespace colours

const ui::Font kMono = ui::Font::geist_mono();

// `align` is cast straight to `lumbrel::TextAlign`, so the calls below rely on that enum's order:
// 0 starts at `x`, 1 centres on it, 2 ends at it.
void text_at(ui::Canvas& c, const std::string& s, float size, float x, float y, int align, ui::Color colour,
             const ui::Rect& clip) {
    kit::draw_text(c, s, kMono, size, x, y, lumbrel::TextAlign(align), colour, clip);
}

// At least 2, so callers can divide by the count.
uint32_t columns_of(float w) {
    const float n = std::max(w, 2.0f);
    return n >= 4294967040.0f ? 0xFFFFFFFFu : uint32_t(n);
}

}  // namespace

uint32_t saturating_u32(float x) {
    if (!(x > 0.0f)) return 0;
    if (x >= 4294967040.0f) return 0xFFFFFFFFu;
    return uint32_t(x);
}

// Step 5.7 truncates to 5 and gives 0, step 12 gives 8, and a negative step saturates to 0 and so
// shows the first half.
uint32_t burst_window_start(float step) { return saturating_u32(step) >= 8 ? 8 : 0; }

PulsaretShape pulsaret_shape_of(const params::InstrumentParams& p) {
    PulsaretShape s;
    s.cycles = p.cycles.value();
    s.skew = p.skew.value();
    // Tested on both sides before the cast, so a negative index falls back to 0 as well.
    const int wave = p.wave.index(), window = p.window.index();
    s.wave = params::Wave(wave >= 0 && wave < 4 ? wave : 0);
    s.window = params::Window(window >= 0 && window < 4 ? window : 0);
    return s;
}

float idle_train_rate(const params::InstrumentParams& p) {
    switch (params::FundMode(p.fund.index())) {
        case params::FundMode::Sync: return params::division_rate_hz(120.0f, p.sync_div.index());
        case params::FundMode::Free: return p.rate.value();
        // An octave of -1 gives 55 Hz and 2 gives 440 Hz. A mode index outside the named cases
        // also ends here.
        default: return 110.0f * std::exp2(float(p.key_oct.value()));
    }
}

float shown_train_rate(const params::InstrumentParams& p, float readout_rate) {
    // A NaN readout fails the comparison and so falls back to the idle rate too.
    return readout_rate > 0.0f ? readout_rate : idle_train_rate(p);
}

TrainView fill_train_snapshot(const params::InstrumentParams& p, const std::array<float, 3>& readout) {
    TrainView v;
    const float rate = shown_train_rate(p, readout[0]);
    // The floor keeps the period label's 1 / rate finite; at 0.001 Hz it is 1000 s.
    v.rate = rate >= 0.001f ? rate : 0.001f;  // NaN too
    v.formants = {TrainFormant{p.f1_freq.value(), p.f1_lvl.value(), p.f1_on.value()},
                  TrainFormant{p.f2_freq.value(), p.f2_lvl.value(), p.f2_on.value()},
                  TrainFormant{p.f3_freq.value(), p.f3_lvl.value(), p.f3_on.value()}};
    v.shape = pulsaret_shape_of(p);
    const float step = readout[1];
    // Burst reads the pattern itself, so it needs no history and works before a step arrives. With
    // pattern 0x00F0 and step 3 the window starts at bit 0 and periods 4 to 7 sound; at step 9 it
    // starts at bit 8 and none do.
    if (params::MaskMode(p.mask.index()) == params::MaskMode::Burst) {
        const uint32_t b = burst_window_start(step);
        const auto pattern = uint32_t(p.mask_pat.value());
        for (uint32_t k = 0; k < 8; ++k) v.sounding[k] = (pattern >> (b + k)) & 1u;
    } else if (step >= 0.0f) {
        // Bit 7 goes to the leftmost period and bit 0 to the rightmost: a history of 5 sounds
        // periods 5 and 7.
        const uint32_t history = saturating_u32(readout[2]);
        for (uint32_t k = 0; k < 8; ++k) v.sounding[k] = (history >> (7 - k)) & 1u;
    } else {
        // The fractional parts of (k + 1) × 0.618034: an even spread of about 8p periods.
        static constexpr float kThresholds[8] = {0.618034f, 0.236068f, 0.854102f, 0.472136f,
                                                 0.0901699f, 0.708204f, 0.326238f, 0.944272f};
        // Reached when the step is negative or NaN. Fixed thresholds instead of random draws keep
        // the picture steady between redraws: 0.5 sounds periods 1, 3, 4 and 6, while 0 sounds
        // none and 1 sounds all eight.
        const float prob = p.mask_prob.value();
        for (size_t k = 0; k < 8; ++k) v.sounding[k] = prob > kThresholds[k];
    }
    v.width = ui::kFill;
    v.height = 200.0f;
    return v;
}

float fade(float x) {
    if (x >= 1.0f) return 1.0f;
    if (!(x > 0.0f)) return 0.0f;
    return 0.5f - 0.5f * std::cos(kPi * x);
}

float window_shape_value(const PulsaretShape& shape, float t, float frequency) {
    // Edge fade length as a share of the pulse, equal to 0.3 ms at this frequency: 100 Hz gives
    // 0.03, and from about 333 Hz up it stays at 0.1.
    const float e = std::clamp(frequency * 0.0003f, 0.0001f, 0.1f);
    // Skew -1 to 1 moves the midpoint `k` from 0.05 to 0.95. It never reaches 0 or 1, so neither
    // division in the next step can be by zero.
    const float k = std::clamp(shape.skew, -1.0f, 1.0f) * 0.45f + 0.5f;
    // Bends the phase so that `t` = `k` lands on 0.5. With skew 0.5, `k` is 0.725 and `t` = 0.3625
    // gives 0.25. Rect does not use `u`, so skew leaves it unchanged.
    const float u = k > t ? 0.5f * t / k : 0.5f + 0.5f * (t - k) / (1.0f - k);
    switch (shape.window) {
        case params::Window::Rect: return fade(t / e) * fade((1.0f - t) / e);
        case params::Window::Gauss: {
            const float d = (u - 0.5f) / 0.17f;
            // The bell is still about 0.01323 at `u` = 0 and 1. Subtracting that and dividing by
            // the rest brings the ends to 0 and keeps the peak at 1.
            return (std::exp(-0.5f * d * d) - 0.0132301198f) / 0.986769855f;
        }
        // exp(-5) is removed in the same way so the tail ends at 0. The decay would start at full
        // height, so the fade ramps it up from 0.
        case params::Window::Expodec: return (std::exp(-5.0f * u) - 0.006737947f) / 0.993262053f * fade(t / e);
        case params::Window::Tri: return 1.0f - std::fabs(2.0f * u - 1.0f);
    }
    return 0.0f;
}

float display_pulsaret(const PulsaretShape& shape, float t, float frequency) {
    // Sample rate and seed are constants, so neither can make the picture change from one redraw
    // to the next.
    return evaluate_pulsaret(shape, t, frequency, kDisplaySampleRate, kDisplaySeed);
}

// Keeps about three significant digits: 1.5 gives "1.50 s", 0.25 "250 ms", 0.05 "50.0 ms" and
// 0.004 "4.00 ms".
std::string format_display_number(float t) {
    using lumbrel::fmt_fixed;
    if (t >= 1.0f) return fmt_fixed(t, 2) + " s";
    if (t >= 0.1f) return fmt_fixed(1000.0 * double(t), 0) + " ms";
    if (t >= 0.01f) return fmt_fixed(1000.0 * double(t), 1) + " ms";
    return fmt_fixed(1000.0 * double(t), 2) + " ms";
}

// The label starts 6 after the pulse but at least 70 before the right edge: in a width of 400, a
// pulse of 100 puts it at 106 and one of 380 at 330.
float pulse_label_left(float width, float duty_width) { return std::min(duty_width + 6.0f, width - 70.0f); }

bool pulse_label_meets_masked(const TrainView& v, float width, float duty_width, std::string_view label) {
    // `kSize` has to match the text size `draw_train_display` uses for both labels, or the
    // estimated widths no longer fit what is drawn.
    constexpr float kSize = 10.0f, kGap = 4.0f;
    const float left = pulse_label_left(width, duty_width) - kGap;
    const float right = pulse_label_left(width, duty_width) + kit::estimate_text_width(label, kSize) + kGap;
    const float half = kit::estimate_text_width("masked", kSize) / 2.0f;
    const float p = width / 8.0f;
    for (size_t k = 0; k < 8; ++k) {
        const float centre = (float(k) + 0.5f) * p;
        // Two spans overlap when each starts before the other ends; only masked periods carry a
        // label to collide with.
        if (!v.sounding[k] && centre - half < right && centre + half > left) return true;
    }
    return false;
}

float rate_axis_fraction(float rate) {
    // `std::clamp` would let NaN through, so it is sent to the left end first.
    const float r = std::isnan(rate) ? 0.1f : std::clamp(rate, 0.1f, 2000.0f);
    // 4.30103 is log10(2000 / 0.1), the axis length in decades. 20 Hz gives 2.30103 / 4.30103,
    // which is `kRateAxisToneFraction`; changing the range means changing that constant too.
    return std::log10(r / 0.1f) / 4.30103f;
}

float wave_preview_value(int wave, float x) {
    switch (wave) {
        case 1: return std::sin(6.0f * kPi * x);
        case 2: {
            const float a = 14.0f * (x - 0.5f);
            // sin(a) / a is 0 / 0 at the centre, where its limit is 1.
            return a == 0.0f ? 1.0f : std::sin(a) / a;
        }
        // Two unrelated frequencies multiplied give an irregular curve that is the same on every
        // call.
        case 3: return std::sin(91.7f * x) * std::cos(37.3f * x);
        default: return std::sin(2.0f * kPi * x);
    }
}

float mod_wave_preview_value(int shape, float x) {
    if (shape == 1) {
        // Subtracting the floor keeps the phase in 0..1 for negative `x` too: -0.25 becomes 0.75.
        // The triangle starts at 0, peaks at 0.25 and bottoms at 0.75, like the sine.
        const float f = x - std::floor(x);
        return f < 0.25f ? 4.0f * f : f < 0.75f ? 2.0f - 4.0f * f : 4.0f * f - 4.0f;
    }
    return std::sin(2.0f * kPi * x);
}

std::vector<ScopeColumn> scope_columns(const ScopeSamples& samples, uint32_t n) {
    constexpr uint32_t kCount = korvane::OscBuffer::kWindow;
    n = std::max(n, 1u);
    std::vector<ScopeColumn> out(n);
    for (uint32_t c = 0; c < n; ++c) {
        // Neighbouring columns share their boundary, so no sample is skipped or counted twice. The
        // product is taken in 64 bits because it can exceed 32 bits for a large `n`.
        const uint32_t begin = uint32_t(uint64_t(c) * kCount / n);
        const uint32_t end = std::min<uint32_t>(uint32_t(uint64_t(c + 1) * kCount / n), kCount);
        // With more columns than samples some ranges are empty; those columns keep 0, 0.
        if (begin >= end) continue;
        // Starts inverted so the first sample sets both ends. NaN is read as 0, since a range of
        // NaN alone would otherwise leave this inverted pair in place.
        float lo = 1.0f, hi = -1.0f;
        for (uint32_t i = begin; i < end; ++i) {
            const float s = std::isnan(samples[i]) ? 0.0f : std::clamp(samples[i], -1.0f, 1.0f);
            lo = std::min(lo, s);
            hi = std::max(hi, s);
        }
        out[c] = {lo, hi};
    }
    return out;
}

// --- Drawing ------------------------------------------------------------------------------------

void draw_pulsaret_display(ui::Canvas& c, const ui::Rect& b, const PulsaretView& v) {
    kit::draw_display_background(c, b);
    const float mid = b.y + b.height / 2.0f;
    // Leaves a margin of 6 above and below a curve that reaches 1 or -1.
    const float a = b.height / 2.0f - 6.0f;
    kit::draw_hline(c, b.x, mid, b.width, colours::centre_line);
    const uint32_t n = columns_of(b.width);
    std::vector<ui::Point> upper, lower, curve;
    upper.reserve(n + 1);
    lower.reserve(n + 1);
    curve.reserve(n + 1);
    for (uint32_t i = 0; i <= n; ++i) {
        // Keeps the last point just short of phase 1, while its `x` still reaches the full column
        // count.
        const float t = std::min(float(i) / float(n), 0.9999f);
        const float x = b.x + float(i);
        const float wn = window_shape_value(v.shape, t, v.frequency);
        upper.push_back({x, mid - wn * a});
        lower.push_back({x, mid + wn * a});
        curve.push_back({x, mid - display_pulsaret(v.shape, t, v.frequency) * a});
    }
    kit::stroke_dashed_points(c, upper, 3.0f, 3.0f, 1.0f, colours::envelope, b);
    kit::stroke_dashed_points(c, lower, 3.0f, 3.0f, 1.0f, colours::envelope, b);
    kit::stroke_points(c, std::move(curve), 1.5f, lumbrel::palette::accent);
}

void draw_train_display(ui::Canvas& c, const ui::Rect& b, const TrainView& v) {
    kit::draw_display_background(c, b);
    const float x = b.x, y = b.y, w = b.width, h = b.height;
    const float mid = y + h / 2.0f;
    kit::draw_hline(c, x, mid, w, colours::centre_line);
    const float p = w / 8.0f;
    for (int k = 1; k <= 7; ++k) kit::draw_vline(c, x + float(k) * p, y + 24.0f, h - 48.0f, colours::divider);

    const auto& f = v.formants;
    // The first formant that is on stands for the train: it alone draws the ghost in masked
    // periods and gets the pulse bracket. -1 means all are off.
    const int first_on = f[0].on ? 0 : f[1].on ? 1 : f[2].on ? 2 : -1;
    const float amp = 0.29f * h;
    const float rate = v.rate;
    // A pulse lasts 1 / frequency out of a period of 1 / rate, so its share is rate / frequency,
    // at most the whole period: 110 Hz against 440 Hz fills a quarter.
    auto duty_width = [&](const TrainFormant& tf) { return p * std::min(rate / std::max(tf.frequency, 0.001f), 1.0f); };
    // A formant slower than the train is raised to the train rate, matching the capped width: 50
    // Hz at a rate of 110 Hz is drawn and labelled as 110 Hz.
    auto eval_freq = [&](const TrainFormant& tf) { return std::isnan(rate) ? tf.frequency : std::max(tf.frequency, rate); };
    const ui::Color pulse_colour[3] = {lumbrel::palette::accent, colours::f2, colours::f3};
    const float pulse_width[3] = {1.5f, 1.25f, 1.25f};

    std::vector<ui::Point> points;
    for (int k = 0; k < 8; ++k) {
        const float px = x + float(k) * p;
        // Runs backwards so that the first formant is painted last, on top of the others.
        for (int j = 2; j >= 0; --j) {
            const TrainFormant& tf = f[size_t(j)];
            if (!tf.on) continue;
            const bool sounding = v.sounding[size_t(k)];
            if (!sounding && j != first_on) continue;
            const float d = duty_width(tf);
            const float fe = eval_freq(tf);
            // The cap holds a pulse of height 1 to 0.406 of `h` from the centre line, inside the
            // half height.
            const float height = std::min(tf.level, 1.4f) * amp;
            // Two segments per unit of width, so a pulse 50 wide gets 100; the minimum of 2 keeps
            // very narrow pulses drawable.
            const uint32_t n = std::max(saturating_u32(std::ceil(2.0f * d)), 2u);
            points.clear();
            for (uint32_t i = 0; i <= n; ++i) {
                const float t = std::min(float(i) / float(n), 0.9999f);
                points.push_back({px + t * d, mid - display_pulsaret(v.shape, t, fe) * height});
            }
            if (sounding) kit::stroke_point_slice(c, points, pulse_width[j], pulse_colour[j]);
            else kit::stroke_dashed_points(c, points, 2.0f, 2.0f, 1.25f, colours::envelope, b);
        }
        if (!v.sounding[size_t(k)]) text_at(c, "masked", 10.0f, px + p / 2.0f, y + h - 14.0f, 1, colours::masked_label, b);
    }

    const float xa = x + 0.5f;
    // The minimum of 1 keeps `xb` from falling left of `xa`, so the bracket's width cannot turn
    // negative.
    const float xb = x + std::max(p, 1.0f) - 0.5f;
    kit::draw_vline(c, xa, y + 18.0f, 8.0f, colours::bracket);
    kit::draw_hline(c, xa, y + 22.0f, xb - xa, colours::bracket);
    kit::draw_vline(c, xb, y + 18.0f, 8.0f, colours::bracket);
    text_at(c, "p = " + format_display_number(1.0f / rate), 10.0f, x + p / 2.0f, y + 11.0f, 1, colours::time_label, b);

    if (first_on >= 0) {
        const TrainFormant& tf = f[size_t(first_on)];
        const float d = duty_width(tf);
        const float xc = x + std::max(d, 1.0f) - 0.5f;
        kit::draw_vline(c, xa, y + h - 30.0f, 8.0f, colours::bracket);
        kit::draw_hline(c, xa, y + h - 26.0f, xc - xa, colours::bracket);
        kit::draw_vline(c, xc, y + h - 30.0f, 8.0f, colours::bracket);
        const std::string label = "d = " + format_display_number(1.0f / eval_freq(tf));
        // `below` is the line of the "masked" labels; `above` is 24 higher and clears the bracket,
        // whose top is at `h` - 30.
        const float below = y + h - 14.0f, above = y + h - 38.0f;
        text_at(c, label, 10.0f, x + pulse_label_left(w, d), pulse_label_meets_masked(v, w, d, label) ? above : below,
                0, colours::time_label, b);
    }
}

void draw_rate_axis(ui::Canvas& c, const ui::Rect& b, const RateAxisView& v) {
    const float x = b.x, y = b.y, w = b.width;
    const float xd = x + kRateAxisToneFraction * w;
    kit::fill_rounded_rect(c, {x, y + 6.0f, xd - x, 20.0f}, 4.0f, colours::rhythm_region);
    kit::fill_rounded_rect(c, {xd, y + 6.0f, x + w - xd, 20.0f}, 4.0f, colours::centre_line);
    text_at(c, "rhythm", 10.0f, x + 6.0f, y + 16.0f, 0, colours::bracket, b);
    text_at(c, "tone", 10.0f, x + w - 6.0f, y + 16.0f, 2, colours::time_label, b);
    // 110 Hz gives a fraction of about 0.707, or 113 from the left on an axis 160 wide.
    const float xr = x + w * rate_axis_fraction(v.rate);
    kit::stroke_line(c, {xr, y + 2.0f}, {xr, y + 30.0f}, 2.0f, lumbrel::palette::accent);
    // The three tick texts are fixed, so they must follow any change of range in
    // `rate_axis_fraction`.
    text_at(c, "0.1", 9.5f, x, y + 39.0f, 0, colours::masked_label, b);
    text_at(c, "20", 9.5f, xd, y + 39.0f, 1, colours::masked_label, b);
    text_at(c, "2k", 9.5f, x + w, y + 39.0f, 2, colours::masked_label, b);
}

void draw_shape_preview(ui::Canvas& c, const ui::Rect& b, const PulseShapeView& v) {
    kit::draw_display_background(c, b);
    const float mid = b.y + b.height / 2.0f;
    kit::draw_hline(c, b.x, mid, b.width, colours::centre_line);
    float duty = std::min(v.rate / v.frequency, 1.0f);
    // `std::min` passes on a NaN first argument, such as 0 / 0, so the check comes after it.
    if (std::isnan(duty)) duty = 1.0f;
    const float fe = std::max(v.frequency, v.rate);
    const float height = 0.375f * b.height;
    const uint32_t n = std::max(saturating_u32(2.0f * b.width), 2u);
    std::vector<ui::Point> points;
    points.reserve(n + 1);
    for (uint32_t i = 0; i <= n; ++i) {
        const float s = float(i) / float(n);
        const float q = s / duty;
        // The full width is one period, with the pulse in its first `duty` share and the centre
        // line after it. At a rate of 0 the division gives NaN or infinity, both fail the test,
        // and the line stays flat.
        const float val = q < 1.0f ? display_pulsaret(v.shape, q, fe) : 0.0f;
        points.push_back({b.x + s * b.width, mid - val * height});
    }
    kit::stroke_points(c, std::move(points), 1.25f, v.colour);
}

void draw_scope(ui::Canvas& c, const ui::Rect& b, const ScopeView& v) {
    if (!v.scope) return draw_scope(c, b, v, nullptr);
    const ScopeSamples samples = korvane::snapshot_scope(*v.scope);
    draw_scope(c, b, v, &samples);
}

void draw_scope(ui::Canvas& c, const ui::Rect& b, const ScopeView& v, const ScopeSamples* samples) {
    kit::draw_display_background(c, b);
    const float w = std::max(b.width - 16.0f, 1.0f);
    const float h = std::max(b.height - 16.0f, 1.0f);
    const float mid = b.y + 8.0f + h / 2.0f;
    const float g = 0.45f * h;
    c.fill_rect({b.x + 8.0f, mid - 0.5f, w, 1.0f}, colours::centre_line);
    if (!samples) return;
    const auto columns = scope_columns(*samples, std::max(saturating_u32(w), 1u));
    float prev_lo = mid, prev_hi = mid;
    for (size_t i = 0; i < columns.size(); ++i) {
        const float y_hi = mid - columns[i].hi * g;
        const float y_lo = mid - columns[i].lo * g;
        // Stretches the bar to meet the previous column, so a steep jump leaves no gap. `y` grows
        // downwards: after a column from 10 to 12, one from 20 to 22 is drawn from 12 to 22.
        const float top = i == 0 ? y_hi : std::min(y_hi, prev_lo);
        const float bottom = i == 0 ? y_lo : std::max(y_lo, prev_hi);
        // The minimum height keeps a silent signal visible as a thin line.
        c.fill_rect({b.x + 8.0f + float(i), top, 1.0f, std::max(bottom - top, 1.5f)}, v.colour);
        // Stores the column's own range, not the stretched one, so a stretch does not carry into
        // the next columns.
        prev_lo = y_lo;
        prev_hi = y_hi;
    }
}

}  // namespace vorlix
