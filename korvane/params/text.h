#pragma once
// Value <-> text conversions of the parameters. Pure, any thread. The framework trims typed text
// before a parser sees it and clamps what it returns into the parameter's range.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::params {

// `x` with exactly `decimals` decimals, then trailing zeros and a trailing point removed.
std::string format_decimals(double x, int decimals);

std::string format_hz(float x);
std::string format_gain(float x);
std::string format_time(float seconds);
std::string format_cents(float x, float factor);
std::string format_pan(float x);
std::string format_percent(float x);
std::string format_signed_percent(float x);
std::string format_burst_pattern(float x);

// The longest leading run of 0-9 + - . E e, read as a decimal number; nothing if not one.
std::optional<float> parse_number_prefix(std::string_view text);
std::optional<float> parse_hz(std::string_view text);
std::optional<float> parse_gain(std::string_view text);
std::optional<float> parse_time(std::string_view text);
std::optional<float> parse_cents(std::string_view text, float factor);
std::optional<float> parse_pan(std::string_view text);
std::optional<float> parse_percent(std::string_view text);
std::optional<float> parse_burst_pattern(std::string_view text);

}  // namespace korvane::params
