/*
 * Converts parameter values to display text and back without keeping any state. The formatters
 * choose unit and precision by size, and most of the parsers share parse_number_prefix for the
 * leading number, then scale it by a unit or side letter found in the text. Text that holds no
 * valid number gives an empty optional, never a default value. A value that goes through both
 * directions comes back only as exact as the digits shown.
 */
#include "korvane/params/text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "framework/params/param.h"

namespace korvane::params {
namespace {

// Whole numbers without a sign for zero: "-0" reads badly in a host's lane.
std::string format_integer(double x) {
    const double rounded = std::round(x);
    return std::to_string(static_cast<long long>(rounded == 0.0 ? 0.0 : rounded));
}

}  // namespace

std::string format_decimals(double x, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, x);
    std::string text = buffer;
    // Zeros are stripped only behind a decimal point, otherwise "100" would shrink to "1". "2.50"
    // becomes "2.5" and "3.00" becomes "3".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

std::string format_hz(float x) {
    if (x < 10.0f) return format_decimals(x, 2) + " Hz";
    if (x < 100.0f) return format_decimals(x, 1) + " Hz";
    // The rounded value is compared, so 999.6 moves on to the next branch and reads "1 kHz"
    // instead of "1000 Hz".
    if (std::round(x) < 1000.0f) return format_integer(x) + " Hz";
    return format_decimals(double(x) / 1000.0, 2) + " kHz";
}

std::string format_gain(float x) {
    // The negated test also catches NaN. The limit equals -100 dB, the level from which parse_gain
    // returns 0.
    if (!(x >= 0.00001f)) return "off";
    const double db = 20.0 * std::log10(double(x));
    // Without this, a level just under unity would round to "-0 dB".
    if (std::fabs(db) < 0.05) return "0 dB";
    return format_decimals(db, 1) + " dB";
}

// Anything under half a millisecond reads as zero. Above that, 0.0025 gives "2.5 ms", 0.25 gives
// "250 ms" and 1.5 gives "1.5 s".
std::string format_time(float seconds) {
    if (seconds < 0.0005f) return "0 ms";
    if (seconds < 0.01f) return format_decimals(1000.0 * double(seconds), 1) + " ms";
    if (seconds < 1.0f) return format_integer(1000.0 * double(seconds)) + " ms";
    return format_decimals(seconds, 1) + " s";
}

// The factor is the number of cents per unit of the value. parse_cents divides by it, so both need
// the same non-zero factor.
std::string format_cents(float x, float factor) { return format_integer(double(x) * double(factor)) + " ct"; }

std::string format_pan(float x) {
    // Rounding comes before the choice of side, so -0.004 reads "C" and not "L 0".
    const long r = std::lround(100.0 * double(x));
    if (r == 0) return "C";
    if (r < 0) return "L " + std::to_string(-r);
    return "R " + std::to_string(r);
}

std::string format_percent(float x) { return format_integer(100.0 * double(x)) + "%"; }

std::string format_signed_percent(float x) {
    const long r = std::lround(100.0 * double(x));
    if (r == 0) return "0%";
    std::string text(1, r > 0 ? '+' : '-');
    text += std::to_string(r > 0 ? r : -r);
    text += '%';
    return text;
}

std::string format_burst_pattern(float x) {
    // fmax turns negative values and NaN into 0, and the mask keeps the low 16 bits.
    const auto bits = static_cast<uint32_t>(std::lround(std::fmax(0.0, double(x)))) & 0xFFFFu;
    std::string text;
    for (int i = 0; i < 16; ++i) {
        if (i > 0 && i % 4 == 0) text += ' ';
        // The lowest bit is written first, so 5 reads "1010 0000 0000 0000".
        text += (bits >> i) & 1u ? '1' : '0';
    }
    return text;
}

std::optional<float> parse_number_prefix(std::string_view text) {
    size_t length = 0;
    while (length < text.size()) {
        const char c = text[length];
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')) break;
        ++length;
    }
    std::string_view run = text.substr(0, length);
    // from_chars takes no leading plus, and would read a minus right after one: "+-6" is no number.
    if (!run.empty() && run.front() == '+') {
        run.remove_prefix(1);
        if (!run.empty() && run.front() == '-') return std::nullopt;
    }
    if (run.empty()) return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars(run.data(), run.data() + run.size(), value);
    // The number must use up the whole run, so "1-2" is rejected instead of being read as 1.
    if (error != std::errc() || end != run.data() + run.size() || !std::isfinite(value)) return std::nullopt;
    return float(value);
}

std::optional<float> parse_hz(std::string_view text) {
    const auto n = parse_number_prefix(text);
    if (!n) return std::nullopt;
    // A k anywhere in the text counts, so "1.5k" and "1.5 kHz" both give 1500.
    const bool kilo = text.find_first_of("kK") != std::string_view::npos;
    return kilo ? *n * 1000.0f : *n;
}

std::optional<float> parse_gain(std::string_view text) {
    if (plug::equals_ignoring_case(text, "off")) return 0.0f;
    const auto db = parse_number_prefix(text);
    if (!db) return std::nullopt;
    // At -100 dB and below the result is exact silence; -6 gives about 0.5.
    return *db > -100.0f ? float(std::pow(10.0, double(*db) / 20.0)) : 0.0f;
}

std::optional<float> parse_time(std::string_view text) {
    const auto n = parse_number_prefix(text);
    if (!n) return std::nullopt;
    // A number without "ms" is taken as seconds.
    return text.find("ms") != std::string_view::npos ? *n / 1000.0f : *n;
}

std::optional<float> parse_cents(std::string_view text, float factor) {
    const auto n = parse_number_prefix(text);
    if (!n) return std::nullopt;
    return *n / factor;
}

std::optional<float> parse_pan(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text == "c" || text == "C") return 0.0f;
    // Without a side letter the number's own sign decides, so "-30" and "L 30" both give -0.3.
    float sign = 1.0f;
    if (text.front() == 'L' || text.front() == 'l') {
        sign = -1.0f;
        text.remove_prefix(1);
    } else if (text.front() == 'R' || text.front() == 'r') {
        text.remove_prefix(1);
    }
    // "L 30" is what format_pan writes: the space after the side is not part of the number.
    const auto n = parse_number_prefix(plug::trim(text));
    if (!n) return std::nullopt;
    return sign * *n / 100.0f;
}

std::optional<float> parse_percent(std::string_view text) {
    const auto n = parse_number_prefix(text);
    if (!n) return std::nullopt;
    return *n / 100.0f;
}

std::optional<float> parse_burst_pattern(std::string_view text) {
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (plug::is_ascii_space(c)) continue;
        if (c != '0' && c != '1') return std::nullopt;
        // Stops a 17th digit before it can set a bit above the sixteen.
        if (count == 16) return std::nullopt;
        if (c == '1') bits |= 1u << count;
        ++count;
    }
    if (count != 16) return std::nullopt;
    // At most 65535, which a float holds exactly.
    return float(bits);
}

}  // namespace korvane::params
