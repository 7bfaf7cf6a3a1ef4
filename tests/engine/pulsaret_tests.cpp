/*
 * Pins the numbers produced by the pulsaret evaluator and by the hash and random functions beneath
 * it. The evaluator keeps no state: shape, phase, formant frequency, sample rate and seed fully
 * decide the result, which is a wave times a window, faded out as the wave nears the alias limit.
 * Expected values come from closed formulas or fixed constants, and a comparison is exact wherever
 * the arithmetic allows it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "src/engine/pulsaret.h"
#include "src/engine/random.h"

namespace {

using vorlix::evaluate_pulsaret;
using vorlix::PulsaretShape;
using Wave = vorlix::params::Wave;
using Window = vorlix::params::Window;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kSr = 48000.0f;

// Takes wave and window first because they vary most between cases; the struct itself is filled as
// cycles, skew, wave, window. The defaults are three cycles and a centred window.
PulsaretShape shape(Wave wave, Window window, float cycles = 3.0f, float skew = 0.0f) {
    return {cycles, skew, wave, window};
}

TEST(Pulsaret, ValuesAtKnownPoints) {
    struct Case {
        const char* what;
        PulsaretShape shape;
        float phase;
        float formant_hz;
        float expected;
        float tolerance;
    };
    // Expodec is exp(-5w) shifted and scaled to run from 1 down to 0: 0.006737947 is exp(-5) and
    // the divisor is 1 - exp(-5). At w = 0.5 this gives about 0.0759.
    const float expodec_mid = (std::exp(-2.5f) - 0.006737947f) / 0.99326205f;
    // The pulse wave is sin(x)/x with x = 2 * pi * cycles * (phase - 0.5). Here x is -pi, the
    // first zero of the curve, so the expected value is almost 0.
    const float pulse_quarter = std::sin(-0.5f * kPi * 2.0f) / (-0.5f * kPi * 2.0f);  // cycles 2, phase 0.25
    // Skew moves the window's peak to 0.5 + 0.45 * skew, but the pulse wave stays centred on 0.5.
    // So at a moved peak the window is 1 and the sinc is not: at phase 0.95 with half a cycle, x
    // is 0.45 * pi and the value about 0.70. The rect edge widens with the formant frequency, from
    // 0.006 at 20 Hz to 0.1 at 392 Hz. A tolerance of 0 demands an exact match.
    const Case cases[] = {
        {"sine gauss half cycle peaks at 1", shape(Wave::Sine, Window::Gauss, 0.5f), 0.5f, 400.0f, 1.0f, 1e-6f},
        {"sine gauss one cycle crosses 0", shape(Wave::Sine, Window::Gauss, 1.0f), 0.5f, 400.0f, 0.0f, 1e-6f},
        {"sine tri quarter", shape(Wave::Sine, Window::Tri, 1.0f), 0.25f, 400.0f, 0.5f, 1e-6f},
        {"pulse at the centre is the window", shape(Wave::Pulse, Window::Tri, 3.0f), 0.5f, 400.0f, 1.0f, 0.0f},
        {"pulse expodec centre", shape(Wave::Pulse, Window::Expodec, 3.0f), 0.5f, 400.0f, expodec_mid, 1e-6f},
        {"pulse sinc off centre", shape(Wave::Pulse, Window::Tri, 2.0f), 0.25f, 400.0f, pulse_quarter * 0.5f, 1e-6f},
        {"gauss is 0 at the start", shape(Wave::Pulse, Window::Gauss), 0.0f, 400.0f, 0.0f, 1e-6f},
        {"tri is 0 at the start", shape(Wave::Pulse, Window::Tri), 0.0f, 400.0f, 0.0f, 0.0f},
        {"gauss peak moves to 0.95 with skew 1", shape(Wave::Pulse, Window::Gauss, 0.5f, 1.0f), 0.95f, 400.0f,
         std::sin(2.0f * kPi * 0.5f * 0.45f) / (2.0f * kPi * 0.5f * 0.45f), 1e-5f},
        {"tri peak at 0.05 with skew -1", shape(Wave::Pulse, Window::Tri, 0.5f, -1.0f), 0.05f, 400.0f,
         std::sin(-2.0f * kPi * 0.5f * 0.45f) / (-2.0f * kPi * 0.5f * 0.45f), 1e-5f},
        {"rect is 0 at the start", shape(Wave::Pulse, Window::Rect), 0.0f, 392.0f, 0.0f, 0.0f},
        {"rect reaches 1 at w = 0.1 (392 Hz)", shape(Wave::Pulse, Window::Rect, 0.5f), 0.1f, 392.0f,
         std::sin(-2.0f * kPi * 0.5f * 0.4f) / (-2.0f * kPi * 0.5f * 0.4f), 1e-6f},
        {"rect half way up its 0.1 edge", shape(Wave::Pulse, Window::Rect, 0.5f), 0.05f, 392.0f,
         0.5f * std::sin(-2.0f * kPi * 0.5f * 0.45f) / (-2.0f * kPi * 0.5f * 0.45f), 1e-5f},
        {"rect edge at 20 Hz is 0.006", shape(Wave::Pulse, Window::Rect, 0.5f), 0.006f, 20.0f,
         std::sin(-2.0f * kPi * 0.5f * 0.494f) / (-2.0f * kPi * 0.5f * 0.494f), 1e-5f},
        {"rect ignores skew", shape(Wave::Pulse, Window::Rect, 0.5f, 0.8f), 0.5f, 392.0f, 1.0f, 0.0f},
        {"phase 1 is outside", shape(Wave::Sine, Window::Rect, 0.5f), 1.0f, 400.0f, 0.0f, 0.0f},
        {"negative phase is outside", shape(Wave::Sine, Window::Rect, 0.5f), -0.1f, 400.0f, 0.0f, 0.0f},
        {"NaN phase is outside", shape(Wave::Sine, Window::Rect, 0.5f), NAN, 400.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(evaluate_pulsaret(c.shape, c.phase, c.formant_hz, kSr, 0), c.expected, c.tolerance) << c.what;
    }
}

TEST(Pulsaret, EveryWaveFallsSilentAboveTheAliasLimit) {
    for (int w = 0; w < 4; ++w) {
        for (int win = 0; win < 4; ++win) {
            const PulsaretShape s = shape(Wave(w), Window(win), 2.0f);
            // 2 cycles at 10800 Hz is 0.45 of 48 kHz.
            for (float phase : {0.1f, 0.3f, 0.5f, 0.77f}) {
                // The fade must end in an exact 0 at the limit itself, not only beyond it. Noise
                // is held to the same limit as the pitched waves.
                EXPECT_EQ(evaluate_pulsaret(s, phase, 10800.0f, kSr, 9), 0.0f) << w << " " << win;
                EXPECT_EQ(evaluate_pulsaret(s, phase, 20000.0f, kSr, 9), 0.0f) << w << " " << win;
            }
        }
    }
    // Half way through the fade (0.4 of the rate) the level is 0.5.
    const PulsaretShape s = shape(Wave::Pulse, Window::Tri, 1.0f);
    // At phase 0.5 the pulse and the tri window are both 1, so the result is the fade alone: 0.4
    // lies midway between its start at 0.35 and its end at 0.45.
    EXPECT_NEAR(evaluate_pulsaret(s, 0.5f, 0.4f * kSr, kSr, 0), 0.5f, 1e-5f);
}

TEST(Pulsaret, MultiPlaysOnlyHarmonicsBelowTheLimit) {
    const PulsaretShape s = shape(Wave::Multi, Window::Tri, 1.0f);
    // At 8 kHz the third harmonic (24 kHz) lies above 0.45 of 48 kHz; the second (16 kHz) below 0.35.
    for (float phase : {0.1f, 0.2f, 0.3f, 0.6f}) {
        // The wave is rebuilt from its harmonics, with weights 1, 1/2 and 1/3 under a common
        // factor of 0.625. That factor stays the same when a harmonic drops out, so the remaining
        // ones don't get louder.
        const float theta = 2.0f * kPi * phase;
        const float tri = 1.0f - std::fabs(2.0f * phase - 1.0f);
        const float expected = 0.625f * (std::sin(theta) + 0.5f * std::sin(2.0f * theta)) * tri;
        EXPECT_NEAR(evaluate_pulsaret(s, phase, 8000.0f, kSr, 0), expected, 1e-5f) << phase;
        // At 400 Hz the third harmonic is only 1200 Hz, far below the fade, so all three sound at
        // full weight.
        const float all_three = 0.625f * (std::sin(theta) + 0.5f * std::sin(2.0f * theta) +
                                          0.33333334f * std::sin(3.0f * theta)) * tri;
        EXPECT_NEAR(evaluate_pulsaret(s, phase, 400.0f, kSr, 0), all_three, 1e-5f) << phase;
    }
}

TEST(Pulsaret, DisplayRateMakesTheResultIndependentOfTheRate) {
    for (int w = 0; w < 4; ++w) {
        const PulsaretShape s = shape(Wave(w), Window::Gauss, 4.0f, 0.3f);
        for (float phase : {0.05f, 0.4f, 0.9f}) {
            // Four cycles at 5000 Hz make 20 kHz, which is 0.417 of 48 kHz and would already be
            // fading there. The display rate has to be high enough to give the same bits as 2 GHz,
            // so that a drawn pulsaret shows no fade.
            EXPECT_EQ(evaluate_pulsaret(s, phase, 5000.0f, vorlix::kDisplaySampleRate, vorlix::kDisplaySeed),
                      evaluate_pulsaret(s, phase, 5000.0f, 2e9f, vorlix::kDisplaySeed));
        }
    }
}

TEST(NoiseCell, HashValues) {
    struct Case {
        uint32_t n, seed;
        uint32_t u;  // the 24-bit number; the cell is u * 2^-23 - 1
    };
    // The mapping sends u = 0 to -1 and the largest 24-bit u to just under 1; 130277 gives about
    // -0.984. A float holds these steps of 2^-23 exactly, hence the equality check. The last case
    // uses the largest cell number.
    const Case cases[] = {{0, 0, 0}, {1, 0, 130277}, {5, 0x5EED1234u, 13707888}, {0xFFFFFFFFu, 7, 599513}};
    for (const Case& c : cases) {
        EXPECT_EQ(vorlix::noise_cell(c.n, c.seed), float(c.u) * 0x1p-23f - 1.0f) << c.n;
    }
}

TEST(Pulsaret, NoiseIsFixedBySeedAndHitsCellValuesOnWholeCells) {
    const PulsaretShape s = shape(Wave::Noise, Window::Tri, 2.0f);
    // Cycles 2: four cells; phase 0.25 is cell 1, where the window is 0.5.
    EXPECT_EQ(evaluate_pulsaret(s, 0.25f, 400.0f, kSr, 77), vorlix::noise_cell(1, 77) * 0.5f);
    // Phase 0.5 is the start of cell 2 and the peak of the tri window, so the cell value comes
    // through unscaled.
    EXPECT_EQ(evaluate_pulsaret(s, 0.5f, 400.0f, kSr, 77), vorlix::noise_cell(2, 77));
    int differing = 0;
    for (int i = 1; i < 40; ++i) {
        const float phase = float(i) / 40.0f;
        // Repeating the call must give the same bits; a generator that advanced inside the
        // evaluator would fail here.
        EXPECT_EQ(evaluate_pulsaret(s, phase, 400.0f, kSr, 0), evaluate_pulsaret(s, phase, 400.0f, kSr, 0));
        const float a = evaluate_pulsaret(s, phase, 400.0f, kSr, 0);
        const float b = evaluate_pulsaret(s, phase, 400.0f, kSr, 1);
        EXPECT_LE(std::fabs(a), 1.0f);
        // The window shrinks both values near the ends and two seeds can come close by chance, so
        // only more than 20 of the 39 phases need to differ clearly.
        if (std::fabs(a - b) > 0.05f) ++differing;
    }
    EXPECT_GT(differing, 20);
}

TEST(RandomSequences, XorshiftAndSplitMix) {
    uint32_t s = 1;
    const uint32_t xorshift_from_1[] = {0x42021u, 0x4080601u, 0x9dcca8c5u, 0x1255994fu, 0x8ef917d1u};
    for (uint32_t expected : xorshift_from_1) {
        // Each output is the next input, so one wrong step spoils the rest of the list. The chain
        // starts at 1 because xorshift never leaves 0.
        s = vorlix::xorshift32(s);
        EXPECT_EQ(s, expected);
    }
    // A nonzero result for 0 shows that a constant is added before the mixing steps, which alone
    // would map 0 to 0.
    EXPECT_EQ(vorlix::mix64(0), 0xe220a8397b1dcdafull);
    EXPECT_EQ(vorlix::mix64(1), 0x910a2dec89025cc1ull);
    EXPECT_EQ(vorlix::mix64(12345), 0x22118258a9d111a0ull);
    EXPECT_EQ(vorlix::high32(0), 0xe220a839u);
    // Takes the top 24 bits of mix64(0), 0xe220a8, giving about 0.883.
    EXPECT_EQ(vorlix::unit24(0), float(0xe220a8u) * 0x1p-24f);
    // The low 8 bits are dropped before the conversion. Converting all 32 bits to float would
    // round the largest input up to 1.0 and break the half-open range.
    EXPECT_EQ(vorlix::unit_value(0xFFFFFFFFu), float(0xFFFFFF) * 0x1p-24f);
    EXPECT_LT(vorlix::unit_value(0xFFFFFFFFu), 1.0f);
    EXPECT_EQ(vorlix::signed_value(0), -1.0f);
}

}  // namespace
