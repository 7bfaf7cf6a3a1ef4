// The knob: its size, what each gesture sequence sends (checked row by row, each row balanced),
// its cursor, and what it draws.
#include <cmath>
#include <numbers>

#include "lumbrel/widgets/knob.h"
#include "tests/widgets/kit_fixture.h"

namespace {
using namespace kit_test;
using lumbrel::Knob;

constexpr float kPi = std::numbers::pi_v<float>;

// One gesture sequence and what it must send. The functions run in the order setup, knob, steps,
// expected, on a Params that belongs to this run alone.
struct Row {
    const char* name;
    // Builds the knob after setup has run, from the same Params that expected will get.
    std::function<Knob(Params&)> knob;
    // Changes parameters before the knob and the harness exist, so that these changes are not part
    // of a drag. It may be null, which leaves the Params as constructed.
    std::function<void(Params&)> setup;
    std::function<void(Harness&)> steps;
    // Takes the Params because a ParamGesture is built from a parameter's address: a list made
    // once for the whole table could not name the parameters of a later run.
    std::function<std::vector<ParamGesture>(Params&)> expected;
};

// The simplest knob, which the other builders extend. It is given the address of the parameter, so
// the Params must outlive the knob. The unnamed first argument only keeps the call in line with
// the other builders.
Knob plain_knob(Params&, plug::Param& param) {
    Knob k;
    k.param = {&param};
    k.size = 40;  // at the origin: bounds 40 × 40, centre (20, 20), ring radius 14
    return k;
}
// The cutoff knob with a modulation ring whose target is the amount. A press at (34, 20) is 14 px
// right of the centre, so on the ring, and drags the amount; a press at (20, 20) drags the cutoff.
Knob ring_knob(Params& p) {
    Knob k = plain_knob(p, p.cutoff);
    k.mod_range = lumbrel::KnobModRange{{ui::rgb(90, 200, 120)}, 0.3f, 0.7f};
    k.ring_target = p.ref(p.amount);
    return k;
}
// An armed source: a click adds the routing (wave to the last variant stands for the slot's
// writes), a drag writes it with amount 0 and drags the amount.
Knob armed_knob(Params& p, bool with_drag_updates) {
    Knob k = ring_knob(p);
    lumbrel::KnobRouteArm arm;
    // Without drag updates the arm stands for a route that already exists: a drag then writes
    // nothing first and moves the amount from its present value.
    if (with_drag_updates) arm.drag_updates = {{&p.wave, 1.0f}};
    // The two values differ from what a drag would write, so a row can tell from the gestures
    // alone whether the knob took the sequence for a click or for a drag.
    arm.click_updates = {{&p.wave, 1.0f}, {&p.amount, 0.75f}};
    arm.amount = p.ref(p.amount);
    k.route_arm = arm;
    return k;
}

// Short forms for the expected lists. The values are normalized, 0 to 1, whatever the range of the
// parameter: cutoff set to plain 80 is 0.8 here.
auto B = [](plug::Param& p) { return ParamGesture::begin({&p}); };
auto S = [](plug::Param& p, float v) { return ParamGesture::set({&p}, v); };
auto E = [](plug::Param& p) { return ParamGesture::end({&p}); };
// A value sent on its own, outside a Begin and End pair. An armed click is two of these and
// nothing else.
auto O = [](plug::Param& p, float v) { return ParamGesture::set_once({&p}, v); };

// Moves the pointer vertically by dy pixels. Negative is up, which raises the value.
void drag(Harness& h, float dy) { h.drag(dy); }

// The numbers in the rows follow from 300 px for the whole travel: 30 px are 0.1, or 0.02 with
// Shift. Cutoff and amount start at 0.5, so 30 px up give 0.6. The amount's plain 0 is 0.5 and its
// plain 0.8 is 0.9, which 30 px more take to 1.0.
TEST(KnobGestures, EachSequenceSendsItsGesturesAndEveryBeginGetsItsEnd) {
    // A Set is expected only where the value changes. Going 300 px up from 0.5 clamps to 1.0, 30
    // px more send nothing, and 30 px back give 0.9 at once, so the overshoot must not be stored.
    // The far release moves 170 px down, more than the 150 px that 0.5 is worth, hence 0.0. On the
    // ring, the move from x = 34 to 40 has no vertical part and sends nothing.
    const Row rows[] = {
        {"a drag up 30 px moves a tenth", [](Params& p) { return plain_knob(p, p.cutoff); }, nullptr,
         [](Harness& h) { h.move(20, 20); h.press(); drag(h, -30); h.release(); },
         [](Params& p) { return std::vector{B(p.cutoff), S(p.cutoff, 0.6f), E(p.cutoff)}; }},
        {"Shift drags a fifth as far", [](Params& p) { return plain_knob(p, p.cutoff); }, nullptr,
         [](Harness& h) { h.modifiers(true, false); h.move(20, 20); h.press(); drag(h, -30); h.release(); },
         [](Params& p) { return std::vector{B(p.cutoff), S(p.cutoff, 0.52f), E(p.cutoff)}; }},
        {"past the top clamps, and reversing moves back at once", [](Params& p) { return plain_knob(p, p.cutoff); },
         nullptr, [](Harness& h) { h.move(20, 20); h.press(); drag(h, -300); drag(h, -30); drag(h, 30); h.release(); },
         [](Params& p) { return std::vector{B(p.cutoff), S(p.cutoff, 1.0f), S(p.cutoff, 0.9f), E(p.cutoff)}; }},
        {"a release far away still ends the drag", [](Params& p) { return plain_knob(p, p.cutoff); }, nullptr,
         [](Harness& h) { h.move(20, 20); h.press(); h.move(250, 190); h.leave(); h.release(); },
         [](Params& p) { return std::vector{B(p.cutoff), S(p.cutoff, 0.0f), E(p.cutoff)}; }},
        {"the right and bottom edges lie outside, the top left corner inside",
         [](Params& p) { return plain_knob(p, p.cutoff); }, nullptr,
         [](Harness& h) {
             // The bounds are half open: x = 40 and then y = 40 are the first coordinates outside
             // a knob of 40 px, so these two clicks must send nothing.
             h.click(40, 20);
             h.click(20, 40);
             // Puts the last click well apart from the two before it, so that it cannot count as
             // part of a double click, which would add a reset to the expected Begin and End.
             h.clock.advance(1000);
             h.click(0, 0);
         },
         [](Params& p) { return std::vector{B(p.cutoff), E(p.cutoff)}; }},
        {"Ctrl-click resets and starts no drag", [](Params& p) { return plain_knob(p, p.cutoff); },
         [](Params& p) { p.cutoff.set_plain(80); },
         [](Harness& h) { h.modifiers(false, true); h.click(20, 20); drag(h, -30); },
         [](Params& p) { return std::vector{B(p.cutoff), S(p.cutoff, 0.5f), E(p.cutoff)}; }},
        {"a double click resets after the first click's drag, a triple click drags",
         [](Params& p) { return plain_knob(p, p.cutoff); }, [](Params& p) { p.cutoff.set_plain(80); },
         [](Harness& h) {
             // The first click of the pair is an ordinary press without movement, so it sends a
             // Begin and an End with no Set between them.
             h.click(20, 20);
             h.clock.advance(100);
             // Two pixels away from the first click and still a double click: the pointer need not
             // stand perfectly still.
             h.click(22, 22);
             h.clock.advance(100);
             h.move(21, 21);
             // The third press in quick succession must start a drag and not reset again. The 3 px
             // that follow are worth 0.01.
             h.press();
             drag(h, -3);
             h.release();
         },
         [](Params& p) {
             // The three pairs are the first click, the reset and the drag. The last Set is 0.51,
             // not 0.81, so the drag has to start from the value that the reset wrote.
             return std::vector{B(p.cutoff), E(p.cutoff), B(p.cutoff), S(p.cutoff, 0.5f), E(p.cutoff),
                                B(p.cutoff), S(p.cutoff, 0.51f), E(p.cutoff)};
         }},
        {"an integer moves only past half a step", [](Params& p) { return plain_knob(p, p.octave); }, nullptr,
         [](Harness& h) { h.move(20, 20); h.press(); drag(h, -30); drag(h, -30); drag(h, -3); h.release(); },
         [](Params& p) { return std::vector{B(p.octave), S(p.octave, 0.75f), E(p.octave)}; }},
        {"wheel: a line of a float is 2 %", [](Params& p) { return plain_knob(p, p.cutoff); }, nullptr,
         [](Harness& h) { h.move(20, 20); h.wheel(1); },
         [](Params& p) { return std::vector{B(p.cutoff), S(p.cutoff, 0.52f), E(p.cutoff)}; }},
        {"wheel with Shift on a float is finer", [](Params& p) { return plain_knob(p, p.cutoff); }, nullptr,
         [](Harness& h) { h.modifiers(true, false); h.move(20, 20); h.wheel(-1); },
         [](Params& p) { return std::vector{B(p.cutoff), S(p.cutoff, 0.496f), E(p.cutoff)}; }},
        {"wheel: a line of an enumeration is one variant", [](Params& p) { return plain_knob(p, p.wave); }, nullptr,
         [](Harness& h) { h.move(20, 20); h.wheel(1); },
         [](Params& p) { return std::vector{B(p.wave), S(p.wave, 2.0f / 3.0f), E(p.wave)}; }},
        {"small wheel steps add up until the value steps", [](Params& p) { return plain_knob(p, p.octave); }, nullptr,
         [](Harness& h) {
             h.move(20, 20);
             // None of the steps has to be enough alone; what is left of one must be carried to
             // the next. The four together make one step of the integer, from 0.5 to 0.75, and
             // send one Set.
             for (int i = 0; i < 4; ++i) h.wheel(10, ui::WheelScrolled::Unit::Pixels);
         },
         [](Params& p) { return std::vector{B(p.octave), S(p.octave, 0.75f), E(p.octave)}; }},
        {"wheel outside the knob or during a drag is ignored", [](Params& p) { return plain_knob(p, p.cutoff); },
         nullptr, [](Harness& h) { h.move(100, 100); h.wheel(3); h.move(20, 20); h.press(); h.wheel(3); h.release(); },
         [](Params& p) { return std::vector{B(p.cutoff), E(p.cutoff)}; }},
        {"a press on the ring drags the amount, with a Set whenever it moves", ring_knob, nullptr,
         [](Harness& h) { h.move(34, 20); h.press(); h.move(40, 20); h.move(40, -10); h.release(); },
         [](Params& p) { return std::vector{B(p.amount), S(p.amount, 0.6f), E(p.amount)}; }},
        {"the ring's amount held at its end sends no more Sets", ring_knob, nullptr,
         [](Harness& h) { h.move(34, 20); h.press(); drag(h, -300); drag(h, -30); drag(h, 30); h.release(); },
         [](Params& p) { return std::vector{B(p.amount), S(p.amount, 1.0f), S(p.amount, 0.9f), E(p.amount)}; }},
        {"inside the ring the value is dragged", ring_knob, nullptr,
         [](Harness& h) { h.move(20, 20); h.press(); drag(h, -30); h.release(); },
         [](Params& p) { return std::vector{B(p.cutoff), S(p.cutoff, 0.6f), E(p.cutoff)}; }},
        {"armed: a click sends the click updates", [](Params& p) { return armed_knob(p, true); }, nullptr,
         [](Harness& h) { h.move(20, 20); h.press(); drag(h, -2); h.release(); },
         [](Params& p) { return std::vector{O(p.wave, 1.0f), O(p.amount, 0.75f)}; }},
        {"armed: past 3 px the drag updates go once and the amount drags from 0, this move included",
         [](Params& p) { return armed_knob(p, true); }, [](Params& p) { p.amount.set_plain(0.8f); },
         [](Harness& h) { h.move(20, 20); h.press(); drag(h, -1); drag(h, -30); drag(h, -30); h.release(); },
         [](Params& p) {
             // The updates come before the Begin, so the route is there when its amount starts to
             // move. The first Set is 0.6, which is plain 0 at 0.5 plus the 30 px of the move that
             // crossed the 3 px. Starting from the 0.8 of the setup would give 1.0.
             return std::vector{O(p.wave, 1.0f), B(p.amount), S(p.amount, 0.6f), S(p.amount, 0.7f), E(p.amount)};
         }},
        {"armed on an existing route: the amount drags from its value",
         [](Params& p) { return armed_knob(p, false); }, [](Params& p) { p.amount.set_plain(0.8f); },
         [](Harness& h) { h.move(20, 20); h.press(); drag(h, -30); h.release(); },
         [](Params& p) { return std::vector{B(p.amount), S(p.amount, 1.0f), E(p.amount)}; }},
        {"the window's focus lost mid-drag: the End, and moving on sends nothing",
         [](Params& p) { return plain_knob(p, p.cutoff); }, nullptr,
         [](Harness& h) { h.move(20, 20); h.press(); drag(h, -30); h.focus_lost(); drag(h, -30); h.release(); },
         [](Params& p) { return std::vector{B(p.cutoff), S(p.cutoff, 0.6f), E(p.cutoff)}; }},
        {"armed: the focus lost before 3 px is no click", [](Params& p) { return armed_knob(p, true); }, nullptr,
         [](Harness& h) { h.move(20, 20); h.press(); drag(h, -2); h.focus_lost(); drag(h, -30); h.release(); },
         [](Params&) { return std::vector<ParamGesture>{}; }},
        {"a disabled knob sends nothing",
         [](Params& p) {
             // Built inline because no other row needs it. The steps try both a drag and the
             // wheel, as a disabled knob has to ignore the two alike.
             Knob k = plain_knob(p, p.cutoff);
             k.disabled = true;
             return k;
         },
         nullptr, [](Harness& h) { h.move(20, 20); h.press(); drag(h, -30); h.release(); h.wheel(1); },
         [](Params&) { return std::vector<ParamGesture>{}; }},
    };
    for (const Row& row : rows) {
        // The same gestures must come out whether or not the knob can lock the cursor, so the
        // expected list is shared by both runs.
        for (bool locked : {false, true}) {
            // Fresh for each run, since the gestures change the parameters: the second run would
            // otherwise start from the values that the first one left.
            Params p;
            if (row.setup) row.setup(p);
            Knob k = row.knob(p);
            // The view refers to k and the knob to p, so both are declared before the harness and
            // outlive it.
            Harness h([&] { return lumbrel::knob(k); });
            // Has to be set before the steps, as the press decides how the drag treats the cursor.
            // Where it is readable, the drag hides it.
            h.cursor.readable = locked;
            row.steps(h);
            const std::string name = std::string(row.name) + (locked ? " (cursor locked)" : "");
            expect_gestures(h.received(), row.expected(p), name);
            // Checked apart from the list, so that a row whose own expected list lacks an End
            // fails too.
            EXPECT_EQ(balance_error(h.received()), "") << name;
            // A locked drag hides the cursor. Whichever way the sequence ended, by a release, a
            // lost focus or an ignored press, it must be showing again.
            EXPECT_TRUE(h.cursor.visible()) << name;
        }
    }
}

// The view reads the binding through a pointer, so the same knob can change its parameter between
// two moves of one drag.
TEST(KnobGestures, ABindingChangedMidDragEndsTheOldParameter) {
    Params p;
    plug::Param* bound = &p.cutoff;
    Harness h([&] { return lumbrel::knob(plain_knob(p, *bound)); });
    h.move(20, 20);
    h.press();
    drag(h, -30);
    bound = &p.octave;
    // The new binding reaches the knob only when the view is built again, and this has to happen
    // before the next move.
    h.ui().rebuild();
    drag(h, -30);
    h.release();
    // The End belongs to the cutoff, which got the Begin. The octave gets nothing, not even a
    // Begin: the rest of the drag is not handed over to it.
    expect_gestures(h.received(), {B(p.cutoff), S(p.cutoff, 0.6f), E(p.cutoff)});
    EXPECT_TRUE(h.cursor.visible());
}

// The host restores a saved state in the middle of a drag: the restore wins. The release (the
// window reports the pointer where it is first) sends no value from before it, and moving on
// drags from the restored value. A value that reaches the parameter otherwise (the drag's own,
// applied late) is no new start.
TEST(KnobGestures, AStateRestoredMidDragIsTheDragsNewStart) {
    struct RestoreRow {
        const char* name;
        std::function<Knob(Params&)> knob;
        // Where the drag starts, which selects what is dragged: the centre for the value, (34, 20)
        // for the ring's amount.
        ui::Point press;
        // Returns a reference, because the test writes to the very parameter that the knob is
        // bound to. A plain function pointer is enough, as the lambdas capture nothing.
        plug::Param& (*dragged)(Params&);
        bool restored;      // the parameter goes to 0.3 by a restore, or else by a plain set
        float moves_after;  // pixels after it, 0 for none
        // The one Set expected after the change, or none when the drag is released without moving
        // on.
        std::optional<float> sent_after;
    };
    // The return type is spelled out: without it the lambda would return by value, and would not
    // convert to the function pointer in the row.
    const auto cutoff = [](Params& p) -> plug::Param& { return p.cutoff; };
    const auto amount = [](Params& p) -> plug::Param& { return p.amount; };
    const auto value_knob = [](Params& p) { return plain_knob(p, p.cutoff); };
    // The drag has reached 0.6 when the parameter goes to 0.3. After a restore, 30 px more start
    // from 0.3 and give 0.4. After a plain set they continue from the drag's own 0.6 and give 0.7.
    const RestoreRow rows[] = {
        {"a value drag released at once", value_knob, {20, 20}, cutoff, true, 0, std::nullopt},
        {"a value drag moved on", value_knob, {20, 20}, cutoff, true, -30, 0.4f},
        {"an amount drag released at once", ring_knob, {34, 20}, amount, true, 0, std::nullopt},
        {"an amount drag moved on", ring_knob, {34, 20}, amount, true, -30, 0.4f},
        {"a value drag whose parameter changed without a restore", value_knob, {20, 20}, cutoff, false, -30, 0.7f},
        {"an amount drag whose parameter changed without a restore", ring_knob, {34, 20}, amount, false, -30, 0.7f},
    };
    for (const RestoreRow& row : rows) {
        for (bool locked : {false, true}) {
            const std::string name = std::string(row.name) + (locked ? " (cursor locked)" : "");
            Params p;
            plug::Param& param = row.dragged(p);
            Knob k = row.knob(p);
            Harness h([&] { return lumbrel::knob(k); });
            h.cursor.readable = locked;
            h.move(row.press.x, row.press.y);
            h.press();
            drag(h, -30);
            param.set_normalized(0.3f);
            // This mark is the only difference between the two kinds of row. It comes after the
            // value, so the knob finds 0.3 in place once it sees the restore.
            if (row.restored) param.mark_restored();
            drag(h, row.moves_after);
            // A move by nothing, like the one a window reports just before a release. It must not
            // send the drag's old value over the restored one.
            drag(h, 0);
            h.release();
            // The Begin and the first Set come from before the change, so they are the same in the
            // six rows. The drag stays one gesture throughout, with a single End and no second
            // Begin.
            std::vector<ParamGesture> expected{B(param), S(param, 0.6f)};
            if (row.sent_after) expected.push_back(S(param, *row.sent_after));
            expected.push_back(E(param));
            expect_gestures(h.received(), expected, name);
            EXPECT_EQ(balance_error(h.received()), "") << name;
            EXPECT_TRUE(h.cursor.visible()) << name;
        }
    }
}

// Follows the cursor's kind through hovering, a locked drag and an unlocked one. The harness
// starts with a readable cursor, so the first press hides it.
TEST(KnobCursor, FollowsTheDragAndTheRing) {
    Params p;
    Harness h([&] { return lumbrel::knob(ring_knob(p)); });
    h.move(100, 100);
    EXPECT_EQ(h.cursor_kind(), ui::CursorKind::Default);
    h.move(20, 20);
    EXPECT_EQ(h.cursor_kind(), ui::CursorKind::Pointer);
    h.move(34, 20);
    EXPECT_EQ(h.cursor_kind(), ui::CursorKind::ResizeVertical);
    h.move(20, 20);
    h.press();
    EXPECT_EQ(h.cursor_kind(), ui::CursorKind::Hidden);
    h.release();
    h.cursor.readable = false;
    h.press();
    EXPECT_EQ(h.cursor_kind(), ui::CursorKind::Pointer);  // unlocked: the cursor stays visible
    h.release();
}

// The size is the face plus its texts. A text line makes the knob 12 px wider and adds a gap of 3
// px and 15 px of height: 40 + 3 + 15 = 58. The label is a second line of 15 px, which gives 73,
// and shares the width.
TEST(KnobLayout, SizesByItsTexts) {
    Params p;
    Knob k = plain_knob(p, p.cutoff);
    EXPECT_EQ(lumbrel::knob_size(k), (ui::Size{40, 40}));
    k.show_value = true;
    EXPECT_EQ(lumbrel::knob_size(k), (ui::Size{52, 58}));
    k.label = "Cutoff";
    EXPECT_EQ(lumbrel::knob_size(k), (ui::Size{52, 73}));
}

// Angles are measured clockwise from the top. The travel covers three quarters of a turn, 5π/4 + t
// · 3π/2, so the middle is 2π, straight up. The end is not wrapped back below 2π, so a larger
// value always has the larger angle.
TEST(KnobAngles, RunClockwiseFromHalfPastSeven) {
    EXPECT_FLOAT_EQ(lumbrel::knob_angle(0.0f), 5 * kPi / 4);
    EXPECT_FLOAT_EQ(lumbrel::knob_angle(0.5f), 2 * kPi);
    EXPECT_FLOAT_EQ(lumbrel::knob_angle(1.0f), 11 * kPi / 4);
}

// ---- drawing

struct Drawn {
    // Owns the recorded commands that the two lists below point into, so the pointers are good
    // only while the recording lives.
    ui::Recording rec;
    std::vector<const ui::draw::StrokePath*> strokes;
    std::vector<const ui::draw::FillQuad*> quads;
};
// The state comes from the caller and is kept between calls, as the face cache in it is under
// test. The lists are filled after drawing, when the recording is complete.
Drawn draw(const Knob& k, lumbrel::KnobState& state, ui::Rect bounds = {0, 0, 40, 40}) {
    Drawn d;
    ui::RecordingCanvas canvas(d.rec);
    lumbrel::draw_knob(k, state, canvas, bounds, ui::Cursor::unavailable());
    d.strokes = d.rec.all<ui::draw::StrokePath>();
    d.quads = d.rec.all<ui::draw::FillQuad>();
    return d;
}
// The strokes that are arcs of radius r.
std::vector<const ui::Path::Command*> arcs(const Drawn& d, float r) {
    std::vector<const ui::Path::Command*> out;
    // An arc command holds its radius in v[2] and its start and end angles in v[3] and v[4].
    for (auto* s : d.strokes)
        for (const auto& c : s->path.commands())
            if (c.op == ui::Path::Op::Arc && std::abs(c.v[2] - r) < 1e-4f) out.push_back(&c);
    return out;
}

TEST(KnobDrawing, TrackValueArcAndNoArcAtTheOrigin) {
    Params p;
    lumbrel::KnobState state;
    Knob k = plain_knob(p, p.cutoff);
    auto d = draw(k, state);
    ASSERT_EQ(arcs(d, 17).size(), 2u);  // track and value arc at R = 40/2 - 3
    // The track is stroked first and the value arc over it; the other order would hide the value.
    EXPECT_EQ(d.strokes[0]->stroke.paint.background.color, ui::rgb(36, 40, 45));
    EXPECT_EQ(d.strokes[1]->stroke.paint.background.color, k.accent);

    k.bipolar = true;  // 0.5 is the bipolar origin: no value arc
    EXPECT_EQ(arcs(draw(k, state), 17).size(), 1u);
    p.cutoff.set_plain(0.05f);  // within 0.001 of 0
    // Moves the origin back to 0. With the bipolar origin at 0.5, a value this low would have a
    // long arc.
    k.bipolar = false;
    EXPECT_EQ(arcs(draw(k, state), 17).size(), 1u);
}

TEST(KnobDrawing, TheModulationRingClampsItsEndsAndItsDot) {
    Params p;
    lumbrel::KnobState state;
    Knob k = ring_knob(p);
    k.mod_range = lumbrel::KnobModRange{{ui::rgb(1, 2, 3), ui::rgb(4, 5, 6)}, 1.4f, -0.2f};
    k.live_value = 3.0f;
    auto d = draw(k, state);
    auto ring = arcs(d, 14);
    ASSERT_EQ(ring.size(), 1u);
    // Ends in reverse order and outside 0..1: the whole travel, in grey for two colours.
    EXPECT_NEAR(ring[0]->v[3], 5 * kPi / 4 - kPi / 2, 1e-5f);
    EXPECT_NEAR(ring[0]->v[4], 11 * kPi / 4 - kPi / 2, 1e-5f);
    EXPECT_EQ(d.strokes.back()->stroke.paint.background.color, ui::rgb(154, 160, 168));
    // The live dot sits at the end of the travel, on the ring.
    const ui::Quad& dot = d.quads.back()->quad;
    // The live value 3.0 clamps to 1. At 11π/4 the sine is 0.707 and the cosine -0.707, so the
    // dot's centre is near (29.9, 29.9), low on the right.
    const ui::Point end{20 + 14 * std::sin(11 * kPi / 4), 20 - 14 * std::cos(11 * kPi / 4)};
    // The dot is 5 px across, so its centre is 2.5 px from its corner.
    EXPECT_NEAR(dot.bounds.x + 2.5f, end.x, 1e-4f);
    EXPECT_NEAR(dot.bounds.y + 2.5f, end.y, 1e-4f);
    EXPECT_EQ(dot.background.color, ui::rgb(233, 235, 238));

    // Equal ends draw a dot; not-a-number ends and a not-a-number live value draw nothing odd.
    k.mod_range = lumbrel::KnobModRange{{ui::rgb(1, 2, 3)}, NAN, NAN};
    // Clamping by comparison lets not-a-number through, since its comparisons are false. The knob
    // has to catch it before it becomes a coordinate.
    k.live_value = NAN;
    auto none = draw(k, state);
    EXPECT_TRUE(arcs(none, 14).empty());
    for (auto* q : none.quads) EXPECT_FALSE(std::isnan(q->quad.bounds.x));
}

// One state serves the five calls, and the count only grows. The repeat at the same place adds
// nothing, a shift by 10 px adds one redraw, and a new value at the shifted place adds another.
TEST(KnobDrawing, TheFaceIsCachedUntilItsKeyOrPlaceChanges) {
    Params p;
    lumbrel::KnobState state;
    Knob k = plain_knob(p, p.cutoff);
    draw(k, state);
    draw(k, state);
    EXPECT_EQ(state.face_cache.redraw_count(), 1);
    draw(k, state, {10, 0, 40, 40});
    EXPECT_EQ(state.face_cache.redraw_count(), 2);
    p.cutoff.set_plain(70);
    draw(k, state, {10, 0, 40, 40});
    EXPECT_EQ(state.face_cache.redraw_count(), 3);
}

TEST(KnobDrawing, TextsLabelAndDisabledLook) {
    Params p;
    lumbrel::KnobState state;
    Knob k = plain_knob(p, p.cutoff);
    EXPECT_TRUE(draw(k, state).rec.texts().empty());
    // The label alone is enough for two texts: the value comes first and the label below it,
    // although show_value is still off.
    k.label = "Cutoff";
    auto d = draw(k, state, {0, 0, 52, 73});
    ASSERT_EQ(d.rec.texts().size(), 2u);
    EXPECT_EQ(d.rec.texts()[1], "Cutoff");
    auto texts = d.rec.all<ui::draw::FillText>();
    EXPECT_EQ(texts[0]->style.color, ui::rgb(233, 235, 238));
    // Below the face of 40 px and the gap of 3 px, a text is anchored at the middle of its 15 px
    // line: 50.5 for the value and 65.5 for the label.
    EXPECT_FLOAT_EQ(texts[0]->anchor.y, 40 + 3 + 7.5f);
    EXPECT_FLOAT_EQ(texts[1]->anchor.y, 40 + 3 + 22.5f);

    // Disabled is combined with a highlight and a ring on purpose: it has to win over the ring,
    // and turn both texts grey.
    k.disabled = true;
    k.highlighted = true;
    k.mod_range = lumbrel::KnobModRange{{ui::rgb(1, 2, 3)}, 0.2f, 0.8f};
    auto off = draw(k, state, {0, 0, 52, 73});
    EXPECT_TRUE(arcs(off, 14).empty());  // no overlay
    for (auto* t : off.rec.all<ui::draw::FillText>()) EXPECT_EQ(t->style.color, ui::rgb(90, 96, 104));
}

}  // namespace
