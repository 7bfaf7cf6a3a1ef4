#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "korvane/effects/reverb.h"
#include "tests/effects/fx_test_util.h"

namespace {

using namespace korvane::effects;
using fx_test::take;

ReverbFrame frame(ReverbType type, float width = 1.0f, float mix = 1.0f) { return {0.6f, 0.5f, width, mix, type}; }

struct Stereo {
    std::vector<float> left, right;
};

Stereo impulse_response(Reverb& r, size_t frames, const ReverbFrame& f, float in_l = 1.0f, float in_r = 1.0f) {
    Stereo out{std::vector<float>(frames), std::vector<float>(frames)};
    for (size_t i = 0; i < frames; ++i) {
        float l = i == 0 ? in_l : 0.0f;
        float rr = i == 0 ? in_r : 0.0f;
        take(l, rr, process_reverb(r, {l, rr}, f));
        out.left[i] = l;
        out.right[i] = rr;
    }
    return out;
}

// The Room's combs share one ring and one write position; each must still read its own length
// back at every rate.
TEST(Reverb, RoomFirstArrivalsScaleWithTheRate) {
    for (const float rate : {22050.0f, 48000.0f, 96000.0f, 192000.0f}) {
        Reverb r = create_reverb(rate);
        const auto out = impulse_response(r, size_t(rate / 10.0f), frame(ReverbType::Room));
        const auto scaled = [rate](double length) { return size_t(std::lround(length * rate / 44100.0)); };
        EXPECT_EQ(fx_test::first_above(out.left, 1e-9f), scaled(1116)) << rate;
        EXPECT_EQ(fx_test::first_above(out.right, 1e-9f), scaled(1139)) << rate;
    }
}

TEST(Reverb, DecayTimesFollowTheirLaws) {
    EXPECT_NEAR(reverb_decay_time(ReverbType::Room, 0.0f), 0.605f, 0.002f);
    EXPECT_NEAR(reverb_decay_time(ReverbType::Room, 1.0f), 10.7f, 0.05f);
    EXPECT_NEAR(reverb_decay_time(ReverbType::Hall, 0.5f), std::sqrt(12.0f), 1e-5f);
    EXPECT_NEAR(reverb_decay_time(ReverbType::Hall, 0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(reverb_decay_time(ReverbType::Plate, 1.0f), 8.0f, 1e-5f);
    EXPECT_NEAR(reverb_decay_time(ReverbType::Plate, 0.0f), 0.8f, 1e-6f);
}

TEST(Reverb, PreDelayIsClampedToAQuarterSecond) {
    Reverb r = create_reverb(48000.0f);
    struct Case {
        float seconds;
        uint32_t samples;
    };
    const Case cases[] = {{0.25f, 12000}, {1.0f, 12000}, {-0.5f, 0}, {0.01f, 480}};
    for (const Case& c : cases) {
        set_reverb_predelay(r, c.seconds);
        EXPECT_EQ(r.predelay, c.samples) << c.seconds;
    }
    set_reverb_predelay(r, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(r.predelay, 480u);
}

// At 44100 Hz the lengths are the design lengths: the shortest Room combs are 1116 (left) and
// 1139 (right) samples; the Plate's earliest taps sit 266 (left, half B) and 353 (right, half A)
// samples at 29761 Hz into the first tank lines, which the input reaches at once.
TEST(Reverb, FirstArrivalsFollowTheNetworkLengthsAndThePreDelay) {
    struct Case {
        ReverbType type;
        float predelay;
        size_t left, right;
    };
    const size_t plate_left = size_t(std::lround(266.0 * 44100.0 / 29761.0)) + 1;
    const size_t plate_right = size_t(std::lround(353.0 * 44100.0 / 29761.0)) + 1;
    const Case cases[] = {
        {ReverbType::Room, 0.0f, 1116, 1139},
        {ReverbType::Room, 0.01f, 1116 + 441, 1139 + 441},
        {ReverbType::Plate, 0.0f, plate_left, plate_right},
        {ReverbType::Plate, 0.1f, plate_left + 4410, plate_right + 4410},
    };
    for (const Case& c : cases) {
        Reverb r = create_reverb(44100.0f);
        set_reverb_predelay(r, c.predelay);
        const auto out = impulse_response(r, 12000, frame(c.type));
        EXPECT_EQ(fx_test::first_above(out.left, 1e-9f), c.left) << int(c.type) << " " << c.predelay;
        EXPECT_EQ(fx_test::first_above(out.right, 1e-9f), c.right) << int(c.type) << " " << c.predelay;
    }
}

TEST(Reverb, HallArrivesAroundItsShortestModulatedLine) {
    Reverb r = create_reverb(44100.0f);
    const auto out = impulse_response(r, 4000, frame(ReverbType::Hall));
    const size_t first = std::min(fx_test::first_above(out.left, 1e-9f), fx_test::first_above(out.right, 1e-9f));
    // Line 1201 (prime) moved by up to 0.25 ms, read through the four-point interpolation.
    EXPECT_GE(first, 1201u - 13u);
    EXPECT_LE(first, 1201u + 12u);
}

TEST(Reverb, WidthZeroGivesIdenticalChannelsScaledUp) {
    for (ReverbType type : {ReverbType::Room, ReverbType::Hall, ReverbType::Plate}) {
        Reverb wide = create_reverb(48000.0f);
        Reverb mono = create_reverb(48000.0f);
        const auto a = impulse_response(wide, 6000, frame(type, 1.0f), 1.0f, 0.2f);
        const auto b = impulse_response(mono, 6000, frame(type, 0.0f), 1.0f, 0.2f);
        for (size_t i = 1; i < a.left.size(); ++i) {
            ASSERT_EQ(b.left[i], b.right[i]);
            ASSERT_NEAR(b.left[i], 1.2f * 0.5f * (a.left[i] + a.right[i]), 1e-6f);
        }
    }
}

TEST(Reverb, TailsDecayAtTheSetSize) {
    // The energy of the last quarter of a second is far below that of the first at size 0.
    for (ReverbType type : {ReverbType::Room, ReverbType::Hall, ReverbType::Plate}) {
        Reverb r = create_reverb(48000.0f);
        ReverbFrame f = frame(type);
        f.size = 0.0f;
        const auto out = impulse_response(r, 96000, f);
        std::vector<float> early(out.left.begin(), out.left.begin() + 24000);
        std::vector<float> late(out.left.begin() + 72000, out.left.end());
        EXPECT_GT(fx_test::rms(early), 1e-3) << int(type);
        EXPECT_LT(fx_test::rms(late), 0.01 * fx_test::rms(early)) << int(type);
    }
}

TEST(Reverb, NonFiniteInputNeverReachesTheOutput) {
    for (ReverbType type : {ReverbType::Room, ReverbType::Hall, ReverbType::Plate}) {
        Reverb r = create_reverb(48000.0f);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (int i = 0; i < 20000; ++i) {
            float l = i == 100 ? nan : 0.1f;
            float rr = i == 200 ? std::numeric_limits<float>::infinity() : -0.1f;
            take(l, rr, process_reverb(r, {l, rr}, frame(type)));
            ASSERT_TRUE(std::isfinite(l) && std::isfinite(rr)) << int(type) << " at " << i;
        }
    }
}

TEST(Reverb, InjectedNaNStatesAreFlushedOutOfTheNetworks) {
    Reverb r = create_reverb(48000.0f);
    for (ReverbType type : {ReverbType::Room, ReverbType::Hall, ReverbType::Plate}) {
        impulse_response(r, 2000, frame(type));
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    r.room.comb_state[3] = nan;
    r.hall.state[5] = nan;
    r.plate.a.damp = nan;
    for (ReverbType type : {ReverbType::Room, ReverbType::Hall, ReverbType::Plate}) {
        r.active = {true, true, true};
        r.first_run = false;
        const auto out = impulse_response(r, 30000, frame(type));
        EXPECT_TRUE(fx_test::all_finite(out.left)) << int(type);
        EXPECT_TRUE(fx_test::all_finite(out.right)) << int(type);
    }
}

TEST(Reverb, TypeSwitchFeedsBothNetworksThenStopsTheQuietOne) {
    Reverb r = create_reverb(48000.0f);
    float l = 0.0f, rr = 0.0f;
    for (int i = 0; i < 4800; ++i) {
        l = rr = 0.3f;
        take(l, rr, process_reverb(r, {l, rr}, frame(ReverbType::Room)));
    }
    l = rr = 0.3f;
    take(l, rr, process_reverb(r, {l, rr}, frame(ReverbType::Plate)));
    EXPECT_TRUE(r.active[0]);
    EXPECT_TRUE(r.active[2]);
    EXPECT_NEAR(r.gains[0], 1.0f - 1.0f / 960.0f, 1e-6f);
    EXPECT_NEAR(r.gains[2], 1.0f / 960.0f, 1e-6f);
    for (int i = 0; i < 960; ++i) {
        l = rr = 0.3f;
        take(l, rr, process_reverb(r, {l, rr}, frame(ReverbType::Plate)));
    }
    EXPECT_EQ(r.gains[0], 0.0f);
    EXPECT_EQ(r.gains[2], 1.0f);
    // The Room tail rings on until it has been quiet for 0.1 s.
    bool stopped = false;
    for (int i = 0; i < 48000 * 20 && !stopped; ++i) {
        l = rr = 0.0f;
        take(l, rr, process_reverb(r, {l, rr}, frame(ReverbType::Plate)));
        stopped = !r.active[0];
    }
    EXPECT_TRUE(stopped);
    EXPECT_EQ(r.idle_count[0], 4800u);
    EXPECT_TRUE(r.active[2]);
}

TEST(Reverb, ResetClearsEveryLine) {
    Reverb r = create_reverb(44100.0f);
    for (ReverbType type : {ReverbType::Room, ReverbType::Hall, ReverbType::Plate}) {
        impulse_response(r, 3000, frame(type));
    }
    reset_reverb(r);
    EXPECT_TRUE(r.first_run);
    for (float v : r.room.comb_state) EXPECT_EQ(v, 0.0f);
    for (float v : r.room.comb_lines) ASSERT_EQ(v, 0.0f);
    for (float v : r.room.allpass_lines) ASSERT_EQ(v, 0.0f);
    for (float v : r.hall.input_lines) ASSERT_EQ(v, 0.0f);
    for (float v : r.hall.lines) ASSERT_EQ(v, 0.0f);
    for (float v : r.plate.b.line4.line.buffer) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(r.plate.a.output, 0.0f);
    for (float v : r.predelay_ring) ASSERT_EQ(v, 0.0f);
}

// A reset network sounds exactly like a freshly built one: nothing of the block the networks
// read and write a few frames at a time stays behind, and the Hall's and Plate's modulation
// starts again from its first phase (the used runs stop past a renormalisation of the phasors).
TEST(Reverb, ResetSoundsLikeAFreshReverbOfEveryType) {
    for (ReverbType type : {ReverbType::Room, ReverbType::Hall, ReverbType::Plate}) {
        Reverb fresh = create_reverb(48000.0f);
        const Stereo expected = impulse_response(fresh, 12000, frame(type));
        for (size_t used_frames : {4097, 4098, 4099}) {
            Reverb used = create_reverb(48000.0f);
            impulse_response(used, used_frames, frame(type));
            reset_reverb(used);
            const Stereo got = impulse_response(used, 12000, frame(type));
            EXPECT_EQ(got.left, expected.left) << int(type) << " after " << used_frames;
            EXPECT_EQ(got.right, expected.right) << int(type) << " after " << used_frames;
        }
    }
}

// The Hall's modulation phasors turn at their own rates and are brought back to unit length now
// and then; a fault there would stop the modulation or let its depth drift.
TEST(Reverb, HallModulationTurnsAndKeepsItsDepth) {
    Reverb r = create_reverb(48000.0f);
    const HallNetwork start = r.hall;
    impulse_response(r, 3 * 4096 + 100, frame(ReverbType::Hall));
    for (size_t k = 0; k < 8; ++k) {
        const float x = r.hall.x[k];
        const float y = r.hall.y[k];
        EXPECT_NEAR(x * x + y * y, 1.0f, 1e-5f) << k;
        EXPECT_GT(std::fabs(x - start.x[k]) + std::fabs(y - start.y[k]), 1e-3f) << k;
    }
}

}  // namespace
