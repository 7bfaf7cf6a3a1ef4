// Every widget of the kit in its states, rendered offscreen (EGL surfaceless, llvmpipe) at two
// scales, saved as PNG for looking at, and probed where the colours are fixed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "lumbrel/widgets/draw_kit.h"
#include "lumbrel/widgets/keyboard.h"
#include "lumbrel/widgets/knob.h"
#include "lumbrel/widgets/param_slider.h"
#include "lumbrel/widgets/param_toggle.h"
#include "lumbrel/widgets/segmented.h"
#include "toolkit/ui/backend/offscreen.h"

namespace {
using namespace lumbrel;

constexpr float kPi = std::numbers::pi_v<float>;
const ui::Color kAccent = ui::rgb(255, 138, 61);

// The folder for the PNGs, the working directory if the variable is not set. It is not created
// here, so one that does not exist makes the writing fail, and the test with it.
std::string output_dir() {
    const char* d = std::getenv("WIDGET_TEST_OUTPUT");
    return d ? d : ".";
}

// Compares a pixel of 0 to 255 with a colour of 0 to 1, channel by channel and without alpha. The
// tolerance is inclusive: with 12, a channel of 138 accepts 126 to 150.
bool near(ui::Image::Pixel p, ui::Color c, int tolerance = 12) {
    return std::abs(p.r - int(std::lround(c.r * 255))) <= tolerance &&
           std::abs(p.g - int(std::lround(c.g * 255))) <= tolerance &&
           std::abs(p.b - int(std::lround(c.b * 255))) <= tolerance;
}
std::string show(ui::Image::Pixel p) {
    return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
}

// The values are part of the probes: changing a default here moves the arcs, fills and pointers
// that the tests look for.
struct Params {
    // At 0.5 the value arc covers the probe at 0.2 and leaves the track bare at 0.85, and the
    // pointer stands straight up.
    plug::FloatParam level{"Level", 0.5f, plug::FloatRange::linear(0.0f, 1.0f)};
    // Off the middle, so that the bipolar knob and slider have an arc and a fill to draw.
    plug::FloatParam pan{"Pan", 0.25f, plug::FloatRange::linear(0.0f, 1.0f)};
    plug::EnumParam wave{"Wave", 2, {{"Sine", "Sine", "s"}, {"Multi", "Multi", "m"}, {"Pulse", "Pulse", "p"},
                                     {"Noise", "Noise", "n"}}};
    plug::EnumParam mode{"Mode", 1, {{"LP", "LP", "lp"}, {"HP", "HP", "hp"}, {"BP", "BP", "bp"}, {"Notch", "Notch", "n"}}};
    plug::BoolParam on{"On", true};
    plug::BoolParam off{"Off", false};
};

// One knob per state, 44 px, in a row from x = 20 every 80 px, their faces' tops at y = 20.
enum KnobLook { Rest, Hover, Drag, OneColour, Colours, LiveDot, Disabled, DropTarget, Highlight, kKnobLooks };
// A labelled knob is 56 px wide, so a step of 80 keeps neighbours apart. The ninth ends at 20 + 8
// · 80 + 56 = 716, before the pan knob at 740.
constexpr float kKnob = 44, kRow = 20, kStep = 80;

// The face is centred in a width 12 px larger than itself, because of the texts. Knob 0 has its
// centre at (48, 42).
ui::Point knob_centre(int i) { return {20 + float(i) * kStep + (kKnob + 12) / 2, kRow + kKnob / 2}; }
// The point at travel t on a circle of radius r around c. It uses the knob's own angle, clockwise
// from the top, with y growing downwards: t = 0.5 is the point straight above the centre.
ui::Point on_circle(ui::Point c, float t, float r) {
    const float a = knob_angle(t);
    return {c.x + r * std::sin(a), c.y - r * std::cos(a)};
}

// Owns what the knobs refer to. Their parameters are held by address, so a scene has to stay where
// it is while it is drawn.
struct Scene {
    Params p;
    // One state per look, indexed by the look itself, so that a hovered or dragged knob does not
    // affect its neighbours.
    std::vector<KnobState> states = std::vector<KnobState>(kKnobLooks);

    // Returns the knob for a look and, for Hover and Drag, also writes its state, as no pointer
    // events arrive here. It must therefore run before that state is drawn. Rest has no case and
    // stays the plain knob.
    Knob knob(int look) {
        Knob k;
        k.param = {&p.level};
        k.size = kKnob;
        k.label = "Level";
        switch (look) {
            case Hover: states[size_t(look)].hovered = true; break;
            case Drag: states[size_t(look)].value_drag.mode = CursorLock::Mode::Unlocked; break;
            case OneColour: k.mod_range = KnobModRange{{ui::rgb(90, 200, 120)}, 0.5f, 0.9f}; break;
            case Colours: k.mod_range = KnobModRange{{ui::rgb(90, 200, 120), ui::rgb(80, 140, 255)}, 0.2f, 0.8f}; break;
            case LiveDot:
                // The upper end lies past 1 on purpose, to show that the ring stops at the end of
                // the travel.
                k.mod_range = KnobModRange{{ui::rgb(90, 200, 120)}, 0.3f, 1.4f};
                k.live_value = 0.75f;
                break;
            case Disabled: k.disabled = true; break;
            case DropTarget: k.drop_highlight = ui::rgb(80, 140, 255); break;
            case Highlight: k.highlighted = true; break;
        }
        return k;
    }

    void draw(ui::Canvas& c) {
        // Covers the whole 800 × 300 image, so the probes never read an unpainted pixel.
        c.fill_rect({0, 0, 800, 300}, ui::rgb(8, 9, 10));
        for (int i = 0; i < kKnobLooks; ++i) {
            const Knob k = knob(i);
            const ui::Size s = knob_size(k);
            draw_knob(k, states[size_t(i)], c, {20 + float(i) * kStep, kRow, s.width, s.height},
                      ui::Cursor::unavailable());
        }
        Knob pan;
        pan.param = {&p.pan};
        pan.size = 32;
        pan.bipolar = true;
        pan.show_value = true;
        KnobState pan_state;
        // The size that a 32 px knob with one line of text needs: 32 + 12 wide and 32 + 3 + 15
        // high.
        draw_knob(pan, pan_state, c, {740, kRow, 44, 50}, ui::Cursor::unavailable());

        Segmented waves;
        waves.param = {&p.wave};
        waves.options = {SegmentPlot([](float t) { return std::sin(2 * kPi * t); }),
                         SegmentPlot([](float t) { return std::sin(2 * kPi * t) * std::sin(6 * kPi * t); }),
                         SegmentPlot([](float t) { return t < 0.5f ? 1.0f : -1.0f; }),
                         SegmentPlot([](float t) { return std::sin(97.0f * t * t) * 0.8f; })};
        draw_segmented(waves, {}, c, {20, 110, 150, 28}, ui::Cursor::unavailable());
        Segmented modes;
        modes.param = {&p.mode};
        modes.options = {"LP", "HP", "BP", "Notch"};
        draw_segmented(modes, SegmentedState{3}, c, {190, 110, 150, 28}, ui::Cursor::unavailable());
        // A copy, so the layout and the width set below do not touch the row of waves.
        Segmented grid = waves;
        grid.layout = SegmentLayout::grid(2);
        grid.width = 150.0f;
        draw_segmented(grid, {}, c, {360, 100, 150, 86}, ui::Cursor::unavailable());
        // Changes the control that was drawn above, so the flat version has to be drawn before
        // this line.
        modes.raised = true;
        draw_segmented(modes, {}, c, {530, 110, 150, 28}, ui::Cursor::unavailable());

        // The toggle test computes its probes from the positions of these first two toggles; move
        // them together.
        draw_param_toggle({.param = {&p.on}}, {}, c, {20, 160, 43, 23}, ui::Cursor::unavailable());
        draw_param_toggle({.param = {&p.off}}, {.hovered = true}, c, {80, 160, 43, 23}, ui::Cursor::unavailable());
        draw_param_toggle({.param = {&p.on}, .compact = true}, {}, c, {140, 162, 36, 18}, ui::Cursor::unavailable());
        ParamSlider slider{.param = {&p.level}, .label = "Level"};
        draw_param_slider(slider, {}, c, {200, 155, 140, 31}, ui::Cursor::unavailable());
        ParamSlider amount{.param = {&p.pan}, .accent = ui::rgb(90, 200, 120), .bipolar = true};
        draw_param_slider(amount, {}, c, {200, 195, 52, 12}, ui::Cursor::unavailable());

        // Indexed by note number, with the notes not named below left unheld. Note 60 is probed as
        // a lit key and 62 as an unlit one.
        std::array<bool, 128> held{};
        held[60] = held[64] = held[67] = true;
        // A black key, so that the picture shows both kinds of key held.
        held[70] = true;
        std::vector<KeyLabel> labels = {{60, U'a'}, {61, U'w'}, {62, U's'}};
        std::vector<KeyHighlight> ranges = {{ui::rgb(80, 140, 255), 72, 83, "Split"}};
        draw_keyboard({labels, ranges, held, kAccent, NoteRange{48, 84}, false}, {}, c, {20, 220, 760, 64},
                      ui::Cursor::unavailable());
    }
};

class WidgetRender : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion in SetUp keeps the test body from running, so the tests can use the
        // renderer without a check.
        auto r = ui::OffscreenRenderer::create();
        ASSERT_TRUE(r.ok()) << r.error();
        renderer = std::move(r.value());
    }
    // Draws the scene in logical units and returns the image in pixels, scaled. A PNG that cannot
    // be written fails the test, but the image is still returned and probed. A fatal assertion
    // could not stand here, as the function returns a value.
    ui::Image render(Scene& scene, float scale, const std::string& name) {
        ui::Image img = renderer->render({800, 300}, scale, [&](ui::Canvas& c) { scene.draw(c); });
        EXPECT_TRUE(ui::write_png(output_dir() + "/" + name, img).ok());
        return img;
    }
    std::unique_ptr<ui::OffscreenRenderer> renderer;
};

TEST_F(WidgetRender, KnobsShowTrackArcRingDotAndOutlinesWhereTheyBelong) {
    for (float scale : {1.0f, 2.0f}) {
        Scene scene;
        // The scale is in the name, widgets_100.png and widgets_200.png, so the second pass does
        // not overwrite the first.
        const ui::Image img = render(scene, scale, "widgets_" + std::to_string(int(scale * 100)) + ".png");
        // Takes logical coordinates, so the probes below hold at both scales: the point (48, 42)
        // is pixel (96, 84) at scale 2.
        auto at = [&](ui::Point p) { return img.at(int(p.x * scale), int(p.y * scale)); };
        // The radii of the value track and of the modulation ring, 19 and 16 for a knob of 44 px.
        const float R = kKnob / 2 - 3, m = kKnob / 2 - 6;
        for (int i = 0; i < kKnobLooks; ++i) {
            const ui::Point c = knob_centre(i);
            const std::string row = "knob " + std::to_string(i) + " at scale " + std::to_string(scale);
            // The track beyond the value, the value arc before it.
            EXPECT_TRUE(near(at(on_circle(c, 0.85f, R)), ui::rgb(36, 40, 45))) << row << show(at(on_circle(c, 0.85f, R)));
            // The disabled knob has the same value and so the same arc, but in grey.
            const ui::Color arc = i == Disabled ? ui::rgb(58, 63, 70) : kAccent;
            EXPECT_TRUE(near(at(on_circle(c, 0.2f, R)), arc, 24)) << row << show(at(on_circle(c, 0.2f, R)));
        }
        const ui::Color green = ui::rgb(90, 200, 120), grey = ui::rgb(154, 160, 168);
        // The probe at 0.7 lies inside this ring's range of 0.5 to 0.9. The next one, at 0.3, lies
        // inside 0.2 to 0.8 and expects grey because that ring has two colours.
        EXPECT_TRUE(near(at(on_circle(knob_centre(OneColour), 0.7f, m)), green, 30)) << show(at(on_circle(knob_centre(OneColour), 0.7f, m)));
        EXPECT_TRUE(near(at(on_circle(knob_centre(Colours), 0.3f, m)), grey, 30));
        // The ring's end past 1 is clamped: nothing drawn beyond the travel's end.
        EXPECT_TRUE(near(at(on_circle(knob_centre(LiveDot), 1.0f, m)), green, 40));
        // The live dot lies on the ring, whose range covers 0.75, so light grey here also shows
        // that the dot is drawn over the green.
        EXPECT_TRUE(near(at(on_circle(knob_centre(LiveDot), 0.75f, m)), ui::rgb(233, 235, 238), 30));
        // The highlight is a solid accent circle on the knob's outer edge, at the bottom.
        const ui::Point h = knob_centre(Highlight);
        // The bottom lies in the quarter turn that the travel leaves free, so neither the track
        // nor an arc can colour this point.
        EXPECT_TRUE(near(at({h.x, h.y + kKnob / 2 - 0.5f}), kAccent, 70)) << show(at({h.x, h.y + kKnob / 2 - 0.5f}));
        // The pointer of a dragged knob is in the accent colour, at rest light grey.
        const ui::Point d = knob_centre(Drag), r = knob_centre(Rest);
        // Seven pixels above the centre is on the pointer only because the level of 0.5 turns it
        // straight up.
        EXPECT_TRUE(near(at({d.x, d.y - 7}), kAccent, 30)) << show(at({d.x, d.y - 7}));
        EXPECT_TRUE(near(at({r.x, r.y - 7}), ui::rgb(233, 235, 238), 30)) << show(at({r.x, r.y - 7}));
    }
}

TEST_F(WidgetRender, ControlsAndKeyboardDrawTheirFixedColours) {
    Scene scene;
    const ui::Image img = render(scene, 1.0f, "widgets_controls.png");
    // The lit dot of the toggle that is on, the grey one of the toggle that is off.
    EXPECT_TRUE(near(img.at(20 + 9 + 2, 160 + 1 + 11), kAccent, 40)) << show(img.at(31, 172));
    EXPECT_TRUE(near(img.at(80 + 9 + 2, 160 + 11), ui::rgb(58, 63, 70), 20)) << show(img.at(91, 171));
    // The slider's fill up to the middle of its track, the held C's key lit in the accent.
    EXPECT_TRUE(near(img.at(200 + 6 + 30, 155 + 31 - 6), kAccent, 30)) << show(img.at(236, 180));
    // The same bounds and note range as in the scene's keyboard. If they differ, the key positions
    // computed here miss the drawn keys.
    const KeyboardLayout keys = keyboard_key_range({20, 220, 760, 64}, NoteRange{48, 84});
    const int c4 = int(key_left(keys, 60) + keys.white_width / 2);
    // Four pixels above the lower edge of the keyboard, below the black keys, so only the white
    // key can be hit.
    EXPECT_TRUE(near(img.at(c4, 220 + 60), kAccent, 40)) << show(img.at(c4, 280));
    const int d4 = int(key_left(keys, 62) + keys.white_width / 2);
    EXPECT_GT(img.at(d4, 220 + 55).r, 170);  // an unlit white key
}

}  // namespace
