// Renders views offscreen with each NanoVG renderer (OpenGL on EGL surfaceless with llvmpipe, and
// the CPU renderer) and probes pixels of the result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <numbers>
#include <algorithm>
#include <string>
#include <utility>

#include <zlib.h>

#include "toolkit/ui/backend/offscreen.h"
#include "toolkit/ui/ui.h"

namespace {
using namespace ui;
using Msg = int;

// With a 400 by 200 window the padding of 20 and the spacings put the red box at x 20 to 100, the
// gradient at 120 to 200 and the ring's canvas at 220 to 280. The probes in the tests are worked
// out from these numbers, so a changed size, padding or spacing here moves them too.
struct View final : Program<Msg> {
    Task update(Msg) override { return Task::none(); }
    Element<Msg> view(Size) const override {
        ContainerStyle red;
        red.background = rgb(220, 30, 40);
        red.border = Border{rgb(255, 255, 255), 2, Radius::all(6)};
        ContainerStyle fade;
        fade.background = vertical({{0, rgb(0, 0, 0)}, {0.5f, rgb(0, 200, 0)}, {1, rgb(0, 0, 255)}});
        ContainerStyle root;
        root.background = rgb(8, 9, 10);
        root.text_color = rgb(233, 235, 238);
        return Element<Msg>(
            container<Msg>(column<Msg>(text("Vorlix").font(Font::geist(Weight::SemiBold)).size(32),
                                       row<Msg>(container<Msg>(space(80, 60)).style(red),
                                                container<Msg>(space(80, 60)).style(fade),
                                                canvas<Msg>(Ring{}, Length(60), Length(60)))
                                           .spacing(20))
                               .spacing(10)
                               .padding(20))
                .style(root)
                .width(kFill)
                .height(kFill));
    }
    // A canvas program with nothing to remember, hence the empty State. Radius 25 plus half the
    // stroke width is 27, which stays inside the 30 px the canvas has on each side of its centre.
    struct Ring {
        struct State {};
        void draw(State&, Canvas& c, const Rect& b, Cursor) const {
            Path arc;
            arc.clock_arc(b.center(), 25, 0, std::numbers::pi_v<float>);  // right half
            c.stroke_path(arc, Stroke(rgb(255, 138, 61), 4));
        }
    };
};

std::string output_dir() {
    // With the variable unset the pictures go to the working directory.
    const char* d = std::getenv("TOOLKIT_TEST_OUTPUT");
    return d ? d : ".";
}

class Render : public ::testing::TestWithParam<Renderer> {
protected:
    void SetUp() override {
        auto r = OffscreenRenderer::create(GetParam());
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use renderer
        // without checking it for null.
        ASSERT_TRUE(r.ok()) << r.error();
        renderer = std::move(r.value());
    }
    // Output file names per renderer.
    std::string png(const std::string& name) const {
        // The suffix keeps the two parameter runs from overwriting each other: render_view.png
        // comes from OpenGL, render_view_software.png from the CPU.
        return output_dir() + "/" + name + (GetParam() == Renderer::Software ? "_software" : "") + ".png";
    }
    std::unique_ptr<OffscreenRenderer> renderer;
};
INSTANTIATE_TEST_SUITE_P(EachRenderer, Render, ::testing::Values(Renderer::OpenGL, Renderer::Software),
                         [](const ::testing::TestParamInfo<Renderer>& info) {
                             return std::string(info.param == Renderer::OpenGL ? "OpenGL" : "Software");
                         });

// Compares channel by channel and ignores alpha. The tolerance is inclusive: with the default of
// 6, an expected 8 accepts 14 but not 15.
bool near(Image::Pixel p, int r, int g, int b, int tol = 6) {
    return std::abs(p.r - r) <= tol && std::abs(p.g - g) <= tol && std::abs(p.b - b) <= tol;
}

TEST_P(Render, AViewRendersToAPngWithItsColoursInPlace) {
    UserInterface<Msg> ui(std::make_unique<View>(), {400, 200});
    Image img = renderer->render(ui, 1.0f);
    // The probes below use fixed coordinates, so a wrong size has to end the test before any pixel
    // is read.
    ASSERT_EQ(img.width, 400);
    ASSERT_EQ(img.height, 200);
    // Written before the probes, so that a failing run leaves a picture to look at.
    ASSERT_TRUE(write_png(png("render_view"), img).ok());

    // Text line: 32 * 1.3 = 41.6 px; the row starts at 20 + 41.6 + 10 = 71.6.
    const int top = 72;
    EXPECT_TRUE(near(img.at(5, 5), 8, 9, 10));                 // root background
    EXPECT_TRUE(near(img.at(60, top + 30), 220, 30, 40));      // inside the red box
    // The border is 2 px wide and lies inside the box, so it covers columns 20 and 21.
    EXPECT_TRUE(near(img.at(21, top + 30), 255, 255, 255, 40)); // its border (inside the bounds)
    // The three-stop gradient: dark at the top, green in the middle, blue at the bottom.
    EXPECT_LT(img.at(160, top + 1).g, 30);
    // The pixel's centre is 102.5 - 71.6 = 30.9 px into the 60 px box, or 0.515 of the way down.
    // That is already 3% of the way from green to blue, about (0, 194, 8), so the default
    // tolerance of 6 would be too tight.
    EXPECT_TRUE(near(img.at(160, top + 30), 0, 200, 0, 20));
    EXPECT_GT(img.at(160, top + 58).b, 200);
    // The arc runs through 3 o'clock and not through 9 o'clock.
    const int cx = 20 + 80 + 20 + 80 + 20 + 30, cy = top + 30;
    // cx is 250. The 4 px stroke on radius 25 covers x 273 to 277 at this height, and cx + 25
    // falls in the middle of it.
    EXPECT_TRUE(near(img.at(cx + 25, cy), 255, 138, 61, 30));
    EXPECT_TRUE(near(img.at(cx - 25, cy), 8, 9, 10));
    // The title was drawn: some bright pixels in its line.
    int bright = 0;
    // The title's line spans y 20 to 61.6. Its text has a red of 233 over a background of 8, so a
    // threshold of 200 counts nearly solid glyph pixels and leaves out faint edges.
    for (int y = 20; y < 60; ++y)
        for (int x = 20; x < 140; ++x) bright += img.at(x, y).r > 200;
    EXPECT_GT(bright, 100);
}

TEST_P(Render, TheScaleMultipliesThePixelsNotTheLayout) {
    UserInterface<Msg> ui(std::make_unique<View>(), {400, 200});
    Image img = renderer->render(ui, 2.0f);
    ASSERT_EQ(img.width, 800);
    ASSERT_EQ(img.height, 400);
    ASSERT_TRUE(write_png(png("render_view_2x"), img).ok());
    // Pixel (120, 204) is the layout point (60, 102), the same spot in the red box that the test
    // at scale 1 probes.
    EXPECT_TRUE(near(img.at(120, 2 * 72 + 60), 220, 30, 40));
}

// One drawing of each kind, each of which a step changes on its own: a thick mitred stroke, a
// quad's shadow, a text, a clip, a faded group.
struct Changes final : Program<Msg> {
    // 0 is the base picture and 1 to 5 each alter one drawing. The test sets this directly instead
    // of sending a message, and Painter gets a copy in view(), so a new value shows only after a
    // rebuild.
    int step = 0;
    Task update(Msg m) override {
        step = m;
        return Task::none();
    }
    Element<Msg> view(Size) const override {
        ContainerStyle root;
        root.background = rgb(8, 9, 10);
        return Element<Msg>(
            container<Msg>(canvas<Msg>(Painter{step}, kFill, kFill)).style(root).width(kFill).height(kFill));
    }
    struct Painter {
        struct State {};
        int step = 0;
        void draw(State&, Canvas& c, const Rect&, Cursor) const {
            // The middle point moves the mitre tip well past the path itself. At y 80 the half
            // angle has a sine of 30 / 50, so the tip reaches 7 / 0.6 = 11.7 px below the point. A
            // repainted area taken from the points alone would miss it.
            const Point zig[] = {{30, 40}, {60, step == 1 ? 95.0f : 80.0f}, {90, 40}};
            Stroke thick(rgb(255, 138, 61), 14);
            thick.join = LineJoin::Miter;
            thick.cap = LineCap::Square;
            c.stroke_path(Path::polyline(zig, 3), thick);
            // Step 2 changes nothing but the shadow's colour. The shadow is shifted by (3, 5) and
            // spreads past the quad, so repainting the quad's own bounds would not be enough.
            c.fill_quad(Quad{{150, 40, 60, 40}, Background(rgb(60, 70, 80)), Border{rgb(200, 200, 200), 1, Radius::all(6)},
                             Shadow{step == 2 ? rgba(255, 255, 255, 0.8f) : rgba(0, 0, 0, 0.6f), {3, 5}, 9}});
            // A line box lower than the glyphs: they overhang it.
            c.fill_text(step == 3 ? "\u00c5Wolf\u283f" : "fjordy", {260, 60},
                        TextStyle{Font::geist(Weight::SemiBold), 30, 0.5f, rgb(233, 235, 238), HAlign::Left, VAlign::Center});
            {
                CanvasLayer layer(c);
                // The rectangle spans x 30 to 150, wider than either clip, so what shows is the
                // clip itself: x 40 to 90, or 40 to 130 at step 4. The fill's own arguments stay
                // the same, so the change has to be noticed through the clip. The enclosing layer
                // keeps this clip off the circle drawn next, which lies outside it.
                c.clip({40, 140, step == 4 ? 90.0f : 50.0f, 40});
                c.fill_rect({30, 130, 120, 60}, rgb(40, 160, 220));
            }
            {
                CanvasLayer layer(c);
                // Here the geometry and the colour stay equal and the group's alpha alone differs.
                c.multiply_alpha(step == 5 ? 0.3f : 0.9f);
                c.fill_path(Path().circle({250, 160}, 30), rgb(220, 30, 40));
            }
        }
    };
};

TEST_P(Render, AFramePaintedOnlyWhereItChangedEqualsAWholeOne) {
    for (float scale : {1.0f, 1.5f}) {
        auto program = std::make_unique<Changes>();
        // Taken before the move: moving the unique_ptr hands over ownership but leaves the object
        // where it is, so the reference stays usable while ui lives.
        Changes& changes = *program;
        UserInterface<Msg> ui(std::move(program), {720, 440});
        // The retained picture needs a renderer of its own, because the fixture's renderer draws
        // the whole frames it is compared with.
        auto kept_renderer = OffscreenRenderer::create(GetParam());
        ASSERT_TRUE(kept_renderer.ok()) << kept_renderer.error();
        OffscreenRenderer& kept = *kept_renderer.value();
        // The first frame has no predecessor, so it just sets the picture that later frames
        // repaint in part.
        kept.render_retained(ui, scale);
        // Going back to 0 after each step also tests the undoing of a change. After step 4, for
        // example, the strip from x 90 to 130 has to turn back into background.
        for (int step : {1, 0, 2, 0, 3, 0, 4, 0, 5, 0}) {
            changes.step = step;
            ui.rebuild();
            const Image retained = kept.render_retained(ui, scale);
            const Image whole = renderer->render(ui, scale);
            // A sum of zero would mean the change went unnoticed, and a sum as large as the frame
            // would mean nothing was saved by painting in part.
            long long painted = 0;
            for (const PixelRect& r : kept.last_damage()) painted += r.area();
            EXPECT_GT(painted, 0) << "step " << step;
            EXPECT_LT(painted, (long long)retained.width * retained.height) << "step " << step;
            // Byte for byte, with no tolerance: a seam or a twice blended edge at the border of a
            // repainted area counts as a failure.
            EXPECT_TRUE(retained.rgba == whole.rgba) << "scale " << scale << ", step " << step;
            if (retained.rgba != whole.rgba) {
                write_png(output_dir() + "/changes_retained.png", retained);
                write_png(output_dir() + "/changes_whole.png", whole);
            }
        }
    }
}

// Reads back what encode_png wrote: chunks, the inflated stream and the row filters.
Image decode_png(const std::vector<uint8_t>& png) {
    // PNG stores its numbers with the high byte first. The casts come before the shifts because a
    // byte of 128 or more shifted by 24 does not fit a signed int.
    auto be32 = [&](size_t at) {
        return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
    };
    Image img;
    std::vector<uint8_t> z;
    // Starts after the 8 byte signature. A chunk is a length, a type, n bytes of data and a
    // checksum, 12 + n bytes in all, so an IHDR with 13 bytes of data puts the next chunk at 8 +
    // 25 = 33. The checksums are skipped, not verified.
    for (size_t at = 8; at + 12 <= png.size();) {
        uint32_t n = be32(at);
        std::string type(png.begin() + std::ptrdiff_t(at + 4), png.begin() + std::ptrdiff_t(at + 8));
        if (type == "IHDR") img.width = int(be32(at + 8)), img.height = int(be32(at + 12));
        // The compressed stream may be split over several IDAT chunks, so they are joined before
        // inflating.
        if (type == "IDAT") z.insert(z.end(), png.begin() + std::ptrdiff_t(at + 8), png.begin() + std::ptrdiff_t(at + 8 + n));
        at += 12 + n;
    }
    const size_t stride = size_t(img.width) * 4;
    std::vector<uint8_t> raw((stride + 1) * size_t(img.height));
    uLongf size = uLongf(raw.size());
    // size goes in as the buffer's capacity and comes out as the inflated length. A stream that is
    // broken or too short gives an empty image, which then fails the caller's size comparison.
    if (uncompress(raw.data(), &size, z.data(), uLong(z.size())) != Z_OK || size != raw.size()) return {};
    for (int y = 0; y < img.height; ++y) {
        const uint8_t* row = &raw[size_t(y) * (stride + 1)];
        for (size_t i = 0; i < stride; ++i) {
            // The byte four places back in the output is the same channel of the pixel to the
            // left, already decoded. The first pixel of a row has no neighbour and uses 0.
            uint8_t left = i >= 4 ? img.rgba[img.rgba.size() - 4] : 0;
            // Filter type 1 adds the left byte modulo 256, so 200 + 100 gives 44. Any other type
            // is taken as unfiltered, so the round trip holds just for rows written with type 0 or
            // 1.
            img.rgba.push_back(uint8_t(row[1 + i] + (row[0] == 1 ? left : 0)));
        }
    }
    return img;
}

TEST_P(Render, PngFilesAreCompressedAndReadBackExactly) {
    Image img = renderer->render({200, 100}, 1.5f, [](Canvas& c) {
        c.fill_rect({0, 0, 200, 100}, rgb(10, 11, 13));
        c.fill_path(Path().circle({100, 50}, 30), rgb(255, 138, 61));
    });
    std::vector<uint8_t> png = encode_png(img);
    // 300 by 150 pixels are 180000 bytes, so the file has to stay below 18000. Two flat colours
    // compress far better than that.
    EXPECT_LT(png.size(), img.rgba.size() / 10);
    Image back = decode_png(png);
    EXPECT_EQ(back.width, img.width);
    EXPECT_EQ(back.height, img.height);
    EXPECT_TRUE(back.rgba == img.rgba);
}

TEST_P(Render, PngFilesAreReadableImages) {
    Image img = renderer->render({3, 2}, 1.0f, [](Canvas& c) { c.fill_rect({0, 0, 1, 2}, rgb(255, 0, 0)); });
    std::vector<uint8_t> png = encode_png(img);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    EXPECT_TRUE(near(img.at(0, 1), 255, 0, 0));
    EXPECT_TRUE(near(img.at(2, 0), 0, 0, 0));
}

// The columns [first, last] that hold drawn (bright) pixels in rows [y0, y1).
std::pair<int, int> ink_columns(const Image& img, int y0, int y1) {
    // These start values mean that nothing was found: without ink, last stays -1 and first stays
    // past the right edge.
    int first = img.width, last = -1;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.at(x, y).r > 60) first = std::min(first, x), last = std::max(last, x);
    return {first, last};
}

TEST_P(Render, TextIsMeasuredAsWideAsItIsDrawnAtEveryScale) {
    const std::string line = "Unknown error while interacting with the clipboard: 1234567890";
    for (float scale : {1.0f, 1.25f, 1.5f, 1.75f, 2.0f}) {
        Size measured;
        {
            // The text is measured at the scale it will be drawn at, and the inner block ends that
            // setting before the rendering starts.
            ScopedTextScale at(scale);
            measured = measure_text(line, Font::geist(), 13);
        }
        Image img = renderer->render({400, 40}, scale, [&](Canvas& c) {
            c.fill_text(line, {0, 10}, TextStyle{Font::geist(), 13});
        });
        auto [first, last] = ink_columns(img, 0, img.height);
        ASSERT_GE(last, 0);
        // The last glyph ("0") ends a little inside its advance.
        const float drawn = float(last + 1) / scale;
        // The two bounds together are lopsided: the ink may end up to 1.5 px short of the measured
        // width but run over it by no more than 0.5. For a width of 380 that allows 378.5 to
        // 380.5.
        EXPECT_NEAR(drawn, measured.width, 1.5f) << "scale " << scale;
        EXPECT_LE(drawn, measured.width + 0.5f) << "scale " << scale;
    }
}

TEST_P(Render, TheBrailleHandleDrawsItsSixDots) {
    for (Font font : {Font::geist(), Font::geist_mono(Weight::Medium)}) {
        Image img = renderer->render({80, 80}, 1.0f, [&](Canvas& c) {
            c.fill_text("\u283F", {10, 0}, TextStyle{font, 64, 1.0f});
        });
        // Down the fullest column: three separate dots, not the one edge of a "no glyph" box.
        int best = -1, best_count = 0;
        for (int x = 0; x < img.width; ++x) {
            int count = 0;
            for (int y = 0; y < img.height; ++y) count += img.at(x, y).r > 128;
            // The strict comparison keeps the leftmost of equally full columns, and best stays -1
            // if no pixel is lit.
            if (count > best_count) best = x, best_count = count;
        }
        ASSERT_GE(best, 0);
        int runs = 0;
        bool inside = false;
        for (int y = 0; y < img.height; ++y) {
            bool lit = img.at(best, y).r > 128;
            // Adds one where a lit pixel follows a dark one, so the result is the number of
            // separate runs and not of pixels: lit, lit, dark, lit gives 2.
            runs += lit && !inside;
            inside = lit;
        }
        EXPECT_EQ(runs, 3);
    }
}

}  // namespace
