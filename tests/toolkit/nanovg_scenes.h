#pragma once
// NanoVG's primitives drawn through its own API, one scene each (fills convex and concave, strokes,
// gradients and the box-gradient shadow, scissored image patterns, composite operations, text),
// with probes on the CPU renderer's picture where a fault in that primitive would show. The CPU
// renderer's tests draw them alone; the parity tests compare them with OpenGL's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "toolkit/ui/backend/nanovg_api.h"
#include "toolkit/ui/backend/nanovg_canvas.h"
#include "toolkit/ui/backend/png.h"
#include "toolkit/ui/text.h"

namespace ui::testing {

struct Scene {
    const char* name;
    std::function<void(NVGcontext*)> draw;
    // Probes on the CPU renderer's picture, in logical coordinates.
    std::function<void(const Image&, float scale)> check;
};

// A 4x4 RGBA image with straight alpha: opaque red and green, half-transparent blue, clear.
inline int checker_image(NVGcontext* vg, int flags) {
    unsigned char px[4 * 4 * 4];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            unsigned char* p = &px[(y * 4 + x) * 4];
            const int k = (x + y) % 4;
            const unsigned char colours[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 128}, {255, 255, 255, 0}};
            for (int c = 0; c < 4; ++c) p[c] = colours[k][c];
        }
    return nvgCreateImageRGBA(vg, 4, 4, flags, px);
}

inline Image::Pixel at(const Image& img, float x, float y, float scale) { return img.at(int(x * scale), int(y * scale)); }

inline bool near(Image::Pixel p, int r, int g, int b, int tol = 3) {
    return std::abs(p.r - r) <= tol && std::abs(p.g - g) <= tol && std::abs(p.b - b) <= tol;
}

inline const Scene kScenes[] = {
    {"convex_fill",
     [](NVGcontext* vg) {
         nvgBeginPath(vg);
         nvgRoundedRect(vg, 10.3f, 10.6f, 80.2f, 50.5f, 9.0f);
         nvgFillColor(vg, nvgRGBAf(1.0f, 0.54f, 0.24f, 0.7f));
         nvgFill(vg);
         nvgBeginPath(vg);
         nvgCircle(vg, 130.25f, 40.4f, 27.3f);
         nvgFillColor(vg, nvgRGBA(60, 200, 230, 255));
         nvgFill(vg);
         // A sliver of a rectangle, thinner than a pixel.
         nvgBeginPath(vg);
         nvgRect(vg, 20.2f, 70.0f, 0.4f, 20.0f);
         nvgFillColor(vg, nvgRGBA(255, 255, 255, 255));
         nvgFill(vg);
     },
     [](const Image& img, float s) {
         // 70 % orange over black; the circle opaque.
         EXPECT_TRUE(near(at(img, 50, 35, s), 179, 96, 43));
         EXPECT_TRUE(near(at(img, 130, 40, s), 60, 200, 230));
         EXPECT_TRUE(near(at(img, 5, 5, s), 0, 0, 0));
     }},
    {"concave_fill_with_hole",
     [](NVGcontext* vg) {
         // An arrow-like concave outline with a square hole wound the other way.
         nvgBeginPath(vg);
         nvgMoveTo(vg, 10, 10);
         nvgLineTo(vg, 90, 10);
         nvgLineTo(vg, 60, 45);
         nvgLineTo(vg, 90, 85);
         nvgLineTo(vg, 10, 85);
         nvgClosePath(vg);
         nvgRect(vg, 20, 40, 20, 20);
         nvgPathWinding(vg, NVG_HOLE);
         nvgFillColor(vg, nvgRGBA(240, 240, 240, 255));
         nvgFill(vg);
         // Two squares wound the same way in one path: where they overlap the winding is 2, and
         // the non-zero rule fills it, once.
         nvgBeginPath(vg);
         nvgRect(vg, 100, 5, 30, 30);
         nvgRect(vg, 115, 20, 30, 30);
         nvgFillColor(vg, nvgRGBA(100, 180, 255, 160));
         nvgFill(vg);
         // A five-pointed star drawn in one stroke: NanoVG takes it for convex (it turns one way
         // only) and draws its fan without the stencil, overlaps blended twice.
         nvgBeginPath(vg);
         for (int i = 0; i < 5; ++i) {
             const float a = -1.5708f + float(i) * 2.0f * 2.0f * 3.14159265f / 5.0f;
             const float x = 160 + 30 * std::cos(a), y = 62 + 30 * std::sin(a);
             i == 0 ? nvgMoveTo(vg, x, y) : nvgLineTo(vg, x, y);
         }
         nvgClosePath(vg);
         nvgFillColor(vg, nvgRGBA(255, 200, 0, 200));
         nvgFill(vg);
     },
     [](const Image& img, float s) {
         EXPECT_TRUE(near(at(img, 30, 50, s), 0, 0, 0));        // the hole
         EXPECT_TRUE(near(at(img, 15, 50, s), 240, 240, 240));  // beside it
         EXPECT_TRUE(near(at(img, 80, 45, s), 0, 0, 0));        // the notch
         EXPECT_TRUE(near(at(img, 122, 27, s), 63, 113, 160));  // the squares' overlap, once
     }},
    {"strokes",
     [](NVGcontext* vg) {
         // A thick translucent polyline with a sharp turn: with stencilled strokes the overlap at
         // the turn is coloured once.
         nvgBeginPath(vg);
         nvgMoveTo(vg, 15, 20);
         nvgLineTo(vg, 90, 70);
         nvgLineTo(vg, 30, 80);
         nvgLineTo(vg, 170, 15.5f);
         nvgStrokeColor(vg, nvgRGBAf(0.3f, 0.9f, 1.0f, 0.5f));
         nvgStrokeWidth(vg, 9.0f);
         nvgLineCap(vg, NVG_ROUND);
         nvgLineJoin(vg, NVG_ROUND);
         nvgStroke(vg);
         nvgBeginPath(vg);
         nvgArc(vg, 150, 70, 18, 0.3f, 4.0f, NVG_CW);
         nvgStrokeColor(vg, nvgRGBA(255, 138, 61, 255));
         nvgStrokeWidth(vg, 3.0f);
         nvgLineCap(vg, NVG_BUTT);
         nvgLineJoin(vg, NVG_MITER);
         nvgStroke(vg);
         // Thinner than a pixel: drawn a pixel wide with less alpha.
         nvgBeginPath(vg);
         nvgMoveTo(vg, 10, 92);
         nvgLineTo(vg, 190, 95);
         nvgStrokeColor(vg, nvgRGBA(255, 255, 255, 255));
         nvgStrokeWidth(vg, 0.4f);
         nvgLineCap(vg, NVG_SQUARE);
         nvgStroke(vg);
     },
     [](const Image& img, float s) {
         const Image::Pixel straight = at(img, 52.5f, 45, s);
         EXPECT_TRUE(near(straight, 38, 115, 128, 4));  // half of (0.3, 0.9, 1) over black
         // Where the polyline crosses itself, the colour is the same as on one segment.
         EXPECT_TRUE(near(at(img, 60, 66.1f, s), straight.r, straight.g, straight.b, 6));
         // The round cap reaches past the first point.
         EXPECT_GT(at(img, 12, 18, s).g, 100);
     }},
    {"gradients",
     [](NVGcontext* vg) {
         nvgBeginPath(vg);
         nvgRect(vg, 5, 5, 60, 90);
         nvgFillPaint(vg, nvgLinearGradient(vg, 5, 5, 65, 95, nvgRGBA(255, 0, 0, 255), nvgRGBA(0, 0, 255, 255)));
         nvgFill(vg);
         nvgBeginPath(vg);
         nvgCircle(vg, 105, 50, 30);
         nvgFillPaint(vg, nvgRadialGradient(vg, 105, 50, 5, 30, nvgRGBA(255, 255, 255, 255), nvgRGBA(0, 128, 0, 64)));
         nvgFill(vg);
         // A soft shadow, as fill_quad draws one.
         nvgBeginPath(vg);
         nvgRect(vg, 140, 10, 55, 80);
         nvgFillPaint(vg, nvgBoxGradient(vg, 150, 20, 35, 60, 6, 10, nvgRGBA(255, 220, 0, 230), nvgRGBA(255, 220, 0, 0)));
         nvgFill(vg);
     },
     [](const Image& img, float s) {
         EXPECT_GT(at(img, 8, 8, s).r, 220);
         EXPECT_GT(at(img, 62, 92, s).b, 220);
         EXPECT_TRUE(near(at(img, 105, 50, s), 255, 255, 255));
         EXPECT_TRUE(near(at(img, 167, 50, s), 230, 198, 0));  // the box's flat middle
         EXPECT_TRUE(near(at(img, 141, 11, s), 0, 0, 0, 6));   // its faded corner
     }},
    {"scissored_images",
     [](NVGcontext* vg) {
         const int straight = checker_image(vg, NVG_IMAGE_NEAREST | NVG_IMAGE_REPEATX | NVG_IMAGE_REPEATY);
         const int smooth = checker_image(vg, NVG_IMAGE_REPEATX | NVG_IMAGE_REPEATY);
         nvgSave(vg);
         nvgScissor(vg, 10.5f, 10.25f, 70, 60);
         nvgBeginPath(vg);
         nvgRect(vg, 0, 0, 100, 100);
         nvgFillPaint(vg, nvgImagePattern(vg, 3.3f, 7.1f, 16, 16, 0.0f, straight, 1.0f));
         nvgFill(vg);
         nvgRestore(vg);
         // A rotated scissor and a rotated, smoothly sampled pattern.
         nvgSave(vg);
         nvgTranslate(vg, 145, 50);
         nvgRotate(vg, 0.4f);
         nvgScissor(vg, -30, -25, 60, 50);
         nvgBeginPath(vg);
         nvgCircle(vg, 0, 0, 45);
         nvgFillPaint(vg, nvgImagePattern(vg, 0, 0, 24, 24, 0.3f, smooth, 0.8f));
         nvgFill(vg);
         nvgRestore(vg);
         // The images stay until the context goes: the frame draws them when it ends.
     },
     [](const Image& img, float s) {
         EXPECT_TRUE(near(at(img, 5, 50, s), 0, 0, 0));   // left of the scissor
         EXPECT_TRUE(near(at(img, 90, 50, s), 0, 0, 0));  // right of it
         // Texel (2, 2) of the pattern, from (3.3, 7.1) in texels 4 px wide: red, sampled nearest.
         EXPECT_TRUE(near(at(img, 12, 17, s), 255, 0, 0));
     }},
    {"composite_operations",
     [](NVGcontext* vg) {
         nvgBeginPath(vg);
         nvgRect(vg, 10, 10, 120, 80);
         nvgFillColor(vg, nvgRGBA(200, 60, 40, 255));
         nvgFill(vg);
         // Added light, then a hole cut out of what is there.
         nvgGlobalCompositeOperation(vg, NVG_LIGHTER);
         nvgBeginPath(vg);
         nvgRoundedRect(vg, 60.5f, 30.5f, 120, 50, 8);
         nvgFillColor(vg, nvgRGBA(40, 120, 200, 160));
         nvgFill(vg);
         nvgGlobalCompositeOperation(vg, NVG_DESTINATION_OUT);
         nvgBeginPath(vg);
         nvgCircle(vg, 70, 50, 18);
         nvgFillColor(vg, nvgRGBA(0, 0, 0, 255));
         nvgFill(vg);
         nvgGlobalCompositeOperation(vg, NVG_SOURCE_OVER);
     },
     [](const Image& img, float s) {
         EXPECT_EQ(at(img, 70, 50, s).a, 0);                 // cut out
         EXPECT_TRUE(near(at(img, 20, 20, s), 200, 60, 40));  // untouched
         EXPECT_TRUE(near(at(img, 110, 40, s), 225, 135, 165, 4));  // red plus the light
     }},
    {"text",
     [](NVGcontext* vg) {
         nvgFontFaceId(vg, font_face(vg, Font::geist()));
         nvgFillColor(vg, nvgRGBA(233, 235, 238, 255));
         nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
         nvgFontSize(vg, 11);
         nvgText(vg, 8, 15, "Pulsaret 110.0 Hz", nullptr);
         nvgFontSize(vg, 24);
         nvgText(vg, 8.5f, 45.25f, "Vorlix \u283F", nullptr);
         nvgFontFaceId(vg, font_face(vg, Font::geist_mono(Weight::Medium)));
         nvgFontSize(vg, 13);
         nvgFillColor(vg, nvgRGBA(255, 138, 61, 200));
         nvgText(vg, 8, 80, "0.010 s  -6 dB", nullptr);
     },
     [](const Image& img, float s) {
         int ink = 0;
         for (int y = int(30 * s); y < int(60 * s); ++y)
             for (int x = int(8 * s); x < int(120 * s); ++x) ink += img.at(x, y).r > 128;
         EXPECT_GT(ink, int(150 * s * s));
     }},
};

// Draws `scene` on a NanoVG canvas (either renderer's), leaving its state as it was.
inline void draw_scene(Canvas& canvas, const Scene& scene) {
    NVGcontext* vg = static_cast<NanoVGCanvas&>(canvas).context();
    nvgSave(vg);
    scene.draw(vg);
    nvgRestore(vg);
}

}  // namespace ui::testing
