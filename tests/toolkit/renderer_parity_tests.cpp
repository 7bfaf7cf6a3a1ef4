// The CPU renderer draws NanoVG's primitives as the OpenGL 2 back end does: each scene is drawn
// through NanoVG's own API by both (OpenGL on llvmpipe) and compared pixel by pixel, at scale 1
// and 1.5, with the scene's probes on the CPU renderer's picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/toolkit/nanovg_scenes.h"
#include "toolkit/ui/backend/nanovg_api.h"
#include "toolkit/ui/backend/nanovg_canvas.h"
#include "toolkit/ui/backend/offscreen.h"
#include "toolkit/ui/backend/software_canvas.h"
#include "toolkit/ui/testing/image_difference.h"

namespace {
using namespace ui;
using ui::testing::kScenes;
using ui::testing::Scene;

std::string output_dir() {
    const char* d = std::getenv("TOOLKIT_TEST_OUTPUT");
    return d ? d : ".";
}

class RendererParity : public ::testing::Test {
protected:
    // Runs once for the whole suite, so both tests share the two renderers. A renderer that cannot
    // be created leaves its pointer empty, and the tests assert on the pointers before using them.
    static void SetUpTestSuite() {
        auto gl = OffscreenRenderer::create(Renderer::OpenGL);
        if (gl.ok()) opengl = std::move(gl.value());
        auto cpu = OffscreenRenderer::create(Renderer::Software);
        if (cpu.ok()) software = std::move(cpu.value());
    }
    // Releases the renderers when the suite ends instead of leaving them to the destruction of
    // static objects at program exit.
    static void TearDownTestSuite() {
        opengl.reset();
        software.reset();
    }
    static std::unique_ptr<OffscreenRenderer> opengl, software;
};
std::unique_ptr<OffscreenRenderer> RendererParity::opengl;
std::unique_ptr<OffscreenRenderer> RendererParity::software;

TEST_F(RendererParity, EachPrimitiveDrawsAlikeOnOpenGLAndOnTheCpu) {
    ASSERT_TRUE(software);
    ASSERT_TRUE(opengl) << "no offscreen OpenGL to compare with";
    for (const Scene& scene : kScenes) {
        for (float scale : {1.0f, 1.5f}) {
            // One lambda serves both renderers, so a difference can come only from how they draw.
            auto draw = [&](Canvas& c) { ui::testing::draw_scene(c, scene); };
            const Image gl = opengl->render({200, 100}, scale, draw);
            const Image cpu = software->render({200, 100}, scale, draw);
            // The scale goes into the tag as a whole percentage, so 1.5 becomes 150 and the two
            // scales get files of their own.
            const std::string tag = std::string(scene.name) + "_" + std::to_string(int(scale * 100));
            EXPECT_TRUE(write_png(output_dir() + "/parity_" + tag + "_gl.png", gl).ok());
            EXPECT_TRUE(write_png(output_dir() + "/parity_" + tag + "_cpu.png", cpu).ok());
            const ui::testing::ImageDifference d = ui::testing::image_difference(gl, cpu);
            std::printf("%s: mean difference %.4f, %d pixels off by more than 16, largest %d\n", tag.c_str(), d.mean, d.differing,
                        d.largest);
            // The mean catches a slight shift over the whole picture, the share a few pixels that
            // are far off. A share of 0.002 is 40 pixels of 200 by 100, and 90 of the 300 by 150
            // at scale 1.5.
            EXPECT_LT(d.mean, 0.5) << tag;
            EXPECT_LE(d.differing_share, 0.002) << tag;
            // Likeness alone would also pass if both renderers drew the same wrong thing, so the
            // scene's own probes check the CPU picture as well.
            scene.check(cpu, scale);
        }
    }
}

TEST_F(RendererParity, WithoutAntialiasingOrStencilledStrokesBothDrawAlike) {
    // Contexts made with other flags than the canvas's: no fringes, no edge alpha, strokes
    // blended triangle by triangle.
    ASSERT_TRUE(opengl) << "no offscreen OpenGL to compare with";
    auto draw = [](NVGcontext* vg) {
        for (const Scene& scene : kScenes)
            if (std::string(scene.name) == "convex_fill" || std::string(scene.name) == "strokes" ||
                std::string(scene.name) == "concave_fill_with_hole")
                scene.draw(vg);
    };
    for (int flags : {0, kNvgAntialias, kNvgStencilStrokes}) {
        const float scale = 1.5f;
        const Image gl = opengl->render({200, 100}, scale, [&](Canvas&) {
            // The callback ignores the canvas it is given and makes a second NanoVG context with
            // the flags under test, while the renderer's OpenGL context is current. The deletion
            // below has to happen inside the callback for the same reason.
            NVGcontext* vg = DGL_NAMESPACE::nvgCreateGL(flags);
            ASSERT_NE(vg, nullptr);
            nvgBeginFrame(vg, 200, 100, scale);
            draw(vg);
            // NanoVG queues its draw calls and sends them to OpenGL here, so this must come before
            // the context is deleted.
            nvgEndFrame(vg);
            nvgDeleteGL2(vg);
        });
        SoftwareCanvas target(flags);
        ASSERT_TRUE(target.valid());
        // The size comes from the OpenGL picture, 300 by 150, so that the two images can be
        // compared pixel by pixel.
        target.resize(gl.width, gl.height);
        // Black is also what undrawn pixels of an offscreen render hold, so both pictures start
        // from the same ground.
        target.clear(Color::black());
        target.begin_frame({200, 100}, scale);
        draw(target.canvas().context());
        // The frame has to be ended before image() reads the pixels, as the queued drawing is
        // carried out at its end.
        target.end_frame();
        const Image cpu = target.image();
        const std::string tag = "flags_" + std::to_string(flags);
        EXPECT_TRUE(write_png(output_dir() + "/parity_" + tag + "_gl.png", gl).ok());
        EXPECT_TRUE(write_png(output_dir() + "/parity_" + tag + "_cpu.png", cpu).ok());
        const ui::testing::ImageDifference d = ui::testing::image_difference(gl, cpu);
        std::printf("%s: mean difference %.4f, %d pixels off by more than 16, largest %d\n", tag.c_str(), d.mean, d.differing,
                    d.largest);
        EXPECT_LT(d.mean, 0.5) << tag;
        EXPECT_LE(d.differing_share, 0.002) << tag;
    }
}

}  // namespace
