// The numbers the effect displays draw, checked as pure functions.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>

#include "lumbrel/fx_displays/chorus_flanger_math.h"
#include "lumbrel/fx_displays/delay_taps_math.h"
#include "lumbrel/fx_displays/distortion_math.h"
#include "lumbrel/fx_displays/eq_curve_math.h"
#include "lumbrel/fx_displays/filter_response_math.h"
#include "lumbrel/fx_displays/fx_display.h"
#include "lumbrel/fx_displays/pad_math.h"
#include "lumbrel/fx_displays/reverb_echo.h"
#include "tests/support/wait.h"

namespace {

using namespace lumbrel;

float db(float magnitude) { return 20.0f * std::log10(magnitude); }

TEST(DisplayAxis, LogAxisSpansTwentyHertzToTwentyKilohertz) {
    EXPECT_FLOAT_EQ(log_axis_freq(0.0f), 20.0f);
    EXPECT_NEAR(log_axis_freq(1.0f), 20000.0f, 0.05f);
    EXPECT_NEAR(log_axis_freq(1.0f / 3.0f), 200.0f, 0.01f);
    EXPECT_NEAR(log_axis_pos(1000.0f), 0.56632f, 1e-5f);
    EXPECT_FLOAT_EQ(log_axis_pos(5.0f), 0.0f);
    EXPECT_FLOAT_EQ(log_axis_pos(1e6f), 1.0f);
    EXPECT_FLOAT_EQ(log_axis_pos(NAN), 0.0f);
    for (float t : {0.1f, 0.5f, 0.9f}) EXPECT_NEAR(log_axis_pos(log_axis_freq(t)), t, 1e-6f);
}

TEST(DisplayAxis, TinyBoundsStillGiveAOnePixelPlot) {
    const PlotArea p = plot_area({10, 20, 12, 4});
    EXPECT_FLOAT_EQ(p.left, 18.0f);
    EXPECT_FLOAT_EQ(p.top, 28.0f);
    EXPECT_FLOAT_EQ(p.width, 1.0f);
    EXPECT_FLOAT_EQ(p.height, 1.0f);
}

TEST(FilterResponse, MagnitudesAtTheCutoff) {
    struct Case {
        uint8_t mode;
        float resonance;
        float expected_db;
    };
    const Case cases[] = {
        {0, 0.0f, -6.0206f}, {0, 1.0f, 26.0206f}, {1, 0.0f, -6.0206f}, {1, 1.0f, 26.0206f},
        {2, 0.0f, 0.0f},     {2, 0.5f, 0.0f},     {2, 1.0f, 0.0f},     {9, 0.0f, -6.0206f},  // unknown: Lowpass
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        EXPECT_NEAR(db(filter_response_magnitude(c.mode, 1000.0f, c.resonance, 1000.0f)), c.expected_db, 1e-3f);
    }
    EXPECT_FLOAT_EQ(filter_response_magnitude(3, 1000.0f, 0.3f, 1000.0f), 0.0f);
    // Highpass mirrors Lowpass around the cutoff.
    EXPECT_NEAR(filter_response_magnitude(1, 1000.0f, 0.4f, 4000.0f), filter_response_magnitude(0, 1000.0f, 0.4f, 250.0f),
                1e-6f);
    // Below 20 Hz the cutoff counts as 20 Hz.
    EXPECT_FLOAT_EQ(filter_response_magnitude(0, 5.0f, 0.2f, 100.0f), filter_response_magnitude(0, 20.0f, 0.2f, 100.0f));
}

TEST(FilterResponse, HandleSitsOnTheCurveAndStaysInsideThePlot) {
    const PlotArea plot{8, 8, 300, 100};
    const ui::Point lp = filter_handle_point(plot, 0, 1000.0f, 0.0f);
    EXPECT_NEAR(lp.x, 8.0f + 0.566323f * 300.0f, 1e-3f);
    EXPECT_NEAR(lp.y, 8.0f + (6.0206f + 12.0f) / 60.0f * 100.0f, 1e-3f);
    // Above +12 dB (resonance past about 0.18) the handle rides the plot's top edge; a notch's
    // floor (3.2 plot heights down) puts it on the bottom edge.
    EXPECT_FLOAT_EQ(filter_handle_point(plot, 0, 1000.0f, 1.0f).y, plot.top);
    EXPECT_FLOAT_EQ(filter_handle_point(plot, 1, 1000.0f, 0.3f).y, plot.top);
    EXPECT_FLOAT_EQ(filter_handle_point(plot, 3, 1000.0f, 0.5f).y, plot.bottom());
    for (uint8_t mode : {0, 1, 2, 3})
        for (float res = 0.0f; res <= 1.0f; res += 0.05f)
            for (float cutoff : {5.0f, 20.0f, 1000.0f, 20000.0f, 40000.0f}) {
                const ui::Point h = filter_handle_point(plot, mode, cutoff, res);
                EXPECT_TRUE(h.x >= plot.left && h.x <= plot.right() && h.y >= plot.top && h.y <= plot.bottom())
                    << int(mode) << " " << res << " " << cutoff << ": " << h.x << "," << h.y;
            }
    // A cutoff under 20 Hz: the marker at the left edge, the level at r = cutoff / 20.
    const ui::Point low = filter_handle_point(plot, 0, 10.0f, 0.0f);
    EXPECT_FLOAT_EQ(low.x, 8.0f);
    EXPECT_NEAR(low.y, filter_level_y(filter_response_magnitude(0, 20.0f, 0.0f, 10.0f), 8.0f, 100.0f), 1e-4f);
}

TEST(DistortionModel, TransferPassesThroughTheOriginForEveryShapeAndBias) {
    for (uint8_t shape : {0, 1, 2})
        for (float bias : {-0.5f, 0.0f, 0.3f}) EXPECT_NEAR(shape_transfer(shape, 4.0f, bias, 0.0f), 0.0f, 1e-6f);
    // Hard at drive 1 and bias 0 is the identity; a drive below 1 acts as 1.
    for (float x : {-1.0f, -0.3f, 0.7f, 1.0f}) {
        EXPECT_FLOAT_EQ(shape_transfer(1, 1.0f, 0.0f, x), x);
        EXPECT_FLOAT_EQ(shape_transfer(1, 0.2f, 0.0f, x), x);
    }
    EXPECT_FLOAT_EQ(shape_transfer(0, 2.0f, 0.0f, 0.5f), std::tanh(1.0f));
    // Fold at drive 20 uses a gain of 8 and crosses zero several times.
    EXPECT_NEAR(shape_transfer(2, 20.0f, 0.0f, 0.25f), std::sin(2.0f * 3.14159265f / 2.0f), 1e-5f);
    int crossings = 0;
    for (int i = 0; i < 120; ++i) {
        const float a = shape_transfer(2, 20.0f, 0.0f, float(i) / 60.0f - 1.0f);
        const float b = shape_transfer(2, 20.0f, 0.0f, float(i + 1) / 60.0f - 1.0f);
        if ((a < 0.0f) != (b < 0.0f)) ++crossings;
    }
    EXPECT_GE(crossings, 5);
}

TEST(DistortionModel, HarmonicsOfSymmetricAndBiasedShapers) {
    DistortionValues v;
    v.drive = 6.0f;
    v.tone = 1.0f;  // flat tone, no presence: the harmonics are the shaped sine's own
    v.shape = 0;
    const auto levels = harmonic_levels(v, shaped_sine_samples(v));
    EXPECT_GT(levels[0], 0.9f);
    EXPECT_GT(levels[2], 0.05f);  // the third harmonic
    for (size_t k = 2; k <= 14; k += 2) EXPECT_LT(levels[k - 1], 1e-4f) << "even harmonic " << k;

    v.bias = 0.3f;
    const auto biased = harmonic_levels(v, shaped_sine_samples(v));
    EXPECT_GT(biased[1], 0.02f);  // bias brings the second harmonic

    // A plain sine through Hard at drive 1: only the fundamental, weighted by the tone at 440 Hz.
    DistortionValues clean;
    clean.shape = 1;
    clean.tone = 0.0f;
    const auto pure = harmonic_levels(clean, shaped_sine_samples(clean));
    EXPECT_NEAR(pure[0], tone_presence_magnitude(0.0f, 0.0f, 440.0f, 48000.0f), 1e-4f);
    EXPECT_LT(pure[1], 1e-4f);
}

TEST(DistortionModel, FilterResponses) {
    EXPECT_NEAR(db(low_cut_magnitude(200.0f, 200.0f, 48000.0f)), -3.0103f, 1e-3f);
    EXPECT_GT(low_cut_magnitude(200.0f, 10000.0f, 48000.0f), 0.999f);
    EXPECT_FLOAT_EQ(low_cut_magnitude(5.0f, 100.0f, 48000.0f), low_cut_magnitude(20.0f, 100.0f, 48000.0f));
    // Tone 1 is flat, tone 0 the 1 kHz low-pass; presence 0 dB adds nothing.
    EXPECT_NEAR(tone_presence_magnitude(1.0f, 0.0f, 5000.0f, 48000.0f), 1.0f, 1e-4f);
    EXPECT_NEAR(db(tone_presence_magnitude(0.0f, 0.0f, 1000.0f, 48000.0f)), -3.0f, 0.1f);
    EXPECT_NEAR(db(tone_presence_magnitude(1.0f, 6.0f, 20000.0f, 48000.0f)), 6.0f, 0.3f);
    for (float f : {50.0f, 300.0f, 3000.0f}) {
        const auto parts = cut_magnitude(300.0f, f, 48000.0f);
        EXPECT_NEAR(parts.low + parts.high, 1.0f, 1e-6f);
    }
    EXPECT_NEAR(cut_magnitude(300.0f, 300.0f, 48000.0f).low, 0.5f, 1e-5f);
}

TEST(DistortionModel, SmallDisplaysKeepTheirMinimumPanes) {
    const DistortionLayout g = distortion_layout(8, 8, 10, 10);
    EXPECT_FLOAT_EQ(g.m, 20.0f);
    EXPECT_FLOAT_EQ(g.l, 20.0f);
    EXPECT_FLOAT_EQ(g.i, 20.0f);
    const DistortionLayout big = distortion_layout(8, 8, 600, 300);
    EXPECT_FLOAT_EQ(big.m, 240.0f);
    EXPECT_FLOAT_EQ(big.c, 16.0f + 240.0f + 24.0f);
    EXPECT_EQ(filter_curve_points(big, [](float) { return 1.0f; }).size(), size_t((int(big.l) + 1) / 2));
}

TEST(ChorusModel, OscillatorAndTraces) {
    EXPECT_FLOAT_EQ(mod_oscillator(true, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(mod_oscillator(true, 0.25f), 1.0f);
    EXPECT_FLOAT_EQ(mod_oscillator(true, 0.75f), -1.0f);
    EXPECT_FLOAT_EQ(mod_oscillator(true, 1.5f), 0.0f);
    EXPECT_NEAR(mod_oscillator(false, 0.25f), 1.0f, 1e-6f);

    ChorusValues v;
    v.delay = 1.0f;
    v.depth = 5.0f;
    EXPECT_FLOAT_EQ(chorus_depth_limit(v), 0.0f);  // 1 ms or less: no sweep
    v.delay = 12.0f;
    v.rate = 0.5f;
    EXPECT_FLOAT_EQ(chorus_depth_limit(v), 5.0f);
    const GraphArea g = chorus_graph(8, 8, 400, 200);
    const auto trace = chorus_voice_trace(v, 0, g, 5.0f, 10.0f);
    ASSERT_EQ(trace.size(), size_t(std::floor(366.0f / 3.0f)) + 1);
    EXPECT_FLOAT_EQ(trace.front().x, g.gl);
    for (const auto& p : trace) {
        EXPECT_GE(p.y, chorus_delay_y(g, 17.0f) - 1e-3f);
        EXPECT_LE(p.y, chorus_delay_y(g, 7.0f) + 1e-3f);
    }
}

TEST(FlangerModel, CombAndNotchText) {
    FlangerValues v;
    v.mix = 0.0f;
    EXPECT_NEAR(flanger_comb_db(v, 1234.0f, 100.0f), 0.0f, 1e-5f);
    EXPECT_EQ(flanger_notch_text(v, 99.0f), "mix 0: dry, no comb");
    v.mix = 0.5f;
    EXPECT_EQ(flanger_notch_text(v, 99.0f), "notches every 480 Hz");
    // Mix 0.5 without feedback: a full notch at half the spacing, floored at -60 dB.
    EXPECT_NEAR(flanger_comb_db(v, 240.0f, 100.0f), -60.0f, 0.5f);
    EXPECT_NEAR(flanger_comb_db(v, 480.0f, 100.0f), 0.0f, 1e-3f);
    // Feedback at ±1 with no damping: the loop's denominator vanishes at the peaks; the plot
    // stays finite.
    for (float fb : {1.0f, -1.0f, 0.999999f}) {
        v.feedback = fb;
        for (float f : {0.0f, 240.0f, 480.0f, 960.0f}) EXPECT_TRUE(std::isfinite(flanger_comb_db(v, f, 100.0f)));
        for (const auto& p : flanger_comb_points(v, flanger_graph(8, 8, 300, 200), 100.0f))
            EXPECT_TRUE(std::isfinite(p.y));
    }
    // Depth 0: both channels and both sweep ends coincide.
    FlangerValues still;
    still.delay = 2.0f;
    still.rate = 1.0f;
    still.phase = 0.25f;
    const auto d = flanger_delays(still, 0.3f);
    EXPECT_FLOAT_EQ(d.left, 96.0f);
    EXPECT_FLOAT_EQ(d.right, 96.0f);
}

TEST(EqCurve, FlatWithoutBandsAndSummedWithThem) {
    EqValues flat{20.0f, 100.0f, 0.0f, 1000.0f, 0.01f, 1.0f, 8000.0f, 0.0f, 20000.0f};
    for (float f : {20.0f, 1000.0f, 19000.0f}) EXPECT_EQ(eq_curve_db(flat, f, 48000.0f), 0.0);
    EqValues peak = flat;
    peak.mid_gain = 12.0f;
    EXPECT_NEAR(eq_curve_db(peak, 1000.0f, 48000.0f), 12.0, 0.05);
    EXPECT_NEAR(eq_curve_db(peak, 20.0f, 48000.0f), 0.0, 0.1);
    EqValues cut = flat;
    cut.low_cut = 200.0f;
    EXPECT_NEAR(eq_curve_db(cut, 200.0f, 48000.0f), -3.01, 0.05);
    EqValues both = peak;
    both.low_cut = 200.0f;
    EXPECT_NEAR(eq_curve_db(both, 300.0f, 48000.0f),
                eq_curve_db(peak, 300.0f, 48000.0f) + eq_curve_db(cut, 300.0f, 48000.0f), 1e-9);
}

TEST(EqCurve, HandlesAndHitTest) {
    const PlotArea plot{8, 8, 400, 96};
    EqValues v{20.0f, 100.0f, 30.0f, 1000.0f, -6.0f, 1.0f, 8000.0f, 0.0f, 20000.0f};
    const auto h = eq_handle_points(plot, v);
    EXPECT_FLOAT_EQ(h[0].x, 8.0f);
    EXPECT_FLOAT_EQ(h[0].y, 8.0f + 48.0f);     // cut handles on the 0 dB line
    EXPECT_FLOAT_EQ(h[1].y, 8.0f);              // beyond +24 dB: the top edge
    EXPECT_FLOAT_EQ(h[2].y, 8.0f + 0.625f * 96.0f);
    EXPECT_NEAR(h[2].x, 8.0f + 0.566323f * 400.0f, 1e-3f);

    std::array<ui::Point, 5> pts = {ui::Point{100, 50}, ui::Point{100, 50}, ui::Point{200, 50}, ui::Point{300, 50},
                                    ui::Point{300, 56}};
    EXPECT_EQ(nearest_eq_handle(pts, {100, 55}), 0u);         // the first of equals
    EXPECT_EQ(nearest_eq_handle(pts, {210, 50}), 2u);         // exactly 10 px
    EXPECT_FALSE(nearest_eq_handle(pts, {210.01f, 50}));
    EXPECT_EQ(nearest_eq_handle(pts, {300, 55}), 4u);         // the nearer wins
}

TEST(DelayTaps, EchoTrainAndHandles) {
    DelayTapsInputs in;
    in.echo = true;
    in.loop = true;
    in.time = 0.25f;
    in.feedback = 0.0f;
    const ui::Rect bounds{0, 0, 416, 216};
    const auto g = delay_taps_geometry(bounds, in);
    EXPECT_FLOAT_EQ(g.hu, 116.0f);
    EXPECT_FLOAT_EQ(g.yl, 8.0f + 116.0f + 32.0f);
    EXPECT_FLOAT_EQ(g.hl, 200.0f - 116.0f - 36.0f);
    EXPECT_FLOAT_EQ(g.t_end, 2.0f);
    // Feedback 0: only the dry tap, and the echo point 1 px above the pane's bottom.
    const auto taps = delay_taps(g, in, ui::rgb(255, 138, 61));
    ASSERT_EQ(taps.size(), 1u);
    const auto points = delay_tap_points(g, in);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_FLOAT_EQ(points[0].y, g.yb - 1.0f);
    EXPECT_FLOAT_EQ(points[0].x, 8.0f + 0.125f * 400.0f);
    // Open loop filter: both loop points on the 0 dB line.
    EXPECT_FLOAT_EQ(points[1].y, g.yl + g.hl / 7.0f);
    EXPECT_FLOAT_EQ(points[2].y, g.yl + g.hl / 7.0f);

    in.feedback = 0.99f;
    in.time = 0.02f;
    EXPECT_EQ(delay_taps(g, in, ui::rgb(255, 138, 61)).size(), 64u);

    // The echo drag inverts the bar mapping.
    in.feedback = 0.5f;
    const auto p = delay_tap_points(g, in)[0];
    const auto drag = delay_echo_drag(g, p);
    EXPECT_NEAR(drag.time, 0.02f, 1e-5f);
    EXPECT_NEAR(drag.feedback, 0.5f, 1e-4f);
    EXPECT_NEAR(delay_echo_drag(g, {p.x, g.yb}).feedback, 0.00398f, 1e-5f);
}

TEST(DelayTaps, SyncedTimeAxis) {
    DelayTapsInputs in;
    in.time = 0.25f;
    EXPECT_FLOAT_EQ(delay_taps_geometry({0, 0, 300, 200}, in).t_end, 1.625f);
    in.time = 2.0f;
    EXPECT_FLOAT_EQ(delay_taps_geometry({0, 0, 300, 200}, in).t_end, 8.0f);
    EXPECT_TRUE(delay_tap_points(delay_taps_geometry({0, 0, 300, 200}, in), in).empty());
    // A low plot collapses the lower pane to 1 px.
    in.loop = true;
    EXPECT_FLOAT_EQ(delay_taps_geometry({0, 0, 300, 100}, in).hl, 1.0f);
}

TEST(ReverbProfile, KeyQuantisesAndTheCacheReusesIt) {
    ReverbEchoValues v{0.5f, 0.5f, 1.0f, 0.0125f, 1};
    EXPECT_EQ(reverb_profile_key(v), (ReverbProfileKey{100, 100, 200, 13, 1}));
    ReverbEchoValues odd{NAN, -1.0f, 2.0f, 1e12f, 2};
    EXPECT_EQ(reverb_profile_key(odd), (ReverbProfileKey{0, 0, 200, 4294967295u, 2}));

    // Starts the run for `at` and shows its profile.
    ReverbProfileCache cache;
    const auto land = [&cache](const ReverbEchoValues& at) {
        cache.profile_for(at);
        ASSERT_TRUE(test_support::wait_until([&] { return cache.result_waiting(); }));
        cache.profile_for(at);
    };
    land(v);
    v.size = 0.5024f;  // rounds to the same step: no run
    cache.profile_for(v);
    v.size = 0.51f;
    land(v);  // had the same step started a run, this would land that one
    EXPECT_EQ(cache.shown_key(), reverb_profile_key(v));
    EXPECT_EQ(cache.computations(), 2);
}

using test_support::wait_until;

TEST(ReverbProfile, NewKeysAreComputedInTheBackground) {
    ReverbEchoValues v{0.5f, 0.5f, 1.0f, 0.0f, 0};
    ReverbProfileCache cache;
    EXPECT_EQ(cache.profile_for(v), nullptr);  // none until the first is ready
    ASSERT_TRUE(wait_until([&] { return cache.result_waiting(); }));
    ASSERT_NE(cache.profile_for(v), nullptr);
    const ReverbProfile first = *cache.profile_for(v);
    EXPECT_EQ(cache.shown_key(), reverb_profile_key(v));
    EXPECT_EQ(first, compute_reverb_profile(reverb_profile_key(v), v.pre_delay));  // the same bars
    v.size = 0.9f;
    EXPECT_EQ(*cache.profile_for(v), first);  // the old one until the new one is ready
    ASSERT_TRUE(wait_until([&] { return cache.result_waiting(); }));
    const ReverbProfile& next = *cache.profile_for(v);
    EXPECT_EQ(cache.shown_key(), reverb_profile_key(v));
    EXPECT_EQ(next, compute_reverb_profile(reverb_profile_key(v), v.pre_delay));
    EXPECT_EQ(cache.computations(), 2);
}

// The editor closes (or another effect is selected) while a run is in flight: the run is told to
// stop and the cache goes at once, not when the run would have ended. The stand-in run holds
// until it is cancelled; were it never cancelled, it would give up after ten seconds and say so.
TEST(ReverbProfile, DroppingTheCacheCancelsItsRunAndDoesNotWaitForItsEnd) {
    struct Seen {
        std::atomic<bool> started{false}, cancelled{false}, ended{false};
    };
    auto seen = std::make_shared<Seen>();
    auto held = [seen](const ReverbProfileKey&, float, const std::atomic<bool>& cancelled) {
        seen->started = true;
        wait_until([&] { return cancelled.load(); });
        seen->cancelled = cancelled.load();
        seen->ended = true;
        return std::optional<ReverbProfile>();
    };
    auto cache = std::make_unique<ReverbProfileCache>(held);
    ReverbEchoValues v{0.5f, 0.5f, 1.0f, 0.0f, 0};
    EXPECT_EQ(cache->profile_for(v), nullptr);
    ASSERT_TRUE(wait_until([&] { return seen->started.load(); }));
    EXPECT_FALSE(cache->result_waiting());
    cache.reset();
    EXPECT_TRUE(seen->cancelled) << "the run went on to its end";
    EXPECT_TRUE(seen->ended) << "the run still goes after the cache";
}

TEST(ReverbProfile, ARunGivesUpOnceCancelled) {
    const ReverbProfileKey key = reverb_profile_key({0.7f, 0.2f, 1.0f, 0.01f, 2});
    const std::atomic<bool> cancelled{true}, going{false};
    EXPECT_EQ(compute_reverb_profile(key, 0.01f, cancelled), std::nullopt);
    EXPECT_EQ(compute_reverb_profile(key, 0.01f, going), compute_reverb_profile(key, 0.01f));
}

TEST(ReverbProfile, PreDelaySilencesTheStartAndWidthZeroIsMono) {
    ReverbEchoValues v{0.6f, 0.3f, 0.0f, 0.25f, 0};
    const ReverbProfile p = compute_reverb_profile(reverb_profile_key(v), v.pre_delay);
    // 0.25 s is 6000 frames: bins before 60 are silent.
    for (size_t b = 0; b < 59; ++b) EXPECT_EQ(p[b], ReverbPeak{}) << b;
    float loudest = 0.0f;
    for (const auto& bin : p) {
        EXPECT_FLOAT_EQ(bin.left, bin.right);
        loudest = std::max(loudest, bin.left);
    }
    EXPECT_GT(loudest, 0.0f);
    EXPECT_FLOAT_EQ(reverb_level_fraction(loudest, loudest), 1.0f);
    EXPECT_FLOAT_EQ(reverb_level_fraction(0.0f, loudest), 0.0f);
    EXPECT_FLOAT_EQ(reverb_level_fraction(0.5f, 0.0f), 0.0f);
    EXPECT_NEAR(reverb_level_fraction(loudest * 0.1f, loudest), 1.0f - 20.0f / 54.0f, 1e-5f);
}

TEST(RotaryPad, FrameMicrophonesAndDragInverse) {
    const PlotArea plot{8, 8, 400, 200};
    // Distance 2 m, spread 0: both microphones on the axis, 2 m right of the rotor.
    const RotaryPadFrame f = rotary_pad_frame(plot, 2.0f, 0.0f);
    EXPECT_FLOAT_EQ(f.s, std::min(400.0f / (2.12f + 0.38f), 200.0f / (2.0f * 0.27f)));
    EXPECT_FLOAT_EQ(f.cy, 108.0f);
    const auto mics = rotary_mic_points(f, 2.0f, 0.0f);
    EXPECT_EQ(mics[0], mics[1]);
    EXPECT_FLOAT_EQ(mics[0].x, f.cx + 2.0f * f.s);
    // Out-of-range distances draw clamped; spread 180 stands straight above and below.
    EXPECT_EQ(rotary_mic_points(f, 9.0f, 0.0f), rotary_mic_points(f, 2.0f, 0.0f));
    EXPECT_EQ(rotary_mic_points(f, 0.1f, 0.0f), rotary_mic_points(f, 0.4f, 0.0f));
    const auto up = rotary_mic_points(f, 1.0f, 180.0f);
    EXPECT_NEAR(up[0].x, f.cx, 1e-3f);
    EXPECT_NEAR(up[0].y, f.cy + f.s, 1e-3f);
    EXPECT_NEAR(up[1].y, f.cy - f.s, 1e-3f);

    // The drag inverts the microphone placement.
    const auto m = rotary_mic_points(f, 1.3f, 70.0f);
    const MicDrag d = rotary_mic_drag(f, m[0]);
    EXPECT_NEAR(d.distance, 1.3f, 1e-4f);
    EXPECT_NEAR(d.spread, 70.0f, 1e-3f);
    // Straight down from the centre: spread 180 and the vertical offset as distance.
    const MicDrag down = rotary_mic_drag(f, {f.cx, f.cy + 0.8f * f.s});
    EXPECT_NEAR(down.spread, 180.0f, 1e-3f);
    EXPECT_NEAR(down.distance, 0.8f, 1e-5f);
    EXPECT_FLOAT_EQ(rotary_mic_drag(f, {f.cx - f.s, f.cy + 1.0f}).spread, 180.0f);  // behind the rotor
}

TEST(XyPad, GeometryAndTooltipPlacement) {
    const ui::Rect b{100, 50, 280, 280};
    const XyPadArea a = xy_pad_area(b);
    EXPECT_FLOAT_EQ(a.w, 248.0f);
    EXPECT_EQ(a.at(0.5f, 0.5f), (ui::Point{116.0f + 124.0f, 66.0f + 124.0f}));
    EXPECT_EQ(a.at(0.0f, 0.0f), (ui::Point{116.0f, 66.0f + 248.0f}));
    const auto uv = a.of({116.0f + 62.0f, 66.0f + 62.0f});
    EXPECT_FLOAT_EQ(uv[0], 0.25f);
    EXPECT_FLOAT_EQ(uv[1], 0.75f);

    struct Case {
        ui::Point p;
        size_t chars;
        ui::Rect expected;
    };
    const float w10 = 16.0f + 10 * 11.0f * 0.6f;  // 82
    const Case cases[] = {
        {{200, 200}, 10, {218, 146, w10, 42}},              // right of and above the point
        {{340, 200}, 10, {340 - 18 - w10, 146, w10, 42}},   // flipped left near the right edge
        {{200, 90}, 10, {218, 106, w10, 42}},               // below the point near the top
        {{150, 200}, 40, {104, 146, 16 + 40 * 6.6f, 42}},   // never left of x + 4
    };
    for (const auto& c : cases) {
        const ui::Rect r = xy_tooltip_box(b, c.p, c.chars);
        EXPECT_NEAR(r.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(r.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(r.width, c.expected.width, 1e-3f);
        EXPECT_FLOAT_EQ(r.height, 42.0f);
    }
}

}  // namespace
