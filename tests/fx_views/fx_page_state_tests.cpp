// The effects page's selection, hover tracking and drag-to-reorder of the chain, and where the
// rotary display's rotor positions come from.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "korvane/params/fx.h"
#include "lumbrel/fx_rack/fx_page_state.h"
#include "lumbrel/fx_rack/fx_page_view.h"

namespace {

using namespace lumbrel;
using korvane::params::fx::default_fx_params;

// These numbers count effects from 0, while slot values count from 1, so the effect numbered 5
// appears as 6 in the slot lists below.
constexpr uint8_t F = 0, D = 1, C = 2, Fl = 3, Dl = 4, R = 5, E = 6, Ro = 7;

// Writes each slot as given, without checking that the eight values form a permutation; the drop
// cases depend on that to plant repeats and zeros.
void set_slots(FxParams& fx, const std::array<int, 8>& values) {
    for (size_t i = 0; i < 8; ++i) fx.order[i].kind->set_value(values[i]);
}

// The slot values the updates would write, read back through each slot parameter's range.
std::vector<int> written_slots(const FxParams& fx, const FxPageAction& action) {
    std::vector<int> out;
    // The slot is looked up by the update's position, so updates must come in slot order and must
    // not outnumber the eight slots.
    for (size_t i = 0; i < action.updates.size(); ++i) {
        EXPECT_EQ(action.updates[i].target, fx.order[i].kind.get()) << "update " << i;
        out.push_back(int(fx.order[i].kind->normalized_to_plain(action.updates[i].normalized)));
    }
    return out;
}

// The pressed row is named by effect but the hover by position. The two agree in the plain order
// only: in the reversed order effect 7 sits in slot 0.
struct DropCase {
    const char* name;
    std::array<int, 8> slots;
    uint8_t pressed;                 // FxKind, or 255
    std::optional<uint64_t> hovered;  // slot under the pointer at the release
    std::vector<int> expected;        // the eight slot values written; empty: Nothing
};

TEST(FxPageReorder, ReleaseWritesTheNewOrderOrNothing) {
    const std::array<int, 8> plain = {1, 2, 3, 4, 5, 6, 7, 8};
    // The dragged effect is taken out first and then inserted at the hovered index, so it lands
    // exactly on that slot in either direction. Moving 6 from slot 5 to slot 1 pushes 2, 3, 4 and
    // 5 down by one. Eight slots of 2 read as 2, 1, 3, 4, 5, 6, 7, 8: the first 2 stays and the
    // missing effects follow in ascending order, after which 7 moves to the top.
    const std::vector<DropCase> cases = {
        {"reverb up to slot 1", plain, R, 1, {1, 6, 2, 3, 4, 5, 7, 8}},
        {"filter down to the end", plain, F, 7, {2, 3, 4, 5, 6, 7, 8, 1}},
        {"rotary to the top", plain, Ro, 0, {8, 1, 2, 3, 4, 5, 6, 7}},
        {"neighbours swap downwards", plain, C, 3, {1, 2, 4, 3, 5, 6, 7, 8}},
        {"released over its own row", plain, Dl, 4, {}},
        {"no row pressed", plain, kNoFx, 2, {}},
        {"released outside the rack", plain, D, std::nullopt, {}},
        {"hovered slot past the rack", plain, D, 8, {}},
        // Repeats and values outside 1..8 are read as the audio thread reads them.
        {"repeated slots", {2, 2, 2, 2, 2, 2, 2, 2}, E, 0, {7, 2, 1, 3, 4, 5, 6, 8}},
        {"out-of-range slots", {0, 9, 15, 6, 0, 0, 0, 0}, R, 7, {1, 2, 3, 4, 5, 7, 8, 6}},
        {"reversed order", {8, 7, 6, 5, 4, 3, 2, 1}, Ro, 7, {7, 6, 5, 4, 3, 2, 1, 8}},
        {"mixed order, move up", {3, 1, 8, 2, 7, 4, 6, 5}, Fl, 1, {3, 4, 1, 8, 2, 7, 6, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FxParams fx = default_fx_params();
        set_slots(fx, c.slots);
        FxPageState state;
        // The state is set directly rather than through enter and select messages, so each case
        // tests the release alone.
        state.pressed = c.pressed;
        state.hovered_slot = c.hovered;
        const FxPageAction action = update_fx_page(state, FxPageMessage::released(), fx);
        // The press is cleared on every outcome, including the releases that move nothing.
        EXPECT_EQ(state.pressed, kNoFx);
        if (c.expected.empty()) {
            EXPECT_EQ(action.kind, FxPageAction::Kind::Nothing);
            EXPECT_TRUE(action.updates.empty());
        } else {
            ASSERT_EQ(action.kind, FxPageAction::Kind::Apply);
            // Even a swap of two neighbours rewrites all eight slots. This must stop the test on a
            // wrong count, because written_slots indexes the rack by update.
            ASSERT_EQ(action.updates.size(), 8u);
            EXPECT_EQ(written_slots(fx, action), c.expected);
        }
    }
}

TEST(FxPageReorder, PressDragAndReleaseThroughMessages) {
    FxParams fx = default_fx_params();
    FxPageState state;
    EXPECT_EQ(state.selected, D);  // a fresh page shows the distortion

    update_fx_page(state, FxPageMessage::slot_entered(5), fx);
    update_fx_page(state, FxPageMessage::select(R), fx);
    EXPECT_EQ(state.selected, R);  // a press selects before any release
    EXPECT_EQ(state.pressed, R);
    // Moving up: the next row's enter comes before the previous row's exit.
    update_fx_page(state, FxPageMessage::slot_entered(4), fx);
    // An exit clears the hover only when it names the slot still hovered. Clearing on every exit
    // would lose slot 4 here, and the drag would have no target.
    update_fx_page(state, FxPageMessage::slot_exited(5), fx);
    EXPECT_EQ(state.hovered_slot, 4u);
    update_fx_page(state, FxPageMessage::slot_entered(3), fx);
    update_fx_page(state, FxPageMessage::slot_exited(4), fx);
    const auto action = update_fx_page(state, FxPageMessage::released(), fx);
    ASSERT_EQ(action.kind, FxPageAction::Kind::Apply);
    // Value 6 leaves slot 5 for slot 3, so 4 and 5 each move down one place.
    EXPECT_EQ(written_slots(fx, action), (std::vector<int>{1, 2, 3, 6, 4, 5, 7, 8}));
    EXPECT_EQ(state.selected, R);

    // Leaving the rack clears the hover, so the next release moves nothing.
    update_fx_page(state, FxPageMessage::select(F), fx);
    update_fx_page(state, FxPageMessage::slot_exited(3), fx);
    EXPECT_FALSE(state.hovered_slot);
    EXPECT_EQ(update_fx_page(state, FxPageMessage::released(), fx).kind, FxPageAction::Kind::Nothing);
    // A release anywhere else, with nothing pressed, is harmless.
    update_fx_page(state, FxPageMessage::slot_entered(2), fx);
    // Slot 2 is hovered again, so only the press cleared by the previous release keeps the filter
    // from moving there.
    EXPECT_EQ(update_fx_page(state, FxPageMessage::released(), fx).kind, FxPageAction::Kind::Nothing);
    EXPECT_EQ(state.pressed, kNoFx);
    EXPECT_EQ(state.selected, F);
}

TEST(FxPageMessages, GesturesAreForwardedUnchanged) {
    FxParams fx = default_fx_params();
    FxPageState state;
    // A hover is set beforehand so that a gesture disturbing it would show in the checks after the
    // loop.
    state.hovered_slot = 2;
    const ParamRef mix{fx.reverb.mix.get()};
    for (const ParamGesture& g : {ParamGesture::begin(mix), ParamGesture::set(mix, 0.25f), ParamGesture::end(mix),
                                  ParamGesture::set_once(mix, 1.0f)}) {
        const FxPageMessage m = FxPageMessage::from_gesture(g);
        // The kinds are compared as numbers, so the message enum must give its gesture kinds the
        // same values as ParamGesture does.
        EXPECT_EQ(uint8_t(m.kind), uint8_t(g.kind));
        const FxPageAction a = update_fx_page(state, m, fx);
        EXPECT_EQ(a.kind, FxPageAction::Kind::Forward);
        EXPECT_EQ(a.gesture, g);
    }
    EXPECT_EQ(state.hovered_slot, 2u);
    EXPECT_EQ(state.pressed, kNoFx);
    EXPECT_EQ(state.selected, D);
}

TEST(FxPageMessages, UnknownEffectIsNotSelected) {
    FxParams fx = default_fx_params();
    FxPageState state;
    // 8 is the first number past the last effect, 7; it must leave both the selection and the
    // press alone.
    update_fx_page(state, FxPageMessage::select(8), fx);
    EXPECT_EQ(state.selected, D);
    EXPECT_EQ(state.pressed, kNoFx);
}

}  // namespace

namespace {

// Supplies the size and load calls that live_floats needs. load does not check its index.
struct FakeLive {
    std::vector<float> v;
    size_t size() const { return v.size(); }
    float load(size_t i) const { return v[i]; }
};

TEST(FxPageRotor, PositionsFromTheSourceOrTheEffects) {
    FxParams fx = default_fx_params();
    (*fx.rotor_phases)[0].store(0.25f);
    (*fx.rotor_phases)[1].store(0.75f);
    FxPageState state;
    EXPECT_EQ(read_rotor_angles(state, fx), (RotorAngles{true, 0.25f, 0.75f}));
    state.rotor_source = live_floats(std::make_shared<FakeLive>(FakeLive{{0.1f, 0.2f, 0.3f}}));
    // The source wins over the phases stored in the effects, which still hold 0.25 and 0.75; its
    // third element is ignored.
    EXPECT_EQ(read_rotor_angles(state, fx), (RotorAngles{true, 0.1f, 0.2f}));
    // Fewer than two elements: no positions.
    state.rotor_source = live_floats(std::make_shared<FakeLive>(FakeLive{{0.5f}}));
    // A source that is too short does not fall back to the effects' phases: the result is the
    // default RotorAngles.
    EXPECT_EQ(read_rotor_angles(state, fx), RotorAngles{});
    EXPECT_FLOAT_EQ(value_or_zero(*state.rotor_source, 3), 0.0f);
}

}  // namespace
