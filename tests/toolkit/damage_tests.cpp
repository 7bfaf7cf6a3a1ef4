// Where a frame differs from the last: the recorded drawing commands of two frames matched in
// order, the unmatched ones' bounds as damage, and the replay of what reaches a region.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "toolkit/ui/damage.h"

namespace {
using namespace ui;

// A scene of a background and a row of cells; each cell is a small translated group.
struct Scene {
    Color cell_colour[8] = {};
    float cell_dx[8] = {};
    bool notice = false;
    std::string label = "label";
    void draw(Canvas& c) const {
        c.fill_rect({0, 0, 400, 300}, rgb(8, 9, 10));
        for (int i = 0; i < 8; ++i) {
            CanvasLayer layer(c);
            c.translate(10.0f + 48.0f * float(i) + cell_dx[i], 20.0f);
            c.clip({0, 0, 40, 40});
            c.fill_quad(Quad{{0, 0, 40, 40}, Background(cell_colour[i]), Border{rgb(40, 40, 40), 1, Radius::all(4)}, {}});
            c.fill_text(std::to_string(i), {20, 20}, TextStyle{Font::geist(), 12, kDefaultLineHeight, Color::white(),
                                                               HAlign::Center, VAlign::Center});
        }
        if (notice) c.fill_rect({100, 200, 120, 20}, rgb(255, 138, 61));
        c.fill_text(label, {10, 280}, TextStyle{});
    }
};

std::vector<PixelRect> frame(DamageTracker& t, const Scene& s, float scale = 1.0f, Size size = {400, 300}) {
    return t.record(size, scale, [&](Canvas& c) { s.draw(c); });
}

PixelRect hull(const std::vector<PixelRect>& rects) {
    PixelRect h;
    for (const PixelRect& r : rects) h = h.united(r);
    return h;
}

bool covers(const std::vector<PixelRect>& rects, const PixelRect& r) {
    for (const PixelRect& x : rects)
        if (x.intersection(r) == r) return true;
    return false;
}

TEST(Damage, TheFirstFrameANewSizeOrScaleAndALostImageAreWhole) {
    DamageTracker t;
    Scene s;
    const PixelRect whole{0, 0, 400, 300};
    EXPECT_EQ(frame(t, s), std::vector<PixelRect>{whole});
    EXPECT_TRUE(frame(t, s).empty());
    EXPECT_EQ(frame(t, s, 1.0f, {300, 300}), std::vector<PixelRect>{(PixelRect{0, 0, 300, 300})});
    EXPECT_EQ(frame(t, s, 2.0f, {300, 300}), std::vector<PixelRect>{(PixelRect{0, 0, 600, 600})});
    EXPECT_TRUE(frame(t, s, 2.0f, {300, 300}).empty());
    t.invalidate();
    EXPECT_EQ(frame(t, s, 2.0f, {300, 300}), std::vector<PixelRect>{(PixelRect{0, 0, 600, 600})});
}

TEST(Damage, AChangedCellDamagesThatCellOnly) {
    const struct {
        const char* what;
        std::function<void(Scene&)> change;
        std::vector<PixelRect> must_cover;
    } cases[] = {
        {"colour", [](Scene& s) { s.cell_colour[3] = rgb(200, 0, 0); }, {{154, 20, 40, 40}}},
        {"moved group", [](Scene& s) { s.cell_dx[5] = 3.0f; }, {{250, 20, 43, 40}}},
        // Moved over the next cell: where it was and where it is.
        {"moved far", [](Scene& s) { s.cell_dx[2] = 30.0f; }, {{106, 20, 40, 40}, {136, 20, 40, 40}}},
        {"text", [](Scene& s) { s.label = "other"; }, {{10, 280, 30, 16}}},
        {"inserted command", [](Scene& s) { s.notice = true; }, {{100, 200, 120, 20}}},
    };
    for (const auto& c : cases) {
        DamageTracker t;
        Scene s;
        frame(t, s);
        c.change(s);
        const auto damage = frame(t, s);
        ASSERT_FALSE(damage.empty()) << c.what;
        for (const PixelRect& r : c.must_cover) EXPECT_TRUE(covers(damage, r)) << c.what;
        // Far less than the window: the background and the other cells matched.
        EXPECT_LT(hull(damage).area(), 120 * 80) << c.what;
    }
}

TEST(Damage, TwoDistantChangesAreTwoRegions) {
    DamageTracker t;
    Scene s;
    frame(t, s);
    s.cell_colour[0] = rgb(0, 200, 0);
    s.cell_colour[7] = rgb(0, 0, 200);
    const auto damage = frame(t, s);
    ASSERT_EQ(damage.size(), 2u);
    EXPECT_FALSE(damage[0].intersects(damage[1]));
    EXPECT_TRUE(covers(damage, {10, 20, 40, 40}));
    EXPECT_TRUE(covers(damage, {346, 20, 40, 40}));
}

TEST(Damage, AReplayedRegionDrawsEverythingThatReachesItAndLittleElse) {
    DamageTracker t;
    Scene s;
    frame(t, s);
    Recording region;
    RecordingCanvas canvas(region);
    t.replay(canvas, {154, 20, 40, 40});  // cell 3
    // The background, cell 3's quad and its digit; not the other cells or the label.
    EXPECT_EQ(region.texts(), std::vector<std::string>{"3"});
    EXPECT_EQ(region.all<draw::FillQuad>().size(), 1u);
    EXPECT_EQ(region.all<draw::FillPath>().size(), 1u);
    // The other cells' groups are passed over whole; cell 3 is drawn where the full frame draws it.
    EXPECT_EQ(region.all<draw::Translate>().size(), 1u);
    EXPECT_EQ(region.all<draw::Translate>().front()->dx, 154.0f);
}

// What the replay of a region passes over under an opaque quad: the quad paints every pixel of a
// region well inside its straight edges (and its clip) in its own colour, so what lies beneath is
// hidden; where its anti-aliased or rounded edge, a soft clip edge or a translucent colour lets the
// background show, the background is drawn.
TEST(Damage, AReplayPassesOverWhatAnOpaqueQuadHides) {
    struct Case {
        const char* what;
        Background panel;
        float alpha;
        Rect clip;
        PixelRect region;
        bool background_drawn;
    };
    const Color opaque = rgb(30, 60, 90);
    const Rect wide{0, 0, 400, 300};
    const Case cases[] = {
        {"well inside", Background(opaque), 1.0f, wide, {60, 60, 80, 40}, false},
        {"on the straight edge", Background(opaque), 1.0f, wide, {49, 60, 20, 20}, true},
        {"in the rounded corner", Background(opaque), 1.0f, wide, {52, 52, 6, 6}, true},
        {"at the clip's edge", Background(opaque), 1.0f, {0, 0, 120, 300}, {100, 60, 20, 20}, true},
        {"inside the clip", Background(opaque), 1.0f, {0, 0, 120, 300}, {100, 60, 18, 20}, false},
        {"translucent colour", Background(opaque.with_alpha(0.5f)), 1.0f, wide, {60, 60, 80, 40}, true},
        {"translucent layer", Background(opaque), 0.5f, wide, {60, 60, 80, 40}, true},
        {"opaque gradient", Background(Gradient(0).add_stop(0, opaque).add_stop(1, rgb(0, 0, 0))), 1.0f, wide,
         {60, 60, 80, 40}, false},
        {"gradient to clear", Background(Gradient(0).add_stop(0, opaque).add_stop(1, Color::transparent())), 1.0f,
         wide, {60, 60, 80, 40}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        DamageTracker t;
        t.record({400, 300}, 1.0f, [&](Canvas& c) {
            c.fill_rect({0, 0, 400, 300}, rgb(8, 9, 10));
            CanvasLayer layer(c);
            c.clip(k.clip);
            c.multiply_alpha(k.alpha);
            c.translate(50, 50);
            c.fill_quad(Quad{{0, 0, 200, 100}, k.panel, Border{rgb(40, 40, 40), 1, Radius::all(8)}, {}});
        });
        Recording region;
        RecordingCanvas canvas(region);
        t.replay(canvas, k.region);
        EXPECT_EQ(region.all<draw::FillPath>().size(), k.background_drawn ? 1u : 0u);
        EXPECT_EQ(region.all<draw::FillQuad>().size(), 1u);
    }
}

TEST(Damage, RegionsMergeWhenTheyTouchAndStayFew) {
    const PixelRect target{0, 0, 1000, 1000};
    EXPECT_EQ(merge_regions({{0, 0, 10, 10}, {11, 0, 10, 10}}, target), std::vector<PixelRect>{(PixelRect{0, 0, 21, 10})});
    EXPECT_EQ(merge_regions({{-5, -5, 10, 10}}, target), std::vector<PixelRect>{(PixelRect{0, 0, 5, 5})});
    EXPECT_TRUE(merge_regions({{2000, 0, 10, 10}}, target).empty());
    std::vector<PixelRect> many;
    for (int i = 0; i < 40; ++i) many.push_back({i * 24, (i % 5) * 100, 10, 10});
    const auto merged = merge_regions(many, target, 8);
    EXPECT_LE(merged.size(), 8u);
    for (const PixelRect& r : many) EXPECT_TRUE(covers(merged, r));
    // Most of the window damaged: painted whole.
    EXPECT_EQ(merge_regions({{0, 0, 800, 700}}, target), std::vector<PixelRect>{target});
}

// Many small parts damaged at once (a page of meters, dots, steps): the regions stay few, cover
// every part, and stay where the parts are, however many there are.
TEST(Damage, ManySmallDamagedPartsStayFewRegionsWhereThePartsAre) {
    struct Case {
        const char* what;
        PixelRect area;      // where the parts lie
        int size, spacing;  // each part a square of `size`, on a grid of `spacing`
        size_t count;
    };
    const PixelRect window{0, 0, 1120, 800};
    const Case cases[] = {
        {"a dense field in one panel", {40, 40, 400, 300}, 2, 5, 4800},
        {"a strip of meters", {600, 700, 500, 60}, 3, 6, 800},
        {"scattered over the window", window, 6, 15, 1000},
        {"a few scattered", window, 6, 15, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PixelRect> parts;
        for (int y = c.area.y; y + c.size <= c.area.bottom(); y += c.spacing)
            for (int x = c.area.x; x + c.size <= c.area.right(); x += c.spacing) parts.push_back({x, y, c.size, c.size});
        std::shuffle(parts.begin(), parts.end(), std::mt19937(3));
        ASSERT_GE(parts.size(), c.count);
        parts.resize(c.count);
        const auto regions = merge_regions(parts, window);
        EXPECT_LE(regions.size(), 16u);
        for (const PixelRect& r : parts) ASSERT_TRUE(covers(regions, r)) << r.x << ", " << r.y;
        for (const PixelRect& r : regions) EXPECT_EQ(r.intersection(c.area), r) << r.x << ", " << r.y << " " << r.width << " x " << r.height;
    }
}

}  // namespace
