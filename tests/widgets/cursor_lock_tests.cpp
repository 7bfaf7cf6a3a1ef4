// Endless drags: every hidden cursor is shown again exactly once, and every Begin reaches the host
// with its End, however the drag ends (release, a new press, the widget disabled, its state
// dropped from the view, the window's focus lost, the editor closed).
#include "lumbrel/modulation/envelope_view.h"
#include "lumbrel/modulation/lfo_shape_view.h"
#include "lumbrel/widgets/cursor_lock.h"
#include "lumbrel/widgets/knob.h"
#include "lumbrel/widgets/param_slider.h"
#include "lumbrel/widgets/segmented.h"
#include "tests/widgets/kit_fixture.h"

namespace {
using namespace kit_test;
using lumbrel::CursorLock;

// The scope holds a pointer to the fake, so the fake is declared first: members are destroyed in
// reverse order, and the scope goes before the cursor it points to.
struct CursorLockTest : ::testing::Test {
    FakeCursor cursor;
    ui::ScopedCursorControl scope{&cursor};
};

TEST_F(CursorLockTest, ALockedDragHidesOnceWarpsBackAndNeverFeedsItself) {
    // A lock keeps two anchors: the window point passed here, from which movement is measured, and
    // the screen point the cursor had, to which each warp returns it.
    CursorLock lock = lumbrel::begin_cursor_lock(10, 20, true);
    EXPECT_EQ(lock.mode, CursorLock::Mode::Locked);
    EXPECT_EQ(cursor.hides, 1);
    EXPECT_EQ(lock.screen_x, 500);
    EXPECT_EQ(lock.screen_y, 400);

    cursor.at = {520, 380};  // the cursor moved; the event reports the window point
    // The delta comes from the window points, 13 - 10 and 16 - 20. The screen position moved by
    // (20, -20), so a delta taken from it would fail here.
    EXPECT_EQ(lumbrel::cursor_lock_delta(lock, 13, 16), (ui::Point{3, -4}));
    EXPECT_EQ(cursor.warps, 1);
    EXPECT_EQ(cursor.at, (ui::ScreenPoint{500, 400}));
    // The warp's own event reports the anchor: no movement, no warp.
    EXPECT_EQ(lumbrel::cursor_lock_delta(lock, 10, 20), (ui::Point{0, 0}));
    // Answering a zero delta with another warp would produce another event at the anchor, and so
    // on without end.
    EXPECT_EQ(cursor.warps, 1);

    lumbrel::end_cursor_lock(lock);
    // Ending twice must be harmless, since several paths can end one drag: the first call leaves
    // the lock idle, the second shows nothing.
    lumbrel::end_cursor_lock(lock);
    EXPECT_EQ(cursor.shows, 1);
    EXPECT_TRUE(lock.idle());
}

TEST_F(CursorLockTest, UnlockedDragsMeasureFromTheLastPointAndLeaveTheCursorAlone) {
    for (bool ask_lock : {false, true}) {
        // Each pass has one reason not to lock: first no lock is asked for though the position is
        // readable, then one is asked for but the position is not.
        cursor.readable = ask_lock ? false : true;  // touch, or a screen position that cannot be read
        CursorLock lock = lumbrel::begin_cursor_lock(10, 20, ask_lock);
        EXPECT_EQ(lock.mode, CursorLock::Mode::Unlocked);
        EXPECT_EQ(lumbrel::cursor_lock_delta(lock, 12, 25), (ui::Point{2, 5}));
        // The last point moves along with every call: from (12, 25) this is (0, -5), where
        // measuring from the press would give (2, 0).
        EXPECT_EQ(lumbrel::cursor_lock_delta(lock, 12, 20), (ui::Point{0, -5}));
        lumbrel::release_cursor_lock(lock);
        lumbrel::end_cursor_lock(lock);
    }
    // Both passes share the fixture's cursor, so these zeros cover the two of them, including the
    // release and end calls.
    EXPECT_EQ(cursor.hides, 0);
    EXPECT_EQ(cursor.shows, 0);
    EXPECT_EQ(cursor.warps, 0);
}

// ---- whole widgets

Params params;

// A knob at the origin, 40 px, with a modulation ring whose amount a press on the ring drags.
lumbrel::Knob ring_knob(bool disabled = false) {
    lumbrel::Knob k;
    k.param = params.ref(params.cutoff);
    k.size = 40;
    k.mod_range = lumbrel::KnobModRange{{ui::rgb(90, 200, 120)}, 0.3f, 0.7f};
    // The body edits cutoff and the ring edits amount, so where the press lands decides which
    // parameter's gesture has to be balanced.
    k.ring_target = params.ref(params.amount);
    k.disabled = disabled;
    return k;
}
lumbrel::Knob armed_knob() {
    lumbrel::Knob k = ring_knob();
    k.route_arm = lumbrel::KnobRouteArm{{{&params.amount, 0.5f}}, {}, params.ref(params.amount)};
    return k;
}
lumbrel::ParamSlider slider(bool disabled = false) {
    lumbrel::ParamSlider s;
    s.param = params.ref(params.cutoff);
    s.width = 100.0f;
    s.disabled = disabled;
    return s;
}

// The LFO view's rate drag; without its rate the view only displays.
lumbrel::LfoShapeView lfo_view(bool display_only) {
    lumbrel::LfoShapeView v;
    v.width = 100.0f;
    if (!display_only) v.rate_param = params.ref(params.cutoff);
    return v;
}

enum class Start { KnobValue, KnobRing, KnobArmThenDrag, SliderFine, LfoRate };
enum class Finish { Release, ReleaseOutsideTheWindow, NewPress, Disabled, StateDropped, FocusLost, EditorClosed };

// Builds the same kind of widget for either flag, so swapping in the disabled one mid-drag changes
// the widget under the drag instead of removing it.
ui::Element<ParamGesture> widget(Start start, bool disabled) {
    switch (start) {
        case Start::KnobValue:
        case Start::KnobRing: return lumbrel::knob(ring_knob(disabled));
        case Start::KnobArmThenDrag: {
            lumbrel::Knob k = armed_knob();
            k.disabled = disabled;
            return lumbrel::knob(k);
        }
        case Start::SliderFine: return lumbrel::param_slider(slider(disabled));
        // This view is disabled by leaving out its rate parameter: the flag arrives as
        // display_only.
        case Start::LfoRate: return lumbrel::lfo_shape_view(lfo_view(disabled));
    }
    // Every enumerator returns above; this covers the path the compiler still sees after the
    // switch.
    return lumbrel::knob(ring_knob());
}

TEST(CursorBalance, EveryDragShowsItsHiddenCursorOnceAndEndsItsGestureAtTheHost) {
    const Start starts[] = {Start::KnobValue, Start::KnobRing, Start::KnobArmThenDrag, Start::SliderFine,
                            Start::LfoRate};
    const Finish finishes[] = {Finish::Release, Finish::ReleaseOutsideTheWindow, Finish::NewPress, Finish::Disabled,
                               Finish::StateDropped, Finish::FocusLost, Finish::EditorClosed};
    for (Start start : starts) {
        for (Finish finish : finishes) {
            // The numbers are enumerator positions: "start 3 finish 5" is SliderFine ended by
            // FocusLost.
            const std::string row = "start " + std::to_string(int(start)) + " finish " + std::to_string(int(finish));
            // A new harness for each of the 35 combinations starts the cursor counts and the
            // host's record afresh.
            Harness h([&] { return widget(start, false); });
            switch (start) {
                case Start::KnobValue: h.move(20, 20); break;
                // 14 px right of the centre of the 40 px knob, out on the ring; the other two knob
                // rows press the centre.
                case Start::KnobRing: h.move(34, 20); break;
                case Start::KnobArmThenDrag: h.move(20, 20); break;
                // Shift makes this a fine drag, which hides the cursor; a plain slider drag leaves
                // it visible.
                case Start::SliderFine: h.modifiers(true, false); h.move(50, 6); break;
                case Start::LfoRate: h.move(50, 30); break;
            }
            h.press();
            h.drag(-8);
            // Without a hidden cursor the finishes below would prove nothing, so a failure here
            // stops the whole test, not just the row.
            ASSERT_EQ(h.cursor.hides, 1) << row;
            ASSERT_EQ(h.cursor.shows, 0) << row;
            switch (finish) {
                case Finish::Release: h.release(); break;
                case Finish::ReleaseOutsideTheWindow:
                    h.leave();
                    h.release();
                    break;
                // The second press comes with no release before it, so it has to close the first
                // drag itself. The release then ends whatever the new press began.
                case Finish::NewPress:
                    h.move(5, 5);
                    h.press();
                    h.release();
                    break;
                case Finish::Disabled:
                    h.set_view([&] { return widget(start, true); });
                    // Gives the disabled widget an event in which to notice the open drag. The
                    // dropped state below gets none and must end without one.
                    h.move(1, 1);
                    break;
                case Finish::StateDropped:
                    h.set_view([] { return ui::Element<ParamGesture>(ui::space(10, 10)); });
                    break;
                // A dialog or another window takes the focus with the button still down.
                case Finish::FocusLost: h.focus_lost(); break;
                case Finish::EditorClosed: h.close(); break;
            }
            // At least one, not exactly one: a new press may start a drag that hides and shows the
            // cursor again. The visibility check below catches a missing show.
            EXPECT_GE(h.cursor.shows, 1) << row;
            EXPECT_TRUE(h.cursor.visible()) << row << ": " << h.cursor.hides << " hides, " << h.cursor.shows << " shows";
            EXPECT_EQ(balance_error(h.host), "") << row << ": " << describe(h.host);
            // A closed editor takes no more input, so the EditorClosed row skips the moves and the
            // second close.
            if (h.open()) {
                // Whatever ended the drag, moving on changes nothing and hides nothing.
                const size_t sent = h.host.size();
                h.drag(-8);
                h.drag(-20);
                EXPECT_EQ(h.host.size(), sent) << row << ": " << describe(h.host);
                EXPECT_TRUE(h.cursor.visible()) << row << " (after moving on)";
                h.close();
            }
            EXPECT_TRUE(h.cursor.visible()) << row << " (after the close)";
            EXPECT_TRUE(lumbrel::abandoned_gestures().empty()) << row;
        }
    }
}

// Drags and presses that leave the cursor visible end with the focus too, and moving on after it
// sends nothing.
TEST(FocusLoss, EveryPressEndsAtTheHostAndMovingOnSendsNothing) {
    // The widget is a std::function because the rows' lambdas capture locals by reference, which a
    // plain function pointer cannot do.
    struct Row {
        const char* name;
        std::function<ui::Element<ParamGesture>()> widget;
        ui::Point press_at;
    };
    plug::FloatParam attack{"Attack", 0.1f, plug::FloatRange::linear(0.0f, 1.0f)};
    plug::FloatParam decay{"Decay", 0.3f, plug::FloatRange::linear(0.0f, 1.0f)};
    plug::FloatParam sustain{"Sustain", 0.7f, plug::FloatRange::linear(0.0f, 1.0f)};
    plug::FloatParam release{"Release", 0.4f, plug::FloatRange::linear(0.0f, 1.0f)};
    const lumbrel::EnvelopeView envelope{200.0f, 92.0f, {&attack}, {&decay}, {&sustain}, {&release}};
    // The rectangle repeats the view's 200 by 92 size, so the computed handle lies where the view
    // puts it; change both together. Handle 1 moves decay and sustain, so two gestures must end.
    const ui::Point sustain_handle = lumbrel::envelope_view_curve(envelope, {0, 0, 200, 92}).handle(1);
    Params p;
    lumbrel::Segmented strip;
    strip.options = {"Sine", "Multi", "Pulse", "Noise"};
    strip.width = 150.0f;
    strip.param = p.ref(p.wave);
    lumbrel::ParamSlider plain;
    plain.param = p.ref(p.cutoff);
    plain.width = 100.0f;
    const Row rows[] = {
        {"envelope handle", [&] { return lumbrel::envelope_view(envelope); }, sustain_handle},
        {"slider, plain drag", [&] { return lumbrel::param_slider(plain); }, {70, 6}},
        {"segment clicked, button still down", [&] { return lumbrel::segmented(strip); }, {130, 14}},
    };
    for (const Row& row : rows) {
        Harness h(row.widget);
        h.move(row.press_at.x, row.press_at.y);
        h.press();
        h.drag(-8);
        // With nothing sent, the balance and count checks below would pass without testing
        // anything.
        EXPECT_FALSE(h.host.empty()) << row.name;
        h.focus_lost();
        EXPECT_EQ(balance_error(h.host), "") << row.name << ": " << describe(h.host);
        // Counted after the focus loss has ended the gesture: the late release must not send a
        // second End.
        const size_t sent = h.host.size();
        h.drag(-20);
        h.release();
        EXPECT_EQ(h.host.size(), sent) << row.name << ": " << describe(h.host);
        EXPECT_TRUE(h.cursor.visible()) << row.name;
    }
}

}  // namespace
