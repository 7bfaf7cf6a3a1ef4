/*
 * Checks how parameter values become display text and how typed text becomes values again. Two
 * tests run tables of rows through one loop each; a row pairs a function with its input and the
 * expected output, so a new case needs only a new row. Several parse rows take text that the
 * format rows produce, such as "1.18 kHz" and "L 30", which ties the two directions together. A
 * last test pins down the decimal rounding by itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "korvane/params/text.h"

namespace {

using namespace korvane::params;

// The std::function lets one table hold plain functions as well as the lambdas that fix the span
// of a cents parameter.
struct FormatCase {
    const char* name;
    std::function<std::string(float)> format;
    float value;
    const char* expected;
};

TEST(ParamText, FormatsValuesWithTheirUnits) {
    // The value is a fraction of the span: 0.5 of 50 gives "25 ct", 0.3 of 20 gives "6 ct".
    const auto cents50 = [](float x) { return format_cents(x, 50.0f); };
    const auto cents20 = [](float x) { return format_cents(x, 20.0f); };
    // The rows sit near the points where the wording changes. 999.6 would round to "1000 Hz", so
    // it must move on to "1 kHz"; a gain of 1.004 is about 0.03 dB and must read "0 dB". For burst
    // patterns bit 0 is written first: 3855 is 0x0F0F, so bits 0 to 3 and 8 to 11 are set and the
    // text is "1111 0000 1111 0000".
    const FormatCase cases[] = {
        {"hz", format_hz, 5.0f, "5 Hz"},
        {"hz", format_hz, 2.25f, "2.25 Hz"},
        {"hz", format_hz, 12.0f, "12 Hz"},
        {"hz", format_hz, 45.5f, "45.5 Hz"},
        {"hz", format_hz, 392.0f, "392 Hz"},
        {"hz rounds into kHz", format_hz, 999.6f, "1 kHz"},
        {"hz", format_hz, 1180.0f, "1.18 kHz"},
        {"hz", format_hz, 12000.0f, "12 kHz"},
        {"gain", format_gain, 1.0f, "0 dB"},
        {"gain near unity", format_gain, 1.004f, "0 dB"},
        {"gain", format_gain, 0.5011872f, "-6 dB"},
        {"gain has no plus", format_gain, 1.9952624f, "6 dB"},
        {"gain", format_gain, 0.000005f, "off"},
        {"gain zero", format_gain, 0.0f, "off"},
        {"gain", format_gain, 0.001f, "-60 dB"},
        {"time", format_time, 0.0003f, "0 ms"},
        {"time", format_time, 0.0025f, "2.5 ms"},
        {"time", format_time, 0.005f, "5 ms"},
        {"time", format_time, 0.25f, "250 ms"},
        {"time", format_time, 1.5f, "1.5 s"},
        {"time", format_time, 2.0f, "2 s"},
        {"pan", format_pan, 0.0f, "C"},
        {"pan", format_pan, 0.004f, "C"},
        {"pan", format_pan, 0.3f, "R 30"},
        {"pan", format_pan, -0.3f, "L 30"},
        {"percent", format_percent, 0.75f, "75%"},
        {"signed percent", format_signed_percent, 0.5f, "+50%"},
        {"signed percent", format_signed_percent, -0.25f, "-25%"},
        {"signed percent", format_signed_percent, 0.001f, "0%"},
        {"cents x50", cents50, 0.5f, "25 ct"},
        {"cents x20", cents20, 0.3f, "6 ct"},
        {"burst", format_burst_pattern, 65535.0f, "1111 1111 1111 1111"},
        {"burst bit 0 first", format_burst_pattern, 1.0f, "1000 0000 0000 0000"},
        {"burst", format_burst_pattern, 3855.0f, "1111 0000 1111 0000"},
    };
    for (const FormatCase& c : cases) {
        // Names repeat between rows, so the value is printed too. EXPECT rather than ASSERT lets
        // the remaining rows run after a failure.
        EXPECT_EQ(c.format(c.value), c.expected) << c.name << " of " << c.value;
    }
}

struct ParseCase {
    const char* name;
    std::function<std::optional<float>(std::string_view)> parse;
    const char* text;
    // An empty optional means the text must be rejected, which differs from a parsed 0.
    std::optional<float> expected;
};

TEST(ParamText, ParsesTypedTextOrRejectsIt) {
    const auto cents50 = [](std::string_view t) { return parse_cents(t, 50.0f); };
    // A number prefix stops at the first character that cannot continue it, so "1e3x" is 1000, but
    // an exponent begun without digits is rejected. Letter case matters for time: "250 ms" is 0.25
    // while "250MS" counts as seconds. A burst needs exactly sixteen binary digits once spaces are
    // dropped; "1 0 1 0 ..." sets the even bits, 0x5555 or 21845.
    const ParseCase cases[] = {
        {"number", parse_number_prefix, "1.5 kHz", 1.5f},
        {"number", parse_number_prefix, "1e3x", 1000.0f},
        {"number incomplete exponent", parse_number_prefix, "1e", std::nullopt},
        {"number two signs", parse_number_prefix, "--1", std::nullopt},
        {"number plus then minus", parse_number_prefix, "+-1", std::nullopt},
        {"number minus then plus", parse_number_prefix, "-+1", std::nullopt},
        {"number none", parse_number_prefix, "abc", std::nullopt},
        {"number inf", parse_number_prefix, "inf", std::nullopt},
        {"hz k suffix", parse_hz, "1.5k", 1500.0f},
        {"hz kHz", parse_hz, "1.5 kHz", 1500.0f},
        {"hz plain", parse_hz, "1500", 1500.0f},
        {"hz written", parse_hz, "1.18 kHz", 1180.0f},
        {"gain off", parse_gain, "OFF", 0.0f},
        {"gain floor", parse_gain, "-120", 0.0f},
        {"gain junk", parse_gain, "abc", std::nullopt},
        {"gain plus", parse_gain, "+6 dB", 1.9952624f},
        {"gain written", parse_gain, "-6 dB", 0.5011872f},
        {"gain two signs", parse_gain, "+-6 dB", std::nullopt},
        {"time seconds", parse_time, "2s", 2.0f},
        {"time ms", parse_time, "250 ms", 0.25f},
        {"time upper MS is seconds", parse_time, "250MS", 250.0f},
        {"pan left", parse_pan, "l 50", -0.5f},
        {"pan right", parse_pan, "r50", 0.5f},
        {"pan bare", parse_pan, "25", 0.25f},
        {"pan centre", parse_pan, "C", 0.0f},
        {"pan written", parse_pan, "L 30", -0.3f},
        {"pan written right", parse_pan, "R 30", 0.3f},
        {"pan empty", parse_pan, "", std::nullopt},
        {"pan two signs", parse_pan, "R+-30", std::nullopt},
        {"pan side only", parse_pan, "L", std::nullopt},
        {"percent", parse_percent, "75%", 0.75f},
        {"cents", cents50, "25 ct", 0.5f},
        {"burst spaced", parse_burst_pattern, "1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0", 21845.0f},
        {"burst written", parse_burst_pattern, "1111 0000 1111 0000", 3855.0f},
        {"burst fifteen", parse_burst_pattern, "111111111111111", std::nullopt},
        {"burst seventeen", parse_burst_pattern, "11111111111111111", std::nullopt},
        {"burst digit 2", parse_burst_pattern, "1111111111111112", std::nullopt},
    };
    for (const ParseCase& c : cases) {
        const auto result = c.parse(c.text);
        // This must be an ASSERT: it guards the dereference of the result below when a value is
        // expected.
        ASSERT_EQ(result.has_value(), c.expected.has_value()) << c.name << ": \"" << c.text << "\"";
        if (c.expected) {
            // The tolerance is relative with a small absolute part, so an expected 0 still has
            // some room. For "-120" it is 1e-7, tighter than the plain conversion 10^(-120/20) =
            // 1e-6, so the gain floor has to give a real zero.
            EXPECT_NEAR(*result, *c.expected, std::fabs(*c.expected) * 1e-6f + 1e-7f) << c.name;
        }
    }
}

// Zeros may go only after a decimal point: 120 with no decimals must not shrink to "12". The
// double nearest to 10.05 lies slightly above it, so one decimal gives "10.1".
TEST(ParamText, DecimalsDropTrailingZerosOnly) {
    EXPECT_EQ(format_decimals(2.5, 2), "2.5");
    EXPECT_EQ(format_decimals(3.0, 2), "3");
    EXPECT_EQ(format_decimals(120.0, 0), "120");
    EXPECT_EQ(format_decimals(10.05, 1), "10.1");
}

}  // namespace
