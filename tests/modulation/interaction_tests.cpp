// The modulation interaction model: every message against a small matrix, with the exact slot
// writes, notices and flashes; the drag filter; the highlight rules.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "lumbrel/modulation/interaction.h"

namespace {

using namespace lumbrel;
using korvane::params::ModRoute;
using Kind = ModMessage::Kind;

// Source indices count from 0, so Env 1 is a real source and cannot double as "no source"; the
// state uses kNoSource for that.
constexpr uint8_t kEnv1 = 0, kEnv2 = 1, kLfo1 = 2, kVelocity = 4;
// Destination indices start at 1 here because 0 is what an empty slot holds: clearing a route is a
// write of 0 to its Dst parameter.
constexpr uint8_t kPitch = 1, kPan = 2, kAmp = 3, kCutoff = 4, kReso = 5;

// Slot 1 Env 1 -> Amp, slot 2 LFO 1 -> Cutoff, slot 3 Env 2 -> Pitch; slots 4..8 empty.
ModMatrixParams base_matrix() {
    // Value-initialising the array gives the five routes not set below destination 0, which is
    // what makes their slots empty.
    std::array<ModRoute, kSlotCount> routes{};
    // The fields run amount, destination, source, so the destination comes before the source, the
    // reverse of how a route is read aloud. Both are small integers, and swapping them would still
    // compile.
    routes[0] = {1.0f, kAmp, kEnv1};
    routes[1] = {0.3f, kCutoff, kLfo1};
    routes[2] = {0.2f, kPitch, kEnv2};
    return korvane::params::new_mod_matrix_params(routes);
}

// Takes the five slots base_matrix leaves empty, so it relies on the first three being routed
// already. Indices 3..7 get Velocity to destinations 8..12. No test that calls this aims at one of
// those pairs, so a new route finds no slot instead of matching an existing one.
void fill_all_slots(ModMatrixParams& m) {
    for (size_t i = 3; i < kSlotCount; ++i) {
        m.slots[i].src->set_index(kVelocity);
        // 5 + i gives each slot its own destination: i = 3 writes 8 and i = 7 writes 12, all above
        // the destinations named at the top.
        m.slots[i].dst->set_index(int(5 + i));
    }
}

// One parameter write as a reader checks it: the parameter's name and plain value.
struct Write {
    // The full parameter name, which carries the slot number counted from 1: "Mod 4 Src" belongs
    // to slots[3].
    std::string param;
    float plain = 0.0f;
    // The plain value has been through the normalized range and back, so it is compared within
    // 1e-6 and not exactly. The name must match exactly.
    friend bool operator==(const Write& a, const Write& b) {
        return a.param == b.param && std::fabs(a.plain - b.plain) < 1e-6f;
    }
    // GoogleTest prints a failed comparison through this operator, so a mismatch reads as "Mod 4
    // Amt=0.5" instead of raw bytes.
    friend std::ostream& operator<<(std::ostream& os, const Write& w) { return os << w.param << "=" << w.plain; }
};

// Turns updates into comparable writes and keeps their order, so comparing the result with a list
// checks the number and order of writes as well as their values.
std::vector<Write> writes_of(const std::vector<ParamUpdate>& updates) {
    std::vector<Write> out;
    // Updates carry normalized values; converting them through their own target lets the tables
    // state plain ones, such as index 4 for Velocity or 0.5 for an amount.
    for (const auto& u : updates) out.push_back({u.target->name(), u.target->normalized_to_plain(u.normalized)});
    return out;
}

// Gives each case its own clock, matrix and state, so no hover, notice or slot write leaks into
// the next one. The state points at the clock in the same object, so pass a Fixture by reference:
// a copy's state would still point at the first one's clock.
struct Fixture {
    ui::ManualClock clock;
    ModMatrixParams matrix = base_matrix();
    ModUiState state;
    // Notices and flashes are timed against this clock, which moves only when a test advances it.
    // That is why end times can be compared exactly.
    Fixture() { state.clock = &clock; }
};

// None stands for update_modulation returning no action at all; the other three match the kinds of
// ModAction.
enum class Outcome { None, Forward, Apply, OpenModPage };

// One message and all that must follow from it. A null setup or check is skipped, and writes is
// compared only when the outcome is Apply, so writes listed under another outcome would go
// unnoticed.
struct Row {
    const char* name;
    std::function<void(Fixture&)> setup;
    ModMessage message;
    Outcome outcome;
    std::vector<Write> writes;
    std::function<void(const Fixture&)> check;
};

// The exact text both ways of adding a route must raise when no slot is free: dropping a chip and
// clicking a target while armed.
const std::string kFull = "All 8 slots are in use: clear one first";

// Sets up a drag over a target without sending the press and enter messages. The cursor and press
// point keep their defaults, so the release also falls within the 4 px click distance; the rows
// using this therefore show that a hovered target takes precedence over arming.
void dragging(Fixture& f, uint8_t source, uint8_t target) {
    f.state.dragged = source;
    f.state.hovered_target = target;
}

std::vector<Row> rows() {
    // The null target is enough because the row only compares the gesture that comes back with the
    // one sent, and writes nothing through it.
    const ParamGesture g = ParamGesture::set(ParamRef{nullptr}, 0.25f);
    return {
        {"Param forwards the gesture", nullptr, ModMessage::param(g), Outcome::Forward, {}, nullptr},
        {"CursorMoved records the point", nullptr, ModMessage::cursor_moved({12, 34}), Outcome::None, {},
         [](const Fixture& f) { EXPECT_EQ(f.state.cursor, (ui::Point{12, 34})); }},
        {"release on a target writes the first empty slot at 0.5",
         [](Fixture& f) {
             dragging(f, kVelocity, kReso);
             // An older notice is put up first to show that a successful route takes it down.
             show_notice(f.state, "old", false);
         },
         ModMessage::of(Kind::SourceReleased), Outcome::Apply,
         {{"Mod 4 Src", kVelocity}, {"Mod 4 Dst", kReso}, {"Mod 4 Amt", 0.5f}},
         [](const Fixture& f) {
             EXPECT_EQ(f.state.dragged, kNoSource);
             EXPECT_FALSE(f.state.notice_text);
         }},
        {"release within 4 px (4 included) arms the source",
         [](Fixture& f) {
             f.state.dragged = kLfo1;
             // From (10, 10) to (14, 10) is exactly 4 px, the largest distance that still counts
             // as a click.
             f.state.press_point = {10, 10};
             f.state.cursor = {14, 10};
         },
         ModMessage::of(Kind::SourceReleased), Outcome::None, {},
         [](const Fixture& f) {
             EXPECT_EQ(f.state.armed, kLfo1);
             EXPECT_EQ(f.state.dragged, kNoSource);
         }},
        {"release within 4 px on the armed source disarms it",
         [](Fixture& f) {
             f.state.dragged = kLfo1;
             f.state.armed = kLfo1;
             // (2, 2) is about 2.83 px from the default press point, so this is a click, and a
             // click on the source already armed switches it off.
             f.state.cursor = {2, 2};
         },
         ModMessage::of(Kind::SourceReleased), Outcome::None, {},
         [](const Fixture& f) { EXPECT_EQ(f.state.armed, kNoSource); }},
        {"release within 4 px of another source re-arms",
         [](Fixture& f) {
             // Cursor and press point are both left at their defaults, a distance of 0. The
             // dragged source differs from the armed one, so it replaces it instead of toggling it
             // off.
             f.state.dragged = kEnv2;
             f.state.armed = kLfo1;
         },
         ModMessage::of(Kind::SourceReleased), Outcome::None, {},
         [](const Fixture& f) { EXPECT_EQ(f.state.armed, kEnv2); }},
        {"release elsewhere after a longer move does nothing",
         [](Fixture& f) {
             f.state.dragged = kLfo1;
             // Just past the 4 px limit and with no hovered target, so the release is neither a
             // click nor a drop: the drag ends and nothing is armed.
             f.state.cursor = {3, 3};  // 4.24 px
         },
         ModMessage::of(Kind::SourceReleased), Outcome::None, {},
         [](const Fixture& f) {
             EXPECT_EQ(f.state.armed, kNoSource);
             EXPECT_EQ(f.state.dragged, kNoSource);
         }},
        {"release without a drag does nothing", [](Fixture& f) { f.state.hovered_target = kReso; },
         ModMessage::of(Kind::SourceReleased), Outcome::None, {}, nullptr},
        {"release on an existing route flashes it for 3 s", [](Fixture& f) { dragging(f, kLfo1, kCutoff); },
         ModMessage::of(Kind::SourceReleased), Outcome::None, {},
         [](const Fixture& f) {
             EXPECT_EQ(f.state.flash_dest, kCutoff);
             // Clock values are in milliseconds. The route exists already, so the drop points it
             // out for 3000 ms and writes no second slot.
             EXPECT_EQ(f.state.flash_until, f.clock.now() + 3000.0);
         }},
        {"release on a bypassed existing route flashes it too",
         [](Fixture& f) {
             // Slot index 1 holds LFO 1 to Cutoff. Bypassing must not hide it from the search for
             // an existing route, or the drop would write the same pair into slot 4.
             f.matrix.slots[1].byp->set_value(true);
             dragging(f, kLfo1, kCutoff);
         },
         ModMessage::of(Kind::SourceReleased), Outcome::None, {},
         [](const Fixture& f) { EXPECT_EQ(f.state.flash_dest, kCutoff); }},
        {"release on a target with every slot used raises the notice",
         [](Fixture& f) {
             fill_all_slots(f.matrix);
             // LFO 1 to Pan is in no slot, so the drop needs an empty one and finds none. A pair
             // already routed would flash instead.
             dragging(f, kLfo1, kPan);
         },
         ModMessage::of(Kind::SourceReleased), Outcome::None, {},
         [](const Fixture& f) {
             EXPECT_EQ(f.state.notice_text, kFull);
             EXPECT_TRUE(f.state.notice_warning);
             EXPECT_TRUE(f.state.notice_mod_page);
             EXPECT_EQ(f.state.notice_until, f.clock.now() + 4000.0);
         }},
        {"DragCancelled ends the drag only",
         [](Fixture& f) {
             // Both are set so the row can tell them apart: cancelling a drag must leave an
             // earlier arming in place.
             f.state.dragged = kLfo1;
             f.state.armed = kEnv2;
         },
         ModMessage::of(Kind::DragCancelled), Outcome::None, {},
         [](const Fixture& f) {
             EXPECT_EQ(f.state.dragged, kNoSource);
             EXPECT_EQ(f.state.armed, kEnv2);
         }},
        {"Dismiss while dragging keeps the armed source",
         [](Fixture& f) {
             // Dismiss undoes one thing at a time: with a drag and an armed source present it ends
             // the drag, and it takes another Dismiss to disarm.
             f.state.dragged = kLfo1;
             f.state.armed = kEnv2;
         },
         ModMessage::of(Kind::Dismiss), Outcome::None, {},
         [](const Fixture& f) {
             EXPECT_EQ(f.state.dragged, kNoSource);
             EXPECT_EQ(f.state.armed, kEnv2);
         }},
        {"Dismiss while armed disarms", [](Fixture& f) { f.state.armed = kEnv2; }, ModMessage::of(Kind::Dismiss),
         Outcome::None, {}, [](const Fixture& f) { EXPECT_EQ(f.state.armed, kNoSource); }},
        {"SourcePressed starts a drag at the cursor and forgets a stale target",
         [](Fixture& f) {
             f.state.cursor = {5, 6};
             // Stands for a target whose exit message never came. If the press kept it, a plain
             // click on a chip would route to that control instead of arming the source.
             f.state.hovered_target = kPan;
         },
         ModMessage::source(Kind::SourcePressed, kLfo1), Outcome::None, {},
         [](const Fixture& f) {
             EXPECT_EQ(f.state.dragged, kLfo1);
             EXPECT_EQ(f.state.press_point, (ui::Point{5, 6}));
             EXPECT_EQ(f.state.hovered_target, kNoDest);
         }},
        {"SourceEntered", nullptr, ModMessage::source(Kind::SourceEntered, kEnv2), Outcome::None, {},
         [](const Fixture& f) { EXPECT_EQ(f.state.hovered_source, kEnv2); }},
        {"SourceExited of another source keeps the hover", [](Fixture& f) { f.state.hovered_source = kEnv2; },
         ModMessage::source(Kind::SourceExited, kLfo1), Outcome::None, {},
         [](const Fixture& f) { EXPECT_EQ(f.state.hovered_source, kEnv2); }},
        {"SourceExited of the hovered source clears it", [](Fixture& f) { f.state.hovered_source = kEnv2; },
         ModMessage::source(Kind::SourceExited, kEnv2), Outcome::None, {},
         [](const Fixture& f) { EXPECT_EQ(f.state.hovered_source, kNoSource); }},
        {"TargetEntered", nullptr, ModMessage::target(Kind::TargetEntered, kPan), Outcome::None, {},
         [](const Fixture& f) { EXPECT_EQ(f.state.hovered_target, kPan); }},
        {"TargetExited of another target keeps the hover", [](Fixture& f) { f.state.hovered_target = kPan; },
         ModMessage::target(Kind::TargetExited, kAmp), Outcome::None, {},
         [](const Fixture& f) { EXPECT_EQ(f.state.hovered_target, kPan); }},
        {"TargetExited of the hovered target clears it", [](Fixture& f) { f.state.hovered_target = kPan; },
         ModMessage::target(Kind::TargetExited, kPan), Outcome::None, {},
         [](const Fixture& f) { EXPECT_EQ(f.state.hovered_target, kNoDest); }},
        {"TargetClicked with nothing armed does nothing", nullptr, ModMessage::target(Kind::TargetClicked, kPan),
         Outcome::None, {}, nullptr},
        {"TargetClicked on a new route adds it at 0.5", [](Fixture& f) { f.state.armed = kEnv2; },
         ModMessage::target(Kind::TargetClicked, kPan), Outcome::Apply,
         {{"Mod 4 Src", kEnv2}, {"Mod 4 Dst", kPan}, {"Mod 4 Amt", 0.5f}}, nullptr},
        {"TargetClicked on an existing route empties every slot holding it",
         [](Fixture& f) {
             f.state.armed = kLfo1;
             // Puts the same pair in a second slot, index 5, and bypasses it. The click must empty
             // both, hence writes to "Mod 2 Dst" and "Mod 6 Dst"; clearing only the first would
             // leave the pair routed.
             f.matrix.slots[5].src->set_index(kLfo1);
             f.matrix.slots[5].dst->set_index(kCutoff);
             f.matrix.slots[5].byp->set_value(true);
         },
         ModMessage::target(Kind::TargetClicked, kCutoff), Outcome::Apply,
         {{"Mod 2 Dst", 0.0f}, {"Mod 6 Dst", 0.0f}}, nullptr},
        {"TargetClicked on the protected route does nothing", [](Fixture& f) { f.state.armed = kEnv1; },
         ModMessage::target(Kind::TargetClicked, kAmp), Outcome::None, {}, nullptr},
        {"TargetClicked with every slot used raises the notice",
         [](Fixture& f) {
             fill_all_slots(f.matrix);
             // Env 2 to Pan is a new pair, so the click tries to add it and meets the full matrix.
             f.state.armed = kEnv2;
         },
         ModMessage::target(Kind::TargetClicked, kPan), Outcome::None, {},
         [](const Fixture& f) { EXPECT_EQ(f.state.notice_text, kFull); }},
        {"RowEntered", nullptr, ModMessage::row(Kind::RowEntered, 2), Outcome::None, {},
         [](const Fixture& f) { EXPECT_EQ(f.state.hovered_row, size_t(2)); }},
        {"RowEntered beyond the slots is ignored", nullptr, ModMessage::row(Kind::RowEntered, 8), Outcome::None, {},
         [](const Fixture& f) { EXPECT_FALSE(f.state.hovered_row); }},
        {"RowExited of another row keeps the hover", [](Fixture& f) { f.state.hovered_row = 2; },
         ModMessage::row(Kind::RowExited, 1), Outcome::None, {},
         [](const Fixture& f) { EXPECT_EQ(f.state.hovered_row, size_t(2)); }},
        {"RowExited of the hovered row clears it", [](Fixture& f) { f.state.hovered_row = 2; },
         ModMessage::row(Kind::RowExited, 2), Outcome::None, {},
         [](const Fixture& f) { EXPECT_FALSE(f.state.hovered_row); }},
        {"AddRoute writes the first unrouted pair at amount 0", nullptr, ModMessage::of(Kind::AddRoute),
         Outcome::Apply, {{"Mod 4 Src", kEnv1}, {"Mod 4 Dst", kPitch}, {"Mod 4 Amt", 0.0f}}, nullptr},
        {"AddRoute counts a bypassed route as routed",
         [](Fixture& f) {
             // Fills slot 4 with Env 1 to Pitch, the pair AddRoute would otherwise choose.
             // Bypassed or not, it counts as taken, so the search moves on to Pan and the write
             // goes to slot 5.
             f.matrix.slots[3].src->set_index(kEnv1);
             f.matrix.slots[3].dst->set_index(kPitch);
             f.matrix.slots[3].byp->set_value(true);
         },
         ModMessage::of(Kind::AddRoute), Outcome::Apply,
         {{"Mod 5 Src", kEnv1}, {"Mod 5 Dst", kPan}, {"Mod 5 Amt", 0.0f}}, nullptr},
        {"AddRoute walks the offered sources in their order",
         [](Fixture& f) { f.state.offered_sources = std::vector<uint8_t>{kLfo1, kEnv1}; },
         ModMessage::of(Kind::AddRoute), Outcome::Apply,
         {{"Mod 4 Src", kLfo1}, {"Mod 4 Dst", kPitch}, {"Mod 4 Amt", 0.0f}}, nullptr},
        {"AddRoute with every slot used does nothing and says nothing", [](Fixture& f) { fill_all_slots(f.matrix); },
         ModMessage::of(Kind::AddRoute), Outcome::None, {},
         [](const Fixture& f) { EXPECT_FALSE(f.state.notice_text); }},
        {"ClearSlot empties only the destination", nullptr, ModMessage::row(Kind::ClearSlot, 1), Outcome::Apply,
         {{"Mod 2 Dst", 0.0f}}, nullptr},
        {"ClearSlot beyond the slots is ignored", nullptr, ModMessage::row(Kind::ClearSlot, 9), Outcome::None, {},
         nullptr},
        {"OpenModPage drops the notice", [](Fixture& f) { show_notice(f.state, "x", true); },
         ModMessage::of(Kind::OpenModPage), Outcome::OpenModPage, {},
         [](const Fixture& f) { EXPECT_FALSE(f.state.notice_text); }},
    };
}

// Each row runs setup, message, outcome, then check. Apply's writes are compared but not carried
// out, so check sees the state after the message and a matrix still as setup left it.
TEST(UpdateModulation, EachMessageGivesItsActionAndState) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        Fixture f;
        if (row.setup) row.setup(f);
        const auto action = update_modulation(f.state, row.message, f.matrix);
        switch (row.outcome) {
            case Outcome::None:
                EXPECT_FALSE(action);
                break;
            case Outcome::Forward:
                // ASSERT stops before an absent action is dereferenced below. It also leaves the
                // whole test, so the rows after a failing one do not run.
                ASSERT_TRUE(action);
                EXPECT_EQ(action->kind, ModAction::Kind::Forward);
                EXPECT_EQ(action->gesture, row.message.gesture);
                break;
            case Outcome::Apply:
                ASSERT_TRUE(action);
                EXPECT_EQ(action->kind, ModAction::Kind::Apply);
                EXPECT_EQ(writes_of(action->updates), row.writes);
                break;
            case Outcome::OpenModPage:
                ASSERT_TRUE(action);
                EXPECT_EQ(action->kind, ModAction::Kind::OpenModPage);
                break;
        }
        // Runs for every outcome, since a message that gives no action may still have changed the
        // state.
        if (row.check) row.check(f);
    }
}

TEST(UpdateModulation, ClearSlotLeavesTheSlotsOtherValues) {
    Fixture f;
    // Set to a value other than the default, so that a clear which reset the whole slot would
    // show.
    f.matrix.slots[1].flip->set_value(true);
    const auto action = update_modulation(f.state, ModMessage::row(Kind::ClearSlot, 1), f.matrix);
    ASSERT_TRUE(action);
    // update_modulation only returns the writes; the caller has to apply them, as done here before
    // the slots are read back.
    for (const auto& u : action->updates) u.target->set_normalized(u.normalized);
    const auto slots = read_mod_slots(f.matrix);
    EXPECT_EQ(slots[1].destination, 0);
    EXPECT_EQ(slots[1].source, kLfo1);
    EXPECT_FLOAT_EQ(slots[1].amount, 0.3f);
    EXPECT_TRUE(slots[1].flip);
    // Only the destination decides whether a slot is in use: index 1 drops out of the list
    // although its source and amount are still there.
    EXPECT_EQ(collect_slot_indices(slots), (std::vector<size_t>{0, 2}));
}

// A whole road: press a chip, move onto a knob, release; then the same chip as a click.
TEST(UpdateModulation, DragOntoATargetThenClickToArm) {
    Fixture f;
    // Returns the action without applying its writes, so the matrix stays as base_matrix made it
    // for the whole test.
    auto send = [&](ModMessage m) { return update_modulation(f.state, m, f.matrix); };
    send(ModMessage::cursor_moved({100, 500}));
    send(ModMessage::source(Kind::SourcePressed, kEnv2));
    send(ModMessage::cursor_moved({300, 200}));
    send(ModMessage::target(Kind::TargetEntered, kReso));
    auto action = send(ModMessage::of(Kind::SourceReleased));
    ASSERT_TRUE(action);
    EXPECT_EQ(writes_of(action->updates), (std::vector<Write>{{"Mod 4 Src", kEnv2}, {"Mod 4 Dst", kReso}, {"Mod 4 Amt", 0.5f}}));

    // The knob moves away under the still cursor; the next press on a chip must arm, not route.
    send(ModMessage::cursor_moved({101, 500}));
    // No TargetExited was sent for Reso, so this press has to forget it. Env 2 to Reso was never
    // applied to the matrix, so a remembered target would make the release below return writes and
    // fail the test.
    send(ModMessage::source(Kind::SourcePressed, kEnv2));
    EXPECT_FALSE(send(ModMessage::of(Kind::SourceReleased)));
    EXPECT_EQ(f.state.armed, kEnv2);
}

// The end is exclusive: the notice is live at 3999 ms and gone at 4000. The text outlives it, so
// whatever shows a notice must ask notice_live() and not just test for text.
TEST(Notice, ExpiresAfterFourSecondsButStaysStored) {
    Fixture f;
    show_notice(f.state, "Copied the sound to the clipboard", false);
    EXPECT_TRUE(f.state.notice_live());
    f.clock.advance(3999.0);
    EXPECT_TRUE(f.state.notice_live());
    f.clock.advance(1.0);
    EXPECT_FALSE(f.state.notice_live());
    EXPECT_EQ(f.state.notice_text, "Copied the sound to the clipboard");
}

TEST(TargetHighlight, FollowsRowFlashDragAndHoveredSource) {
    struct Case {
        const char* name;
        std::function<void(Fixture&)> setup;
        uint8_t dest;
        bool lit;
    };
    // Cutoff is lit through slot index 1, so hovering row 1 lights it and row 0, which holds Env 1
    // to Amp, does not. A flash whose end equals the present time is already over. A hovered
    // target alone is not enough; it needs a drag as well.
    const std::vector<Case> cases = {
        {"idle", nullptr, kCutoff, false},
        {"its routing row hovered", [](Fixture& f) { f.state.hovered_row = 1; }, kCutoff, true},
        {"another row hovered", [](Fixture& f) { f.state.hovered_row = 0; }, kCutoff, false},
        {"flashing", [](Fixture& f) { f.state.flash_dest = kCutoff; f.state.flash_until = f.clock.now() + 1; },
         kCutoff, true},
        {"flash expired", [](Fixture& f) { f.state.flash_dest = kCutoff; f.state.flash_until = f.clock.now(); },
         kCutoff, false},
        {"hovered while dragging", [](Fixture& f) { dragging(f, kEnv2, kPan); }, kPan, true},
        {"hovered without a drag", [](Fixture& f) { f.state.hovered_target = kPan; }, kPan, false},
        {"routed from the hovered chip", [](Fixture& f) { f.state.hovered_source = kLfo1; }, kCutoff, true},
        {"routed from the hovered chip, bypassed",
         [](Fixture& f) {
             // A bypassed route still shows where its source leads, so it lights the target like
             // an active one.
             f.state.hovered_source = kLfo1;
             f.matrix.slots[1].byp->set_value(true);
         },
         kCutoff, true},
        {"not routed from the hovered chip", [](Fixture& f) { f.state.hovered_source = kEnv2; }, kCutoff, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        if (c.setup) c.setup(f);
        EXPECT_EQ(is_target_highlighted(f.state, c.dest, f.matrix), c.lit);
    }
}

// Checks the plain filter and the subscription built on it against one table, so the two cannot
// drift apart.
TEST(DragFilter, MapsEveryEventKindWhetherCapturedOrNot) {
    ui::KeyInfo escape;
    escape.named = ui::NamedKey::Escape;
    ui::KeyInfo enter;
    enter.named = ui::NamedKey::Enter;
    struct Case {
        ui::Event event;
        std::optional<ModMessage> message;
    };
    // Only the left button's release ends a drag, and Escape counts on the press alone. Were its
    // release mapped too, one keystroke would send two Dismiss messages: the first would end the
    // drag and the second would disarm the source.
    const std::vector<Case> cases = {
        {ui::CursorMoved{{3, 4}}, ModMessage::cursor_moved({3, 4})},
        {ui::CursorEntered{}, std::nullopt},
        {ui::CursorLeft{}, ModMessage::of(Kind::DragCancelled)},
        {ui::ButtonPressed{ui::MouseButton::Left}, std::nullopt},
        {ui::ButtonReleased{ui::MouseButton::Left}, ModMessage::of(Kind::SourceReleased)},
        {ui::ButtonReleased{ui::MouseButton::Right}, std::nullopt},
        {ui::WheelScrolled{}, std::nullopt},
        {ui::KeyPressed{escape}, ModMessage::of(Kind::Dismiss)},
        {ui::KeyPressed{enter}, std::nullopt},
        {ui::KeyReleased{escape}, std::nullopt},
        {ui::ModifiersChanged{}, std::nullopt},
        {ui::WindowMoved{}, std::nullopt},
        {ui::WindowResized{}, std::nullopt},
        {ui::WindowFocusLost{}, std::nullopt},
    };
    auto sub = mod_drag_subscription<ModMessage>([](ModMessage m) { return m; });
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mod_drag_event_filter(cases[i].event), cases[i].message);
        // The widget under the cursor may capture an event first. A release captured by a knob
        // must still reach the model, or the drag would never end.
        for (ui::Status status : {ui::Status::Ignored, ui::Status::Captured})
            EXPECT_EQ(sub(cases[i].event, status), cases[i].message);
    }
}

TEST(SlotReadout, OutOfRangeIndicesReadAsEmptyOrNone) {
    using korvane::params::mod_slot_values;
    struct Case {
        // Raw parameter indices as stored, which may lie outside the enumerations.
        int src, dst, via;
        uint8_t source, dest, via_source;
    };
    // Sources are valid from 0 to 12 and destinations from 0 to 38; anything else reads as 0. Via
    // is shifted by one, with 0 meaning none: 1 reads as source 0 and 13 as source 12, while 14
    // and -1 read as kNoSource.
    const std::vector<Case> cases = {
        {0, 0, 0, 0, 0, kNoSource},   {12, 38, 13, 12, 38, 12}, {13, 39, 14, 0, 0, kNoSource},
        {-1, -1, -1, 0, 0, kNoSource}, {4, 1, 1, 4, 1, 0},
    };
    for (const Case& c : cases) {
        const ModSlotValues v = mod_slot_values(c.src, c.dst, 0.5f, c.via, false, false);
        EXPECT_EQ(v.source, c.source);
        EXPECT_EQ(v.destination, c.dest);
        EXPECT_EQ(v.via, c.via_source);
    }
}

TEST(Routes, ToDestsAndOfArmedKeepSlotOrder) {
    Fixture f;
    // Adds a second route to Cutoff in slot index 6, after the one to Pitch at index 2, so that
    // slot order and destination order give different results. Its amount is left at 0.
    f.matrix.slots[6].src->set_index(kVelocity);
    f.matrix.slots[6].dst->set_index(kCutoff);
    const auto slots = read_mod_slots(f.matrix);
    const uint8_t dests[] = {kCutoff, kPitch};
    // The result follows the slots and not the order of dests: Cutoff, Pitch, Cutoff at indices 1,
    // 2 and 6. Env 1 to Amp is left out because Amp was not asked for, and the route with amount 0
    // is kept.
    EXPECT_EQ(routes_to_dests(slots, dests), (std::vector<RouteToDest>{{1, 0.3f, kCutoff, kLfo1},
                                                                        {2, 0.2f, kPitch, kEnv2},
                                                                        {6, 0.0f, kCutoff, kVelocity}}));
    // With nothing armed there is no filtering: all slots come back, the empty ones included.
    EXPECT_EQ(slots_of_armed(slots, f.state).size(), kSlotCount);
    f.state.armed = kVelocity;
    const auto armed = slots_of_armed(slots, f.state);
    // ASSERT guards the armed[0] access below, which would be out of bounds on an empty result.
    ASSERT_EQ(armed.size(), 1u);
    EXPECT_EQ(armed[0].destination, kCutoff);
}

}  // namespace
