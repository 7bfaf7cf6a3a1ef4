// The helpers every widget sends gestures with, and the ledger that keeps the host's gestures
// balanced whatever happens to the widgets.
#include "tests/widgets/kit_fixture.h"

namespace {
using namespace kit_test;
using lumbrel::OpenGestures;

// The helpers need nothing but `publish` from what they are given, so a plain list can take the
// place of a widget's event context.
struct Sink {
    std::vector<ParamGesture> out;
    void publish(ParamGesture g) { out.push_back(g); }
};

// The two inputs use different units: `current_plain` is on the parameter's own 0..100 scale,
// `normalized` on 0..1.
struct SetCase {
    const char* name;
    float current_plain;
    float normalized;
    std::optional<float> expected;  // the Set's value, or no Set
};

TEST(GestureSetNormalized, PushesSetOnlyWhenTheSteppedValueChanges) {
    // A plain 50 is 0.5 normalised, which is why asking for 0.5 sends nothing from there but does
    // send from 20. NAN needs its own refusal: it compares unequal to everything, so a bare test
    // for change would let it through.
    const SetCase cases[] = {
        {"float moves", 50.0f, 0.75f, 0.75f},
        {"float unchanged", 50.0f, 0.5f, std::nullopt},
        {"float clamps above 1", 50.0f, 1.5f, 1.0f},
        {"not a number sends nothing", 50.0f, NAN, std::nullopt},
        {"from a value that differs", 20.0f, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        // New parameters for each row, so one row's starting value cannot carry over to the next.
        Params p;
        p.cutoff.set_plain(c.current_plain);
        Sink sink;
        lumbrel::gesture_set_normalized(sink, p.ref(p.cutoff), c.normalized);
        std::vector<ParamGesture> want;
        if (c.expected) want.push_back(ParamGesture::set(p.ref(p.cutoff), *c.expected));
        expect_gestures(sink.out, want, c.name);
    }
}

TEST(GestureSetNormalized, IntegersAndEnumerationsStepWholeValues) {
    Params p;  // octave -2..2 at 0 (normalised 0.5); wave 0..3 at 1 (1/3)
    // The octave's five values are 0.25 apart, so the turning point is 0.125 from the current one:
    // 0.62 * 4 = 2.48 rounds back to 2, while 0.63 * 4 = 2.52 rounds to 3 and is sent as 0.75. For
    // the wave, 0.4 * 3 = 1.2 stays on variant 1.
    struct Case {
        const char* name;
        plug::Param* param;
        float normalized;
        std::optional<float> expected;
    } cases[] = {
        {"less than half a step", &p.octave, 0.5f + 0.12f, std::nullopt},
        {"past half a step", &p.octave, 0.5f + 0.13f, 0.75f},
        {"to the bottom", &p.octave, 0.0f, 0.0f},
        {"enumeration at 1.0 is the last variant", &p.wave, 1.0f, 1.0f},
        {"enumeration at 0.0 is the first", &p.wave, 0.0f, 0.0f},
        {"enumeration within its variant", &p.wave, 0.4f, std::nullopt},
        {"boolean on", &p.on, 0.9f, 1.0f},
        {"boolean stays off", &p.on, 0.2f, std::nullopt},
    };
    // The rows share one set of parameters because the helper only publishes and does not write
    // the value. Otherwise the wave would have left variant 1 before its last row.
    for (const auto& c : cases) {
        Sink sink;
        lumbrel::gesture_set_normalized(sink, {c.param}, c.normalized);
        std::vector<ParamGesture> want;
        if (c.expected) want.push_back(ParamGesture::set({c.param}, *c.expected));
        expect_gestures(sink.out, want, c.name);
    }
}

TEST(GestureSetNormalized, ASkewedRangesRoundTripIsNoChange) {
    plug::FloatParam gain{"Gain", 1.0f, plug::FloatRange::skewed(0.001f, 15.848932f, 0.2f)};
    gain.set_normalized(0.6732953f);  // as a host sets it: the plain value is what the skew gives back
    Sink sink;
    // Going from normalised to plain and back through a skew can change the last digits. Neither
    // the value read back nor the one first set may count as a change, or a knob at rest would
    // send edits.
    lumbrel::gesture_set_normalized(sink, {&gain}, gain.normalized_value());
    lumbrel::gesture_set_normalized(sink, {&gain}, 0.6732953f);
    EXPECT_TRUE(sink.out.empty()) << describe(sink.out);
}

TEST(GestureResetDefault, AlwaysBeginsAndEndsAndSetsOnlyAwayFromTheDefault) {
    Params p;
    Sink at_default;
    // At the default the host still gets a Begin and End pair, without a Set between them.
    lumbrel::gesture_reset_default(at_default, p.ref(p.cutoff));
    expect_gestures(at_default.out, {ParamGesture::begin(p.ref(p.cutoff)), ParamGesture::end(p.ref(p.cutoff))});

    p.octave.set_value(2);
    Sink moved;
    lumbrel::gesture_reset_default(moved, p.ref(p.octave));
    // The default octave 0 in -2..2 is (0 + 2) / 4 = 0.5.
    expect_gestures(moved.out, {ParamGesture::begin(p.ref(p.octave)), ParamGesture::set(p.ref(p.octave), 0.5f),
                                ParamGesture::end(p.ref(p.octave))});
}

TEST(GestureSetNormalized, ComparesWithTheValueTheHostSetNotTheModulatedOne) {
    Params p;
    p.octave.set_value(1);          // normalised 0.75
    p.octave.set_modulation(0.25f);  // shows 2
    Sink sink;
    // The modulated value is already 0.75 + 0.25 = 1.0. Comparing with it would swallow this edit,
    // though the stored value is still 0.75.
    lumbrel::gesture_set_normalized(sink, p.ref(p.octave), 1.0f);
    expect_gestures(sink.out, {ParamGesture::set(p.ref(p.octave), 1.0f)});
    Sink same;
    // The reverse case: 0.75 differs from what is shown but equals what is stored, so there is
    // nothing to send.
    lumbrel::gesture_set_normalized(same, p.ref(p.octave), 0.75f);
    EXPECT_TRUE(same.out.empty());
}

// ---- the ledger

TEST(OpenGestures, PassesBalancedGesturesAndDropsAnEndWithoutABegin) {
    Params p;
    OpenGestures open;
    std::vector<ParamGesture> host;
    auto send = [&](const ParamGesture& g) { host.push_back(g); };
    const ParamRef cut = p.ref(p.cutoff);
    // Nothing is open yet, so this End must not reach the host.
    open.forward(ParamGesture::end(cut), send);
    open.forward(ParamGesture::begin(cut), send);
    open.forward(ParamGesture::set(cut, 0.3f), send);
    EXPECT_TRUE(open.is_open(cut));
    open.forward(ParamGesture::end(cut), send);
    // A SetOnce stands alone: it passes with no gesture open and opens none, as the check at the
    // end confirms.
    open.forward(ParamGesture::set_once(cut, 0.1f), send);
    expect_gestures(host, {ParamGesture::begin(cut), ParamGesture::set(cut, 0.3f), ParamGesture::end(cut),
                           ParamGesture::set_once(cut, 0.1f)});
    EXPECT_FALSE(open.is_open(cut));
}

TEST(OpenGestures, SendsTheEndsThatDiscardedStatesOweAndClosesTheRestAtTheEnd) {
    // The list of abandoned gestures is shared by all ledgers and outlives a test, so leftovers
    // are cleared first.
    lumbrel::clear_abandoned_gestures();
    Params p;
    // Two ledgers stand for two editors open at once that share the abandoned list.
    OpenGestures mine, other;
    std::vector<ParamGesture> host;
    auto send = [&](const ParamGesture& g) { host.push_back(g); };
    const ParamRef cut = p.ref(p.cutoff), oct = p.ref(p.octave), amt = p.ref(p.amount);
    mine.forward(ParamGesture::begin(cut), send);
    mine.forward(ParamGesture::begin(oct), send);
    // A state dropped mid-drag owes an End on `cut`; another editor's on `amount` is not ours.
    lumbrel::abandon_gesture(cut);
    lumbrel::abandon_gesture(amt);
    // Forwarding anything first pays what is owed: the End for `cut` goes out ahead of this Set.
    // An entry is removed once its ledger has paid it, and `amt` stays because `mine` has not
    // opened it.
    mine.forward(ParamGesture::set(oct, 1.0f), send);
    expect_gestures(host, {ParamGesture::begin(cut), ParamGesture::begin(oct), ParamGesture::end(cut),
                           ParamGesture::set(oct, 1.0f)});
    ASSERT_EQ(lumbrel::abandoned_gestures().size(), 1u);
    EXPECT_EQ(lumbrel::abandoned_gestures()[0], amt);

    host.clear();
    // `cut` was already ended above, so only `oct` is left to close; a second End would unbalance
    // the host.
    mine.end_all(send);
    expect_gestures(host, {ParamGesture::end(oct)});
    other.forward(ParamGesture::begin(amt), send);
    // The entry for `amt` is still waiting. Now that `other` has it open, settling ends it and
    // empties the list, with no further gesture needed.
    other.settle(send);
    EXPECT_FALSE(other.is_open(amt));
    EXPECT_TRUE(lumbrel::abandoned_gestures().empty());
}

}  // namespace
