/*
 * Checks the ring-buffer delay line and the delay effect built on it. The line tests compare
 * fractional reads with a known cubic, and four-lane reads with single ones. The effect tests
 * mostly send one impulse through the run helper and look for echoes at time * 48000 frames, for
 * the Digital, Tape, PingPong and Bbd types. Others step the effect by hand to watch time glides,
 * engine crossfades and recovery from non-finite values, all of which live in the DelayEffect and
 * carry over between calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "korvane/effects/delay.h"
#include "korvane/effects/delay_line.h"
#include "tests/effects/fx_test_util.h"

namespace {

using namespace korvane::effects;

TEST(DelayLine, AgesCountBackFromTheLastWrite) {
    DelayLine line = make_delay_line(8);
    // Thirteen writes wrap the eight slots, leaving the values 5 to 12. Age 0 is the last write,
    // 12, and age 7 the oldest, 5.
    for (int i = 0; i < 13; ++i) push_delay_line(line, float(i));
    for (uint32_t age = 0; age < 8; ++age) EXPECT_EQ(delay_line_at(line, age), float(12 - age)) << age;
    clear_delay_line(line);
    EXPECT_EQ(line.position, 0u);
    EXPECT_EQ(delay_line_at(line, 3), 0.0f);
}

// Four-point Lagrange interpolation reproduces a cubic exactly.
TEST(DelayLine, FractionalReadInterpolatesACubicExactly) {
    DelayLine line = make_delay_line(64);
    auto cubic = [](double t) { return 0.001 * t * t * t - 0.02 * t * t + 0.3 * t - 1.0; };
    // The newest sample has t = 99, so a read at delay d should give cubic(99 - d); a delay of 1.5
    // gives t = 97.5. Writing 100 samples into 64 slots also makes sure the ring has wrapped.
    const int written = 100;
    for (int i = 0; i < written; ++i) push_delay_line(line, float(cubic(i)));
    struct Case {
        float delay;
        double age;
    };
    // A read at delay d combines the samples at ages floor(d) - 1 to floor(d) + 2. That sets the
    // clamp: delay 1 reaches the newest sample at age 0, and 61 reaches the oldest at age 63. The
    // newest sample is in slot 35 here, so a delay of 34.5 takes slots 2, 1, 0 and 63.
    const Case cases[] = {{1.0f, 1.0}, {1.5f, 1.5}, {2.25f, 2.25}, {10.75f, 10.75}, {60.5f, 60.5},
                          // The four samples straddle the ring's end.
                          {34.5f, 34.5}, {35.25f, 35.25}, {36.75f, 36.75},
                          // Clamped to 1 .. size - 3.
                          {0.0f, 1.0}, {-4.0f, 1.0}, {100.0f, 61.0}};
    for (const Case& c : cases) {
        EXPECT_NEAR(read_delay_line(line, c.delay), cubic(written - 1 - c.age), 1e-4) << c.delay;
    }
    // On a whole delay the read must return the stored sample itself, with no rounding from the
    // interpolation.
    EXPECT_EQ(read_delay_line(line, 1.0f), delay_line_at(line, 1));

    // A line of 50 slots reads no further back than its own size, whatever its storage holds.
    DelayLine odd = make_delay_line(50);
    for (int i = 0; i < written; ++i) push_delay_line(odd, float(cubic(i)));
    // The limit follows the requested size: 50 - 3 = 47, so 47.5 and 100 both read at 47.
    const Case odd_cases[] = {{20.25f, 20.25}, {47.0f, 47.0}, {47.5f, 47.0}, {100.0f, 47.0}};
    for (const Case& c : odd_cases) {
        EXPECT_NEAR(read_delay_line(odd, c.delay), cubic(written - 1 - c.age), 1e-4) << c.delay;
    }
    EXPECT_EQ(delay_line_at(odd, 49), float(cubic(written - 50)));
}

// The four-lane read gives each lane what a read of its own line gives: reads across the ring's
// wrap, clamped and NaN delays, and two lines of different lengths in alternate lanes.
TEST(DelayLine, FourReadsSideBySideMatchSingleReads) {
    DelayLine a = make_delay_line(64);
    DelayLine b = make_delay_line(37);
    // Enough writes to wrap both rings, with a different signal in each so that a lane reading the
    // wrong line is noticed.
    for (int i = 0; i < 150; ++i) {
        push_delay_line(a, std::sin(0.3f * float(i)));
        push_delay_line(b, std::cos(0.17f * float(i)) + 0.01f * float(i));
    }
    // Neighbouring lanes need different wraps and clamps: the upper limit is 61 for the 64-slot
    // line and 34 for the 37-slot one. A delay of 36 in the second lane is therefore clamped,
    // while 48.3 in the first is not.
    const DelayLine* const lines[4] = {&a, &b, &a, &b};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const korvane::lanes::F4 cases[] = {
        {1.0f, 1.0f, 1.5f, 2.25f},  {60.9f, 33.9f, 10.75f, 20.5f}, {0.0f, -4.0f, 100.0f, 1e9f},
        {nan, 3.5f, 2.0f, nan},     {48.3f, 36.0f, 3.01f, 34.99f},
    };
    for (const korvane::lanes::F4& delays : cases) {
        const korvane::lanes::F4 read = read_delay_lines(lines, delays);
        for (int k = 0; k < 4; ++k) {
            // NaN never equals NaN, so this also requires a NaN delay to produce an ordinary
            // number in both kinds of read.
            EXPECT_EQ(read[k], read_delay_line(*lines[k], delays[k])) << "lane " << k << " at " << delays[k];
        }
    }
}

TEST(Delay, LoopFiltersStartOpen) {
    const DelayEffect d = create_delay(48000.0f, 2.5f);
    // A high-cut coefficient of 1 and a low-cut coefficient of 0 leave the signal unchanged. A new
    // effect must start with the same values that the 20 Hz and 20 kHz settings compute to.
    EXPECT_EQ(d.hc_coef, 1.0f);
    EXPECT_EQ(d.lc_coef, 0.0f);
    const CutCoefficients open = compute_cut_coefficients(20.0f, 20000.0f, 48000.0f);
    EXPECT_EQ(open.hc_coef, 1.0f);
    EXPECT_EQ(open.lc_coef, 0.0f);
    for (float f : {20.0f, 1000.0f, 20000.0f}) EXPECT_FLOAT_EQ(compute_cut_response(open, f, 48000.0f), 1.0f);
}

TEST(Delay, CutResponseFollowsTheOnePoleFilters) {
    const CutCoefficients c = compute_cut_coefficients(200.0f, 2000.0f, 48000.0f);
    EXPECT_GT(c.lc_coef, 0.0f);
    EXPECT_LT(c.hc_coef, 1.0f);
    EXPECT_LT(compute_cut_response(c, 20.0f, 48000.0f), 0.2f);
    // 630 Hz is close to the geometric middle of 200 and 2000 Hz. Each one-pole filter passes
    // about 0.95 there, so together they give about 0.91.
    EXPECT_NEAR(compute_cut_response(c, 630.0f, 48000.0f), 0.9f, 0.1f);
    EXPECT_LT(compute_cut_response(c, 15000.0f, 48000.0f), 0.2f);
}

struct DelayRun {
    std::vector<float> left, right;
};

// Sends one impulse in the first frame and silence after it. The effect is the caller's, so its
// state can be inspected once the run is over.
DelayRun run(DelayEffect& d, size_t frames, DelayFrame f, float in_l = 1.0f, float in_r = 1.0f) {
    DelayRun out{std::vector<float>(frames), std::vector<float>(frames)};
    for (size_t i = 0; i < frames; ++i) {
        const Stereo y = process_delay(d, i == 0 ? Stereo{in_l, in_r} : Stereo{}, f);
        out.left[i] = y.left;
        out.right[i] = y.right;
    }
    return out;
}

TEST(Delay, DigitalImpulseEchoesOnceAtTheTime) {
    DelayEffect d = create_delay(48000.0f, 2.5f);
    const auto out = run(d, 50000, {0.5f, 0.0f, 1.0f, 20.0f, 20000.0f, DelayType::Digital});
    EXPECT_EQ(out.left[0], 0.0f);
    // 0.5 s * 48000 = 24000 frames, with no extra frame for the write. Feedback is 0, so nothing
    // may follow this echo.
    EXPECT_EQ(fx_test::first_above(out.left, 1e-9f), 24000u);
    EXPECT_FLOAT_EQ(out.left[24000], 1.0f);
    for (size_t i = 24001; i < out.left.size(); ++i) ASSERT_EQ(out.left[i], 0.0f) << i;
}

TEST(Delay, FeedbackIsLimitedAndNaNFeedbackIsNone) {
    struct Case {
        float feedback;
        float second_echo;
    };
    // The second echo, at frame 960, has been through the feedback once and so shows the gain
    // really used: 1.0 is held to 0.95, and NaN counts as 0.
    const Case cases[] = {{1.0f, 0.95f}, {0.5f, 0.5f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const Case& c : cases) {
        DelayEffect d = create_delay(48000.0f, 2.5f);
        const auto out = run(d, 2000, {0.01f, c.feedback, 1.0f, 20.0f, 20000.0f, DelayType::Digital});
        // 0.01 s is not exact in floats: the echo is interpolated a hair off its sample.
        EXPECT_NEAR(out.left[480], 1.0f, 1e-4f);
        EXPECT_NEAR(out.left[960], c.second_echo, 1e-4f);
    }
}

TEST(Delay, TimeGlidesHalfASecondPerSecond) {
    DelayEffect d = create_delay(48000.0f, 2.5f);
    // The first call takes its time at once, with no glide from the starting value.
    process_delay(d, {}, {0.3f, 0.0f, 1.0f, 20.0f, 20000.0f, DelayType::Digital});
    EXPECT_FLOAT_EQ(d.current_time, 0.3f);
    // The remaining 1.0 s at half a second per second takes 96000 frames. After 95000 the time is
    // about 0.3 + 0.9896 = 1.2896, just under the bound; the next 2000 frames reach the target and
    // must stop there.
    for (int i = 0; i < 95000; ++i) process_delay(d, {}, {1.3f, 0.0f, 1.0f, 20.0f, 20000.0f, DelayType::Digital});
    EXPECT_LT(d.current_time, 1.29f);
    for (int i = 0; i < 2000; ++i) process_delay(d, {}, {1.3f, 0.0f, 1.0f, 20.0f, 20000.0f, DelayType::Digital});
    EXPECT_FLOAT_EQ(d.current_time, 1.3f);
}

TEST(Delay, PingPongAlternatesStartingOnTheLeft) {
    DelayEffect d = create_delay(48000.0f, 2.5f);
    const auto out = run(d, 2000, {0.01f, 0.5f, 1.0f, 20.0f, 20000.0f, DelayType::PingPong}, 1.0f, 0.0f);
    EXPECT_NEAR(out.left[480], 0.5f, 1e-4f);  // the mono sum of the input
    EXPECT_EQ(out.right[480], 0.0f);
    EXPECT_NEAR(out.left[960], 0.0f, 1e-4f);
    // Each echo changes sides and is halved by the feedback: 0.5 left, 0.25 right, 0.125 left.
    EXPECT_NEAR(out.right[960], 0.25f, 1e-4f);
    EXPECT_NEAR(out.left[1440], 0.125f, 1e-4f);
    EXPECT_NEAR(out.right[1440], 0.0f, 1e-4f);
}

TEST(Delay, SwitchingToBbdCrossfadesThenStopsTheBufferEngine) {
    DelayEffect d = create_delay(48000.0f, 2.5f);
    DelayFrame f{0.2f, 0.3f, 1.0f, 20.0f, 20000.0f, DelayType::Digital};
    const Stereo in{0.5f, 0.5f};
    for (int i = 0; i < 100; ++i) process_delay(d, in, f);
    EXPECT_FALSE(d.bbd_running);
    f.type = DelayType::Bbd;
    process_delay(d, in, f);
    EXPECT_TRUE(d.bbd_running);
    EXPECT_TRUE(d.buffer_running);
    // The crossfade lasts 960 frames, or 20 ms, and the switching frame takes the first step. Both
    // engines have to run until it ends.
    EXPECT_NEAR(d.bbd_share, 1.0f / 960.0f, 1e-7f);
    for (int i = 0; i < 960; ++i) process_delay(d, in, f);
    EXPECT_EQ(d.bbd_share, 1.0f);
    EXPECT_FALSE(d.buffer_running);
    // Back to Digital: the buffer lines start from silence.
    push_delay_line(d.line_l, 7.0f);
    f.type = DelayType::Digital;
    process_delay(d, in, f);
    EXPECT_TRUE(d.buffer_running);
    EXPECT_EQ(delay_line_at(d.line_l, 1), 0.0f);
}

TEST(Delay, BbdEchoArrivesDarkenedAroundTheTime) {
    DelayEffect d = create_delay(48000.0f, 2.5f);
    const auto out = run(d, 20000, {0.1f, 0.0f, 1.0f, 20.0f, 20000.0f, DelayType::Bbd});
    EXPECT_TRUE(fx_test::all_finite(out.left));
    size_t peak = 0;
    // The bucket-brigade path smears the impulse over many samples, so the test looks for the
    // largest one instead of an exact arrival frame.
    for (size_t i = 1; i < out.left.size(); ++i) {
        if (std::fabs(out.left[i]) > std::fabs(out.left[peak])) peak = i;
    }
    EXPECT_NEAR(double(peak), 4800.0, 40.0);
}

TEST(Delay, ANaNInputSampleDoesNotCirculate) {
    for (DelayType type : {DelayType::Digital, DelayType::Tape, DelayType::Bbd}) {
        DelayEffect d = create_delay(48000.0f, 2.5f);
        // Feedback 0.9 at 480 frames per pass gives about ten trips round the loop, and cuts of
        // 200 Hz and 8 kHz keep the loop filters working, whose memory would hold on to a NaN.
        const auto out = run(d, 5000, {0.01f, 0.9f, 1.0f, 200.0f, 8000.0f, type},
                             std::numeric_limits<float>::quiet_NaN(), 1.0f);
        // The left output is checked from the second frame, since the first is the one fed the
        // NaN. The right channel had a finite input and is checked in full.
        EXPECT_TRUE(fx_test::all_finite(std::vector<float>(out.left.begin() + 1, out.left.end()))) << int(type);
        EXPECT_TRUE(fx_test::all_finite(out.right)) << int(type);
    }
}

// The bucket-brigade channels run side by side: a DC blocker state that is not finite restarts that
// channel's blocker and leaves the other channel exactly as it was.
TEST(Delay, ANonFiniteBbdStateRestartsOnlyItsOwnChannel) {
    DelayEffect a = create_delay(48000.0f, 2.5f);
    const DelayFrame f{0.05f, 0.5f, 1.0f, 20.0f, 20000.0f, DelayType::Bbd};
    const auto input = [](int i) {
        return Stereo{0.3f * std::sin(0.05f * float(i)), 0.2f * std::cos(0.03f * float(i))};
    };
    // 0.05 s is 2400 frames, so echoes are already circulating when the state is copied.
    for (int i = 0; i < 3000; ++i) process_delay(a, input(i), f);
    // The copy takes the whole state, which leaves the injected infinity as the only difference
    // between the two effects.
    DelayEffect b = a;
    b.bbd.dc_y[0] = std::numeric_limits<float>::infinity();  // left
    for (int i = 3000; i < 6000; ++i) {
        const Stereo x = process_delay(a, input(i), f);
        const Stereo y = process_delay(b, input(i), f);
        // The left channel only has to stay finite, because its restarted blocker may give other
        // values than the undisturbed run. The right must match exactly.
        ASSERT_TRUE(std::isfinite(y.left)) << i;
        ASSERT_EQ(x.right, y.right) << i;
    }
}

TEST(Delay, ResetClearsLinesAndKeepsTime) {
    DelayEffect d = create_delay(48000.0f, 2.5f);
    run(d, 3000, {0.05f, 0.8f, 1.0f, 20.0f, 20000.0f, DelayType::Tape});
    reset_delay(d);
    // Reset marks the next call as a first run again and rewinds the wow phase, but the delay time
    // reached so far survives.
    EXPECT_TRUE(d.first_run);
    EXPECT_EQ(d.wow_phase, 0.0f);
    EXPECT_FLOAT_EQ(d.current_time, 0.05f);
    for (float v : d.line_l.buffer) ASSERT_EQ(v, 0.0f);
    for (float v : d.bbd.line_r.buffer) ASSERT_EQ(v, 0.0f);
}

}  // namespace
