// The segmented control: geometry of strips and grids, hit testing, and what a click sends for
// each kind of parameter.
#include "lumbrel/widgets/segmented.h"
#include "tests/widgets/kit_fixture.h"

namespace {
using namespace kit_test;
using lumbrel::Segmented;

// Checks the segmented control in three ways: by calling its geometry functions directly, by
// recording what it draws, and by sending clicks and moves through a Harness to a live widget. The
// strip helper builds the control for all of them, labelling each option with one letter, so it
// serves up to eight options. The live tests bind the control to a Params and compare the gestures
// the harness received with those expected. The Params is declared before the Harness because the
// view lambda reads it by reference whenever the interface is rebuilt.
Segmented strip(ParamRef param, size_t options, float width = 150) {
    Segmented s;
    s.param = param;
    s.width = width;
    for (size_t i = 0; i < options; ++i) s.options.push_back(std::string_view("ABCDEFGH").substr(i, 1));
    return s;
}

TEST(SegmentedGeometry, StripSegmentsLeaveTwoPixelGapsAndMargins) {
    Params p;
    const Segmented s = strip(p.ref(p.wave), 4);
    const ui::Rect b{10, 0, 150, 28};
    // Two margins of 2 px and three gaps of 2 px leave 140 of the 150 px, so each segment is 35
    // wide and the next starts 37 further on. Segment 1 therefore covers 39 up to, but not
    // including, 74, counted from the left of the bounds; the bounds start at x 10 to show that
    // this offset is added.
    EXPECT_EQ(lumbrel::segment_rect(s, b, 1), (ui::Rect{10 + 39, 2, 35, 24}));
    EXPECT_EQ(lumbrel::hit_test_segment(s, b, {10 + 39, 10}), 1u);
    EXPECT_EQ(lumbrel::hit_test_segment(s, b, {10 + 38, 10}), std::nullopt);  // the gap
    EXPECT_EQ(lumbrel::hit_test_segment(s, b, {10 + 74, 10}), std::nullopt);  // right edge is outside
    EXPECT_EQ(lumbrel::hit_test_segment(s, b, {30, 1}), std::nullopt);        // top margin
    EXPECT_EQ(lumbrel::hit_test_segment(s, b, {30, 26}), std::nullopt);       // bottom margin
    EXPECT_EQ(lumbrel::segmented_size(s).height, ui::Length(28.0f));
}

TEST(SegmentedGeometry, GridCellsAndHeight) {
    Params p;
    Segmented g = strip(p.ref(p.wave), 6, 300);
    g.layout = lumbrel::SegmentLayout::grid(3);
    // A grid has 6 px between cells and no outer margin. Six options in three columns make two
    // rows of 40 px cells: 40 + 6 + 40 = 86. Cell 4 is the second column of the second row, at x
    // 96 + 6 = 102 and y 40 + 6 = 46.
    EXPECT_EQ(lumbrel::segmented_size(g).height, ui::Length(86.0f));
    EXPECT_EQ(lumbrel::segment_rect(g, {0, 0, 300, 86}, 4), (ui::Rect{102, 46, 96, 40}));
}

TEST(SegmentedGeometry, DisabledSegmentsAndControlsAreNeverHit) {
    Params p;
    Segmented s = strip(p.ref(p.wave), 4);
    // Bit i disables segment i. Segment 2 starts at 2 + 2 * 37 = 76, so the probe at 81 lies well
    // inside it and misses only because of the mask.
    s.disabled_mask = 1u << 2;
    const ui::Rect b{0, 0, 150, 28};
    EXPECT_EQ(lumbrel::hit_test_segment(s, b, {2 + 2 * 37 + 5, 10}), std::nullopt);
    EXPECT_EQ(lumbrel::hit_test_segment(s, b, {2 + 3 * 37 + 5, 10}), 3u);
    s.disabled = true;
    EXPECT_EQ(lumbrel::hit_test_segment(s, b, {2 + 3 * 37 + 5, 10}), std::nullopt);
}

// One click on a fresh Params. The expected gestures are built from that same Params because each
// of them carries a ref to its parameter; setup may be null.
struct ClickRow {
    const char* name;
    std::function<Segmented(Params&)> control;
    std::function<void(Params&)> setup;
    size_t segment;
    std::function<std::vector<ParamGesture>(Params&)> expected;
};

TEST(SegmentedGestures, AClickChoosesItsSegmentsValue) {
    auto enum3 = [](Params& p) {
        p.wave.set_index(0);
        return strip(p.ref(p.wave), 3);
    };
    const ClickRow rows[] = {
        {"the current value sends nothing", [](Params& p) { return strip(p.ref(p.wave), 4); }, nullptr, 1,
         [](Params&) { return std::vector<ParamGesture>{}; }},
        {"another variant", [](Params& p) { return strip(p.ref(p.wave), 4); }, nullptr, 3,
         [](Params& p) {
             // The four variants are spread evenly from 0 to 1, so index 3 is sent as 3 / 3 = 1.0.
             return std::vector{ParamGesture::begin(p.ref(p.wave)), ParamGesture::set(p.ref(p.wave), 1.0f),
                                ParamGesture::end(p.ref(p.wave))};
         }},
        {"fewer options than variants", enum3, nullptr, 2,
         [](Params& p) {
             // The divisor comes from the parameter's variants, not from the options shown: index
             // 2 of four variants is 2 / 3, while counting the three options would give 2 / 2 =
             // 1.0.
             return std::vector{ParamGesture::begin(p.ref(p.wave)), ParamGesture::set(p.ref(p.wave), 2.0f / 3.0f),
                                ParamGesture::end(p.ref(p.wave))};
         }},
        {"an integer shown modulated away from its value", [](Params& p) { return strip(p.ref(p.octave), 5); },
         [](Params& p) {
             // Modulation moves the displayed segment away from 4, so the click is not ignored as
             // in the first row. The value itself is already 2, which is why a Begin and an End
             // arrive with no Set between them.
             p.octave.set_value(2);
             p.octave.set_modulation(-0.25f);
         },
         4, [](Params& p) { return std::vector{ParamGesture::begin(p.ref(p.octave)), ParamGesture::end(p.ref(p.octave))}; }},
        {"a boolean turned on", [](Params& p) { return strip(p.ref(p.on), 2); }, nullptr, 1,
         [](Params& p) {
             return std::vector{ParamGesture::begin(p.ref(p.on)), ParamGesture::set(p.ref(p.on), 1.0f),
                                ParamGesture::end(p.ref(p.on))};
         }},
    };
    for (const ClickRow& row : rows) {
        Params p;
        if (row.setup) row.setup(p);
        const Segmented s = row.control(p);
        Harness h([&] { return lumbrel::segmented(s); });
        const ui::Rect r = lumbrel::segment_rect(s, {0, 0, 150, 28}, row.segment);
        h.click(r.center().x, r.center().y);
        expect_gestures(h.received(), row.expected(p), row.name);
        EXPECT_EQ(balance_error(h.received()), "") << row.name;
    }
}

TEST(SegmentedDrawing, TheSelectionFollowsTheParameterAndAnOverrideOutlinesTheValue) {
    Params p;
    Segmented s = strip(p.ref(p.wave), 4);
    auto fills = [&] {
        ui::Recording rec;
        ui::RecordingCanvas canvas(rec);
        lumbrel::draw_segmented(s, {}, canvas, {0, 0, 150, 28}, ui::Cursor::unavailable());
        return rec;
    };
    auto rec = fills();
    auto texts = rec.all<ui::draw::FillText>();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[1]->style.font, ui::Font::geist(ui::Weight::Medium));  // the selected label
    EXPECT_EQ(texts[0]->style.color, ui::rgb(154, 160, 168));
    // The override selects segment 3 while the parameter still holds index 1, so the medium weight
    // moves to label 3 and segment 1 gets a 1 px outline.
    s.selection = 3;
    rec = fills();
    texts = rec.all<ui::draw::FillText>();
    EXPECT_EQ(texts[3]->style.font, ui::Font::geist(ui::Weight::Medium));
    bool outlined = false;
    for (auto* q : rec.all<ui::draw::FillQuad>())
        outlined |= q->quad.border.width == 1.0f && q->quad.bounds == lumbrel::segment_rect(s, {0, 0, 150, 28}, 1);
    EXPECT_TRUE(outlined);
}

TEST(SegmentedHover, FollowsTheCursorAndClearsWhenDisabled) {
    Params p;
    bool disabled = false;
    Harness h([&] {
        Segmented s = strip(p.ref(p.wave), 4);
        s.disabled = disabled;
        return lumbrel::segmented(s);
    });
    h.move(20, 10);
    EXPECT_EQ(h.cursor_kind(), ui::CursorKind::Pointer);
    disabled = true;
    // The view reads the flag only when it runs, so the change needs a rebuild; the move after it
    // makes the widget choose its cursor again.
    h.ui().rebuild();
    h.move(20, 11);
    EXPECT_EQ(h.cursor_kind(), ui::CursorKind::Default);
    h.press();
    EXPECT_TRUE(h.received().empty());
}

}  // namespace
