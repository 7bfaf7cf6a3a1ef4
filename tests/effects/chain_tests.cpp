/*
 * Exercises the effect chain from three sides: the order and switches, the per-sample rack, and
 * the frame of values that feeds it. Most chain tests set enables and order directly, then push
 * single stereo samples through the rack with hand-made values and look at the fade, active and
 * delay line state inside the chain. Others go through the parameters, where a sync must come
 * before the frames of a block. Audio is processed in place, so tests that need a steady input
 * write it again before each frame. Fades last 10 ms, which gives the frame counts used here: 441
 * at 44.1 kHz and 480 at 48 kHz.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <span>
#include <vector>

#include "korvane/effects/chain.h"
#include "korvane/effects/frame_values.h"
#include "korvane/params/fx.h"
#include "korvane/params/fx_lookup.h"
#include "tests/effects/fx_test_util.h"

namespace {

using namespace korvane::effects;
using korvane::params::fx::FxParams;
using korvane::params::fx::default_fx_params;

// Enables are indexed by effect kind, not by slot, so they stay valid when the order changes.
constexpr std::array<bool, 8> kAllOn = {true, true, true, true, true, true, true, true};
constexpr FxOrder kDefaultOrder = {FxKind::Filter, FxKind::Distortion, FxKind::Chorus, FxKind::Flanger,
                                   FxKind::Delay,  FxKind::Reverb,     FxKind::Eq,     FxKind::Rotary};

// Every effect audible: each mix at 0.5, the EQ shaping, the filter a lowpass.
FxFrameValues busy_values() {
    FxFrameValues v = fx_test::default_values();
    v.filter.mix = 0.5f;
    v.dist.mix = 0.5f;
    v.dist.drive = 4.0f;
    v.chorus.mix = 0.5f;
    v.flanger.mix = 0.5f;
    v.delay.mix = 0.5f;
    // At 48 kHz this is 2400 frames, short enough for echoes to come back many times within the
    // runs below.
    v.delay.time = 0.05f;
    v.reverb.mix = 0.5f;
    v.eq.mix = 0.5f;
    v.eq.values.mid_gain = 6.0f;
    v.eq.values.low_cut = 80.0f;
    v.rotary.mix = 0.5f;
    return v;
}

std::array<bool, 8> only(FxKind kind) {
    std::array<bool, 8> e{};
    e[size_t(kind)] = true;
    return e;
}

// All the state is in the generator, so two generators with the same seed give the same signal.
float noise(std::mt19937& rng) { return std::uniform_real_distribution<float>(-0.5f, 0.5f)(rng); }

// Slot values count from 1 and kinds from 0; anything outside 1 to 8 is an empty slot. In the
// second row 3 gives kind 2, the second 3 is a duplicate, 0 and 9 are skipped, and 1, 2, 8 and 5
// give 0, 1, 7 and 4. The kinds not yet used, 3, 5 and 6, fill the end, so the result always holds
// each kind once.
TEST(FxOrder, NormalisingKeepsFirstOccurrencesThenFillsAscending) {
    struct Case {
        std::array<int32_t, 8> values;
        std::array<int, 8> order;
    };
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {{3, 3, 0, 1, 9, 2, 8, 5}, {2, 0, 1, 7, 4, 3, 5, 6}},
        {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {{8, 8, 8, 8, 8, 8, 8, 8}, {7, 0, 1, 2, 3, 4, 5, 6}},
        {{-1, 15, 200, 6, 1, -7, 9, 0}, {5, 0, 1, 2, 3, 4, 6, 7}},
        {{8, 7, 6, 5, 4, 3, 2, 1}, {7, 6, 5, 4, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        const FxOrder order = normalize_fx_order(c.values);
        for (size_t i = 0; i < 8; ++i) EXPECT_EQ(int(order[i]), c.order[i]) << "slot " << i;
    }
    // More entries than slots are accepted. The first 2 gives kind 1, and kind 0 follows it.
    const int32_t longer[] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1};
    EXPECT_EQ(int(normalize_fx_order(longer)[1]), 0);
}

TEST(FxOrder, ReadFromTheSlotParameters) {
    FxParams fx = default_fx_params();
    // Here 5, 6 and 1 give kinds 4, 5 and 0; 0 and 13 are skipped; 2 gives 1; the second 5 is
    // dropped; 8 gives 7. Kinds 2, 3 and 6 fill the remaining slots.
    const int values[] = {5, 6, 1, 0, 13, 2, 5, 8};
    for (size_t i = 0; i < 8; ++i) fx.order[i].kind->set_value(values[i]);
    const FxOrder order = read_fx_order(fx);
    const int expected[] = {4, 5, 0, 1, 7, 2, 3, 6};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(int(order[i]), expected[i]);
}

TEST(FxChain, LatencyIsTheDistortionsWhileItIsEnabled) {
    FxChain chain = create_fx_chain(44100.0f);
    FxParams fx = default_fx_params();
    // Switches reach the chain only through a sync, so each latency query follows one. No audio
    // runs in between, which shows that the figure depends on the switch and not on any fade.
    sync_fx_chain(fx, chain);
    EXPECT_EQ(get_fx_latency(chain), 0u);
    fx.dist.on->set_value(true);  // mix stays 0: no gate for the Distortion
    sync_fx_chain(fx, chain);
    EXPECT_EQ(get_fx_latency(chain), 31u);
    fx.dist.on->set_value(false);
    sync_fx_chain(fx, chain);
    EXPECT_EQ(get_fx_latency(chain), 0u);
}

TEST(FxChain, EnabledEffectWithMixZeroWaitsThenFadesInOverTenMilliseconds) {
    FxChain chain = create_fx_chain(44100.0f);
    // A first call with everything off makes the next one a real change from off to on, which is
    // what asks for the fade-in.
    set_fx_enables_and_order(chain, {}, kDefaultOrder);
    set_fx_enables_and_order(chain, only(FxKind::Chorus), kDefaultOrder);
    FxFrameValues v = fx_test::default_values();
    const size_t k = size_t(FxKind::Chorus);
    float l = 0.2f, r = 0.2f;
    // While the mix is zero the effect stays inactive and the request for a fade-in is kept,
    // however long that lasts.
    for (int i = 0; i < 100; ++i) run_fx_rack(chain, l, r, v);
    EXPECT_FALSE(chain.active[k]);
    EXPECT_TRUE(chain.needs_fade_in[k]);

    v.chorus.mix = 0.5f;
    // The fade grows by 1/441 per frame, beginning with the very first frame after the mix rises.
    for (int n = 1; n <= 441; ++n) {
        l = r = 0.2f;
        run_fx_rack(chain, l, r, v);
        ASSERT_TRUE(chain.active[k]);
        ASSERT_NEAR(chain.fade[k], float(n) / 441.0f, 1e-5f) << n;
        // Rounding could leave a sum of 441 small steps just beside 1. The fade must land on
        // exactly 1 at the last frame and not a frame earlier.
        ASSERT_EQ(chain.fade[k] == 1.0f, n == 441) << n;
    }
    EXPECT_FALSE(chain.needs_fade_in[k]);
}

TEST(FxChain, RaisingTheMixOfARunningEffectStartsAtFullFadeExceptTheDistortion) {
    FxChain chain = create_fx_chain(44100.0f);
    std::array<bool, 8> enabled = only(FxKind::Reverb);
    enabled[size_t(FxKind::Distortion)] = true;
    set_fx_enables_and_order(chain, enabled, kDefaultOrder);
    FxFrameValues v = fx_test::default_values();
    v.reverb.mix = 0.4f;
    float l = 0.1f, r = 0.1f;
    for (int i = 0; i < 1000; ++i) run_fx_rack(chain, l, r, v);
    // One frame at zero mix is enough to stop the Reverb and drop its fade to 0.
    v.reverb.mix = 0.0f;
    run_fx_rack(chain, l, r, v);
    EXPECT_FALSE(chain.active[size_t(FxKind::Reverb)]);
    EXPECT_EQ(chain.fade[size_t(FxKind::Reverb)], 0.0f);
    // The Reverb goes straight back to full fade, with no second 10 ms ramp, because it was not
    // switched off in between.
    v.reverb.mix = 0.4f;
    run_fx_rack(chain, l, r, v);
    EXPECT_EQ(chain.fade[size_t(FxKind::Reverb)], 1.0f);
    EXPECT_NEAR(chain.fade[size_t(FxKind::Distortion)], 1.0f, 1e-6f);  // running all along

    reset_fx_chain(chain);
    run_fx_rack(chain, l, r, v);
    // After a reset the next frame restarts both effects, but differently: the Distortion takes
    // the first of its 441 fade steps while the Reverb begins at full fade.
    EXPECT_NEAR(chain.fade[size_t(FxKind::Distortion)], 1.0f / 441.0f, 1e-7f);
    EXPECT_EQ(chain.fade[size_t(FxKind::Reverb)], 1.0f);
}

TEST(FxChain, DisablingFadesLinearlyToDryOverExactlyTenMillisecondsThenStops) {
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        const int samples = int(std::lround(0.01 * rate));
        FxChain chain = create_fx_chain(rate);
        set_fx_enables_and_order(chain, only(FxKind::Filter), kDefaultOrder);
        FxFrameValues v = fx_test::default_values();
        v.filter.mix = 1.0f;
        v.filter.cutoff = 20.0f;  // nearly silent when wet
        const size_t k = size_t(FxKind::Filter);
        float l = 0.0f, r = 0.0f;
        // Twice the fade length, so any fade-in is over and the fade-out below starts from exactly
        // 1.
        for (int i = 0; i < 2 * samples; ++i) {
            l = r = 0.5f;
            run_fx_rack(chain, l, r, v);
        }
        ASSERT_EQ(chain.fade[k], 1.0f);
        set_fx_enables_and_order(chain, {}, kDefaultOrder);
        // At 48 kHz the fade is 0.5 after 240 frames and 0 after 480. The effect must remain
        // active up to that last frame, since stopping earlier would cut off what is left of the
        // wet signal.
        for (int n = 1; n <= samples; ++n) {
            l = r = 0.5f;
            run_fx_rack(chain, l, r, v);
            const float expected_fade = 1.0f - float(n) / float(samples);
            ASSERT_NEAR(chain.fade[k], expected_fade, 1e-5f) << rate << " " << n;
            ASSERT_EQ(chain.active[k], n < samples) << rate << " " << n;
        }
        l = r = 0.5f;
        run_fx_rack(chain, l, r, v);
        // Compared exactly: a stopped effect has to be bypassed, leaving the sample bit for bit as
        // it came in.
        EXPECT_EQ(l, 0.5f);
    }
}

TEST(FxChain, ReEnablingDuringTheFadeOutContinuesWithoutAReset) {
    FxChain chain = create_fx_chain(44100.0f);
    set_fx_enables_and_order(chain, only(FxKind::Delay), kDefaultOrder);
    FxFrameValues v = fx_test::default_values();
    v.delay.mix = 0.5f;
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < 2000; ++i) {
        l = r = 0.3f;
        run_fx_rack(chain, l, r, v);
    }
    set_fx_enables_and_order(chain, {}, kDefaultOrder);
    // After 100 of 441 fade-out steps the fade is near 341 / 441, about 0.77, well away from both
    // ends.
    for (int i = 0; i < 100; ++i) run_fx_rack(chain, l, r, v);
    const float fade = chain.fade[size_t(FxKind::Delay)];
    // The line's position tells a continued effect from a restarted one: it must advance by one
    // frame and keep its contents, so the echoes already in the line are still heard.
    const uint32_t position = chain.delay.line_l.position;
    set_fx_enables_and_order(chain, only(FxKind::Delay), kDefaultOrder);
    run_fx_rack(chain, l, r, v);
    EXPECT_NEAR(chain.fade[size_t(FxKind::Delay)], fade + 1.0f / 441.0f, 1e-6f);
    EXPECT_EQ(chain.delay.line_l.position, position + 1);  // no restart, the same line
}

TEST(FxChain, FirstSampleAfterAStartFeedsTheEffectSilence) {
    FxChain chain = create_fx_chain(48000.0f);
    set_fx_enables_and_order(chain, only(FxKind::Delay), kDefaultOrder);
    FxFrameValues v = fx_test::default_values();
    v.delay.mix = 1.0f;
    float l = 1.0f, r = 1.0f;
    run_fx_rack(chain, l, r, v);
    // The input is 1.0 but the line receives 0, because the ramp starts at zero and is advanced
    // after use, to 1 / 480. Without the ramp a signal already running would enter the effect as a
    // step, and the wet part would click.
    EXPECT_EQ(delay_line_at(chain.delay.line_l, 0), 0.0f);
    EXPECT_FLOAT_EQ(chain.input_ramp[size_t(FxKind::Delay)], 1.0f / 480.0f);
}

// A start (the mix rising from 0, by hand or by modulation, or the first rise after the chain was
// built) fades the effect in over the dry signal: no period after it dips below the dry share.
TEST(FxChain, AStartNeverLowersTheSignalThatDoesNotPassThroughTheEffect) {
    const auto set_mix = [](FxFrameValues& v, FxKind kind, float mix) {
        switch (kind) {
            case FxKind::Filter: v.filter.mix = mix; break;
            case FxKind::Chorus: v.chorus.mix = mix; break;
            case FxKind::Flanger: v.flanger.mix = mix; break;
            case FxKind::Delay: v.delay.mix = mix; break;
            case FxKind::Reverb: v.reverb.mix = mix; break;
            case FxKind::Eq: v.eq.mix = mix; break;
            case FxKind::Rotary: v.rotary.mix = mix; break;
            // The Distortion is left out of the cases, as its mix does not start or stop it.
            case FxKind::Distortion: break;
        }
    };
    // A note per effect low enough that the effect's own wet does not cancel the dry part of it.
    struct Case {
        FxKind kind;
        size_t period;  // the note's period in samples at 48 kHz
    };
    // At 48 kHz a period of 436 frames is about 110 Hz and one of 1200 is 40 Hz.
    const Case cases[] = {{FxKind::Filter, 436},  {FxKind::Chorus, 436}, {FxKind::Flanger, 1200},
                          {FxKind::Delay, 436},   {FxKind::Reverb, 436}, {FxKind::Eq, 436},
                          {FxKind::Rotary, 1200}};
    constexpr float kRate = 48000.0f;
    constexpr float kDryPeak = 0.5f;
    for (const Case& c : cases) {
        const FxKind kind = c.kind;
        // Six whole periods: two before the start and four measured after it. The frequency is
        // derived from the period, so the note can also be replayed from its beginning without a
        // jump.
        const std::vector<float> note = fx_test::sine(kRate / double(c.period), kRate, 6 * c.period, kDryPeak);
        for (const bool restart : {false, true}) {
            for (const float mix : {0.3f, 0.6f}) {
                SCOPED_TRACE(::testing::Message() << "kind " << int(kind) << (restart ? ", restart" : ", first rise")
                                                  << ", mix " << mix);
                FxChain chain = create_fx_chain(kRate);
                set_fx_enables_and_order(chain, only(kind), kDefaultOrder);  // on from the first block
                FxFrameValues v = fx_test::default_values();
                float l = 0.0f, r = 0.0f;
                if (restart) {
                    set_mix(v, kind, mix);
                    // The assignments both load the sample and yield l and r themselves, so the
                    // rack can write its output back into them. Four periods are at least 1744
                    // frames, more than the 480 of a fade-in.
                    for (size_t i = 0; i < 4 * c.period; ++i) run_fx_rack(chain, l = note[i], r = note[i], v);
                    set_mix(v, kind, 0.0f);
                }
                for (size_t i = 0; i < 2 * c.period; ++i) run_fx_rack(chain, l = note[i], r = note[i], v);
                set_mix(v, kind, mix);
                // The dry share at its peak, less a small tolerance: 0.7 * 0.5 - 0.02 = 0.33 for a
                // mix of 0.3, and 0.18 for 0.6.
                const float floor = (1.0f - mix) * kDryPeak - 0.02f;
                // The start's 10 ms and a little after; later the effect's own wet may cancel some.
                for (size_t n = 2; n < 6; ++n) {
                    float peak = 0.0f;
                    for (size_t i = n * c.period; i < (n + 1) * c.period; ++i) {
                        l = r = note[i];
                        run_fx_rack(chain, l, r, v);
                        peak = std::max({peak, std::fabs(l), std::fabs(r)});
                    }
                    ASSERT_GE(peak, floor) << "period " << n - 2 << " after the start";
                }
            }
        }
    }
}

TEST(FxChain, ReorderingTheChainChangesTheOutput) {
    FxOrder distortion_last = kDefaultOrder;
    // Moves the Distortion from ahead of the Delay to behind it. The Rotary takes its old place
    // but is switched off, so it has no part in the difference.
    std::swap(distortion_last[1], distortion_last[7]);
    std::vector<float> outputs[2];
    for (int k = 0; k < 2; ++k) {
        FxChain chain = create_fx_chain(48000.0f);
        std::array<bool, 8> enabled{};
        enabled[size_t(FxKind::Distortion)] = enabled[size_t(FxKind::Delay)] = true;
        set_fx_enables_and_order(chain, enabled, k == 0 ? kDefaultOrder : distortion_last);
        FxFrameValues v = busy_values();
        // Heavy drive makes the Distortion clearly nonlinear, and strong feedback keeps echoes
        // loud. Distorting a sum of echoes then differs from echoing a distorted signal.
        v.dist.drive = 20.0f;
        v.dist.mix = 1.0f;
        v.delay.feedback = 0.6f;
        // Seeded inside the loop, so both orders receive the same input.
        std::mt19937 rng(3);
        for (int i = 0; i < 20000; ++i) {
            float l = noise(rng), r = noise(rng);
            run_fx_rack(chain, l, r, v);
            outputs[k].push_back(l);
        }
    }
    double diff = 0.0;
    for (size_t i = 0; i < outputs[0].size(); ++i) diff += std::fabs(outputs[0][i] - outputs[1][i]);
    EXPECT_GT(diff / double(outputs[0].size()), 1e-3);
}

// A reset chain answers exactly like a new one (the rotors keep turning, so they are copied).
TEST(FxChain, ResetClearsEveryEffectState) {
    const FxFrameValues v = busy_values();
    FxChain used = create_fx_chain(48000.0f);
    set_fx_enables_and_order(used, kAllOn, kDefaultOrder);
    std::mt19937 rng(7);
    // The second half of the warm-up uses other types and turns on optional stages, so their
    // memories are filled as well and the reset has to clear them too.
    FxFrameValues varied = v;
    varied.delay.type = DelayType::Tape;
    varied.reverb.type = ReverbType::Plate;
    varied.chorus.voices = 4;
    varied.chorus.tone = 3000.0f;
    varied.flanger.damping = 5000.0f;
    varied.dist.shape = DistShape::Fold;
    varied.dist.presence = 6.0f;
    for (int i = 0; i < 30000; ++i) {
        float l = noise(rng), r = noise(rng);
        run_fx_rack(used, l, r, i < 15000 ? v : varied);
    }
    reset_fx_chain(used);

    FxChain fresh = create_fx_chain(48000.0f);
    set_fx_enables_and_order(fresh, kAllOn, kDefaultOrder);
    fresh.rotary.horn = used.rotary.horn;
    fresh.rotary.drum = used.rotary.drum;
    for (int i = 0; i < 20000; ++i) {
        const float x = noise(rng), y = noise(rng);
        // Each chain gets its own copy, because the rack overwrites its input.
        float l1 = x, r1 = y, l2 = x, r2 = y;
        run_fx_rack(used, l1, r1, v);
        run_fx_rack(fresh, l2, r2, v);
        // Exact equality on purpose: even a tiny leftover in one filter would show. The 20000
        // frames are long enough for anything left in the 2400-frame delay to come round several
        // times.
        ASSERT_EQ(l1, l2) << i;
        ASSERT_EQ(r1, r2) << i;
    }
}

TEST(FxChain, InjectedNaNInRecursiveStatesIsResetInsteadOfSpreading) {
    FxChain chain = create_fx_chain(48000.0f);
    set_fx_enables_and_order(chain, kAllOn, kDefaultOrder);
    const FxFrameValues v = busy_values();
    std::mt19937 rng(11);
    for (int i = 0; i < 5000; ++i) {
        float l = noise(rng), r = noise(rng);
        run_fx_rack(chain, l, r, v);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One bad value goes into each of the eight effects. Most sit in filter memories, which must
    // recover by themselves; two are pushed into the right lines of the Flanger and the Delay.
    chain.filter[0].ic1 = nan;
    chain.distortion.xover1.ic1[1] = nan;
    chain.chorus.tone_l = nan;
    push_delay_line(chain.flanger.line_r, nan);
    chain.delay.hc_l = nan;
    push_delay_line(chain.delay.line_r, nan);
    chain.reverb.room.comb_state[0] = nan;
    chain.eq.bands[2].section.s2[1] = std::numeric_limits<double>::quiet_NaN();  // right
    chain.rotary.split_a.ic2 = nan;
    int bad = 0;
    int last_bad = -1;
    for (int i = 0; i < 48000; ++i) {
        float l = noise(rng), r = noise(rng);
        run_fx_rack(chain, l, r, v);
        if (!std::isfinite(l) || !std::isfinite(r)) {
            ++bad;
            last_bad = i;
        }
    }
    // A NaN already sitting in a line reaches the output while the four-point read touches it
    // (four frames for each of the two lines), and is never written back.
    EXPECT_LE(bad, 8);
    // The Delay's bad value comes out after about 2400 frames, well inside this limit. Were it fed
    // back, it would return about every 2400 frames and break both checks.
    EXPECT_LT(last_bad, 4800);
}

TEST(FxChain, EveryRateFromEightToThreeHundredEightyFourKilohertzIsBuiltForTheLongestSettings) {
    for (float rate : {8000.0f, 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f, 384000.0f}) {
        FxChain chain = create_fx_chain(rate);
        // The longest delay: one echo at exactly 2.5 s.
        DelayFrame delay{2.5f, 0.0f, 1.0f, 20.0f, 20000.0f, DelayType::Digital};
        // Between 20000 frames at 8 kHz and 960000 at 384 kHz, so the line's size has to follow
        // the rate.
        const size_t echo = size_t(std::lround(2.5 * rate));
        for (size_t i = 0; i <= echo; ++i) {
            const float x = i == 0 ? 1.0f : 0.0f;
            const float l = process_delay(chain.delay, {x, x}, delay).left;
            if (i == echo) {
                // The two frames just before the echo are not checked, since an interpolated read
                // may already touch the impulse there. All earlier ones must be exactly zero.
                EXPECT_NEAR(l, 1.0f, 1e-3f) << rate;
            } else if (i + 2 < echo) {
                ASSERT_EQ(l, 0.0f) << rate << " " << i;
            }
        }
        // The longest pre-delay: the Room's first arrival moves by exactly 0.25 s.
        set_reverb_predelay(chain.reverb, 1.0f);
        // The request for 1.0 is limited to a quarter of a second, for example 12000 frames at 48
        // kHz.
        EXPECT_EQ(chain.reverb.predelay, uint32_t(std::lround(0.25 * rate)));
        // Extremes of every effect at once stay finite.
        FxFrameValues v = busy_values();
        v.chorus = {10.0f, 15.0f, 25.0f, 1.0f, 1.0f, 180.0f, 1000.0f, 1.0f, 4, true};
        v.flanger = {10.0f, 7.0f, 15.0f, 0.95f, 1.0f, 180.0f, 500.0f, true};
        v.reverb.size = 1.0f;
        v.rotary.distance = 2.0f;
        v.rotary.speed = RotarySpeed::Fast;
        // At 8 kHz the highest possible frequency is 4 kHz, so the 10 kHz and 16 kHz bands lie
        // above it. The equalizer must still produce stable filters from them.
        v.eq.values = {1000.0f, 500.0f, 18.0f, 10000.0f, 18.0f, 8.0f, 16000.0f, 18.0f, 1000.0f};
        v.filter.resonance = 1.0f;
        set_fx_enables_and_order(chain, kAllOn, kDefaultOrder);
        std::mt19937 rng(5);
        // A fifth of a second at any rate: 1600 frames at 8 kHz, 76800 at 384 kHz.
        const int frames = int(rate * 0.2f);
        for (int i = 0; i < frames; ++i) {
            float l = noise(rng), r = noise(rng);
            run_fx_rack(chain, l, r, v);
            ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << rate << " at " << i;
            // Catches a loop that is growing before it has reached infinity.
            ASSERT_LT(std::fabs(l) + std::fabs(r), 1e4f) << rate << " at " << i;
        }
    }
}

TEST(FxChain, SyncPublishesRotorPhasesAndPreDelay) {
    FxChain chain = create_fx_chain(48000.0f);
    FxParams fx = default_fx_params();
    // Both phases are exact in float as well as double, so the published copies can be compared
    // for equality.
    chain.rotary.horn.phase = 0.25;
    chain.rotary.drum.phase = 0.75;
    fx.reverb.pre->set_plain(0.04f);
    // One sync works in both directions: it takes switches and pre-delay from the parameters and
    // writes the rotor phases back to them. The pre-delay of 0.04 s becomes 0.04 * 48000 = 1920
    // frames.
    sync_fx_chain(fx, chain);
    EXPECT_EQ((*fx.rotor_phases)[0].load(), 0.25f);
    EXPECT_EQ((*fx.rotor_phases)[1].load(), 0.75f);
    EXPECT_EQ(chain.reverb.predelay, 1920u);
    for (bool e : chain.enabled) EXPECT_FALSE(e);
}

TEST(FxFrameValues, GatheredFromTheParametersWithSyncsAndModulation) {
    FxParams fx = default_fx_params();
    fx.chorus.sync->set_index(5);   // a quarter note
    fx.delay.sync->set_index(5);
    fx.delay.type->set_index(3);
    fx.chorus.shape->set_index(1);
    fx.filter.mode->set_index(2);
    // At 120 beats per minute a quarter note lasts 0.5 s. The Chorus turns that into a rate of 2
    // Hz, while the Delay uses it as its time.
    FxFrameValues v = next_fx_frame_values(fx, 120.0f);
    EXPECT_FLOAT_EQ(v.chorus.rate, 2.0f);
    EXPECT_FLOAT_EQ(v.delay.time, 0.5f);
    EXPECT_EQ(v.delay.type, DelayType::Bbd);
    EXPECT_TRUE(v.chorus.triangle);
    EXPECT_FALSE(v.flanger.triangle);
    EXPECT_EQ(v.filter.mode, korvane::FilterMode::Bandpass);
    EXPECT_EQ(v.chorus.voices, 2);
    EXPECT_FLOAT_EQ(v.filter.cutoff, 2000.0f);

    // Modulation moves the synced time within the Delay Time range; a zero sum moves nothing.
    std::array<float, 23> sums{};
    // Modulation is applied after the sync has been resolved, so it starts from the synced 0.5 s
    // and not from the Delay Time parameter.
    sums[13] = 1.0f;
    sums[19] = 0.25f;
    apply_fx_modulation(fx, v, sums);
    EXPECT_FLOAT_EQ(v.delay.time, 2.0f);
    EXPECT_FLOAT_EQ(v.eq.values.low_gain, 9.0f);
    EXPECT_FLOAT_EQ(v.filter.cutoff, 2000.0f);
    for (uint8_t d = 0; d < 23; ++d) EXPECT_NE(fx_dest_field(v, d), nullptr);
}

// Destinations are found four at a time: every one, the last group's included, moves its own field
// and nothing else, and a span that ends before it leaves the frame alone.
TEST(FxFrameValues, EachDestinationMovesItsOwnFieldWithinTheSpan) {
    FxParams fx = default_fx_params();
    const FxFrameValues base = next_fx_frame_values(fx, 120.0f);
    FxFrameValues probe = base;
    EXPECT_EQ(fx_dest_field(probe, 0), &probe.filter.cutoff);
    EXPECT_EQ(fx_dest_field(probe, 20), &probe.eq.values.mid_freq);
    EXPECT_EQ(fx_dest_field(probe, 22), &probe.eq.values.high_gain);
    // There are 23 destinations, 0 to 22; the first index past them gives null, so a caller must
    // check before using the pointer.
    EXPECT_EQ(fx_dest_field(probe, 23), nullptr);
    // Compares the bits of the 23 modulated fields, so even a change from 0 to -0 counts as a
    // difference.
    const auto same_fields = [](FxFrameValues& a, FxFrameValues& b) {
        for (uint8_t e = 0; e < 23; ++e) {
            if (std::memcmp(fx_dest_field(a, e), fx_dest_field(b, e), sizeof(float)) != 0) return false;
        }
        return true;
    };
    // In groups of four, 23 destinations leave a last group of three, 20 to 22, which is why the
    // loop goes through all of them. Alternating signs cover both directions.
    for (uint8_t d = 0; d < 23; ++d) {
        std::array<float, 23> sums{};
        sums[d] = d % 2 == 0 ? 0.3f : -0.3f;
        FxFrameValues moved = base;
        // The shortest span that still contains this destination. The call further down ends one
        // entry earlier, which for destination 0 means an empty span.
        apply_fx_modulation(fx, moved, std::span<const float>(sums).first(d + 1u));
        FxFrameValues expected = base;
        float* field = fx_dest_field(expected, d);
        *field = korvane::params::fx::fx_modulated_value(fx, d, *field, sums[d]);
        EXPECT_TRUE(same_fields(moved, expected)) << int(d);
        FxFrameValues untouched = base;
        FxFrameValues unmoved = base;
        apply_fx_modulation(fx, untouched, std::span<const float>(sums).first(d));
        EXPECT_TRUE(same_fields(untouched, unmoved)) << int(d);
    }
}

TEST(FxFrameValues, SmoothersAdvanceOneStepPerFrame) {
    FxParams fx = default_fx_params();
    // A low rate keeps the ramp short enough to count by hand: the first frame gives 1 / 20 =
    // 0.05.
    for (const auto& entry : fx.param_map()) entry.param->set_sample_rate(1000.0f);
    fx.filter.mix->set_plain(1.0f);  // 20 ms linear: 20 steps at 1 kHz
    fx.delay.time->set_plain(1.0f);  // not smoothed
    const FxFrameValues first = next_fx_frame_values(fx, 120.0f);
    EXPECT_FLOAT_EQ(first.filter.mix, 0.05f);
    EXPECT_FLOAT_EQ(first.delay.time, 1.0f);
    // With the first call this makes 20 frames, the full ramp. The call below is the 21st and
    // shows that the value rests at its target without overshooting.
    for (int i = 0; i < 19; ++i) next_fx_frame_values(fx, 120.0f);
    EXPECT_FLOAT_EQ(next_fx_frame_values(fx, 120.0f).filter.mix, 1.0f);
}

// Every field of a frame, enumerations and flags as numbers.
std::vector<float> frame_fields(const FxFrameValues& v) {
    const auto& d = v.dist;
    const auto& c = v.chorus;
    const auto& dl = v.delay;
    const auto& r = v.reverb;
    const auto& f = v.flanger;
    const auto& fl = v.filter;
    const auto& e = v.eq.values;
    const auto& ro = v.rotary;
    return {d.drive,      d.tone,        d.mix,         d.bias,       d.low_cut,     d.presence,    d.crossover,
            d.keep,       float(d.shape), c.rate,       c.depth,      c.delay,       c.mix,         c.spread,
            c.phase,      c.tone,        c.drift,       float(c.voices), float(c.triangle), dl.time, dl.feedback,
            dl.mix,       dl.low_cut,    dl.high_cut,   float(dl.type), r.size,      r.damping,     r.width,
            r.mix,        float(r.type), f.rate,        f.depth,      f.delay,       f.feedback,    f.mix,
            f.phase,      f.damping,     float(f.triangle), fl.cutoff, fl.resonance, fl.mix,      float(fl.mode),
            e.low_cut,    e.low_freq,    e.low_gain,    e.mid_freq,   e.mid_gain,    e.mid_q,       e.high_freq,
            e.high_gain,  e.high_cut,    v.eq.mix,      ro.distance,  ro.spread,     ro.balance,    ro.mix,
            float(ro.speed), float(ro.brake)};
}

TEST(FxFrameValues, GatheringInBlocksGivesTheValuesOfSteppingEverySmoother) {
    // Two identical parameter sets get the same changes between blocks; one is gathered as the
    // engine does (in blocks, effects at rest keeping their values), the other stepping every
    // smoother in every frame. Changes include ramps of 20 and 200 ms, a snap, syncs and tempo.
    FxParams stepped = default_fx_params();
    FxParams blocked = default_fx_params();
    for (FxParams* fx : {&stepped, &blocked}) {
        for (const auto& entry : fx->param_map()) entry.param->set_sample_rate(48000.0f);
    }
    FxChain chain = create_fx_chain(48000.0f);
    // A change is a function, so the same edit can be applied to both parameter sets and they
    // cannot drift apart.
    struct Change {
        int block;
        std::function<void(FxParams&)> apply;
    };
    const std::vector<Change> changes = {
        {1, [](FxParams& fx) { fx.filter.cutoff->set_plain(400.0f); }},
        {2, [](FxParams& fx) { fx.rotary.dist->set_plain(1.5f); }},
        {3, [](FxParams& fx) { fx.chorus.sync->set_index(5); }},
        {5, [](FxParams& fx) { fx.dist.drive->set_plain(8.0f); fx.dist.drive->request_snap(); }},
        {6, [](FxParams& fx) { fx.delay.sync->set_index(3); fx.delay.time->set_plain(1.0f); }},
        {9, [](FxParams& fx) { fx.eq.lgain->set_plain(-6.0f); fx.reverb.type->set_index(2); }},
        {40, [](FxParams& fx) { fx.filter.cutoff->set_plain(3000.0f); fx.chorus.voices->set_value(4); }},
    };
    // A block of 256 frames is 5.33 ms. A 20 ms ramp takes 960 frames, or 3.75 blocks, and a 200
    // ms one 37.5, so ramps end in the middle of blocks. The 15360 frames in all also let the long
    // ramps begun early on finish.
    for (int block = 0; block < 60; ++block) {
        for (const Change& c : changes) {
            if (c.block != block) continue;
            c.apply(stepped);
            c.apply(blocked);
        }
        // The tempo changes while a sync is active: a quarter note goes from 2 Hz to 97 / 60,
        // about 1.62 Hz, and both ways of gathering must follow in the same frame.
        const float tempo = block < 20 ? 120.0f : 97.0f;
        // Needed for the blocked set alone, whose gathering also consults the chain. It must
        // follow the changes and come before the block's frames, as in the engine.
        sync_fx_chain(blocked, chain);
        for (int frame = 0; frame < 256; ++frame) {
            const std::vector<float> a = frame_fields(next_fx_frame_values(stepped, tempo));
            const std::vector<float> b = frame_fields(next_fx_frame_values(blocked, chain, tempo));
            // Exact comparison: gathering in blocks may save work but must not alter a single bit
            // of any value.
            ASSERT_EQ(a, b) << "block " << block << " frame " << frame;
        }
    }
}

}  // namespace
