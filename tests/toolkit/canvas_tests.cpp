/*
 * Checks the toolkit's drawing code without a window or display, by comparing values with ones
 * worked out by hand. Gradients are sampled and asked for their endpoints, and paths are flattened
 * into points, in coordinates where y grows downward. Canvas and container tests draw into a
 * RecordingCanvas, which stores the calls as commands in a Recording that can be inspected or
 * replayed. The tests share no state beyond a constant, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "toolkit/ui/ui.h"

namespace {
using namespace ui;
constexpr float kPi = std::numbers::pi_v<float>;

TEST(Gradient, KeepsUpToEightValidStopsSortedByOffset) {
    Gradient g(kPi);
    g.add_stop(1.0f, rgb(0, 0, 255)).add_stop(0.0f, rgb(255, 0, 0)).add_stop(0.5f, rgb(0, 255, 0));
    // Offsets outside 0..1 and NAN are dropped rather than clamped, so three of the six stops
    // remain.
    g.add_stop(1.5f, Color::white()).add_stop(-0.1f, Color::white()).add_stop(NAN, Color::white());
    ASSERT_EQ(g.stop_count(), 3);
    EXPECT_EQ(g.stop(0).offset, 0.0f);
    EXPECT_EQ(g.stop(1).offset, 0.5f);
    EXPECT_EQ(g.stop(2).offset, 1.0f);
    // Stops at an equal offset all count: ten more on top of three would make 13, but the count
    // ends at the limit.
    for (int i = 0; i < 10; ++i) g.add_stop(0.25f, Color::black());
    EXPECT_EQ(g.stop_count(), Gradient::kMaxStops);
    Gradient two = vertical({{0, rgb(0, 0, 0)}, {1, rgb(255, 255, 255)}});
    // Channels are floats in 0..1 and blend linearly, so a quarter of the way from black to white
    // gives 0.25. Beyond either end the nearest stop's colour holds.
    EXPECT_NEAR(two.sample(0.25f).r, 0.25f, 1e-6);
    EXPECT_EQ(two.sample(-1).r, 0.0f);
    EXPECT_EQ(two.sample(2).r, 1.0f);
}

TEST(Gradient, TheAngleRunsClockwiseFromTwelveOclock) {
    const Rect b{10, 20, 100, 50};
    struct Case {
        float angle;
        Point start, end;
    };
    // The rect's centre is (10 + 100/2, 20 + 50/2) = (60, 45); each line runs through it from edge
    // to edge.
    const Case cases[] = {
        {kPi, {60, 20}, {60, 70}},        // top to bottom
        {kPi / 2, {10, 45}, {110, 45}},   // left to right
        {0, {60, 70}, {60, 20}},          // bottom to top
        {-kPi / 2, {110, 45}, {10, 45}},  // right to left
    };
    for (const Case& c : cases) {
        Point s, e;
        Gradient(c.angle).endpoints(b, s, e);
        EXPECT_NEAR(s.x, c.start.x, 1e-4);
        EXPECT_NEAR(s.y, c.start.y, 1e-4);
        EXPECT_NEAR(e.x, c.end.x, 1e-4);
        EXPECT_NEAR(e.y, c.end.y, 1e-4);
    }
}

TEST(Path, ClockArcsStartAtTwelveAndRunClockwise) {
    Path p;
    p.clock_arc({0, 0}, 10, kPi, 0);  // swapped ends: the same arc
    auto lines = p.flatten();
    ASSERT_EQ(lines.size(), 1u);
    const auto& pts = lines[0].points;
    EXPECT_NEAR(pts.front().x, 0, 1e-4);  // 12 o'clock
    EXPECT_NEAR(pts.front().y, -10, 1e-4);
    EXPECT_NEAR(pts.back().x, 0, 1e-4);  // 6 o'clock, through 3 o'clock
    EXPECT_NEAR(pts.back().y, 10, 1e-4);
    // An arc through 9 o'clock would have the same two ends; only the points between, with x never
    // negative, tell them apart.
    for (const Point& q : pts) EXPECT_GE(q.x, -1e-4);
}

TEST(Path, DashesFollowThePatternFromItsOffset) {
    Path line;
    line.move_to({0, 0}).line_to({20, 0});
    const float pattern[] = {3.0f, 2.5f};
    Path dashed = dash_path(line, pattern, 2, 0.0f);
    auto pieces = dashed.flatten();
    // 3 on, 2.5 off: dashes start at 0, 5.5, 11, 16.5.
    ASSERT_EQ(pieces.size(), 4u);
    const float starts[] = {0, 5.5f, 11, 16.5f};
    const float ends[] = {3, 8.5f, 14, 19.5f};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(pieces[i].points.front().x, starts[i], 1e-4);
        EXPECT_NEAR(pieces[i].points.back().x, ends[i], 1e-4);
    }
    // An offset of 4 starts inside the first gap.
    auto shifted = dash_path(line, pattern, 2, 4.0f).flatten();
    // The pattern repeats every 5.5, so 4 lies 1 into the gap of 2.5 and the first dash begins
    // after the remaining 1.5.
    EXPECT_NEAR(shifted[0].points.front().x, 1.5f, 1e-4);
}

TEST(Recording, ReplaysWhatItRecorded) {
    Recording first;
    RecordingCanvas a(first);
    a.save();
    a.translate(5, 6);
    a.clip({0, 0, 10, 10});
    a.multiply_alpha(0.5f);
    a.fill_path(Path().circle({1, 2}, 3), rgb(1, 2, 3));
    a.stroke_path(Path().move_to({0, 0}).line_to({1, 1}), Stroke(rgb(4, 5, 6), 2).dashed(3, 2.5f));
    a.fill_quad(Quad{{0, 0, 4, 4}, rgb(7, 8, 9), {}, {}});
    a.fill_text("hi", {1, 1}, TextStyle{});
    a.restore();
    Recording second;
    RecordingCanvas b(second);
    first.replay(b);
    EXPECT_EQ(first.commands, second.commands);
    // Two equal lists could both lack the text, so it is also checked by value.
    EXPECT_EQ(second.texts(), std::vector<std::string>{"hi"});
}

TEST(Container, DrawsItsBoxAndGivesItsTextColourToItsContent) {
    struct M {};
    ContainerStyle style;
    style.background = vertical({{0, rgb(38, 42, 48)}, {1, rgb(27, 30, 34)}});
    style.border = Border{rgb(36, 40, 45), 1, Radius{1, 2, 3, 4}};
    style.shadow = Shadow{rgba(0, 0, 0, 0.45f), {0, 1}, 2};
    style.text_color = rgb(10, 20, 30);
    Element<M> e = container<M>(text("t")).style(style).padding(4);
    Tree tree = build_tree(*e);
    Node n = e->layout(tree, Limits({}, {100, 100}));
    Recording rec;
    RecordingCanvas c(rec);
    // White is the inherited text colour here, so the text's expected colour can only come from
    // the container's style.
    e->draw(tree, c, DrawStyle{Color::white()}, Layout(n, {}), Cursor::unavailable(), {0, 0, 100, 100});
    auto quads = rec.all<draw::FillQuad>();
    // Background, border and shadow travel together in one quad.
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0]->quad.border.radius, (Radius{1, 2, 3, 4}));
    EXPECT_EQ(quads[0]->quad.shadow.blur, 2.0f);
    auto texts = rec.all<draw::FillText>();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->style.color, rgb(10, 20, 30));
    // The padding of 4 alone sets the anchor; the border's width of 1 adds nothing to it.
    EXPECT_EQ(texts[0]->anchor, (Point{4, 4}));
}

}  // namespace
