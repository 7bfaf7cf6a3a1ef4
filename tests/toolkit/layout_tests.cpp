/*
 * Checks how the toolkit turns lengths, limits, spacing and padding into rectangles, without
 * opening a window. Most tests build an element, pass it through lay_out, which makes its tree and
 * runs the layout under a maximum size, and then look at the returned node and its direct
 * children. One table compares exact rectangles, while the test of equal children checks
 * properties that must hold for any rounding. The remaining tests call length resolution,
 * enclosing and text measuring directly, the rules on which the rectangles depend.
 */
#include <gtest/gtest.h>

#include "toolkit/ui/ui.h"

namespace {
using namespace ui;
// The message type the element templates ask for; it is empty because no test here sends a
// message.
struct M {};

// The tree has to be built from the same element that is then laid out. The minimum is left at
// zero, so an element may come out as small as its content.
Node lay_out(Element<M>& e, Size max) {
    Tree tree = build_tree(*e);
    return e->layout(tree, Limits({}, max));
}

// Goes one level down only: for a container around a row it returns the row's rectangle, not those
// of the row's children.
std::vector<Rect> child_rects(const Node& n) {
    std::vector<Rect> out;
    for (const Node& c : n.children) out.push_back(c.bounds);
    return out;
}

// Each case holds a function instead of a finished element, so its element is built only when the
// loop reaches it.
struct LayoutCase {
    const char* name;
    std::function<Element<M>()> build;
    Size max;
    Size expected_size;
    std::vector<Rect> expected_children;
};

TEST(Layout, RowsColumnsAndContainersPlaceChildrenByTheirLengths) {
    // In the first case 300 - 60 = 240 is left and shared 1 : 2, giving 80 and 160. In the
    // shrinking container the fill child gets no width, so the row ends at the fixed child's 30.
    // Three fills in 100 get 33, 33 and 34, which keeps edges on whole pixels without losing the
    // odd one.
    const std::vector<LayoutCase> cases = {
        {"fixed, fill and fill portion share the rest by portion",
         [] { return Element<M>(row<M>(space(60, 10), space(kFill, 10), space(Length::fill_portion(2), 10))); },
         {300, 100}, {300, 10}, {{0, 0, 60, 10}, {60, 0, 80, 10}, {140, 0, 160, 10}}},
        {"spacing and padding come off before sharing",
         [] {
             // Of 120 px, padding takes 5 on each side and spacing 10, which leaves 50 for each
             // child; the second starts at 5 + 50 + 10 = 65. The height is 1 + 10 + 3 = 14.
             return Element<M>(row<M>(space(kFill, 10), space(kFill, 10)).spacing(10).padding(Padding{1, 5, 3, 5}));
         },
         {120, 100}, {120, 14}, {{5, 1, 50, 10}, {65, 1, 50, 10}}},
        {"a shrink row fits its children",
         [] { return Element<M>(row<M>(space(20, 10), space(30, 5)).spacing(4)); },
         {300, 100}, {54, 10}, {{0, 0, 20, 10}, {24, 0, 30, 5}}},
        {"a shrink row holding a fill child becomes fill",
         [] { return Element<M>(row<M>(space(20, 10), space(kFill, 10))); },
         {300, 100}, {300, 10}, {{0, 0, 20, 10}, {20, 0, 280, 10}}},
        {"children align across the row",
         [] { return Element<M>(row<M>(space(20, 10), space(20, 30)).align_items(Alignment::Center)); },
         {300, 100}, {40, 30}, {{0, 10, 20, 10}, {20, 0, 20, 30}}},
        {"a column aligns at the end across its fill width",
         [] { return Element<M>(column<M>(space(20, 10), space(40, 10)).width(kFill).align_items(Alignment::End)); },
         {100, 100}, {100, 20}, {{80, 0, 20, 10}, {60, 10, 40, 10}}},
        {"a fill child of a fixed container fills inside the padding",
         [] { return Element<M>(container<M>(space(kFill, kFill)).width(100).height(50).padding(10)); },
         {300, 300}, {100, 50}, {{10, 10, 80, 30}}},
        {"a container centres its shrink content",
         [] { return Element<M>(container<M>(space(20, 10)).width(100).height(50).center_x().center_y()); },
         {300, 300}, {100, 50}, {{40, 20, 20, 10}}},
        {"an explicitly shrinking container compresses a fill child",
         [] { return Element<M>(container<M>(row<M>(space(30, 10), space(kFill, 10))).width(kShrink)); },
         {300, 300}, {30, 10}, {{0, 0, 30, 10}}},
        {"limits are not exceeded by fixed lengths",
         [] { return Element<M>(row<M>(space(500, 10))); },
         {300, 100}, {300, 10}, {{0, 0, 300, 10}}},
        {"fill children get whole pixels, the rest spread a pixel at a time",
         [] { return Element<M>(row<M>(space(kFill, 1), space(kFill, 1), space(kFill, 1))); },
         {100, 10}, {100, 1}, {{0, 0, 33, 1}, {33, 0, 33, 1}, {66, 0, 34, 1}}},
        {"fill portions 4 : 21 : 3",
         [] {
             // The portions add up to 28, so each is worth 280 / 28 = 10 px: 40, 210 and 30.
             return Element<M>(row<M>(space(Length::fill_portion(4), 1), space(Length::fill_portion(21), 1),
                                      space(Length::fill_portion(3), 1)));
         },
         {280, 10}, {280, 1}, {{0, 0, 40, 1}, {40, 0, 210, 1}, {250, 0, 30, 1}}},
    };
    for (const LayoutCase& c : cases) {
        Element<M> e = c.build();
        Node n = lay_out(e, c.max);
        EXPECT_EQ(n.size(), c.expected_size) << c.name;
        // Comparing whole vectors also catches a missing or extra child.
        EXPECT_EQ(child_rects(n), c.expected_children)
            << c.name;
    }
}

// A row of equal steps (the sixteen masking steps) or a column of equal rows: no child is more
// than a pixel wider than another, whatever the rounding rest, and together they fill the extent.
TEST(Layout, EqualFillChildrenDifferByAtMostOnePixel) {
    struct Case {
        size_t count;
        float spacing;
        float extent;
    };
    // Sixteen children in 390 share 390 - 15 * 4 = 330, or 20.625 each, so their widths cannot all
    // be equal whole pixels. The extent 397.5 adds a fraction of a pixel, and five children in 4
    // px have less than one pixel each.
    const Case cases[] = {{16, 4, 390}, {16, 4, 397.5f}, {3, 0, 100}, {7, 3, 64}, {5, 0, 4}};
    for (const Case& c : cases) {
        for (Axis axis : {Axis::Horizontal, Axis::Vertical}) {
            SCOPED_TRACE(testing::Message() << c.count << " children in " << c.extent
                                            << (axis == Axis::Horizontal ? " (row)" : " (column)"));
            const bool across = axis == Axis::Horizontal;
            auto line = across ? row<M>() : column<M>();
            line.spacing(c.spacing);
            // Only the main axis fills; the other is fixed at 10, well inside the limit of 50.
            for (size_t i = 0; i < c.count; ++i) line.push(across ? space(kFill, 10) : space(10, kFill));
            Element<M> e = std::move(line);
            Node n = lay_out(e, across ? Size{c.extent, 50} : Size{50, c.extent});
            // The starting values lie outside the lengths expected, so the first child replaces
            // lo. After the loop, end holds the far edge of the last child.
            float lo = 1e9f, hi = 0.0f, sum = 0.0f, end = 0.0f;
            for (const Rect& r : child_rects(n)) {
                const float length = across ? r.width : r.height;
                lo = std::min(lo, length);
                hi = std::max(hi, length);
                sum += length;
                end = across ? r.right() : r.bottom();
            }
            EXPECT_LE(hi - lo, 1.0f) << "from " << lo << " to " << hi;
            // The sum shows that sharing loses no pixel, and the end that the gaps are in place as
            // well: 330 px of children and 60 px of spacing reach 390.
            EXPECT_FLOAT_EQ(sum, c.extent - c.spacing * float(c.count - 1));
            EXPECT_FLOAT_EQ(end, c.extent);
        }
    }
}

TEST(Layout, LimitsResolveEachLengthKind) {
    struct Case {
        Length length;
        bool compressed;
        float intrinsic, expected;
    };
    // With limits of 20 to 200, a fixed 500 is cut to 200 and a fixed 1 raised to 20. Fill takes
    // the whole 200 unless its axis is compressed; then it follows the intrinsic size like shrink,
    // so 10 becomes 20 and 100 stays.
    const Case cases[] = {
        {Length(50), false, 10, 50}, {Length(500), false, 10, 200}, {Length(1), false, 10, 20},
        {kFill, false, 10, 200},     {kFill, true, 10, 20},         {kFill, true, 100, 100},
        {kShrink, false, 100, 100},  {kShrink, false, 5, 20},        {kShrink, false, 900, 200},
    };
    for (const Case& c : cases) {
        // Only the width is compressed, the one axis this test resolves.
        Limits l = Limits({20, 20}, {200, 200}).compress(c.compressed, false);
        EXPECT_EQ(l.resolve_width(c.length, c.intrinsic), c.expected);
    }
}

TEST(Layout, EnclosingTakesTheChildsFill) {
    // Only a shrinking parent takes over a child's fill, portion included. A fixed parent keeps
    // its length, and a fixed child leaves the parent shrinking.
    EXPECT_EQ(kShrink.enclose(kFill), kFill);
    EXPECT_EQ(kShrink.enclose(Length::fill_portion(3)), Length::fill_portion(3));
    EXPECT_EQ(Length(40).enclose(kFill), Length(40));
    EXPECT_EQ(kShrink.enclose(Length(10)), kShrink);
    // Each axis is enclosed by itself: the child's fill height passes to the row, while the width
    // stays shrink. This is why a shrink row with a fill child takes the full width in the table
    // above.
    auto r = row<M>(space(kShrink, kFill));
    EXPECT_EQ(r.size().height, kFill);
    EXPECT_EQ(r.size().width, kShrink);
}

TEST(Layout, TextIsMeasuredWithTheRealFont) {
    Size narrow = measure_text("iiii", Font::geist(), 16);
    Size wide = measure_text("WWWW", Font::geist(), 16);
    EXPECT_GT(narrow.width, 0.0f);
    // Widths are compared with each other instead of with fixed numbers, so the test does not
    // depend on exact glyph advances. Heights can be exact, as a line is 1.3 times the font size.
    EXPECT_GT(wide.width, narrow.width * 2);
    EXPECT_FLOAT_EQ(wide.height, 16 * 1.3f);
    EXPECT_FLOAT_EQ(measure_text("a\nb", Font::geist(), 10).height, 2 * 10 * 1.3f);
    // A bolder face is wider; a mono face gives every character one advance.
    EXPECT_GT(measure_text("Vorlix", Font::geist(Weight::SemiBold), 16).width, measure_text("Vorlix", Font::geist(), 16).width);
    EXPECT_FLOAT_EQ(measure_text("iiii", Font::geist_mono(), 11).width, measure_text("WWWW", Font::geist_mono(), 11).width);

    // The element must agree with measure_text for the default font. Its height is one line, 20 *
    // 1.3 = 26, and the 400 px limit leaves the word room on it.
    Element<M> t = text("Hello").size(20);
    Node n = lay_out(t, {400, 400});
    EXPECT_FLOAT_EQ(n.size().width, measure_text("Hello", Font{}, 20).width);
    EXPECT_FLOAT_EQ(n.size().height, 26.0f);
}

}  // namespace
