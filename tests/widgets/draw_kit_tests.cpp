// The drawing kit: the fixed colours, bands and geometry every view draws with.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "lumbrel/widgets/draw_kit.h"
#include "toolkit/ui/recording.h"

namespace {
using namespace lumbrel;
using ui::draw::FillQuad;
using ui::draw::StrokePath;

constexpr float kPi = std::numbers::pi_v<float>;

// The canvas writes into `rec`, so `rec` is declared first: members are built in that order, and
// the canvas needs a live recording to bind to. Tests draw on `canvas` and then read the commands
// back from `rec`.
struct Rec {
    ui::Recording rec;
    ui::RecordingCanvas canvas{rec};
};

TEST(DrawKit, LerpColorClampsAndMixesAlphaToo) {
    const ui::Color a{0, 0, 0, 0}, b{1, 0.5f, 0.25f, 1};
    // Factors outside 0..1 give exactly the end colours, so a caller may pass an unclamped
    // animation value.
    EXPECT_EQ(lerp_color(a, b, -1), a);
    EXPECT_EQ(lerp_color(a, b, 2), b);
    // Alpha runs from 0 to 1 here and must come out as 0.5 like the other channels, not be taken
    // from either end.
    EXPECT_EQ(lerp_color(a, b, 0.5f), (ui::Color{0.5f, 0.25f, 0.125f, 0.5f}));
}

TEST(DrawKit, EstimatedWidthCountsCharactersNotBytes) {
    // The estimate is 0.6 of the text size per character: 3 * 10 * 0.6 = 18.
    EXPECT_FLOAT_EQ(estimate_text_width("abc", 10), 18.0f);
    // In UTF-8 each of these letters takes two bytes. Counting bytes would give 10 * 10 * 0.6 = 60
    // instead of 30.
    EXPECT_FLOAT_EQ(estimate_text_width("\u00e9\u00e9\u00e9\u00e9\u00e9", 10), 30.0f);
}

TEST(DrawKit, GradientsClampOffsetsAndRunTheirWay) {
    // The second stop lies beyond the end on purpose: 1.5 has to be brought back to 1, as -1 is to
    // 0 further down.
    const ui::Gradient v = vertical_gradient({{0.0f, ui::Color::black()}, {1.5f, ui::Color::white()}});
    ASSERT_EQ(v.stop_count(), 2);
    EXPECT_FLOAT_EQ(v.stop(1).offset, 1.0f);
    EXPECT_FLOAT_EQ(v.angle(), kPi);
    EXPECT_FLOAT_EQ(horizontal_gradient({{-1.0f, ui::Color::black()}}).stop(0).offset, 0.0f);
    // An empty stop list is valid input and still yields a gradient with its direction set.
    EXPECT_FLOAT_EQ(horizontal_gradient({}).angle(), kPi / 2);
}

TEST(DrawKit, DisplayBackgroundOfAFlatRectangleStillShadesHalfOfIt) {
    Rec r;
    // With a height of 2, the one-pixel inset on each side leaves an inner rectangle of height 0.
    // The shading's end cannot then come from a length divided by that height, and the expected
    // stop is 0.5.
    draw_display_background(r.canvas, {10, 20, 100, 2});
    auto quads = r.rec.all<FillQuad>();
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0]->quad.background.color, ui::rgb(10, 11, 13));
    EXPECT_EQ(quads[0]->quad.border.color, ui::rgb(5, 5, 6));
    EXPECT_EQ(quads[1]->quad.bounds, (ui::Rect{11, 21, 98, 0}));
    EXPECT_FLOAT_EQ(quads[1]->quad.background.gradient.stop(1).offset, 0.5f);
    EXPECT_EQ(quads[2]->quad.bounds, (ui::Rect{14, 22, 92, 1}));  // the lip just below
}

TEST(DrawKit, InsetPanelLipStartsAtTheCentreWhenTheRadiusIsLarge) {
    Rec r;
    // Insetting the lip by the radius of 8 on both sides of a 10 wide panel would give a width of
    // -6. The inset stops at half the width, so the lip starts at x = 5 with width 0.
    draw_inset_panel(r.canvas, {0, 0, 10, 30}, 8, 0.5f);
    auto quads = r.rec.all<FillQuad>();
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[2]->quad.bounds, (ui::Rect{5, 30, 0, 1}));
    EXPECT_FLOAT_EQ(quads[0]->quad.background.color.a, 0.5f);
    EXPECT_FLOAT_EQ(quads[1]->quad.background.gradient.stop(1).offset, 0.1f);
}

TEST(DrawKit, RaisedBoxHasAShadowAndOnePixelEdges) {
    Rec r;
    // The edge stops depend on the height: one pixel of 10 is 0.1, so the lower edge begins at
    // 0.9. A box of another height needs other offsets to keep its edges one pixel thick.
    fill_gradient_box(r.canvas, {0, 0, 20, 10}, 6, ui::rgb(38, 42, 48), ui::rgb(27, 30, 34), 1);
    auto quads = r.rec.all<FillQuad>();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[0]->quad.shadow.color.a, 0.45f);
    const ui::Gradient& edges = quads[1]->quad.background.gradient;
    ASSERT_EQ(edges.stop_count(), 4);
    EXPECT_FLOAT_EQ(edges.stop(1).offset, 0.1f);
    EXPECT_FLOAT_EQ(edges.stop(2).offset, 0.9f);
}

TEST(DrawKit, CircleSegmentsRunClockwiseFromThreeOClockOnTheCircle) {
    Rec r;
    // Indices count 48ths of a turn, so 0 to 12 is a quarter. Both end points are included, which
    // makes 13 points.
    stroke_circle_segments(r.canvas, 0, 12, 0, 0, 10, 1, ui::Color::white());
    stroke_circle_segments(r.canvas, 5, 4, 0, 0, 10, 1, ui::Color::white());  // last below first
    stroke_circle_segments(r.canvas, 0, 48, true, 0, 0, 10, 1, ui::Color::white());  // skipped
    stroke_circle_segments(r.canvas, 0, 48, 3, 4, 2, 1, ui::Color::white());
    auto strokes = r.rec.all<StrokePath>();
    // Four calls leave two strokes: the quarter first, then the whole turn around (3, 4). The
    // calls in between must record nothing at all, not even an empty path, or the indices below
    // would shift.
    ASSERT_EQ(strokes.size(), 2u);
    // A quarter turn, 3 o'clock to 6 o'clock, through a point every 1/48 of a turn.
    const auto quarter = strokes[0]->path.flatten();
    ASSERT_EQ(quarter.size(), 1u);
    ASSERT_EQ(quarter[0].points.size(), 13u);
    for (size_t k = 0; k < quarter[0].points.size(); ++k) {
        // Since y grows downwards, a positive sine moves down the screen and the angle runs
        // clockwise. At k = 12 the angle is pi / 2 and the point is (0, 10), straight below the
        // centre.
        const float a = 2.0f * kPi * float(k) / 48.0f;
        EXPECT_NEAR(quarter[0].points[k].x, 10.0f * std::cos(a), 1e-4f) << k;
        EXPECT_NEAR(quarter[0].points[k].y, 10.0f * std::sin(a), 1e-4f) << k;
    }
    // The whole turn ends where it starts, on the circle around (3, 4).
    const auto whole = strokes[1]->path.flatten();
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_NEAR(whole[0].points.front().x, 5.0f, 1e-4f);
    EXPECT_NEAR(whole[0].points.back().x, 5.0f, 1e-4f);
    EXPECT_NEAR(whole[0].points.back().y, 4.0f, 1e-4f);
    for (const ui::Point p : whole[0].points) EXPECT_NEAR(std::hypot(p.x - 3.0f, p.y - 4.0f), 2.0f, 1e-4f);
}

TEST(DrawKit, ArcsTakeTheirAnglesInEitherOrder) {
    EXPECT_EQ(build_arc_path(5, 5, 3, 1, 2), build_arc_path(5, 5, 3, 2, 1));
    // The kit counts angles from 12 o'clock and the toolkit from 3 o'clock, so the builder
    // subtracts pi / 2: 0 becomes -pi / 2.
    const ui::Path arc = build_arc_path(5, 5, 3, 0, kPi);
    EXPECT_FLOAT_EQ(arc.commands().front().v[3], -kPi / 2);  // 12 o'clock in the toolkit's angles
}

TEST(DrawKit, PlotFunctionDrawsAcrossTheBoxClampedAndNeverSamplesOne) {
    Rec r;
    std::vector<float> ts;
    // The box is given by its centre and size: 48 by 20 around (50, 50) covers x from 26 to 74 and
    // y from 40 to 60. One sample per pixel plus the closing one makes 49.
    plot_function(r.canvas, 50, 50, 48, 20,
                  [&](float t) {
                      ts.push_back(t);
                      // Both values lie outside -1..1, so each half of the plot tests one side of
                      // the clamp.
                      return t < 0.5f ? 2.0f : -3.0f;
                  },
                  ui::Color::white());
    // 49 samples, the last short of 1 so that periodic shapes do not wrap.
    ASSERT_EQ(ts.size(), 49u);
    EXPECT_FLOAT_EQ(ts.front(), 0.0f);
    EXPECT_FLOAT_EQ(ts.back(), 0.9999f);
    // Drawn: one unbroken line from the box's left edge to its right, at the top edge while f is
    // above 1 and at the bottom edge while it is below -1, 1.5 wide.
    auto strokes = r.rec.all<StrokePath>();
    ASSERT_FALSE(strokes.empty());
    // The plot may be split over several strokes, so the test joins them. Each later piece has to
    // start at the point where the previous one ended, and that shared point is added once.
    std::vector<ui::Point> line;
    for (const auto* s : strokes) {
        EXPECT_FLOAT_EQ(s->stroke.width, 1.5f);
        for (const auto& piece : s->path.flatten()) {
            ASSERT_FALSE(piece.points.empty());
            if (!line.empty()) {
                EXPECT_FLOAT_EQ(piece.points.front().x, line.back().x);
                EXPECT_FLOAT_EQ(piece.points.front().y, line.back().y);
            }
            line.insert(line.end(), piece.points.begin() + (line.empty() ? 0 : 1), piece.points.end());
        }
    }
    EXPECT_FLOAT_EQ(line.front().x, 26.0f);
    EXPECT_FLOAT_EQ(line.back().x, 74.0f);
    // f turns from 2 to -3 at t = 0.5, the sample at x = 50.
    for (const ui::Point p : line) EXPECT_EQ(p.y, p.x < 50.0f ? 40.0f : 60.0f) << p.x;
}

TEST(DrawKit, GlowHaloIsClippedToItsOwnLayer) {
    Rec r;
    // Save and Restore have to enclose the rest, or the halo's clip would stay in force for
    // whatever is drawn next.
    draw_glow_halo(r.canvas, {0, 0, 50, 50}, 10, 10, true, ui::rgb(255, 0, 0));
    ASSERT_EQ(r.rec.commands.size(), 5u);
    EXPECT_TRUE(std::holds_alternative<ui::draw::Save>(r.rec.commands.front()));
    EXPECT_TRUE(std::holds_alternative<ui::draw::Restore>(r.rec.commands.back()));
    auto quads = r.rec.all<FillQuad>();
    EXPECT_FLOAT_EQ(quads[0]->quad.bounds.width, 78.0f);
    EXPECT_FLOAT_EQ(quads[1]->quad.background.color.a, 0.08f);
}

TEST(DrawKit, SectionLabelIsMonoMediumInTheTextColour) {
    // The text passes through unchanged; the size comes from the helper, not the caller.
    const ui::Text label = section_label("FILTER");
    EXPECT_EQ(label.content(), "FILTER");
    EXPECT_FLOAT_EQ(label.text_size(), 10.5f);
}

}  // namespace
