/*
 * Checks the LFOs and the modulation sums they feed into. reset_lfo() seeds a state from a note's
 * stamp and a key, lfo_increment() turns a rate into a phase step, and tick_lfo() advances the
 * state by one sample per call and returns its value, so calls must be made in sample order.
 * sum_modulation() adds the slots up per destination, and the path through plan_mod_routes() and
 * sum_mod_routes() must give equal sums.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "src/engine/modulation.h"
#include "src/engine/random.h"
#include "tests/engine/engine_test_util.h"

namespace {

using namespace vorlix;
using korvane::params::LfoShape;
using korvane::params::ModDest;
using korvane::params::ModSlotValues;
using korvane::params::ModSource;
using korvane::params::kNoVia;

// Saw is 2x - 1, so 0.75 gives 0.5, and ReverseSaw is its negative. Triangle starts at -1 and
// peaks at half a cycle. Square has already dropped at exactly 0.5. SampleAndHold ignores the
// phase and returns the held value passed in, here 0.123.
TEST(LfoShapes, ValuesAtPhases) {
    struct Case {
        LfoShape shape;
        float x;
        float expected;
    };
    const Case cases[] = {
        {LfoShape::Sine, 0.25f, 1.0f},       {LfoShape::Sine, 0.75f, -1.0f},
        {LfoShape::Triangle, 0.0f, -1.0f},   {LfoShape::Triangle, 0.25f, 0.0f},
        {LfoShape::Triangle, 0.5f, 1.0f},    {LfoShape::Triangle, 0.75f, 0.0f},
        {LfoShape::Saw, 0.0f, -1.0f},        {LfoShape::Saw, 0.75f, 0.5f},
        {LfoShape::ReverseSaw, 0.0f, 1.0f},  {LfoShape::ReverseSaw, 0.75f, -0.5f},
        {LfoShape::Square, 0.49f, 1.0f},     {LfoShape::Square, 0.5f, -1.0f},
        {LfoShape::SampleAndHold, 0.3f, 0.123f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(lfo_shape_value(c.shape, c.x, 0.123f), c.expected, 1e-6f) << int(c.shape) << " " << c.x;
    }
}

// The whole 64-bit range is one cycle, so integer overflow does the wrapping and no error from
// subtracting whole cycles builds up.
TEST(Lfo, OneHertzAtFortyEightKilohertzCyclesIn48000Samples) {
    const uint64_t incr = lfo_increment(1.0f, 48000.0f);
    // 2^64 / 48000, with the fraction cut off.
    EXPECT_EQ(incr, uint64_t(18446744073709551616.0 / 48000.0));
    LfoState lfo;
    LfoFrame frame{incr, LfoShape::Saw, 0.0f};
    float previous = tick_lfo(lfo, frame, 0.0f, 0.0f);
    std::vector<int> wraps;
    // Five cycles and ten samples more, since the cut-off fraction can push a wrap one sample
    // late.
    for (int i = 1; i < 48000 * 5 + 10; ++i) {
        const float v = tick_lfo(lfo, frame, 0.0f, 0.0f);
        // A rising saw falls just where the phase wraps.
        if (v < previous) wraps.push_back(i);
        previous = v;
    }
    ASSERT_EQ(wraps.size(), 5u);
    for (size_t k = 1; k < wraps.size(); ++k) EXPECT_NEAR(wraps[k] - wraps[k - 1], 48000, 1);

    // A negative or NaN rate stops the phase. A step too large for 64 bits saturates, because
    // converting such a float to an integer is undefined in C++.
    EXPECT_EQ(lfo_increment(-1.0f, 48000.0f), 0u);
    EXPECT_EQ(lfo_increment(NAN, 48000.0f), 0u);
    EXPECT_EQ(lfo_increment(1e30f, 1.0f), UINT64_MAX);
}

// A new value is drawn when the phase wraps and held until the next wrap.
TEST(Lfo, SampleAndHoldDrawsOncePerCycle) {
    LfoState lfo;
    reset_lfo(lfo, 17, kLfo1Key);
    const uint32_t start_rng = lfo.rng;
    // The state read as a signed number and scaled by 2^-31: a state of 2^30 gives 0.5. The first
    // cycle thus has a value before any wrap.
    EXPECT_EQ(lfo.held, float(int32_t(start_rng)) * 0x1p-31f);
    LfoFrame frame{lfo_increment(100.0f, 48000.0f), LfoShape::SampleAndHold, 0.0f};
    float last = lfo.held;
    int changes = 0;
    for (int i = 0; i < 4800; ++i) {  // ten cycles
        const float v = tick_lfo(lfo, frame, 0.3f, 0.0f);
        EXPECT_GE(v, -1.0f);
        EXPECT_LT(v, 1.0f);
        if (v != last) ++changes;
        last = v;
    }
    EXPECT_NEAR(changes, 10, 1);
    uint32_t rng = start_rng;
    // Replaying one draw per change must end at the same state; an extra draw inside a cycle would
    // leave the two apart.
    for (int k = 0; k < changes; ++k) rng = xorshift32(rng);
    EXPECT_EQ(lfo.rng, rng);
}

// The delay is the frame's third field, and the last argument of tick_lfo() is the time compared
// with it. With a delay of 1 the fade runs from 1.0 to 1.5, so 1.25 gives 0.25 / 0.5 = 0.5.
TEST(Lfo, DelaySilencesThenFadesIn) {
    LfoState lfo;
    // At 0.05 Hz and 1000 samples per second a cycle lasts 20000 samples, so the square stays at 1
    // for these ticks and the result is the fade alone.
    const LfoFrame frame{lfo_increment(0.05f, 1000.0f), LfoShape::Square, 1.0f};
    EXPECT_EQ(tick_lfo(lfo, frame, 0.0f, 0.5f), 0.0f);
    EXPECT_EQ(tick_lfo(lfo, frame, 0.0f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(tick_lfo(lfo, frame, 0.0f, 1.25f), 0.5f);
    EXPECT_FLOAT_EQ(tick_lfo(lfo, frame, 0.0f, 1.5f), 1.0f);
    EXPECT_FLOAT_EQ(tick_lfo(lfo, frame, 0.0f, 9.0f), 1.0f);
}

// Equal stamps with the same key must repeat exactly, so a note renders the same each time;
// another stamp gives another sequence.
TEST(Lfo, NotesWithDifferentStampsStartDifferently) {
    LfoState a;
    LfoState b;
    LfoState c;
    reset_lfo(a, 1, kLfo1Key);
    reset_lfo(b, 2, kLfo1Key);
    reset_lfo(c, 1, kLfo1Key);
    EXPECT_NE(a.rng, b.rng);
    EXPECT_EQ(a.rng, c.rng);
    EXPECT_EQ(a.held, c.held);
    EXPECT_NE(lfo1_offset(1), lfo1_offset(2));
    EXPECT_NE(lfo1_offset(1), lfo2_offset(1));
    // The product is unsigned 64-bit, so for large stamps it wraps instead of overflowing.
    EXPECT_EQ(lfo1_offset(5), unit24(5 * 0xBF58476D1CE4E5B9ull));
    // The constants follow the stamp through two mixes.
    const uint32_t first = high32(7 ^ kLfo2Key);
    LfoState d;
    reset_lfo(d, 7, kLfo2Key);
    EXPECT_EQ(d.rng, xorshift32(high32(uint64_t(first))));
}

// Flip comes before via here, and the initialiser must follow the member order of ModSlotValues.
ModSlotValues route(ModSource source, ModDest dest, float amount, bool flip = false,
                    uint8_t via = kNoVia, bool bypass = false) {
    return {amount, uint8_t(dest), via, uint8_t(source), flip, bypass};
}

TEST(SumModulation, SlotsAddPerDestination) {
    ModSources sources{};
    sources[size_t(ModSource::Velocity)] = 0.8f;
    sources[size_t(ModSource::Lfo1)] = -0.5f;
    sources[size_t(ModSource::Env1)] = 0.25f;
    sources[size_t(ModSource::ModWheel)] = 1.0f;

    struct Case {
        const char* what;
        ModSlots slots;
        ModDest dest;
        float expected;
    };
    ModSlots empty{};
    // Fills from slot 0 and leaves the rest zeroed, which adds nothing. The list must fit in the
    // slots, as the index is not checked.
    auto with = [&](std::initializer_list<ModSlotValues> list) {
        ModSlots s = empty;
        size_t i = 0;
        for (const auto& v : list) s[i++] = v;
        return s;
    };
    const Case cases[] = {
        {"flipped unipolar", with({route(ModSource::Velocity, ModDest::Pitch, 0.5f, true)}), ModDest::Pitch, 0.3f},
        {"flipped bipolar", with({route(ModSource::Lfo1, ModDest::Pan, 1.0f, true)}), ModDest::Pan, 0.25f},
        {"via scales without polarity change",
         with({route(ModSource::Lfo1, ModDest::Skew, 1.0f, false, uint8_t(ModSource::Velocity))}), ModDest::Skew,
         -0.4f},
        {"same destination adds",
         with({route(ModSource::Env1, ModDest::Amp, 1.0f), route(ModSource::ModWheel, ModDest::Amp, 0.5f)}),
         ModDest::Amp, 0.75f},
        {"amount 0 adds nothing", with({route(ModSource::ModWheel, ModDest::Rate, 0.0f)}), ModDest::Rate, 0.0f},
        {"NaN amount adds nothing", with({route(ModSource::ModWheel, ModDest::Rate, NAN)}), ModDest::Rate, 0.0f},
        {"bypassed adds nothing", with({route(ModSource::ModWheel, ModDest::Rate, 1.0f, false, kNoVia, true)}),
         ModDest::Rate, 0.0f},
        {"not clamped", with({route(ModSource::ModWheel, ModDest::Jitter, 1.0f),
                              route(ModSource::ModWheel, ModDest::Jitter, 1.0f),
                              route(ModSource::ModWheel, ModDest::Jitter, 1.0f)}),
         ModDest::Jitter, 3.0f},
        {"effect destinations too", with({route(ModSource::ModWheel, ModDest::FxDelayMix, 0.5f)}),
         ModDest::FxDelayMix, 0.5f},
    };
    for (const Case& c : cases) {
        const ModSums sums = sum_modulation(c.slots, sources);
        EXPECT_NEAR(sums[size_t(c.dest)], c.expected, 1e-6f) << c.what;
        // Index 0 must stay at zero whatever the slots do.
        EXPECT_EQ(sums[0], 0.0f) << c.what;
    }
    // A slot routed to None contributes nowhere.
    const ModSums none = sum_modulation(with({route(ModSource::ModWheel, ModDest::None, 1.0f)}), sources);
    for (float s : none) EXPECT_EQ(s, 0.0f);
}

// Compares with exact equality, so both paths must add in the same order: float addition gives
// different roundings when reordered.
TEST(SumModulation, PreparedRoutesGiveTheSameSums) {
    // A fixed seed makes a failing round repeatable. It must not be 0, which xorshift maps to
    // itself.
    uint32_t seed = 5;
    auto next = [&seed] { return seed = xorshift32(seed); };
    for (int round = 0; round < 500; ++round) {
        ModSlots slots{};
        for (auto& slot : slots) {
            slot.source = uint8_t(next() % 13);
            // Includes 39, one past the last destination, so both paths must treat an index out of
            // range alike.
            slot.destination = uint8_t(next() % 40);
            slot.via = next() % 3 == 0 ? kNoVia : uint8_t(next() % 13);
            slot.flip = next() % 2 == 0;
            slot.bypass = next() % 5 == 0;
            slot.amount = next() % 6 == 0 ? 0.0f : signed_value(next());
        }
        ModSources sources{};
        for (auto& v : sources) v = signed_value(next());
        const ModSums direct = sum_modulation(slots, sources);
        const ModSums planned = sum_mod_routes(plan_mod_routes(slots), sources);
        ASSERT_EQ(direct, planned) << round;
    }
}

}  // namespace
