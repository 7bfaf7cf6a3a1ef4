// The editor drawn by the CPU renderer alone, with no OpenGL: each page in view, checked for what a
// user would see go wrong (drawing past the window's edge, a part of the page left blank), and
// frames painted only where they changed equal to frames drawn whole. The sanitizer build runs these
// (the comparison with OpenGL's pictures is in editor_render_tests).
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/editor/editor_app.h"
#include "tests/editor/damaged_frames.h"
#include "tests/editor/fake_context.h"
#include "tests/support/render_checks.h"
#include "toolkit/ui/backend/offscreen.h"

namespace vorlix {
namespace {

using testing::DamagedFrames;
using testing::RecordingContext;

// The bounds of every named part of the view that lies wholly in sight: inside the window and
// inside each scrolling viewport around it.
class PartsInView final : public ui::Operation {
public:
    explicit PartsInView(ui::Size window) : view_{{0, 0, window.width, window.height}} {}
    void focusable(ui::Focusable&, const std::optional<ui::WidgetId>&) override {}
    void identified(ui::WidgetId, const ui::Rect& bounds) override {
        if (bounds.width >= 1.0f && bounds.height >= 1.0f && view_.back().intersection(bounds) == bounds) found.push_back(bounds);
    }
    void enter_scrollable(ui::Scrolling&, const ui::Rect& bounds) override { view_.push_back(view_.back().intersection(bounds)); }
    void leave_scrollable() override { view_.pop_back(); }
    std::vector<ui::Rect> found;

private:
    std::vector<ui::Rect> view_;
};

// How many colours the picture shows inside `r` (logical), up to `enough`.
size_t colours_in(const ui::Image& img, const ui::Rect& r, float scale, size_t enough = 2) {
    std::set<uint32_t> seen;
    const int x0 = std::max(0, int(r.x * scale)), x1 = std::min(img.width, int(r.right() * scale));
    const int y0 = std::max(0, int(r.y * scale)), y1 = std::min(img.height, int(r.bottom() * scale));
    for (int y = y0; y < y1 && seen.size() < enough; ++y)
        for (int x = x0; x < x1 && seen.size() < enough; ++x) {
            const ui::Image::Pixel p = img.at(x, y);
            seen.insert(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b);
        }
    return seen.size();
}

TEST(EditorOnTheCpu, EveryPageIsDrawnWholeAndWithinTheWindow) {
    auto made = ui::OffscreenRenderer::create(ui::Renderer::Software);
    ASSERT_TRUE(made.ok()) << made.error();
    ui::OffscreenRenderer& cpu = *made.value();
    ASSERT_EQ(cpu.renderer(), ui::Renderer::Software);
    const EditorInitData data = testing::make_init_data();
    RecordingContext context;
    const struct {
        const char* name;
        std::function<void(VorlixGui&)> prepare;
    } pages[] = {
        {"Main", [](VorlixGui& g) { g.page = kMainPage; }},
        {"Mod", [](VorlixGui& g) { g.page = kModPage; }},
        {"FX", [](VorlixGui& g) { g.page = kFxPage; }},
        {"preset browser", [](VorlixGui& g) { g.shell.browser.open = true; }},
    };
    const ui::Size window{1120, 800};
    for (const auto& page : pages) {
        for (float scale : {1.0f, 1.5f}) {
            SCOPED_TRACE(std::string(page.name) + " page at scale " + std::to_string(scale));
            auto program = std::make_unique<VorlixEditor>(init_editor_state(data, context));
            page.prepare(program->state());
            ui::UserInterface<EditorMessage> ui(std::move(program), window);
            EXPECT_TRUE(test_support::nothing_drawn_past_the_edges(cpu, ui, scale));
            const ui::Image img = cpu.render(ui, scale);
            ASSERT_EQ(img.width, int(window.width * scale));
            // The root background in the margin at the left edge.
            const ui::Image::Pixel margin = img.at(1, int(400 * scale));
            EXPECT_EQ(margin.r, 8);
            EXPECT_EQ(margin.g, 9);
            EXPECT_EQ(margin.b, 10);
            // Each named part in sight (tabs, knobs, cards, rows) shows something: a frame cut
            // short or a primitive dropped leaves it one flat colour.
            PartsInView parts(window);
            ui.operate(parts);
            EXPECT_GE(parts.found.size(), 5u);
            for (const ui::Rect& r : parts.found)
                EXPECT_GE(colours_in(img, r, scale), 2u) << "the part at " << r.x << ", " << r.y << " (" << r.width << " x "
                                                         << r.height << ") is blank";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Renderers, DamagedFrames, ::testing::Values(ui::Renderer::Software),
                         [](const ::testing::TestParamInfo<ui::Renderer>&) { return std::string("Cpu"); });

}  // namespace
}  // namespace vorlix
