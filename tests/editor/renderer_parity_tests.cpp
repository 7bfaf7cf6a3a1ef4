// Both NanoVG renderers draw the editor alike: every page and the open preset browser, at scale 1
// and 1.5, drawn by OpenGL (llvmpipe) and by the CPU renderer and compared pixel by pixel.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "src/editor/editor_app.h"
#include "src/editor/editor_update.h"
#include "tests/editor/fake_context.h"
#include "ui/backend/offscreen.h"

namespace vorlix {
namespace {

using testing::RecordingContext;

// Files go to the directory named by EDITOR_TEST_OUTPUT, or to the working directory when it is
// unset. The directory is not created here, so it has to exist before the tests run.
std::string output_path(const std::string& name) {
    const char* dir = std::getenv("EDITOR_TEST_OUTPUT");
    return std::string(dir ? dir : ".") + "/" + name;
}

struct Difference {
    double mean = 0;           // mean absolute difference over all channels, in 0..255 steps
    double differing = 0;      // share of pixels with a channel off by more than kTolerance
    int worst = 0;             // the largest channel difference
    static constexpr int kTolerance = 16;
};

// Images of different sizes count as wholly different (mean 255, share 1) and return before `map`
// is touched. That early return also keeps the loop, which is bounded by `a` alone, from reading
// past the end of a smaller `b`.
Difference compare(const ui::Image& a, const ui::Image& b, ui::Image* map) {
    Difference d;
    if (a.width != b.width || a.height != b.height) {
        d.mean = 255;
        d.differing = 1;
        return d;
    }
    if (map) {
        map->width = a.width;
        map->height = a.height;
        map->rgba.assign(a.rgba.size(), 0);
    }
    uint64_t total = 0, off = 0;
    for (size_t p = 0; p < a.rgba.size(); p += 4) {
        int largest = 0;
        for (int c = 0; c < 4; ++c) {
            const int diff = std::abs(int(a.rgba[p + size_t(c)]) - int(b.rgba[p + size_t(c)]));
            total += uint64_t(diff);
            largest = std::max(largest, diff);
        }
        d.worst = std::max(d.worst, largest);
        // A pixel counts once, by its worst channel, and the comparison is strict: a difference of
        // 16 passes, 17 counts.
        if (largest > Difference::kTolerance) ++off;
        if (map) {
            // Eightfold gain makes small differences visible: 2 becomes grey 16, and 32 or more is
            // white. Alpha is set to 255 because the map starts out all zero and would otherwise
            // be transparent.
            const uint8_t v = uint8_t(std::min(255, largest * 8));
            map->rgba[p] = v, map->rgba[p + 1] = v, map->rgba[p + 2] = v, map->rgba[p + 3] = 255;
        }
    }
    const double pixels = double(a.rgba.size() / 4);
    // The total runs over four channels per pixel, alpha included, so one channel off by 8 in a
    // single-pixel image gives a mean of 2.
    d.mean = double(total) / (pixels * 4);
    d.differing = double(off) / pixels;
    return d;
}

class RendererParity : public ::testing::Test {
protected:
    // The renderers are created once and shared by the suite's tests. A failed creation leaves its
    // pointer null, which SetUp then turns into a failure or a skip.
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
        // A missing CPU renderer fails the test, while a missing OpenGL one only skips it, since
        // that depends on the machine.
        ASSERT_TRUE(software) << "the CPU renderer must always be there";
        if (!opengl) GTEST_SKIP() << "no offscreen OpenGL to compare with";
        data = testing::make_init_data();
    }

    // Each call builds a fresh editor, so no state carries over from one renderer's drawing to the
    // other's. `prepare` must run before the program is moved into the user interface.
    ui::Image render(ui::OffscreenRenderer& r, float scale, const std::function<void(VorlixGui&)>& prepare) {
        auto program = std::make_unique<VorlixEditor>(init_editor_state(data, context));
        prepare(program->state());
        ui::UserInterface<EditorMessage> ui(std::move(program), {1120, 800});
        return r.render(ui, scale);
    }

    void expect_alike(const std::string& name, const std::function<void(VorlixGui&)>& prepare) {
        for (float scale : {1.0f, 1.5f}) {
            const ui::Image gl = render(*opengl, scale, prepare);
            const ui::Image cpu = render(*software, scale, prepare);
            ui::Image map;
            const Difference d = compare(gl, cpu, &map);
            const std::string tag = name + "_" + std::to_string(int(scale * 100));
            // The pictures are written on every run, passing or not, under names such as
            // parity_main_150_gl.png.
            EXPECT_TRUE(ui::write_png(output_path("parity_" + tag + "_gl.png"), gl).ok());
            EXPECT_TRUE(ui::write_png(output_path("parity_" + tag + "_cpu.png"), cpu).ok());
            EXPECT_TRUE(ui::write_png(output_path("parity_" + tag + "_diff.png"), map).ok());
            std::printf("%s: mean difference %.4f, %.4f%% of pixels off by more than %d, largest %d\n", tag.c_str(), d.mean,
                        d.differing * 100, Difference::kTolerance, d.worst);
            EXPECT_LT(d.mean, 0.25) << tag;
            // The limit is a fraction, whereas the line printed above shows a percentage: 0.001 is
            // 0.1 %, or 896 pixels of a 1120 x 800 image.
            EXPECT_LT(d.differing, 0.001) << tag;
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
