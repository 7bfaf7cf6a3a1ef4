// The editor drawn offscreen: PNGs to look at, pixel probes where fills are flat, and every page
// drawn alike by both NanoVG renderers (OpenGL on llvmpipe and the CPU renderer).
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "src/editor/editor_app.h"
#include "src/editor/editor_update.h"
#include "tests/editor/fake_context.h"
#include "ui/backend/offscreen.h"
#include "ui/testing/image_difference.h"

namespace vorlix {
namespace {

using testing::RecordingContext;

std::string output_path(const std::string& name) {
    const char* dir = std::getenv("EDITOR_TEST_OUTPUT");
    return std::string(dir ? dir : ".") + "/" + name;
}

class EditorRender : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto r = ui::OffscreenRenderer::create();
        if (r.ok()) renderer = std::move(r.value());
    }
    static void TearDownTestSuite() { renderer.reset(); }
    void SetUp() override {
        if (!renderer) GTEST_SKIP() << "no offscreen OpenGL";
        data = testing::make_init_data();
    }

    ui::Image render(ui::Size window, float scale, const std::string& name,
                     const std::function<void(VorlixGui&)>& prepare = {}) {
        auto program = std::make_unique<VorlixEditor>(init_editor_state(data, context));
        if (prepare) prepare(program->state());
        ui::UserInterface<EditorMessage> ui(std::move(program), window);
        ui::Image img = renderer->render(ui, scale);
        EXPECT_TRUE(ui::write_png(output_path(name), img).ok());
        return img;
    }

    static std::unique_ptr<ui::OffscreenRenderer> renderer;
    EditorInitData data;
    RecordingContext context;
};
std::unique_ptr<ui::OffscreenRenderer> EditorRender::renderer;

TEST_F(EditorRender, MainPageAtTheBaseSizeAndLarger) {
    ui::Image img = render({1120, 800}, 1.0f, "main_1120x800.png");
    // The root background shows in the 3 px margin at the left edge.
    auto px = img.at(1, 400);
    EXPECT_EQ(px.r, 8);
    EXPECT_EQ(px.g, 9);
    EXPECT_EQ(px.b, 10);
    render({1680, 1200}, 1.0f, "main_1680x1200.png");
    render({2240, 1600}, 1.0f, "main_2240x1600.png");
}

TEST_F(EditorRender, MainPageAtEveryUserZoom) {
    for (float zoom : {0.5f, 0.75f, 0.9f, 1.25f}) render({1120, 800}, zoom, "main_zoom_" + std::to_string(int(zoom * 100)) + ".png");
}

TEST_F(EditorRender, BrowserOpenWithASearchAndWithNoMatch) {
    render({1120, 800}, 1.0f, "browser_pad.png", [](VorlixGui& g) {
        g.shell.browser.open = true;
        g.shell.browser.filter.search = "pad";
    });
    render({1120, 800}, 1.0f, "browser_none.png", [](VorlixGui& g) {
        g.shell.browser.open = true;
        g.shell.browser.filter.search = "zzqqxx";
    });
}

TEST_F(EditorRender, ModAndFxPagesShowTheTrainStrip) {
    render({1120, 800}, 1.0f, "mod_page.png", [](VorlixGui& g) { g.page = kModPage; });
    render({1120, 800}, 1.0f, "fx_page.png", [](VorlixGui& g) { g.page = kFxPage; });
}

class RendererParity : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto gl = ui::OffscreenRenderer::create(ui::Renderer::OpenGL);
        if (gl.ok()) opengl = std::move(gl.value());
        auto cpu = ui::OffscreenRenderer::create(ui::Renderer::Software);
        if (cpu.ok()) software = std::move(cpu.value());
    }
    static void TearDownTestSuite() {
        opengl.reset();
        software.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(software) << "the CPU renderer is always there";
        if (!opengl) GTEST_SKIP() << "no offscreen OpenGL to compare with";
        data = testing::make_init_data();
    }

    ui::Image render(ui::OffscreenRenderer& r, float scale, const std::function<void(VorlixGui&)>& prepare) {
        auto program = std::make_unique<VorlixEditor>(init_editor_state(data, context));
        prepare(program->state());
        ui::UserInterface<EditorMessage> ui(std::move(program), {1120, 800});
        return r.render(ui, scale);
    }

    // What a user would see differ between the renderers: a shifted edge, a missing stroke, a
    // wrong colour. Anti-aliasing rounding differs by a step or two here and there.
    void expect_alike(const std::string& name, const std::function<void(VorlixGui&)>& prepare) {
        for (float scale : {1.0f, 1.5f}) {
            const ui::Image gl = render(*opengl, scale, prepare);
            const ui::Image cpu = render(*software, scale, prepare);
            ui::Image map;
            const ui::testing::ImageDifference d = ui::testing::image_difference(gl, cpu, 16, &map);
            const std::string tag = name + "_" + std::to_string(int(scale * 100));
            EXPECT_TRUE(ui::write_png(output_path("parity_" + tag + "_gl.png"), gl).ok());
            EXPECT_TRUE(ui::write_png(output_path("parity_" + tag + "_cpu.png"), cpu).ok());
            EXPECT_TRUE(ui::write_png(output_path("parity_" + tag + "_diff.png"), map).ok());
            std::printf("%s: mean difference %.4f, %.4f%% of pixels off by more than 16, largest %d\n", tag.c_str(), d.mean,
                        d.differing_share * 100, d.largest);
            EXPECT_LT(d.mean, 0.05) << tag;
            EXPECT_LT(d.differing_share, 0.0001) << tag;
        }
    }

    static std::unique_ptr<ui::OffscreenRenderer> opengl, software;
    EditorInitData data;
    RecordingContext context;
};
std::unique_ptr<ui::OffscreenRenderer> RendererParity::opengl;
std::unique_ptr<ui::OffscreenRenderer> RendererParity::software;

TEST_F(RendererParity, MainPage) {
    expect_alike("main", [](VorlixGui& g) { g.page = kMainPage; });
}

TEST_F(RendererParity, ModPage) {
    expect_alike("mod", [](VorlixGui& g) { g.page = kModPage; });
}

TEST_F(RendererParity, FxPage) {
    expect_alike("fx", [](VorlixGui& g) { g.page = kFxPage; });
}

TEST_F(RendererParity, PresetBrowserOpen) {
    expect_alike("browser", [](VorlixGui& g) { g.shell.browser.open = true; });
}

}  // namespace
}  // namespace vorlix
