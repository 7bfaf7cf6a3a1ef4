// The parameter toggle and the parameter slider: sizes, what presses and drags send, fine drags
// with their residual, and the disabled slider that ends a running drag.
#include "lumbrel/widgets/param_slider.h"
#include "lumbrel/widgets/param_toggle.h"
#include "tests/widgets/kit_fixture.h"

namespace {
using namespace kit_test;
using lumbrel::ParamSlider;
using lumbrel::ParamToggle;

// Tests the toggle and the slider through their size and draw functions and through a Harness that
// feeds them mouse, modifier and focus events. The harness applies the gestures to the parameters
// as well as recording them, so a test can check either the value or the sequence sent. A sequence
// is a Begin, a Set for each change of value, and an End, and it has to balance however the
// interaction finishes: by release, by loss of focus or by the control being disabled. A fine drag
// also hides the cursor, which must be visible again afterwards.
TEST(ParamToggle, SizeFromTheEstimatedLabelWidth) {
    Params p;
    ParamToggle t{.param = p.ref(p.on)};
    EXPECT_EQ(lumbrel::toggle_size(t), (ui::Size{43, 23}));
    t.compact = true;
    EXPECT_EQ(lumbrel::toggle_size(t), (ui::Size{36, 18}));
}

// The click aims for the opposite of the state on display, and a Set is sent only if that differs
// from the unmodulated value. In the last row the toggle is off but modulation shows it on, so the
// click asks for off, which it already is, and only Begin and End remain.
TEST(ParamToggle, AClickFlipsTheValueItShowsAgainstTheValueTheHostSet) {
    struct Row {
        const char* name;
        bool on;
        float modulation;
        std::vector<float> sets;
    } rows[] = {
        {"off turns on", false, 0.0f, {1.0f}},
        {"on turns off", true, 0.0f, {0.0f}},
        {"off but shown on by modulation: off again, no Set", false, 1.0f, {}},
    };
    for (const Row& row : rows) {
        Params p;
        p.on.set_value(row.on);
        p.on.set_modulation(row.modulation);
        Harness h([&] { return lumbrel::param_toggle({.param = p.ref(p.on)}); });
        h.click(10, 10);
        std::vector<ParamGesture> want{ParamGesture::begin(p.ref(p.on))};
        for (float v : row.sets) want.push_back(ParamGesture::set(p.ref(p.on), v));
        want.push_back(ParamGesture::end(p.ref(p.on)));
        expect_gestures(h.received(), want, row.name);
    }
}

TEST(ParamToggle, HeldDownItDrawsLitAndSunkWhateverTheValue) {
    Params p;
    const ParamToggle t{.param = p.ref(p.on)};
    auto box_top = [&](lumbrel::ParamToggleState s) {
        ui::Recording rec;
        ui::RecordingCanvas canvas(rec);
        lumbrel::draw_param_toggle(t, s, canvas, {0, 0, 43, 23}, ui::Cursor::unavailable());
        return rec.all<ui::draw::FillQuad>().front()->quad.bounds.y;
    };
    EXPECT_FLOAT_EQ(box_top({}), 0.0f);
    EXPECT_FLOAT_EQ(box_top({.pressed = true}), 1.0f);
}

// The Set goes out on the press, not on the release, so the value is already off while the button
// is held. Losing the focus has to end the gesture and raise the box, since no release will do it.
TEST(ParamToggle, ThePressedLookGoesWithTheFocus) {
    Params p;
    p.on.set_value(true);
    Harness h([&] { return lumbrel::param_toggle({.param = p.ref(p.on)}); });
    auto box_top = [&] { return h.draw().all<ui::draw::FillQuad>().front()->quad.bounds.y; };
    h.move(10, 10);
    h.press();  // turns it off, drawn lit and sunk while held
    ASSERT_FALSE(p.on.value());
    EXPECT_FLOAT_EQ(box_top(), 1.0f);
    h.focus_lost();  // the release will not come here
    EXPECT_FLOAT_EQ(box_top(), 0.0f);
    EXPECT_EQ(balance_error(h.host), "");
}

// A position is (x - 6) / (width - 12). Width 52 gives a 40 px track, so x 40 is 34 / 40 = 0.85;
// width 212 gives a 200 px track, so 100 px is half the range. The cutoff starts at 0.5.
ParamSlider slider(Params& p, float width) {
    ParamSlider s;
    s.param = p.ref(p.cutoff);
    s.width = width;  // at the origin, 12 high: the track runs from 6 to width - 6
    return s;
}

// Each row runs on fresh parameters with the slider at the origin. The number beside a Begin or an
// End is just 0; only a Set has a position to check.
struct SliderRow {
    const char* name;
    float width;
    std::function<void(Harness&)> steps;
    std::vector<std::pair<Kind, float>> expected;  // all on the cutoff
};

TEST(ParamSlider, EachSequenceSendsItsGestures) {
    const SliderRow rows[] = {
        {"a press at the left end jumps there", 52, [](Harness& h) { h.click(6, 6); },
         {{Kind::Begin, 0}, {Kind::Set, 0.0f}, {Kind::End, 0}}},
        {"with Shift a press moves nothing", 52, [](Harness& h) { h.modifiers(true, false); h.click(6, 6); },
         {{Kind::Begin, 0}, {Kind::End, 0}}},
        {"a fine drag moves a tenth of the way", 212,
         [](Harness& h) {
             // With Shift held the press does not jump to the cursor. Moving 100 px is 0.5 of the
             // track, a tenth of that is 0.05, and 0.5 + 0.05 = 0.55.
             h.modifiers(true, false);
             h.move(50, 6);
             h.press();
             h.move(150, 6);
             h.release();
         },
         {{Kind::Begin, 0}, {Kind::Set, 0.55f}, {Kind::End, 0}}},
        {"releasing Shift carries on from where the fine drag left the value", 212,
         [](Harness& h) {
             h.modifiers(true, false);
             h.move(50, 6);
             h.press();
             h.move(150, 6);  // 0.55, with the cursor at track position 0.72
             // The cursor is now 0.17 ahead of the value, and that distance is kept for the rest
             // of the drag so that the value does not jump. At the track end this gives 1.0 - 0.17
             // = 0.83, so the value stops short of 1.
             h.modifiers(false, false);
             h.move(170, 6);  // 0.82 - 0.17
             h.move(400, 6);  // the cursor clamped to the track end
             h.release();
         },
         {{Kind::Begin, 0}, {Kind::Set, 0.55f}, {Kind::Set, 0.65f}, {Kind::Set, 0.83f}, {Kind::End, 0}}},
        {"a double click resets", 52,
         [](Harness& h) {
             h.click(40, 6);
             // The second press comes soon enough and near enough to count as a double click, so
             // it sends the default 0.5 instead of the position under the cursor.
             h.clock.advance(120);
             h.click(41, 6);
         },
         {{Kind::Begin, 0}, {Kind::Set, 0.85f}, {Kind::End, 0}, {Kind::Begin, 0}, {Kind::Set, 0.5f}, {Kind::End, 0}}},
        {"a release outside ends the drag", 52,
         [](Harness& h) {
             // Pressing at x 26 asks for 20 / 40 = 0.5, the value already held, so the first Set
             // comes from the move, clamped to the right end.
             h.move(26, 6);
             h.press();
             h.move(200, 100);
             h.leave();
             h.release();
         },
         {{Kind::Begin, 0}, {Kind::Set, 1.0f}, {Kind::End, 0}}},
        {"the window's focus lost mid-drag ends it, and moving on sends nothing", 52,
         [](Harness& h) {
             h.move(26, 6);
             h.press();
             h.move(40, 6);
             h.focus_lost();
             h.move(10, 6);
             h.release();
         },
         {{Kind::Begin, 0}, {Kind::Set, 0.85f}, {Kind::End, 0}}},
        {"the wheel is ignored", 52, [](Harness& h) { h.move(26, 6); h.wheel(2); }, {}},
    };
    for (const SliderRow& row : rows) {
        Params p;
        Harness h([&] { return lumbrel::param_slider(slider(p, row.width)); });
        row.steps(h);
        std::vector<ParamGesture> want;
        for (auto [kind, v] : row.expected) want.push_back({kind, p.ref(p.cutoff), v});
        expect_gestures(h.received(), want, row.name);
        EXPECT_EQ(balance_error(h.received()), "") << row.name;
        // Rows that press with Shift hide the cursor, so every way of ending a drag has to show it
        // again.
        EXPECT_TRUE(h.cursor.visible()) << row.name;
    }
}

TEST(ParamSlider, DisabledMidDragItEndsTheDragAtItsNextEvent) {
    Params p;
    bool disabled = false;
    Harness h([&] {
        ParamSlider s = slider(p, 212);
        s.disabled = disabled;
        return lumbrel::param_slider(s);
    });
    h.modifiers(true, false);
    h.move(50, 6);
    h.press();
    ASSERT_EQ(h.cursor.hides, 1);
    // The rebuild alone sends nothing. The slider notices at the next move that it is disabled,
    // and then ends the gesture without a Set and shows the cursor once.
    disabled = true;
    h.ui().rebuild();
    h.move(60, 6);
    expect_gestures(h.received(), {ParamGesture::begin(p.ref(p.cutoff)), ParamGesture::end(p.ref(p.cutoff))});
    EXPECT_EQ(h.cursor.shows, 1);
    EXPECT_EQ(h.cursor_kind(), ui::CursorKind::Default);
}

TEST(ParamSlider, BipolarFillRunsFromTheMiddle) {
    Params p;
    // A quarter of the 40 px track puts the value at x 6 + 10 = 16, left of the middle at 26.
    p.cutoff.set_plain(25);
    ParamSlider s = slider(p, 52);
    s.bipolar = true;
    ui::Recording rec;
    ui::RecordingCanvas canvas(rec);
    lumbrel::draw_param_slider(s, {}, canvas, {0, 0, 52, 12}, ui::Cursor::unavailable());
    auto quads = rec.all<ui::draw::FillQuad>();
    ASSERT_GE(quads.size(), 4u);
    EXPECT_EQ(quads[3]->quad.bounds, (ui::Rect{14, 4, 14, 4}));  // from x 26 left to x 16, 2 px round
    EXPECT_EQ(quads[3]->quad.background.color, s.accent);
}

}  // namespace
