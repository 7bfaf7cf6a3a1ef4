// The modulation layer of a knob over a table of slot set-ups.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "lumbrel/modulation/knob_decoration.h"
#include "lumbrel/modulation/source_colours.h"
#include "tests/modulation/fake_live.h"

namespace {

using namespace lumbrel;
using korvane::params::ModRoute;

// Runs one knob's modulation set-up through decorate_mod_knob and checks what comes back: the ring
// with its ends and colours, the parameter a ring drag edits, the updates for an armed source, the
// drop highlight and the live value. A Fixture turns a short list of routes into a full matrix, a
// test then adjusts the UI state, and decorate reads both without changing them. The last test
// checks the mapping from a base value and a modulation amount to the value a voice uses.
constexpr uint8_t kEnv1 = 0, kEnv2 = 1, kLfo1 = 2, kVelocity = 4;
constexpr uint8_t kAmp = 3, kCutoff = 4, kReso = 5, kCycles = 11;

using FakeLive = test_support::FixedLive;

// The default parameter is linear over 0 to 1, so its plain and normalized values are equal and
// expected ring ends can be written as plain sums around the base of 0.5.
struct Fixture {
    ModMatrixParams matrix;
    ModUiState state;
    plug::FloatParam param{"Knob", 0.5f, plug::FloatRange::linear(0.0f, 1.0f)};
    uint8_t dest = kReso;

    // Routes go into the slots in list order, so the first one is slot 0, and the slots left over
    // keep a value-initialised ModRoute. The list may hold at most kSlotCount routes.
    explicit Fixture(std::vector<ModRoute> routes) {
        std::array<ModRoute, kSlotCount> all{};
        for (size_t i = 0; i < routes.size(); ++i) all[i] = routes[i];
        matrix = korvane::params::new_mod_matrix_params(all);
    }
    KnobDecoration decorate() const { return decorate_mod_knob(state, matrix, param, dest, ModValueMap{}); }
};

// Turns updates into name and plain value pairs, so the tables below can state a source or
// destination by its index instead of by its normalized position.
std::vector<std::pair<std::string, float>> writes(const std::vector<ParamUpdate>& u) {
    std::vector<std::pair<std::string, float>> out;
    for (const auto& x : u) out.emplace_back(x.target->name(), x.target->normalized_to_plain(x.normalized));
    return out;
}
using Writes = std::vector<std::pair<std::string, float>>;

TEST(KnobDecoration, NoRouteNoRing) {
    Fixture f({{1.0f, kAmp, kEnv1}});
    const auto d = f.decorate();
    EXPECT_FALSE(d.ring);
    EXPECT_FALSE(d.route_arm);
    EXPECT_FALSE(d.live_value);
    EXPECT_EQ(d.ring_target, nullptr);
    EXPECT_FALSE(d.drop_highlight);
    EXPECT_FALSE(d.hint);
}

TEST(KnobDecoration, BypassedOnlyRouteRingsAtTheBase) {
    Fixture f({{1.0f, kAmp, kEnv1}, {0.4f, kReso, kLfo1}});
    // A bypassed route adds no reach, so both ring ends fall on the base, but it still supplies
    // the colour, the hint and the amount that a ring drag edits.
    f.matrix.slots[1].byp->set_value(true);
    const auto d = f.decorate();
    ASSERT_TRUE(d.ring);
    EXPECT_FLOAT_EQ(d.ring->lo, 0.5f);
    EXPECT_FLOAT_EQ(d.ring->hi, 0.5f);
    EXPECT_EQ(d.ring->colours, std::vector<ui::Color>{source_colour(kLfo1)});
    EXPECT_EQ(d.ring_target, f.matrix.slots[1].amt.get());
    EXPECT_EQ(d.hint, "Drag the ring: LFO 1 amount");
    ASSERT_EQ(d.routes.size(), 1u);
}

TEST(KnobDecoration, TwoSourcesSumTheirReachAndKeepBothColours) {
    // LFO 1 swings both ways (+-0.2), Env 2 twice one way (0..0.1, 0..0.05): 0.5 + [-0.2, 0.35].
    Fixture f({{0.2f, kReso, kLfo1}, {0.1f, kReso, kEnv2}, {0.05f, kReso, kEnv2}});
    const auto d = f.decorate();
    ASSERT_TRUE(d.ring);
    EXPECT_NEAR(d.ring->lo, 0.3f, 1e-6f);
    EXPECT_NEAR(d.ring->hi, 0.85f, 1e-6f);
    // Colours follow slot order without repeats: the two Env 2 routes share one entry. The ring's
    // drag goes to the first slot that drives this knob.
    EXPECT_EQ(d.ring->colours, (std::vector<ui::Color>{source_colour(kLfo1), source_colour(kEnv2)}));
    EXPECT_EQ(d.ring_target, f.matrix.slots[0].amt.get());
}

TEST(KnobDecoration, ArmedSourceShowsOnlyItsOwnReach) {
    Fixture f({{0.2f, kReso, kLfo1}, {0.3f, kReso, kEnv2}});
    f.state.armed = kEnv2;
    const auto d = f.decorate();
    ASSERT_TRUE(d.ring);
    // Env 2 pushes one way only, so the low end stays at the base and the high end is 0.5 + 0.3.
    // LFO 1 would have pulled the low end to 0.3, but it is not the armed source.
    EXPECT_NEAR(d.ring->lo, 0.5f, 1e-6f);
    EXPECT_NEAR(d.ring->hi, 0.8f, 1e-6f);
    EXPECT_EQ(d.ring->colours, std::vector<ui::Color>{source_colour(kEnv2)});
    EXPECT_EQ(d.ring_target, nullptr);  // armed: the knob's drag is the route's, not the ring's
}

TEST(KnobDecoration, ArmedSourceClickAndDragLists) {
    struct Case {
        const char* name;
        std::vector<ModRoute> routes;
        uint8_t armed;
        uint8_t dest;
        bool arm;
        Writes click, drag;
        // Zero-based, while the parameter names count from 1: slot 1 holds "Mod 2 Amt".
        size_t amount_slot;
    };
    std::vector<ModRoute> full;
    // One route for each slot, to destinations 6 to 13, so none of them reaches kReso and no slot
    // is left for a new route.
    for (int i = 0; i < 8; ++i) full.push_back({0.1f, uint8_t(6 + i), kVelocity});
    // Click and drag differ for a new route: a click gives it an amount of 0.5 at once, a drag
    // creates it at 0 and lets the movement set the amount. An existing route needs no set-up
    // before a drag, hence the empty list. Removing a route writes only its destination, to 0.
    const std::vector<Case> cases = {
        {"new route into the first free slot", {{1.0f, kAmp, kEnv1}}, kEnv2, kReso, true,
         {{"Mod 2 Src", kEnv2}, {"Mod 2 Dst", kReso}, {"Mod 2 Amt", 0.5f}},
         {{"Mod 2 Src", kEnv2}, {"Mod 2 Dst", kReso}, {"Mod 2 Amt", 0.0f}}, 1},
        {"existing route: a click removes it", {{1.0f, kAmp, kEnv1}, {0.3f, kReso, kEnv2}}, kEnv2, kReso, true,
         {{"Mod 2 Dst", 0.0f}}, {}, 1},
        {"duplicate routes: a click removes every one",
         {{0.3f, kReso, kEnv2}, {1.0f, kAmp, kEnv1}, {0.6f, kReso, kEnv2}}, kEnv2, kReso, true,
         {{"Mod 1 Dst", 0.0f}, {"Mod 3 Dst", 0.0f}}, {}, 0},
        {"the protected route: a click does nothing", {{1.0f, kAmp, kEnv1}}, kEnv1, kAmp, true, {}, {}, 0},
        {"all slots used and no route here: no arm", full, kEnv2, kReso, false, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.routes);
        f.dest = c.dest;
        f.state.armed = c.armed;
        const auto d = f.decorate();
        // The assertion guards the dereferences of route_arm below. When it fails it leaves the
        // whole test, so the later cases do not run.
        ASSERT_EQ(d.route_arm.has_value(), c.arm);
        if (!c.arm) {
            EXPECT_FALSE(d.drop_highlight);
            continue;
        }
        EXPECT_EQ(writes(d.route_arm->click_updates), c.click);
        EXPECT_EQ(writes(d.route_arm->drag_updates), c.drag);
        EXPECT_EQ(d.route_arm->amount, f.matrix.slots[c.amount_slot].amt.get());
        EXPECT_EQ(d.drop_highlight, source_colour(c.armed));
    }
}

TEST(KnobDecoration, DraggedSourceColoursEveryTarget) {
    Fixture f({});
    f.state.dragged = kLfo1;
    // The highlight colour needs only a dragged source, even with no routes at all. The knob
    // counts as highlighted because the hovered target equals its own destination.
    f.state.hovered_target = kReso;
    const auto d = f.decorate();
    EXPECT_EQ(d.drop_highlight, source_colour(kLfo1));
    EXPECT_TRUE(d.highlighted);
}

TEST(KnobDecoration, LiveValueFollowsTheOffsetsAndStaysOnTheDial) {
    Fixture f({{0.5f, kReso, kLfo1}});
    std::vector<float> offsets(64, 0.0f);
    // Offsets are indexed by destination. The live value is the base plus this entry, 0.5 + 0.25 =
    // 0.75; the route's own amount of 0.5 does not enter the sum.
    offsets[kReso] = 0.25f;
    f.state.mod_offsets = std::make_shared<FakeLive>(offsets);
    EXPECT_NEAR(*f.decorate().live_value, 0.75f, 1e-6f);
    // An offset that is not a number counts as 0, so the live value falls back to the base.
    offsets[kReso] = std::nanf("");
    f.state.mod_offsets = std::make_shared<FakeLive>(offsets);
    EXPECT_FLOAT_EQ(*f.decorate().live_value, 0.5f);
    f.state.mod_offsets = std::make_shared<FakeLive>(std::vector<float>(3, 1.0f));  // too short: offset 0
    EXPECT_FLOAT_EQ(*f.decorate().live_value, 0.5f);
}

TEST(KnobDecoration, RingEndsStayOnTheDialWhenTheMappingLeavesTheRange) {
    // Cutoff 20..20000 Hz at 10 kHz, +1 reaches 16 x: far beyond the range.
    Fixture f({{1.0f, kCutoff, kEnv2}});
    f.dest = kCutoff;
    plug::FloatParam cutoff{"Cutoff", 10000.0f, plug::FloatRange::skewed(20.0f, 20000.0f, 0.3f)};
    const auto d = decorate_mod_knob(f.state, f.matrix, cutoff, kCutoff, ModValueMap{});
    ASSERT_TRUE(d.ring);
    EXPECT_FLOAT_EQ(d.ring->hi, 1.0f);
    // Env 2 moves the cutoff upwards only, so the low end is the base on the skewed scale. The
    // high end would be 160000 Hz and is held at the top of the dial.
    EXPECT_FLOAT_EQ(d.ring->lo, cutoff.plain_to_normalized(10000.0f));
}

TEST(VoiceMapping, DestinationRules) {
    struct Case {
        uint8_t dest;
        float base, u, expected;
    };
    // Cutoff and destinations 6, 8 and 11 scale by 2 to the power 4u: 1000 at u = 0.25 doubles to
    // 2000. Destination 11 is also held to 0.5 to 16, so 3 x 16 = 48 becomes 16. Resonance adds
    // and stays within 0 to 0.99; 12 to 14 add and stop at their limits, so 0.5 + 0.8 gives 1.
    // Destination 7 and kAmp return the base unchanged.
    const std::vector<Case> cases = {
        {kCutoff, 1000.0f, 0.25f, 2000.0f}, {kCutoff, 1000.0f, 0.0f, 1000.0f}, {6, 2.0f, -0.25f, 1.0f},
        {8, 400.0f, 0.5f, 1600.0f},        {kReso, 0.9f, 0.5f, 0.99f},         {kReso, 0.1f, -0.5f, 0.0f},
        {7, 3.0f, 1.0f, 3.0f},             {kCycles, 3.0f, 0.5f, 12.0f},       {kCycles, 3.0f, 1.0f, 16.0f},
        {kCycles, 1.0f, -1.0f, 0.5f},      {12, 0.5f, 0.8f, 1.0f},             {12, -0.5f, -0.8f, -1.0f},
        {13, 0.5f, 0.8f, 1.0f},            {14, 0.2f, -0.5f, 0.0f},            {kAmp, 0.7f, 1.0f, 0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.dest));
        EXPECT_FLOAT_EQ(map_voice_mod_value(c.dest, c.base, c.u), c.expected);
    }
}

}  // namespace
