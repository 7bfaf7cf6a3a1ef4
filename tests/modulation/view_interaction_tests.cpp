// The LFO shape view and the envelope view as gesture tables: every row checks that each Begin
// gets exactly one End on the same parameter and that every hidden cursor is shown again.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "korvane/params/env.h"
#include "korvane/params/lfo.h"
#include "lumbrel/modulation/envelope_view.h"
#include "lumbrel/modulation/lfo_shape_view.h"
#include "lumbrel/widgets/open_gestures.h"

namespace {

using namespace lumbrel;

// Feeds scripted mouse, wheel and key events to the LFO shape view and the envelope view and
// compares the parameter gestures they send with an expected log. A Driver stands in for both the
// toolkit and the host: it calls a view's update function, collects the gestures and writes their
// values back into the parameters before the next event. The table runner gives every row a new
// fixture and afterwards checks that gestures are paired and that the cursor was shown as often as
// it was hidden. Separate tests cover values and drag distances that the log leaves out.
struct CountingCursor final : ui::CursorControl {
    int hides = 0, shows = 0;
    ui::ScreenPoint at{500, 400};
    std::optional<ui::ScreenPoint> position() override { return at; }
    void set_position(ui::ScreenPoint p) override { at = p; }
    void hide() override { ++hides; }
    void show() override { ++shows; }
};

// "Begin LFO 1 Rate", "Set LFO 1 Sustain", "SetOnce LFO 1 Sync=6" (enumerations with their index).
std::vector<std::string> log_of(const std::vector<ParamGesture>& gestures) {
    // Indexed by the numeric value of the gesture kind, so the order here has to match the order
    // of that enumeration.
    static const char* kKinds[] = {"Begin", "Set", "End", "SetOnce"};
    std::vector<std::string> out;
    for (const auto& g : gestures) {
        std::string s = std::string(kKinds[int(g.kind)]) + " " + g.target.param->name();
        // Only a stepped enumeration gets its value in the log. Continuous values are left out, as
        // they would tie the tables to exact pixel distances.
        if (g.kind == ParamGesture::Kind::SetOnce && g.target.kind() == plug::ParamKind::Enum)
            s += "=" + std::to_string(int(g.target.param->normalized_to_plain(g.normalized)));
        out.push_back(s);
    }
    return out;
}

// Follows each parameter on its own, so gestures on two parameters may overlap, as decay and
// sustain do. A Set needs an open gesture; a SetOnce is complete in itself and may not fall inside
// one.
void expect_balanced(const std::vector<ParamGesture>& gestures) {
    std::map<plug::Param*, int> open;
    for (const auto& g : gestures) {
        // A parameter seen for the first time starts at 0, meaning closed.
        int& n = open[g.target.param];
        switch (g.kind) {
            // The old count is compared and then raised. A second Begin therefore fails here and
            // also leaves a surplus, which the check after the loop reports again.
            case ParamGesture::Kind::Begin: EXPECT_EQ(n++, 0) << "a second Begin on " << g.target.param->name(); break;
            case ParamGesture::Kind::Set: EXPECT_EQ(n, 1) << "a Set outside a gesture"; break;
            case ParamGesture::Kind::End: EXPECT_EQ(n--, 1) << "an End without a Begin"; break;
            case ParamGesture::Kind::SetOnce: EXPECT_EQ(n, 0) << "a SetOnce inside a gesture"; break;
        }
    }
    for (const auto& [p, n] : open) EXPECT_EQ(n, 0) << p->name() << " left open";
}

// Drives one kit program directly, as the toolkit would.
template <class View, class State, auto Update>
struct Driver {
    View view;
    // Held by pointer so that drop_state can destroy it while the rest of the driver lives on. No
    // event may be sent after that.
    std::unique_ptr<State> state = std::make_unique<State>();
    ui::Rect bounds{0, 0, 200, 64};
    ui::ManualClock clock;
    CountingCursor cursor_control;
    // Declared after cursor_control, so it is destroyed first and never points at a cursor that is
    // gone.
    ui::ScopedCursorControl scope{&cursor_control};
    std::vector<ParamGesture> out;
    ui::Point cursor;

    // The host applies what it is sent, as a real one would before the next event.
    ui::Status send(const ui::Event& e) {
        ui::ShellServices services{&clock, nullptr};
        ui::Shell<ParamGesture> shell(out, services);
        // Remembers where the new gestures start, so that older values are not applied again over
        // a change a script has made since.
        const size_t before = out.size();
        const ui::Status status = Update(view, *state, e, bounds, ui::Cursor::at(cursor), shell);
        for (size_t i = before; i < out.size(); ++i)
            if (out[i].kind == ParamGesture::Kind::Set || out[i].kind == ParamGesture::Kind::SetOnce)
                out[i].target.param->set_normalized(out[i].normalized);
        return status;
    }
    void move(float x, float y) {
        // The update function receives the cursor separately from the event, so both must carry
        // the same position.
        cursor = {x, y};
        send(ui::CursorMoved{cursor});
    }
    void press(float x, float y) {
        cursor = {x, y};
        send(ui::ButtonPressed{ui::MouseButton::Left});
    }
    void release() { send(ui::ButtonReleased{ui::MouseButton::Left}); }
    void shift(bool on) { send(ui::ModifiersChanged{{.shift = on}}); }
    void ctrl(bool on) { send(ui::ModifiersChanged{{.ctrl = on}}); }
    void wheel(float y, ui::WheelScrolled::Unit unit = ui::WheelScrolled::Unit::Lines) {
        send(ui::WheelScrolled{unit, 0.0f, y});
    }
    // The state goes (its widget left the view); the editor's settle then sends what it owed.
    void drop_state() {
        // Destroying the state in mid-drag puts its open parameters on the abandoned list. They
        // are turned into Ends here, and the list is cleared so that the next row does not inherit
        // them.
        state.reset();
        for (ParamRef p : abandoned_gestures()) out.push_back(ParamGesture::end(p));
        clear_abandoned_gestures();
    }
    void expect_clean() {
        expect_balanced(out);
        EXPECT_EQ(cursor_control.hides, cursor_control.shows) << "cursor left hidden";
    }
};

// One scripted interaction and the gesture log it must give.
template <class Fixture>
struct GestureRow {
    const char* name;
    std::function<void(Fixture&)> script;
    std::vector<std::string> log;
};

template <class Fixture>
void run_gesture_table(const std::vector<GestureRow<Fixture>>& rows) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture per row: no parameter value, click time or grabbed handle carries over.
        Fixture f;
        row.script(f);
        EXPECT_EQ(log_of(f.d.out), row.log);
        f.d.expect_clean();
    }
}

// ---- LFO shape view ---------------------------------------------------------------------------

struct LfoFixture {
    korvane::params::LfoParams lfo =
        korvane::params::with_lfo_sync(korvane::params::new_lfo_params("LFO 1", 1.0f, korvane::params::LfoShape::Sine));
    Driver<LfoShapeView, LfoShapeState, update_lfo_shape_view> d;
    LfoFixture() { rebuild(); }
    // What the section builds, from the parameters as they are now.
    void rebuild() {
        d.view.rate_param = ParamRef{lfo.rate.get()};
        d.view.sync_param = ParamRef{lfo.sync.get()};
    }
    // Stands for the host changing the sync during or between gestures. Index 0 means Off.
    void sync(int index) {
        lfo.sync->set_index(index);
        rebuild();
    }
};

TEST(LfoShapeView, GestureTable) {
    run_gesture_table<LfoFixture>({
        {"free drag: Begin, Sets, End",
         [](LfoFixture& f) {
             f.d.press(100, 30);
             f.d.move(130, 30);
             f.d.release();
         },
         {"Begin LFO 1 Rate", "Set LFO 1 Rate", "End LFO 1 Rate"}},
        {"free drag: the warp back to the press and a drag held at the top send no Set",
         [](LfoFixture& f) {
             f.d.press(100, 30);
             f.d.move(130, 30);
             f.d.move(100, 30);  // the warp back to the press: no movement
             f.d.move(130, 30);
             f.d.move(100, 30);
             // A full sweep of the rate takes 300 px, so 600 px to the left overshoots the top.
             // This move sends the third and last Set; the move to 90 would raise a value already
             // at its limit and sends nothing.
             f.d.move(-500, 30);  // far past the top of the range
             f.d.move(100, 30);
             f.d.move(90, 30);  // held there
             f.d.release();
         },
         {"Begin LFO 1 Rate", "Set LFO 1 Rate", "Set LFO 1 Rate", "Set LFO 1 Rate", "End LFO 1 Rate"}},
        {"synced drag steps the division by SetOnce only",
         [](LfoFixture& f) {
             // A division is 24 px wide, so the move to 124 goes from 5 to 6. No Begin or End
             // appears, because each step is a complete change.
             f.sync(5);
             f.d.press(100, 30);
             f.d.move(124, 30);  // one division to the right: shorter
             f.d.move(100, 30);  // the warp back to the press: no movement
             f.d.release();
         },
         {"SetOnce LFO 1 Sync=6"}},
        {"synced drag holds at the last division",
         [](LfoFixture& f) {
             // 12 is the last division. A drag further to the right changes nothing, so not even a
             // SetOnce goes out.
             f.sync(12);
             f.d.press(100, 30);
             f.d.move(200, 30);
             f.d.release();
         },
         {}},
        {"synced drag to the left holds at the first division",
         [](LfoFixture& f) {
             f.sync(2);
             f.d.press(100, 30);
             f.d.move(40, 30);  // 2.5 divisions back from 2: rounds to -1, held at 1
             f.d.release();
         },
         {"SetOnce LFO 1 Sync=1"}},
        {"free drag, then the host turns sync on, then the release: End still comes",
         [](LfoFixture& f) {
             f.d.press(100, 30);
             f.d.move(110, 30);
             // The kind of drag is settled at the press. This one began as a free drag and keeps
             // setting the rate, which lets its Begin be matched by an End.
             f.sync(5);
             f.d.move(150, 30);
             f.d.release();
         },
         {"Begin LFO 1 Rate", "Set LFO 1 Rate", "Set LFO 1 Rate", "End LFO 1 Rate"}},
        {"synced drag, then the host turns sync off: no End without a Begin",
         [](LfoFixture& f) {
             f.sync(5);
             f.d.press(100, 30);
             // The mirror case: the drag stays a synced one and counts from the division held at
             // the press, so 24 px gives 5 + 1 = 6 although the parameter now reads 0.
             f.sync(0);
             f.d.move(124, 30);
             f.d.release();
         },
         {"SetOnce LFO 1 Sync=6"}},
        {"double click resets the rate, also while synced",
         [](LfoFixture& f) {
             // Moves the rate off its default, as a reset to the same value would send no Set. The
             // first click of the pair sends nothing because the LFO is synced; the second, 1 px
             // away and with no time passed, counts as a double click.
             f.lfo.rate->set_plain(5.0f);
             f.sync(5);
             f.d.press(100, 30);
             f.d.release();
             f.d.press(101, 30);
             f.d.release();
         },
         {"Begin LFO 1 Rate", "Set LFO 1 Rate", "End LFO 1 Rate"}},
        {"wheel on a free LFO: one gesture per step",
         [](LfoFixture& f) { f.d.wheel(1.0f); },
         {"Begin LFO 1 Rate", "Set LFO 1 Rate", "End LFO 1 Rate"}},
        {"wheel up on a synced LFO steps to a longer division",
         [](LfoFixture& f) {
             f.sync(5);
             // A higher index is a shorter division, so scrolling up lowers the index from 5 to 4.
             f.d.wheel(1.0f);
         },
         {"SetOnce LFO 1 Sync=4"}},
        {"wheel down in pixels on a synced LFO steps to a shorter division",
         [](LfoFixture& f) {
             f.sync(5);
             // Only the direction counts here: 3 px scrolled down is one step, not three and not a
             // fraction.
             f.d.wheel(-3.0f, ui::WheelScrolled::Unit::Pixels);
         },
         {"SetOnce LFO 1 Sync=6"}},
        {"a horizontal-only wheel event steps a synced division down by one",
         [](LfoFixture& f) {
             f.sync(5);
             // The vertical amount is 0 and is handled like a wheel up. The horizontal 2 does not
             // make it two steps.
             f.d.send(ui::WheelScrolled{ui::WheelScrolled::Unit::Lines, 2.0f, 0.0f});
         },
         {"SetOnce LFO 1 Sync=4"}},
        {"sync on Off counts as free",
         [](LfoFixture& f) {
             f.sync(0);
             f.d.wheel(-1.0f);
         },
         {"Begin LFO 1 Rate", "Set LFO 1 Rate", "End LFO 1 Rate"}},
        {"a press outside the view does nothing",
         [](LfoFixture& f) {
             f.d.press(300, 30);
             f.d.move(330, 30);
             f.d.release();
         },
         {}},
        {"a display-only view ignores everything",
         [](LfoFixture& f) {
             f.d.view.rate_param.reset();
             f.d.press(100, 30);
             f.d.move(130, 30);
             f.d.wheel(1.0f);
             f.d.release();
         },
         {}},
        {"the view loses its rate mid-drag: the drag ends",
         [](LfoFixture& f) {
             f.d.press(100, 30);
             // The End can no longer take its target from the view, so the drag has to remember
             // the parameter it began on.
             f.d.view.rate_param.reset();
             f.d.move(130, 30);
         },
         {"Begin LFO 1 Rate", "End LFO 1 Rate"}},
        {"a release that never came is closed by the next press",
         [](LfoFixture& f) {
             f.d.press(100, 30);
             // Enough time to keep the next press from counting as a double click. That press then
             // finds a drag still open, ends it and starts its own.
             f.d.clock.advance(1000);
             f.d.press(50, 30);
             f.d.release();
         },
         {"Begin LFO 1 Rate", "End LFO 1 Rate", "Begin LFO 1 Rate", "End LFO 1 Rate"}},
        {"state dropped mid-drag: the End still reaches the host",
         [](LfoFixture& f) {
             f.d.press(100, 30);
             f.d.drop_state();
         },
         {"Begin LFO 1 Rate", "End LFO 1 Rate"}},
    });
}

// Checks the size and sign of the change, which the gesture table does not log.
TEST(LfoShapeView, RightwardDragLowersTheRateAndShiftIsFiveTimesFiner) {
    auto drag_by = [](bool fine) {
        LfoFixture f;
        const float start = f.lfo.rate->normalized_value();
        // Shift has to be down before the press, so that the whole drag runs at the fine rate.
        if (fine) f.d.shift(true);
        f.d.press(100, 30);
        f.d.move(130, 30);
        f.d.release();
        EXPECT_EQ(f.d.cursor_control.hides, 1);
        // Entry 0 is the Begin, so entry 1 is the only Set; at() throws if it never came.
        return f.d.out.at(1).normalized - start;
    };
    const float coarse = drag_by(false), fine = drag_by(true);
    // 30 px of a 300 px sweep is 0.1, and a fifth of that with Shift is 0.02. Both are negative,
    // since dragging right lengthens the cycle.
    EXPECT_NEAR(coarse, -0.1f, 1e-4f);
    EXPECT_NEAR(fine, -0.02f, 1e-4f);
}

// ---- Envelope view ----------------------------------------------------------------------------

struct EnvFixture {
    korvane::params::EnvParams env = korvane::params::new_env_params("Env 1", {0.01f, 0.3f, 0.7f, 0.4f});
    Driver<EnvelopeView, EnvelopeViewState, update_envelope_view> d;
    EnvFixture() {
        d.bounds = {0, 0, 224, 92};  // plot 200 x 68
        d.view = {ui::kFill, 92.0f, {env.atk.get()}, {env.dec.get()}, {env.sus.get()}, {env.rel.get()}, ui::rgb(255, 138, 61)};
    }
    // Worked out from the parameters as they are at the call, so a script that changes one must do
    // so before asking for the handle.
    ui::Point handle(int h) const { return envelope_view_curve(d.view, d.bounds).handle(h); }
};

TEST(EnvelopeView, GestureTable) {
    run_gesture_table<EnvFixture>({
        {"attack drag",
         [](EnvFixture& f) {
             const auto h = f.handle(0);
             f.d.press(h.x, h.y);
             f.d.move(h.x + 10, h.y);
             f.d.release();
         },
         {"Begin Env 1 Attack", "Set Env 1 Attack", "End Env 1 Attack"}},
        {"decay/sustain drag: one gesture group over two parameters",
         [](EnvFixture& f) {
             const auto h = f.handle(1);
             f.d.press(h.x, h.y);
             // This handle moves in two directions: across for the decay, up or down for the
             // sustain. Both gestures open at the press and close at the release, decay first,
             // even when only one of them changes.
             f.d.move(h.x + 10, h.y - 10);
             f.d.move(h.x + 10, h.y - 20);  // only the sustain moves
             f.d.release();
         },
         {"Begin Env 1 Decay", "Begin Env 1 Sustain", "Set Env 1 Decay", "Set Env 1 Sustain", "Set Env 1 Sustain",
          "End Env 1 Decay", "End Env 1 Sustain"}},
        {"Ctrl-press on the release handle resets only the release, no drag",
         [](EnvFixture& f) {
             // Set before the handle is looked up, because the release time moves the handle.
             f.env.rel->set_plain(2.0f);
             const auto h = f.handle(2);
             f.d.ctrl(true);
             f.d.press(h.x, h.y);
             // The reset was complete at the press, with its own Begin and End, so this move has
             // nothing to drag.
             f.d.move(h.x + 30, h.y);
             f.d.release();
         },
         {"Begin Env 1 Release", "Set Env 1 Release", "End Env 1 Release"}},
        {"Ctrl-press on a handle at its defaults: Begin and End only",
         [](EnvFixture& f) {
             // Nothing differs from the default, so no Set is sent, but the press still opens and
             // closes a gesture on both parameters.
             const auto h = f.handle(1);
             f.d.ctrl(true);
             f.d.press(h.x, h.y);
         },
         {"Begin Env 1 Decay", "Begin Env 1 Sustain", "End Env 1 Decay", "End Env 1 Sustain"}},
        {"Ctrl-press again after a reset: the host holds the default as it came back, no Set",
         [](EnvFixture& f) {
             for (auto* p : {f.env.atk.get(), f.env.dec.get()}) {
                 // The fixture shows the fault only where the default does not survive the round trip.
                 ASSERT_NE(p->normalized_to_plain(p->default_normalized()), p->default_plain()) << p->name();
                 // Twice the default gives the first reset something to change. The second reset
                 // meets the value after its trip through the normalized form, which is not
                 // exactly the plain default and must still count as equal to it.
                 p->set_plain(p->default_plain() * 2.0f);
             }
             f.d.ctrl(true);
             for (int h = 0; h < 2; ++h) {
                 for (int twice = 0; twice < 2; ++twice) {
                     const auto at = f.handle(h);
                     // Keeps two presses on the same spot from becoming a double click. The
                     // sustain is never moved off its default, so its gesture has no Set in either
                     // round.
                     f.d.clock.advance(1000);
                     f.d.press(at.x, at.y);
                     f.d.release();
                 }
             }
         },
         {"Begin Env 1 Attack", "Set Env 1 Attack", "End Env 1 Attack", "Begin Env 1 Attack", "End Env 1 Attack",
          "Begin Env 1 Decay", "Begin Env 1 Sustain", "Set Env 1 Decay", "End Env 1 Decay", "End Env 1 Sustain",
          "Begin Env 1 Decay", "Begin Env 1 Sustain", "End Env 1 Decay", "End Env 1 Sustain"}},
        {"double click resets",
         [](EnvFixture& f) {
             f.env.atk->set_plain(1.0f);
             const auto h = f.handle(0);
             // The first click grabs and releases without moving, hence a Begin and End with no
             // Set. The second one resets.
             f.d.press(h.x, h.y);
             f.d.release();
             f.d.press(h.x, h.y);
             f.d.release();
         },
         {"Begin Env 1 Attack", "End Env 1 Attack", "Begin Env 1 Attack", "Set Env 1 Attack", "End Env 1 Attack"}},
        {"a press away from the handles is left to the widgets behind",
         [](EnvFixture& f) {
             f.d.press(5, 5);
             // Crossing the plot without a grab must not start one.
             f.d.move(40, 40);
             f.d.release();
         },
         {}},
        {"the view is rebound to another envelope mid-drag: the grab ends on the first",
         [](EnvFixture& f) {
             // Static because the view still points at this envelope after the script has
             // returned.
             static auto other = korvane::params::new_env_params("Env 2", {0.01f, 0.3f, 0.7f, 0.4f});
             const auto h = f.handle(0);
             f.d.press(h.x, h.y);
             f.d.view.attack = {other.atk.get()};
             // On this event the view's attack is no longer the one that was grabbed. The grab
             // ends on Env 1 and Env 2 receives nothing, not even a Set.
             f.d.move(h.x + 10, h.y);
             f.d.release();
         },
         {"Begin Env 1 Attack", "End Env 1 Attack"}},
        {"state dropped mid-drag: both Ends still reach the host",
         [](EnvFixture& f) {
             const auto h = f.handle(1);
             f.d.press(h.x, h.y);
             // This handle holds two open gestures, so two Ends are owed, in the order in which
             // they began.
             f.d.drop_state();
         },
         {"Begin Env 1 Decay", "Begin Env 1 Sustain", "End Env 1 Decay", "End Env 1 Sustain"}},
    });
}

TEST(EnvelopeView, DragSweepsAStageOverItsShareOfTheWidthAndClamps) {
    EnvFixture f;
    // Starts the attack at the bottom of its range, so the distance dragged is also the resulting
    // value.
    f.env.atk->set_normalized(0.0f);
    const auto h = f.handle(0);
    f.d.press(h.x, h.y);
    f.d.move(h.x + 26, h.y);  // a tenth of the 0.26 x 200 px stage
    f.d.move(h.x + 500, h.y);
    f.d.release();
    // Begin, two Sets and End. The size is asserted first because the lines below index into the
    // list.
    ASSERT_EQ(f.d.out.size(), 4u);
    // The attack's full sweep is 0.26 x 200 = 52 px, so 26 px gives 26 / 52 = 0.5. The next move,
    // 500 px out, is held at 1.
    EXPECT_NEAR(f.d.out[1].normalized, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(f.d.out[2].normalized, 1.0f);
}

TEST(EnvelopeView, OverlappingHandlesAlternateBetweenPresses) {
    EnvFixture f;
    // Zero attack and decay with full sustain put handles 0 and 1 on the same point.
    f.env.atk->set_normalized(0.0f);
    f.env.dec->set_normalized(0.0f);
    f.env.sus->set_normalized(1.0f);
    const auto corner = f.handle(0);
    f.d.press(corner.x, corner.y);
    f.d.release();
    f.d.clock.advance(1000);  // not a double click
    // The state remembers handle 0 from the first press, so this one takes handle 1 and opens
    // decay and sustain instead of the attack.
    f.d.press(corner.x, corner.y);
    f.d.release();
    EXPECT_EQ(log_of(f.d.out), (std::vector<std::string>{"Begin Env 1 Attack", "End Env 1 Attack", "Begin Env 1 Decay",
                                                          "Begin Env 1 Sustain", "End Env 1 Decay", "End Env 1 Sustain"}));
}

TEST(EnvelopeView, EmptyPlotChangesNothing) {
    EnvFixture f;
    // 24 px is just the two margins of 12, so the plot has no width. The handle can still be
    // grabbed, but with a width of 0 no distance can be turned into a time, so the drag sends no
    // Set.
    f.d.bounds = {0, 0, 24, 92};
    const auto h = f.handle(0);
    f.d.press(h.x, h.y);
    f.d.move(h.x + 10, h.y - 10);
    f.d.release();
    EXPECT_EQ(log_of(f.d.out), (std::vector<std::string>{"Begin Env 1 Attack", "End Env 1 Attack"}));
}

}  // namespace
