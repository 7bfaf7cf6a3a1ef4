// The displays' and the XY pad's mouse handling as gesture tables, each checked for balance: every
// Begin gets exactly one End on the same parameter, whatever happens in between.
#include <gtest/gtest.h>

#include <cmath>

#include "lumbrel/fx_displays/xy_pad.h"
#include "lumbrel/panels/fx_panel.h"
#include "lumbrel/widgets/open_gestures.h"
#include "tests/fx_views/display_harness.h"
#include "toolkit/ui/widgets/flex.h"

namespace {

using namespace fx_test;
namespace kfx = korvane::params::fx;

struct FilterFixture : ::testing::Test {
    FxParams fx = kfx::default_fx_params();
    plug::FloatParam* cutoff = fx.filter.cutoff.get();
    plug::FloatParam* res = fx.filter.res.get();
    // The display sits 60 px below the window's top, so a handle above it is still in the window.
    static constexpr float kTop = 60.0f;
    DisplayUi ui{[this] {
                     FilterResponseView v;
                     v.height = 216.0f;
                     v.cutoff_param = cutoff;
                     v.resonance_param = res;
                     v.cutoff = cutoff->value();
                     v.resonance = res->value();
                     v.mode = uint8_t(fx.filter.mode->index());
                     return ui::Element<ParamGesture>(ui::column<ParamGesture>(ui::space(ui::kFill, kTop), filter_response_view(v)));
                 },
                 {416, 300}};
    ui::Point handle() const {
        const PlotArea plot{8.0f, kTop + 8.0f, 400.0f, 200.0f};
        return filter_handle_point(plot, uint8_t(fx.filter.mode->index()), cutoff->value(), res->value());
    }
};

TEST_F(FilterFixture, DragSetsCutoffSidewaysAndResonanceUpwards) {
    res->set_plain(0.1f);
    ui.ui->rebuild();
    const ui::Point h = handle();
    ui.move(h);
    EXPECT_EQ(ui.cursor(), ui::CursorKind::Grab);
    ui.press();
    EXPECT_EQ(ui.cursor(), ui::CursorKind::Grabbing);
    ui.move({h.x - 1000.0f, h.y - 80.0f});  // far left and 80 px up
    ui.release();
    EXPECT_EQ(kinds(ui.gestures()), (std::vector<G>{begin_on(cutoff), begin_on(res), set_on(cutoff), set_on(res),
                                                    end_on(cutoff), end_on(res)}));
    EXPECT_FLOAT_EQ(cutoff->plain_value(), 20.0f);  // the left edge, clamped to the range
    EXPECT_NEAR(res->plain_value(), 0.6f, 1e-5f);   // 80 px: half the range
    EXPECT_TRUE(ui.host().balanced());
}

// A resonant peak above +12 dB (or a notch's floor) lies outside the plot; the handle stays on
// the plot's edge, where the user sees it, hovers it and drags it, and the drag maps as always:
// 16 px up raise the resonance by a tenth of its range.
TEST_F(FilterFixture, TheHandleIsReachableAtEveryResonance) {
    struct Case {
        uint8_t mode;
        float resonance;
    };
    for (const Case c : {Case{0, 0.25f}, Case{0, 0.9f}, Case{1, 0.5f}, Case{3, 0.0f}, Case{3, 0.5f}}) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << ", resonance " << c.resonance);
        fx.filter.mode->set_plain(float(c.mode));
        res->set_plain(c.resonance);
        ui.ui->rebuild();
        ui.gestures().clear();
        const ui::Point h = handle();
        ui.later();
        ui.move(h);
        EXPECT_EQ(ui.cursor(), ui::CursorKind::Grab);
        ui.press();
        ui.move({h.x, h.y - 16.0f});
        ui.release();
        // (The cutoff may get a Set of the value it has: x to frequency is not an exact round trip.)
        const auto k = kinds(ui.gestures());
        ASSERT_GE(k.size(), 4u);
        EXPECT_EQ(std::vector<G>(k.begin(), k.begin() + 2), (std::vector<G>{begin_on(cutoff), begin_on(res)}));
        EXPECT_EQ(std::vector<G>(k.end() - 2, k.end()), (std::vector<G>{end_on(cutoff), end_on(res)}));
        EXPECT_NEAR(res->plain_value(), c.resonance + 0.1f, 1e-5f);
        EXPECT_TRUE(ui.host().balanced());
    }
}

// Where the handle would stand unclamped, above the display, there is no handle: a press there
// starts nothing. A press within reach starts the drag, even a pixel above the display.
TEST_F(FilterFixture, OnlyAPressWithinReachOfTheHandleStartsADrag) {
    res->set_plain(1.0f);  // +26 dB: 46 px above the plot's top
    ui.ui->rebuild();
    const ui::Point h = handle();
    ui.click({h.x, h.y - 46.0f});
    ui.move({h.x + 50.0f, h.y + 100.0f});
    ui.click({h.x, h.y - 10.5f});  // just out of reach
    EXPECT_TRUE(ui.gestures().empty());
    ui.click({h.x, kTop - 1.0f});  // 9 px above the handle
    EXPECT_EQ(kinds(ui.gestures()),
              (std::vector<G>{begin_on(cutoff), begin_on(res), end_on(cutoff), end_on(res)}));
}

TEST_F(FilterFixture, ReleaseWithoutACursorEndsTheDrag) {
    const ui::Point h = handle();
    ui.move(h);
    ui.press();
    ui.move({h.x + 30.0f, h.y});
    ui.leave();
    ui.release();
    EXPECT_TRUE(ui.host().balanced());
    const size_t n = ui.gestures().size();
    ui.move({h.x + 60.0f, h.y + 10.0f});  // the button is up: the handle no longer follows
    EXPECT_EQ(ui.gestures().size(), n);
}

TEST_F(FilterFixture, LosingTheFocusMidDragEndsIt) {
    const ui::Point h = handle();
    ui.move(h);
    ui.press();
    ui.move({h.x + 30.0f, h.y});
    ui.focus_lost();  // the button still down, the release goes elsewhere
    EXPECT_TRUE(ui.host().balanced());
    EXPECT_NE(ui.cursor(), ui::CursorKind::Grabbing);
    const size_t n = ui.gestures().size();
    ui.move({h.x + 60.0f, h.y + 10.0f});
    ui.release();
    EXPECT_EQ(ui.gestures().size(), n);
}

TEST_F(FilterFixture, DoubleClickResetsAndStartsNoDrag) {
    cutoff->set_plain(500.0f);
    res->set_plain(0.05f);
    ui.ui->rebuild();
    ui.double_click(handle());
    const size_t n = ui.gestures().size();
    EXPECT_FLOAT_EQ(cutoff->plain_value(), cutoff->default_value());
    EXPECT_FLOAT_EQ(res->plain_value(), res->default_value());
    ui.move({100.0f, 150.0f});
    EXPECT_EQ(ui.gestures().size(), n);
    EXPECT_TRUE(ui.host().balanced());
}

TEST(FilterReadOnly, IgnoresClicks) {
    DisplayUi ui([] {
        FilterResponseView v;
        v.cutoff = 1000.0f;
        return filter_response_view(v);
    });
    const ui::Point h = filter_handle_point({8, 8, 400, 200}, 0, 1000.0f, 0.0f);
    ui.double_click(h);
    ui.move(h);
    ui.press();
    ui.move({h.x + 40, h.y});
    ui.release();
    EXPECT_TRUE(ui.gestures().empty());
    EXPECT_EQ(ui.cursor(), ui::CursorKind::Default);
}

struct DelayFixture : ::testing::Test {
    FxParams fx = kfx::default_fx_params();
    DisplayUi ui{[this] { return delay_taps_view(std::get<DelayTapsView>(fx_panel_model(FxKind::Delay, fx, {}, palette::accent, {}).display)); }};
    DelayTapsInputs inputs() { return delay_taps_inputs(std::get<DelayTapsView>(fx_panel_model(FxKind::Delay, fx, {}, palette::accent, {}).display)); }
    std::vector<ui::Point> points() {
        const auto in = inputs();
        return delay_tap_points(delay_taps_geometry({0, 0, 416, 216}, in), in);
    }
};

TEST_F(DelayFixture, EchoPointEditsTimeAndFeedbackTogether) {
    auto* time = fx.delay.time.get();
    auto* fb = fx.delay.fb.get();
    const auto p = points();
    ASSERT_EQ(p.size(), 3u);
    ui.move(p[0]);
    ui.press();
    ui.move({p[0].x + 60.0f, p[0].y - 20.0f});
    ui.release();
    EXPECT_EQ(kinds(ui.gestures()),
              (std::vector<G>{begin_on(time), begin_on(fb), set_on(time), set_on(fb), end_on(time), end_on(fb)}));
    EXPECT_GT(time->plain_value(), 0.3f);
    EXPECT_GT(fb->plain_value(), 0.35f);
}

TEST_F(DelayFixture, LoopPointMovesOnlySideways) {
    auto* lcut = fx.delay.lcut.get();
    const auto p = points();
    ui.move(p[1]);
    ui.press();
    ui.move({p[1].x + 100.0f, p[1].y + 50.0f});
    ui.release();
    EXPECT_EQ(kinds(ui.gestures()), (std::vector<G>{begin_on(lcut), set_on(lcut), end_on(lcut)}));
    EXPECT_NEAR(lcut->plain_value(), 20.0f * std::pow(1000.0f, 0.25f), 0.5f);
}

TEST_F(DelayFixture, SyncSwitchedOnMidDragEndsTheEchoGesture) {
    auto* time = fx.delay.time.get();
    auto* fb = fx.delay.fb.get();
    const auto p = points();
    ui.move(p[0]);
    ui.press();
    ui.move({p[0].x + 20.0f, p[0].y});
    fx.delay.sync->set_index(5);  // the host turns the sync on: the echo point goes
    ui.ui->rebuild();
    ui.move({p[0].x + 40.0f, p[0].y});
    EXPECT_TRUE(ui.host().balanced());
    const auto g = kinds(ui.gestures());
    EXPECT_EQ(std::count(g.begin(), g.end(), end_on(time)), 1);
    EXPECT_EQ(std::count(g.begin(), g.end(), end_on(fb)), 1);
    ui.release();  // nothing more to end
    EXPECT_TRUE(ui.host().balanced());
}

TEST(ReverbEcho, PreDelayHandleDragsToItsLimit) {
    FxParams fx = kfx::default_fx_params();
    auto* pre = fx.reverb.pre.get();
    DisplayUi ui([&] { return reverb_echo_view(std::get<ReverbEchoView>(fx_panel_model(FxKind::Reverb, fx, {}, palette::accent, {}).display)); });
    ui.move({8.0f, 108.0f});
    ui.press();
    ui.move({408.0f, 20.0f});  // the right edge asks for 2 s
    ui.release();
    EXPECT_EQ(kinds(ui.gestures()), (std::vector<G>{begin_on(pre), set_on(pre), end_on(pre)}));
    EXPECT_FLOAT_EQ(pre->plain_value(), 0.25f);
    // The handle then sits at 0.125 of the width.
    ui.later();
    ui.move({8.0f + 0.125f * 400.0f, 108.0f});
    EXPECT_EQ(ui.cursor(), ui::CursorKind::Grab);
}

// The editor closes while the display works out a new profile in the background: closing
// returns, and the run, told to stop, touches nothing the display freed (the asan preset checks).
TEST(ReverbEcho, ClosingWhileANewProfileIsWorkedOutReturns) {
    FxParams fx = kfx::default_fx_params();
    auto ui = std::make_unique<DisplayUi>(
        [&] { return reverb_echo_view(std::get<ReverbEchoView>(fx_panel_model(FxKind::Reverb, fx, {}, palette::accent, {}).display)); });
    auto draw = [&] {
        ui::Recording rec;
        ui::RecordingCanvas canvas(rec);
        ui->ui->draw(canvas);
    };
    draw();  // the first profile starts in the background
    fx.reverb.size->set_plain(0.95f);
    ui->ui->rebuild();
    draw();  // the new one waits for it
    ui.reset();
}

TEST(EqCurveInteraction, BandsDragAndReset) {
    FxParams fx = kfx::default_fx_params();
    auto& eq = fx.eq;
    DisplayUi ui([&] {
        EqCurveView v;
        v.eq = &eq;
        return eq_curve_view(v);
    });
    const PlotArea plot{8, 8, 400, 200};
    auto handles = [&] { return eq_handle_points(plot, eq_values(eq)); };
    // The mid peak dragged to the top edge and beyond: +24 dB, clamped by the range.
    ui.move(handles()[2]);
    ui.press();
    ui.move({handles()[2].x, -50.0f});
    ui.release();
    // A straight vertical drag may still nudge the frequency by its float round trip: leave it out.
    auto g = kinds(ui.gestures());
    std::erase(g, set_on(eq.mfreq.get()));
    EXPECT_EQ(g, (std::vector<G>{begin_on(eq.mfreq.get()), begin_on(eq.mgain.get()), set_on(eq.mgain.get()),
                                 end_on(eq.mfreq.get()), end_on(eq.mgain.get())}));
    EXPECT_FLOAT_EQ(eq.mgain->plain_value(), std::min(24.0f, eq.mgain->range().max));
    // A cut handle moves only sideways.
    ui.gestures().clear();
    const ui::Point cut = handles()[0];
    ui.later();
    ui.move(cut);
    ui.press();
    ui.move({cut.x, cut.y + 60.0f});
    ui.release();
    EXPECT_EQ(kinds(ui.gestures()), (std::vector<G>{begin_on(eq.lcut.get()), end_on(eq.lcut.get())}));
    // A double click resets the band it hits.
    ui.gestures().clear();
    ui.double_click(handles()[2]);
    EXPECT_FLOAT_EQ(eq.mgain->plain_value(), eq.mgain->default_value());
    EXPECT_TRUE(ui.host().balanced());
}

TEST(RotaryPadInteraction, MicrophoneDragOnAFrozenFrame) {
    FxParams fx = kfx::default_fx_params();
    auto* dist = fx.rotary.dist.get();
    auto* spread = fx.rotary.spread.get();
    DisplayUi ui([&] { return rotary_pad_view(std::get<RotaryPadView>(fx_panel_model(FxKind::Rotary, fx, {}, palette::accent, {}).display)); });
    const RotaryPadFrame f = rotary_pad_frame({8, 8, 400, 200}, dist->value(), spread->value());
    const auto mics = rotary_mic_points(f, dist->value(), spread->value());
    ui.move(mics[0]);
    ui.press();
    // Straight below the rotor by 0.5 m on the frame of the press.
    ui.move({f.cx, f.cy + 0.5f * f.s});
    ui.move({f.cx, f.cy + 0.5f * f.s + 0.0f});
    ui.release();
    EXPECT_NEAR(dist->plain_value(), 0.5f, 1e-4f);
    EXPECT_NEAR(spread->plain_value(), 180.0f, 1e-3f);
    EXPECT_TRUE(ui.host().balanced());
}

struct XyFixture : ::testing::Test {
    FxParams fx = kfx::default_fx_params();
    plug::FloatParam* x = fx.reverb.size.get();
    plug::FloatParam* y = fx.reverb.damp.get();
    plug::FloatParam* mix = fx.reverb.mix.get();
    std::optional<float> modulated_x;
    DisplayUi ui{[this] {
                     XyPadView v;
                     v.x_param = x;
                     v.y_param = y;
                     v.x_label = "Size";
                     v.y_label = "Damping";
                     v.mix_param = mix;
                     v.modulated_x = modulated_x;
                     return xy_pad_view(v);
                 },
                 {280, 280}};
    void shift(bool held) {
        ui::Modifiers m;
        m.shift = held;
        ui.ui->dispatch(ui::ModifiersChanged{m});
    }
};

TEST_F(XyFixture, PressAtTheCentreSetsBothToHalf) {
    ui.move({140.0f, 140.0f});
    EXPECT_EQ(ui.cursor(), ui::CursorKind::Crosshair);
    ui.press();
    EXPECT_EQ(ui.cursor(), ui::CursorKind::Grabbing);
    ui.release();
    EXPECT_FLOAT_EQ(x->normalized_value(), 0.5f);
    EXPECT_FLOAT_EQ(y->normalized_value(), 0.5f);
    EXPECT_TRUE(ui.host().balanced());
}

TEST_F(XyFixture, ShiftDragIsTenTimesFiner) {
    const float x0 = x->normalized_value();
    const float y0 = y->normalized_value();
    shift(true);
    ui.move({60.0f, 200.0f});
    ui.press();  // starts from the current values, changes nothing
    EXPECT_FLOAT_EQ(x->normalized_value(), x0);
    EXPECT_FLOAT_EQ(y->normalized_value(), y0);
    ui.move({160.0f, 200.0f});  // 100 px on a 248-px pad
    ui.release();
    EXPECT_NEAR(x->normalized_value(), x0 + 100.0f / 248.0f * 0.1f, 1e-3f);
    EXPECT_NEAR(y->normalized_value(), y0, 1e-6f);
    EXPECT_TRUE(ui.host().balanced());
}

TEST_F(XyFixture, PressInTheMarginClampsAndDoubleClickResets) {
    ui.click({4.0f, 276.0f});  // inside the bounds, outside the pad
    EXPECT_FLOAT_EQ(x->normalized_value(), 0.0f);
    EXPECT_FLOAT_EQ(y->normalized_value(), 0.0f);
    ui.double_click({200.0f, 60.0f});
    EXPECT_FLOAT_EQ(x->plain_value(), x->default_value());
    EXPECT_FLOAT_EQ(y->plain_value(), y->default_value());
    const size_t n = ui.gestures().size();
    ui.move({100.0f, 100.0f});
    EXPECT_EQ(ui.gestures().size(), n);  // no drag after a double click
    EXPECT_TRUE(ui.host().balanced());
}

TEST_F(XyFixture, LosingTheFocusMidDragEndsBothAxes) {
    ui.move({140.0f, 140.0f});
    ui.press();
    ui.move({160.0f, 120.0f});
    ui.focus_lost();
    EXPECT_TRUE(ui.host().balanced());
    const float x1 = x->normalized_value(), y1 = y->normalized_value();
    ui.move({40.0f, 240.0f});
    ui.release();
    EXPECT_FLOAT_EQ(x->normalized_value(), x1);
    EXPECT_FLOAT_EQ(y->normalized_value(), y1);
    EXPECT_TRUE(ui.host().balanced());
}

TEST_F(XyFixture, WheelSetsMixButNotDuringADrag) {
    mix->set_plain(0.98f);
    ui.move({140.0f, 140.0f});
    ui.ui->dispatch(ui::WheelScrolled{ui::WheelScrolled::Unit::Lines, 0.0f, 2.0f});
    EXPECT_FLOAT_EQ(mix->plain_value(), 1.0f);  // stops at 1
    ui.ui->dispatch(ui::WheelScrolled{ui::WheelScrolled::Unit::Pixels, 0.0f, -40.0f});
    EXPECT_NEAR(mix->plain_value(), 0.97f, 1e-6f);
    ui.press();
    const float during = mix->plain_value();
    ui.ui->dispatch(ui::WheelScrolled{ui::WheelScrolled::Unit::Lines, 0.0f, 3.0f});
    EXPECT_FLOAT_EQ(mix->plain_value(), during);
    ui.leave();
    ui.release();  // no cursor: still ends the drag
    EXPECT_TRUE(ui.host().balanced());
}

// A saved state restored while a display's drag is open wins: the release (the window reports the
// pointer where it is first) sends no value from before the load, every gesture still ends once,
// and moving on drags a relative or fine axis from the loaded value by the step, an absolute one to
// the value under the pointer.
struct RestoreLoad {
    plug::FloatParam* (*param)(FxParams&);
    float normalized;
    bool relative;
};
struct RestoreRow {
    const char* name;
    ui::Element<ParamGesture> (*view)(FxParams&);
    ui::Point (*press_at)(FxParams&);
    bool shift;
    ui::Point by;  // one step of the drag
    std::vector<RestoreLoad> loaded;
};

FilterResponseView filter_display(FxParams& fx) {
    FilterResponseView v;
    v.cutoff_param = fx.filter.cutoff.get();
    v.resonance_param = fx.filter.res.get();
    v.cutoff = fx.filter.cutoff->value();
    v.resonance = fx.filter.res->value();
    v.mode = uint8_t(fx.filter.mode->index());
    return v;
}
XyPadView xy_display(FxParams& fx) {
    XyPadView v;
    v.width = v.height = 216.0f;
    v.x_param = fx.reverb.size.get();
    v.y_param = fx.reverb.damp.get();
    return v;
}
template <FxKind kind, class View>
View panel_display(FxParams& fx) {
    return std::get<View>(fx_panel_model(kind, fx, {}, palette::accent, {}).display);
}
RotaryPadFrame rotary_frame(FxParams& fx) {
    return rotary_pad_frame({8, 8, 400, 200}, fx.rotary.dist->value(), fx.rotary.spread->value());
}

TEST(DisplayRestore, AStateLoadedMidDragSupersedesIt) {
    const RestoreRow rows[] = {
        {"the XY pad", [](FxParams& fx) { return xy_pad_view(xy_display(fx)); },
         [](FxParams&) { return ui::Point{100, 120}; }, false, {30, -20},
         {{[](FxParams& fx) { return fx.reverb.size.get(); }, 0.2f, false},
          {[](FxParams& fx) { return fx.reverb.damp.get(); }, 0.9f, false}}},
        {"the XY pad, fine", [](FxParams& fx) { return xy_pad_view(xy_display(fx)); },
         [](FxParams&) { return ui::Point{100, 120}; }, true, {60, -40},
         {{[](FxParams& fx) { return fx.reverb.size.get(); }, 0.2f, true},
          {[](FxParams& fx) { return fx.reverb.damp.get(); }, 0.9f, true}}},
        {"the filter's handle", [](FxParams& fx) { return filter_response_view(filter_display(fx)); },
         [](FxParams& fx) {
             return filter_handle_point({8, 8, 400, 200}, uint8_t(fx.filter.mode->index()), fx.filter.cutoff->value(),
                                        fx.filter.res->value());
         },
         false, {20, -16},
         {{[](FxParams& fx) { return fx.filter.cutoff.get(); }, 0.3f, false},
          {[](FxParams& fx) { return fx.filter.res.get(); }, 0.7f, true}}},
        {"the EQ's mid band", [](FxParams& fx) { return eq_curve_view({.eq = &fx.eq}); },
         [](FxParams& fx) { return eq_handle_points({8, 8, 400, 200}, eq_values(fx.eq))[2]; }, false, {30, -20},
         {{[](FxParams& fx) { return fx.eq.mfreq.get(); }, 0.3f, false},
          {[](FxParams& fx) { return fx.eq.mgain.get(); }, 0.8f, false}}},
        {"the delay's echo point",
         [](FxParams& fx) { return delay_taps_view(panel_display<FxKind::Delay, DelayTapsView>(fx)); },
         [](FxParams& fx) {
             const auto in = delay_taps_inputs(panel_display<FxKind::Delay, DelayTapsView>(fx));
             return delay_tap_points(delay_taps_geometry({0, 0, 416, 216}, in), in)[0];
         },
         false, {30, -10},
         {{[](FxParams& fx) { return fx.delay.time.get(); }, 0.6f, false},
          {[](FxParams& fx) { return fx.delay.fb.get(); }, 0.1f, false}}},
        {"the reverb's pre-delay",
         [](FxParams& fx) { return reverb_echo_view(panel_display<FxKind::Reverb, ReverbEchoView>(fx)); },
         [](FxParams&) { return ui::Point{8, 108}; }, false, {40, 0},
         {{[](FxParams& fx) { return fx.reverb.pre.get(); }, 0.5f, false}}},
        {"the rotary's microphone",
         [](FxParams& fx) { return rotary_pad_view(panel_display<FxKind::Rotary, RotaryPadView>(fx)); },
         [](FxParams& fx) {
             return rotary_mic_points(rotary_frame(fx), fx.rotary.dist->value(), fx.rotary.spread->value())[0];
         },
         false, {20, 10},
         {{[](FxParams& fx) { return fx.rotary.dist.get(); }, 0.3f, false},
          {[](FxParams& fx) { return fx.rotary.spread.get(); }, 0.7f, false}}},
    };
    for (const RestoreRow& row : rows) {
        // Drags the row's handle by one step (or two), loading a state after the first (or not),
        // then the pointer reported where it is and the release. Gives the values after each step and
        // the number of gestures at the load.
        auto drag = [&](FxParams& fx, DisplayUi& ui, bool load, bool moved_on) {
            std::array<std::vector<float>, 2> after{};
            auto values = [&] {
                std::vector<float> out;
                for (const RestoreLoad& l : row.loaded) out.push_back(l.param(fx)->normalized_value());
                return out;
            };
            if (row.shift) ui.ui->dispatch(ui::ModifiersChanged{ui::Modifiers{.shift = true}});
            ui::Point at = row.press_at(fx);
            ui.move(at);
            ui.press();
            at = {at.x + row.by.x, at.y + row.by.y};
            ui.move(at);
            after[0] = values();
            if (load) {
                for (const RestoreLoad& l : row.loaded) l.param(fx)->set_normalized(l.normalized);
                for (const auto& e : fx.param_map()) e.param->mark_restored();
                ui.ui->rebuild();
            }
            const size_t at_load = ui.gestures().size();
            if (moved_on) {
                at = {at.x + row.by.x, at.y + row.by.y};
                ui.move(at);
            }
            after[1] = values();
            ui.move(at);
            ui.release();
            return std::pair{after, at_load};
        };
        FxParams ref_fx = kfx::default_fx_params();
        ref_fx.filter.res->set_normalized(0.1f);
        DisplayUi ref_ui([&] { return row.view(ref_fx); });
        const auto ref = drag(ref_fx, ref_ui, false, true).first;

        for (const bool moved_on : {false, true}) {
            const std::string name = std::string(row.name) + (moved_on ? ", moved on" : ", released at once");
            FxParams fx = kfx::default_fx_params();
            fx.filter.res->set_normalized(0.1f);
            DisplayUi ui([&] { return row.view(fx); });
            const size_t at_load = drag(fx, ui, true, moved_on).second;

            EXPECT_TRUE(ui.host().balanced()) << name;
            if (!moved_on) {
                for (size_t i = at_load; i < ui.gestures().size(); ++i)
                    EXPECT_EQ(ui.gestures()[i].kind, ParamGesture::Kind::End)
                        << name << ": gesture " << i << ", after the load";
            }
            for (size_t i = 0; i < row.loaded.size(); ++i) {
                const RestoreLoad& l = row.loaded[i];
                const plug::FloatParam& p = *l.param(fx);
                ASSERT_GT(std::fabs(ref[0][i] - l.normalized), 0.01f) << name << ": the load changes " << p.name();
                ASSERT_GT(std::fabs(ref[1][i] - ref[0][i]), 0.001f) << name << ": the step moves " << p.name();
                float want = l.normalized;
                if (moved_on) want = l.relative ? l.normalized + ref[1][i] - ref[0][i] : ref[1][i];
                EXPECT_NEAR(p.normalized_value(), want, 1e-4f) << name << ": " << p.name();
            }
        }
    }
}

TEST(RateCell, KnobDroppedBySyncSwitchStillEndsItsGesture) {
    FxParams fx = kfx::default_fx_params();
    fx.chorus.sync->set_index(5);
    clear_abandoned_gestures();
    DisplayUi ui([&] {
        std::function<ParamGesture(ParamGesture)> same = [](ParamGesture g) { return g; };
        FxKnobFactory<ParamGesture> factory = [](uint8_t, Knob k) { return knob(std::move(k)); };
        return view_rate_knob_with_sync<ParamGesture>(factory, same, *fx.chorus.rate, *fx.chorus.sync, "Rate", 6);
    });
    ui.move({28.0f, 24.0f});  // on the knob's face
    ui.press();
    ui.move({28.0f, 300.0f});  // down through the divisions into Off
    fx.chorus.sync->set_index(0);
    ui.ui->rebuild();  // the cell now holds the rate knob
    ui.release();
    // The division knob's Begin was ended: by its own release or, its state dropped, by the End it
    // handed to the editor.
    auto g = kinds(ui.gestures());
    const auto abandoned = abandoned_gestures();
    for (const ParamRef& r : abandoned) g.push_back(end_on(r.param));
    const plug::Param* sync = fx.chorus.sync.get();
    EXPECT_EQ(std::count_if(g.begin(), g.end(), [&](const G& x) { return x == begin_on(const_cast<plug::Param*>(sync)); }),
              std::count_if(g.begin(), g.end(), [&](const G& x) { return x == end_on(const_cast<plug::Param*>(sync)); }));
    clear_abandoned_gestures();
}

}  // namespace
