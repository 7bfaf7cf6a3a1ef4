/*
 * Holds the scale of the current thread, derives a window's zoom, rounds spacings to whole pixels
 * and formats numbers. The ui_px functions read the scale when called, so it must be set on the
 * same thread before views are built. zoom_for_size only returns a factor and does not store it.
 */
#include "lumbrel/style/scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace lumbrel {

float& current_ui_scale() {
    thread_local float scale = 1.0f;
    return scale;
}

float zoom_for_size(float width, float height, float base_width, float base_height) {
    if (!(base_width > 0.0f) || !(base_height > 0.0f)) return 1.0f;
    const float rw = width / base_width;
    const float rh = height / base_height;
    // NaN is handled first because the result of std::min would depend on argument order. A 1200 x
    // 600 window over a base of 800 x 600 gives 1.5 and 1, hence 1.
    float r = std::isnan(rw) ? rh : std::isnan(rh) ? rw : std::min(rw, rh);
    if (!std::isfinite(r)) return 1.0f;
    return std::clamp(r, 1.0f, kMaxWindowScale);
}

namespace {
float scaled(float n) { return std::round(current_ui_scale() * n); }
}  // namespace

float ui_px_16() { return scaled(16.0f); }
float ui_px_12() { return scaled(12.0f); }
float ui_px_10() { return scaled(10.0f); }
float ui_px_8() { return scaled(8.0f); }
float ui_px_6() { return scaled(6.0f); }
float ui_px_4() { return scaled(4.0f); }

std::string fmt_percent(float value) {
    const double r = std::round(double(value) * 100.0);
    // Replaces negative zero: -0.004 rounds to -0 and would print as "-0%".
    return fmt_fixed(r == 0.0 ? 0.0 : r, 0) + "%";
}

std::string fmt_fixed(double x, int decimals) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    // The largest double has 309 digits; with sign and point that leaves room for 41 decimals.
    // Text that does not fit gives "0".
    char buffer[352];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return "0";
    return std::string(buffer, end);
}

}  // namespace lumbrel
