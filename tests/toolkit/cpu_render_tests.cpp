// The CPU renderer without any OpenGL: its scan conversion (every pixel of a shape once, shared
// edges split exactly), and whole pictures drawn offscreen and probed. Runs everywhere, Windows
// (under wine) included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/toolkit/nanovg_scenes.h"
#include "toolkit/ui/backend/cpu_raster.h"
#include "toolkit/ui/backend/offscreen.h"
#include "toolkit/ui/backend/renderer.h"
#include "toolkit/ui/backend/software_canvas.h"
#include "toolkit/ui/ui.h"

namespace {
using namespace ui;
using raster::FixedPoint;

// How many times each pixel of a w x h grid is covered.
struct Coverage {
    int w, h;
    std::vector<int> count;
    Coverage(int w_, int h_) : w(w_), h(h_), count(size_t(w_ * h_), 0) {}
    raster::ClipBox box() const { return {0, 0, w, h}; }
    void add(int y, int x0, int x1) {
        for (int x = x0; x < x1; ++x) ++count[size_t(y * w + x)];
    }
    int at(int x, int y) const { return count[size_t(y * w + x)]; }
};

FixedPoint px(double x, double y) { return {int64_t(std::lround(x * 256)), int64_t(std::lround(y * 256))}; }

TEST(CpuRaster, TrianglesSharingAnEdgeCoverEachPixelOnce) {
    // Quads split along a diagonal, and fans around a point: any pixel inside is covered exactly
    // once, also where corners and edges fall exactly on pixel centres.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(1.0, 31.0);
    auto snapped = [&](bool on_grid) {
        // Half of the points on pixel centres or edges, where the tie rules decide.
        return on_grid ? px(std::floor(coord(rng)) + 0.5 * double(rng() % 2), std::floor(coord(rng)) + 0.5 * double(rng() % 2))
                       : px(coord(rng), coord(rng));
    };
    for (int round = 0; round < 300; ++round) {
        const bool grid = round % 2 == 0;
        const FixedPoint centre = snapped(grid);
        std::vector<FixedPoint> ring;
        const int n = 3 + int(rng() % 6);
        for (int i = 0; i < n; ++i) {
            const double a = 2 * 3.141592653589793 * (i + 0.3 * double(rng() % 3) / 3.0) / n;
            const double r = 4 + coord(rng) / 3;
            ring.push_back(grid ? px(std::round((double(centre.x) / 256 + r * std::cos(a)) * 2) / 2,
                                     std::round((double(centre.y) / 256 + r * std::sin(a)) * 2) / 2)
                                : px(double(centre.x) / 256 + r * std::cos(a), double(centre.y) / 256 + r * std::sin(a)));
        }
        Coverage fan(40, 40), sweep(40, 40);
        for (int i = 0; i < n; ++i) raster::triangle(centre, ring[size_t(i)], ring[size_t((i + 1) % n)], fan.box(), [&](int y, int x0, int x1) { fan.add(y, x0, x1); });
        // The same star-shaped outline swept as a polygon.
        raster::PolygonScanner scanner;
        scanner.clear();
        scanner.add_outline(ring.data(), n);
        scanner.scan(sweep.box(), [&](int y, int x0, int x1) { sweep.add(y, x0, x1); });
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                ASSERT_LE(fan.at(x, y), 1) << "round " << round << " pixel " << x << "," << y;
                ASSERT_EQ(fan.at(x, y), sweep.at(x, y)) << "round " << round << " pixel " << x << "," << y;
            }
    }
}

TEST(CpuRaster, AConvexOutlineSweptByItsTwoChainsCoversWhatTheScanlineSweepCovers) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < 200; ++round) {
        // Regular polygons, some with corners on half pixels, turned either way round.
        const int n = 3 + int(rng() % 30);
        const double cx = 10 + 20 * unit(rng), cy = 10 + 20 * unit(rng), r = 2 + 8 * unit(rng), turn = unit(rng);
        const bool on_grid = round % 2 == 0;
        std::vector<FixedPoint> ring;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * 3.141592653589793 * (turn + double(i) / n) * (round % 4 < 2 ? 1 : -1);
            double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
            if (on_grid) x = std::round(x * 2) / 2, y = std::round(y * 2) / 2;
            ring.push_back(px(x, y));
        }
        Coverage chains(40, 40), sweep(40, 40);
        raster::monotone_polygon(ring.data(), n, chains.box(), [&](int y, int x0, int x1) { chains.add(y, x0, x1); });
        raster::PolygonScanner scanner;
        scanner.clear();
        scanner.add_outline(ring.data(), n);
        scanner.scan(sweep.box(), [&](int y, int x0, int x1) { sweep.add(y, x0, x1); });
        ASSERT_EQ(chains.count, sweep.count) << "round " << round;
    }
}

TEST(CpuRaster, ACentreOnAnEdgeGoesToTheShapeOnItsRightAndBelow) {
    // A square from (2, 2) to (6, 6) in pixel units, split along its diagonal: its edges run
    // through no centre; moved by half a pixel they run through centres.
    struct Case {
        double x0, y0, x1, y1;
        int first_col, end_col, first_row, end_row;
    };
    const Case cases[] = {
        {2, 2, 6, 6, 2, 6, 2, 6},
        // Left edge on centres: in; right edge on centres: out. Top edge on centres: out; bottom
        // edge on centres: in (the framebuffer's rows run bottom up, as GL's do).
        {2.5, 2.5, 6.5, 6.5, 2, 6, 3, 7},
    };
    for (const Case& c : cases) {
        Coverage cov(10, 10);
        const FixedPoint a = px(c.x0, c.y0), b = px(c.x1, c.y0), d = px(c.x1, c.y1), e = px(c.x0, c.y1);
        raster::triangle(a, b, d, cov.box(), [&](int y, int x0, int x1) { cov.add(y, x0, x1); });
        raster::triangle(a, d, e, cov.box(), [&](int y, int x0, int x1) { cov.add(y, x0, x1); });
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const bool inside = x >= c.first_col && x < c.end_col && y >= c.first_row && y < c.end_row;
                EXPECT_EQ(cov.at(x, y), inside ? 1 : 0) << c.x0 << ": pixel " << x << "," << y;
            }
    }
}

TEST(CpuRaster, OverlappingOutlinesFillByTheNonZeroRule) {
    // Two squares wound the same way overlap: filled once. The inner one wound the other way cuts
    // a hole, as NanoVG's holes do.
    const FixedPoint outer[] = {px(1, 1), px(1, 9), px(9, 9), px(9, 1)};
    const FixedPoint same[] = {px(3, 3), px(3, 7), px(7, 7), px(7, 3)};
    const FixedPoint hole[] = {px(3, 3), px(7, 3), px(7, 7), px(3, 7)};
    for (bool with_hole : {false, true}) {
        raster::PolygonScanner scanner;
        scanner.clear();
        scanner.add_outline(outer, 4);
        scanner.add_outline(with_hole ? hole : same, 4);
        Coverage cov(10, 10);
        scanner.scan(cov.box(), [&](int y, int x0, int x1) { cov.add(y, x0, x1); });
        EXPECT_EQ(cov.at(5, 5), with_hole ? 0 : 1);
        EXPECT_EQ(cov.at(2, 5), 1);
        EXPECT_EQ(cov.at(0, 5), 0);
    }
}

TEST(RendererChoice, TheEnvironmentVariableNamesTheRenderer) {
    EXPECT_EQ(parse_renderer("software"), Renderer::Software);
    EXPECT_EQ(parse_renderer("gl"), Renderer::OpenGL);
    EXPECT_EQ(parse_renderer(nullptr), Renderer::Automatic);
    EXPECT_EQ(parse_renderer(""), Renderer::Automatic);
    EXPECT_EQ(parse_renderer("vulkan"), Renderer::Automatic);
}

class CpuRender : public ::testing::Test {
protected:
    void SetUp() override {
        // CTest runs these with VORLIX_RENDERER=software (under wine too), the way a user forces
        // the CPU renderer; unset, they ask for it themselves.
        Renderer wanted = renderer_from_environment();
        if (wanted == Renderer::OpenGL) GTEST_SKIP() << "VORLIX_RENDERER asks for OpenGL";
        if (wanted == Renderer::Automatic) wanted = Renderer::Software;
        auto r = OffscreenRenderer::create(wanted);
        ASSERT_TRUE(r.ok()) << r.error();
        renderer = std::move(r.value());
        ASSERT_EQ(renderer->renderer(), Renderer::Software);
    }
    std::unique_ptr<OffscreenRenderer> renderer;
};

bool near(Image::Pixel p, int r, int g, int b, int a = 255, int tol = 1) {
    return std::abs(p.r - r) <= tol && std::abs(p.g - g) <= tol && std::abs(p.b - b) <= tol && std::abs(p.a - a) <= tol;
}

TEST_F(CpuRender, FillsBlendStrokesAndTextLandWhereTheyAreDrawn) {
    const Image img = renderer->render({120, 80}, 1.0f, [](Canvas& c) {
        c.fill_rect({0, 0, 120, 80}, rgb(10, 20, 30));
        c.fill_rect({10, 10, 40, 20}, rgb(200, 100, 50));
        // Half-transparent white over the background.
        c.fill_rect({60, 10, 40, 20}, rgba(255, 255, 255, 0.5f));
        c.stroke_path(Path().move_to({10, 50}).line_to({110, 50}), Stroke(rgb(0, 255, 0), 4));
        c.fill_text("Hello", {10, 60}, TextStyle{Font::geist(), 16, 1.0f, rgb(255, 255, 255)});
    });
    ASSERT_EQ(img.width, 120);
    EXPECT_TRUE(near(img.at(5, 5), 10, 20, 30));
    EXPECT_TRUE(near(img.at(30, 20), 200, 100, 50));
    // Inside a fill whose edges lie on pixel edges: no fringe shows.
    EXPECT_TRUE(near(img.at(10, 10), 200, 100, 50));
    EXPECT_TRUE(near(img.at(9, 9), 10, 20, 30));
    EXPECT_TRUE(near(img.at(80, 20), 133, 138, 143));  // 255 * 0.5 + background * 0.5
    EXPECT_TRUE(near(img.at(60, 50), 0, 255, 0));
    EXPECT_TRUE(near(img.at(60, 46), 10, 20, 30));
    int ink = 0;
    for (int y = 60; y < 76; ++y)
        for (int x = 10; x < 60; ++x) ink += img.at(x, y).r > 128;
    EXPECT_GT(ink, 40);
}

TEST_F(CpuRender, TheFrameFillsTheBufferAtEveryScale) {
    for (float scale : {1.0f, 1.5f, 2.0f}) {
        const Image img = renderer->render({40, 30}, scale, [](Canvas& c) { c.fill_rect({20, 0, 20, 30}, rgb(255, 0, 0)); },
                                           rgb(0, 0, 255));
        ASSERT_EQ(img.width, int(40 * scale));
        ASSERT_EQ(img.height, int(30 * scale));
        EXPECT_TRUE(near(img.at(0, 0), 0, 0, 255));
        EXPECT_TRUE(near(img.at(img.width - 1, img.height - 1), 255, 0, 0));
        EXPECT_TRUE(near(img.at(int(20 * scale), 0), 255, 0, 0));
        EXPECT_TRUE(near(img.at(int(20 * scale) - 1, 0), 0, 0, 255));
    }
}

// Each of NanoVG's primitives (shadows, gradients, image patterns under scissors, stencilled fills
// and strokes, composite operations, text) drawn by the CPU renderer alone and probed where a fault
// in it would show: what the sanitizer build checks (the comparison with OpenGL needs OpenGL).
TEST_F(CpuRender, EachNanoVGPrimitiveShowsWhereItIsDrawn) {
    for (const ui::testing::Scene& scene : ui::testing::kScenes)
        for (float scale : {1.0f, 1.5f}) {
            SCOPED_TRACE(std::string(scene.name) + " at scale " + std::to_string(scale));
            const Image img = renderer->render({200, 100}, scale, [&](Canvas& c) { ui::testing::draw_scene(c, scene); });
            ASSERT_EQ(img.width, int(200 * scale));
            scene.check(img, scale);
        }
}

TEST(SoftwareCanvas, ClearingARegionLeavesTheRestAsItWas) {
    SoftwareCanvas target;
    target.resize(8, 6);
    target.clear(rgb(255, 0, 0));
    target.clear(rgba(0, 0, 255, 0.5f), {6, 4, 10, 10});  // reaches past the corner: clipped
    EXPECT_EQ(target.pixels()[0], 0xffff0000u);
    EXPECT_EQ(target.pixels()[4 * 8 + 5], 0xffff0000u);
    EXPECT_EQ(target.pixels()[4 * 8 + 6], 0x80000080u);  // premultiplied
    EXPECT_EQ(target.pixels()[5 * 8 + 7], 0x80000080u);
    // A new size starts transparent.
    target.resize(4, 4);
    EXPECT_EQ(target.pixels()[0], 0u);
}

}  // namespace
