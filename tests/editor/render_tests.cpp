// The editor drawn offscreen, checked for what a user would see go wrong: drawing past the
// window's edge, rows of equal parts drawn unequal, the train strip on the wrong pages, the
// browser's list disagreeing with its search, the two NanoVG renderers (OpenGL on llvmpipe and the
// CPU renderer) drawing a page differently. The pictures to look at come from the snapshot tool.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "src/editor/editor_app.h"
#include "src/editor/editor_update.h"
#include "src/editor/preset_browser.h"
#include "tests/editor/damaged_frames.h"
#include "tests/editor/fake_context.h"
#include "tests/support/render_checks.h"
#include "toolkit/ui/backend/offscreen.h"
#include "toolkit/ui/testing/harness.h"
#include "toolkit/ui/testing/image_difference.h"

namespace vorlix {
namespace {

using testing::RecordingContext;
using Ui = ui::UserInterface<EditorMessage>;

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

    // The editor in a window of `window` logical pixels, laid out at `scale`.
    std::unique_ptr<Ui> editor(ui::Size window, float scale = 1.0f, const std::function<void(VorlixGui&)>& prepare = {}) {
        auto program = std::make_unique<VorlixEditor>(init_editor_state(data, context));
        if (prepare) prepare(program->state());
        auto ui = std::make_unique<Ui>(std::move(program), window);
        ui->set_scale(scale);
        return ui;
    }
    static std::optional<ui::Rect> bounds(Ui& ui, std::string_view id) {
        ui::testing::FindBounds find{ui::WidgetId(id)};
        ui.operate(find);
        if (find.found.empty()) return std::nullopt;
        return find.found.front();
    }
    static std::vector<ui::Rect> all_bounds(Ui& ui, std::string_view id) {
        ui::testing::FindBounds find{ui::WidgetId(id)};
        ui.operate(find);
        return find.found;
    }
    static test_support::Placed drawn(Ui& ui) {
        ui::Recording rec;
        ui::RecordingCanvas canvas(rec);
        ui.draw(canvas);
        return test_support::placed(rec);
    }

    // The sixteen masking steps and the three page tabs share their rows' widths equally.
    void expect_equal_parts(Ui& ui, const std::string& where) {
        const auto steps = bounds(ui, "mask-steps");
        ASSERT_TRUE(steps) << where;
        const std::vector<ui::Rect> step_bounds = test_support::children_at(ui.layout_root(), *steps);
        ASSERT_EQ(step_bounds.size(), 16u) << where;
        EXPECT_TRUE(test_support::equal_within_a_pixel(test_support::widths(step_bounds))) << where << ": masking steps";
        std::vector<float> tabs;
        for (const char* tab : {"tab-Main", "tab-Mod", "tab-FX"}) {
            const auto b = bounds(ui, tab);
            ASSERT_TRUE(b) << where << ": " << tab;
            tabs.push_back(b->width);
        }
        EXPECT_TRUE(test_support::equal_within_a_pixel(tabs)) << where << ": page tabs";
    }

    static std::unique_ptr<ui::OffscreenRenderer> renderer;
    EditorInitData data;
    RecordingContext context;
};
std::unique_ptr<ui::OffscreenRenderer> EditorRender::renderer;

TEST_F(EditorRender, MainPageAtTheBaseSizeAndLarger) {
    auto base = editor({1120, 800});
    const ui::Image img = renderer->render(*base, 1.0f);
    // The root background shows in the 3 px margin at the left edge.
    auto px = img.at(1, 400);
    EXPECT_EQ(px.r, 8);
    EXPECT_EQ(px.g, 9);
    EXPECT_EQ(px.b, 10);
    for (ui::Size window : {ui::Size{1120, 800}, ui::Size{1400, 1000}, ui::Size{1680, 1200}, ui::Size{2240, 1600}}) {
        const std::string where = std::to_string(int(window.width)) + " x " + std::to_string(int(window.height));
        auto ui = editor(window);
        EXPECT_TRUE(test_support::nothing_drawn_past_the_edges(*renderer, *ui, 1.0f)) << where;
    }
}

TEST_F(EditorRender, MainPageAtEveryUserZoom) {
    for (float zoom : {0.5f, 0.75f, 0.9f, 1.0f, 1.25f}) {
        const std::string where = "zoom " + std::to_string(zoom);
        auto ui = editor({1120, 800}, zoom);
        EXPECT_TRUE(test_support::nothing_drawn_past_the_edges(*renderer, *ui, zoom)) << where;
    }
}

TEST_F(EditorRender, TheMaskingStepsAndPageTabsShareTheirRowsEquallyAtEverySizeAndZoom) {
    for (ui::Size window : {ui::Size{1120, 800}, ui::Size{1400, 1000}, ui::Size{1680, 1200}, ui::Size{2240, 1600}}) {
        for (float zoom : {0.5f, 0.75f, 0.9f, 1.0f, 1.25f}) {
            auto ui = editor(window, zoom);
            expect_equal_parts(*ui, std::to_string(int(window.width)) + " x " + std::to_string(int(window.height)) +
                                        " at zoom " + std::to_string(zoom));
        }
    }
}

TEST_F(EditorRender, BrowserOpenWithASearchAndWithNoMatch) {
    // The names drawn in the Presets card: right of the 176-px Type card, under the header.
    const auto names_drawn = [](const test_support::Placed& p) {
        std::vector<std::string> names;
        for (uint8_t id : browse_order(factory_ids())) {
            const std::string name(presets::factory_preset_name(presets::factory_preset(id)));
            const auto at = test_support::text_anchors(p, name);
            if (std::any_of(at.begin(), at.end(), [](ui::Point a) { return a.x > 3.0f + 176.0f + 3.0f && a.y > 55.0f; }))
                names.push_back(name);
        }
        return names;
    };
    for (const char* search : {"pad", "zzqqxx"}) {
        SCOPED_TRACE(search);
        auto ui = editor({1120, 800}, 1.0f, [&](VorlixGui& g) {
            g.shell.browser.open = true;
            g.shell.browser.filter.search = search;
        });
        EXPECT_TRUE(test_support::nothing_drawn_past_the_edges(*renderer, *ui, 1.0f));
        const test_support::Placed p = drawn(*ui);
        PresetBrowserState browser = init_preset_browser(factory_ids());
        browser.filter.search = search;
        const std::vector<uint8_t> matches = browser_matches(browser);
        EXPECT_EQ(test_support::text_anchors(p, std::to_string(matches.size()) + " of 150").size(), 1u);
        // The list shows the matching sounds, in order (as many as it has room for), and no other.
        std::vector<std::string> expected;
        for (uint8_t id : matches) expected.emplace_back(presets::factory_preset_name(presets::factory_preset(id)));
        const std::vector<std::string> shown = names_drawn(p);
        ASSERT_FALSE(shown.size() > expected.size());
        EXPECT_TRUE(std::equal(shown.begin(), shown.end(), expected.begin())) << shown.size() << " names shown";
        EXPECT_EQ(test_support::text_anchors(p, "No presets match. Clear the filters to see them all.").size(),
                  matches.empty() ? 1u : 0u);
        EXPECT_EQ(shown.empty(), matches.empty());
        // The browser takes the place of the page, the train strip and the overlay.
        EXPECT_FALSE(bounds(*ui, "mask-steps"));
    }
}

TEST_F(EditorRender, ModAndFxPagesShowTheTrainStripAndMainDoesNot) {
    // The strip under the 52-px header (and the column's 3 of spacing), 150 high; its cells Rate,
    // train and Output in the proportion 4 : 21 : 3 over the padded width, 12 apart.
    constexpr float kTop = 55.0f, kBottom = kTop + 150.0f;
    constexpr float kLeft = 3.0f + 8.0f, kRight = 1120.0f - 3.0f - 8.0f;
    constexpr float kCells = kRight - kLeft - 2.0f * 12.0f;
    const auto in_strip = [&](const ui::Rect& r) { return r.y >= kTop && r.bottom() <= kBottom; };
    for (EditorPage page : {kMainPage, kModPage, kFxPage}) {
        SCOPED_TRACE("page " + std::to_string(int(page)));
        auto ui = editor({1120, 800}, 1.0f, [&](VorlixGui& g) { g.page = page; });
        EXPECT_TRUE(test_support::nothing_drawn_past_the_edges(*renderer, *ui, 1.0f));
        const test_support::Placed p = drawn(*ui);
        const auto outputs = test_support::text_anchors(p, "Output");
        std::vector<ui::Rect> strip_knobs;
        for (const char* k : {"knob-Detune", "knob-Gain"})
            for (const ui::Rect& r : all_bounds(*ui, k))
                if (in_strip(r)) strip_knobs.push_back(r);
        if (page == kMainPage) {
            EXPECT_TRUE(outputs.empty());
            EXPECT_TRUE(strip_knobs.empty());
            continue;
        }
        ASSERT_EQ(outputs.size(), 1u);
        EXPECT_GT(outputs[0].y, kTop);
        EXPECT_LT(outputs[0].y, kBottom);
        ASSERT_EQ(strip_knobs.size(), 2u);
        // The Output knobs centred in the last cell, the train controls in the first.
        const float output_centre = (strip_knobs[0].x + strip_knobs[1].right()) / 2.0f;
        EXPECT_NEAR(output_centre, kRight - kCells * 3.0f / 28.0f / 2.0f, 1.5f);
        // The train controls: Rate, Division or Octave by the fundamental's mode, Glide, Drift.
        std::vector<ui::Rect> train_knobs;
        for (const char* k : {"knob-Rate", "knob-Division", "knob-Octave", "knob-Glide", "knob-Drift"})
            for (const ui::Rect& r : all_bounds(*ui, k))
                if (in_strip(r)) train_knobs.push_back(r);
        ASSERT_EQ(train_knobs.size(), 3u);
        EXPECT_NEAR((train_knobs[0].x + train_knobs[2].right()) / 2.0f, kLeft + kCells * 4.0f / 28.0f / 2.0f, 1.5f);
    }
}

TEST_F(EditorRender, TheModPagesSourceCardsShareTheWidthEqually) {
    for (ui::Size window : {ui::Size{1120, 800}, ui::Size{1680, 1200}}) {
        SCOPED_TRACE(std::to_string(int(window.width)));
        auto ui = editor(window, 1.0f, [](VorlixGui& g) { g.page = kModPage; });
        const test_support::Placed p = drawn(*ui);
        // Each card's title sits at the same offset in its card; the cards are 3 apart, the row
        // reaches from 3 to 3 short of the window's right edge.
        std::vector<float> titles;
        for (const char* title : {"Env 1", "Env 2", "LFO 1", "LFO 2"}) {
            const auto at = test_support::text_anchors(p, title);
            ASSERT_FALSE(at.empty()) << title;
            titles.push_back(std::min_element(at.begin(), at.end(), [](auto a, auto b) { return a.y < b.y; })->x);
        }
        const float inset = titles[0] - 3.0f;
        std::vector<float> widths;
        for (size_t i = 0; i + 1 < titles.size(); ++i) widths.push_back(titles[i + 1] - titles[i] - 3.0f);
        widths.push_back(window.width - 3.0f - (titles.back() - inset));
        EXPECT_TRUE(test_support::equal_within_a_pixel(widths));
    }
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
            std::printf("%s: mean difference %.4f, %.4f%% of pixels off by more than 16, largest %d\n", tag.c_str(), d.mean,
                        d.differing_share * 100, d.largest);
            EXPECT_LT(d.mean, 0.05) << tag;
            EXPECT_LT(d.differing_share, 0.0001) << tag;
            if (d.mean >= 0.05 || d.differing_share >= 0.0001) {
                // Both pictures and where they differ, to see what went wrong.
                const char* dir = std::getenv("EDITOR_TEST_OUTPUT");
                const std::string prefix = std::string(dir ? dir : ".") + "/parity_" + tag;
                EXPECT_TRUE(ui::write_png(prefix + "_gl.png", gl).ok());
                EXPECT_TRUE(ui::write_png(prefix + "_cpu.png", cpu).ok());
                EXPECT_TRUE(ui::write_png(prefix + "_diff.png", map).ok());
            }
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

// With the CPU renderer in editor_cpu_render_tests, which the sanitizer build runs too.
using testing::DamagedFrames;
INSTANTIATE_TEST_SUITE_P(Renderers, DamagedFrames, ::testing::Values(ui::Renderer::OpenGL),
                         [](const ::testing::TestParamInfo<ui::Renderer>&) { return std::string("OpenGL"); });

}  // namespace
}  // namespace vorlix
