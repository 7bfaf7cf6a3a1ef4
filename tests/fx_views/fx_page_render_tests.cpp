// Offscreen renders of the effects page with each effect selected, checked for what a user would
// see go wrong, and probed where colours are fixed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/fx_views/display_harness.h"
#include "tests/support/render_checks.h"
#include "toolkit/ui/backend/offscreen.h"
#include "toolkit/ui/backend/png.h"
#include "toolkit/ui/recording.h"
#include "toolkit/ui/testing/harness.h"

namespace {

using namespace fx_test;

std::string output_dir() {
    const char* d = std::getenv("FX_VIEWS_TEST_OUTPUT");
    return d ? d : ".";
}

class FxPageRender : public ::testing::Test {
protected:
    void SetUp() override {
        auto r = ui::OffscreenRenderer::create();
        ASSERT_TRUE(r.ok()) << r.error();
        renderer = std::move(r.value());
    }
    std::unique_ptr<ui::OffscreenRenderer> renderer;
};

bool near(ui::Image::Pixel p, ui::Color c, int tolerance = 12) {
    auto close = [&](uint8_t v, float ref) { return std::abs(int(v) - int(ref * 255.0f + 0.5f)) <= tolerance; };
    return close(p.r, c.r) && close(p.g, c.g) && close(p.b, c.b);
}

TEST_F(FxPageRender, EveryEffectAtTwoScalesStaysInTheWindow) {
    for (float scale : {1.0f, 1.25f}) {
        FxPageUi page({1120, 620}, scale);
        for (int k = 0; k < 8; ++k) {
            page.select(FxKind(k));
            EXPECT_TRUE(test_support::nothing_drawn_past_the_edges(*renderer, *page.ui, scale))
                << korvane::params::fx::fx_kind_name(FxKind(k)) << " at " << scale;
        }
    }
}

TEST_F(FxPageRender, TheFilterHandleIsDrawnInsideItsDisplay) {
    FxPageUi page;
    page.select(FxKind::Filter);
    auto& filter = page.fx.filter;
    for (int mode = 0; mode < 4; ++mode) {
        for (float resonance : {0.0f, 0.5f, 1.0f}) {
            for (float cutoff : {20.0f, 1000.0f, 20000.0f}) {
                filter.mode->set_index(mode);
                filter.res->set_plain(resonance);
                filter.cutoff->set_plain(cutoff);
                page.ui->rebuild();
                ui::testing::FindBounds find{ui::WidgetId("fx-filter-response")};
                page.ui->operate(find);
                ASSERT_EQ(find.found.size(), 1u);
                const ui::Rect display = find.found[0];
                ui::Recording rec;
                ui::RecordingCanvas canvas(rec);
                page.ui->draw(canvas);
                // The handle: the one accent disc over the display's width.
                std::vector<test_support::Placed::Disc> handles;
                for (const auto& d : test_support::placed(rec).discs)
                    if (d.color == page.program->state.accent && d.center.x >= display.x && d.center.x <= display.right())
                        handles.push_back(d);
                ASSERT_EQ(handles.size(), 1u) << "mode " << mode << ", resonance " << resonance << ", cutoff " << cutoff;
                const auto& h = handles[0];
                EXPECT_TRUE(h.center.x - h.radius >= display.x && h.center.x + h.radius <= display.right() &&
                            h.center.y - h.radius >= display.y && h.center.y + h.radius <= display.bottom())
                    << "mode " << mode << ", resonance " << resonance << ", cutoff " << cutoff << ": the handle at ("
                    << h.center.x << ", " << h.center.y << "), the display " << display.x << ", " << display.y << " + "
                    << display.width << " x " << display.height;
            }
        }
    }
}

// Whatever the mode and resonance, the filter's handle is a disc the user can see on the display:
// probed a little above, below and beside its centre, where only the disc is drawn in the accent
// (the curve runs along the plot's edge there, or through the centre).
TEST_F(FxPageRender, FilterHandleStaysOnTheDisplay) {
    struct Case {
        const char* name;
        uint8_t mode;
        float resonance;
    };
    const Case cases[] = {{"lp_flat", 0, 0.0f}, {"lp_025", 0, 0.25f}, {"lp_peak", 0, 1.0f},
                          {"hp_peak", 1, 1.0f}, {"notch", 3, 0.5f}};
    for (float scale : {1.0f, 1.5f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << scale);
            FxParams fx = korvane::params::fx::default_fx_params();
            DisplayUi ui([&] {
                FilterResponseView v;
                v.cutoff_param = fx.filter.cutoff.get();
                v.resonance_param = fx.filter.res.get();
                v.cutoff = 1000.0f;
                v.resonance = c.resonance;
                v.mode = c.mode;
                return filter_response_view(v);
            });
            const ui::Image img = renderer->render(*ui.ui, scale);
            ASSERT_TRUE(ui::write_png(output_dir() + "/filter_handle_" + c.name + "_" +
                                          std::to_string(int(scale * 100)) + ".png", img).ok());
            const ui::Point h = filter_handle_point(plot_area({0, 0, 416, 216}), c.mode, 1000.0f, c.resonance);
            for (ui::Point d : {ui::Point{0, -3}, ui::Point{0, 3}, ui::Point{-3, 0}, ui::Point{3, 0}}) {
                const int x = int((h.x + d.x) * scale), y = int((h.y + d.y) * scale);
                ASSERT_TRUE(x >= 0 && y >= 0 && x < img.width && y < img.height) << "off the display at " << x << "," << y;
                const auto px = img.at(x, y);
                EXPECT_TRUE(near(px, palette::accent)) << "at " << x << "," << y << ": " << int(px.r) << ","
                                                        << int(px.g) << "," << int(px.b);
            }
        }
    }
}

TEST_F(FxPageRender, RowDragInProgressShowsTheDropTarget) {
    FxPageUi page;
    page.move(120.0f, 55.0f + 5 * 33.0f);  // the Reverb row
    page.press();
    page.move(120.0f, 55.0f + 2 * 33.0f);
    page.move(120.0f, 55.0f + 1 * 33.0f);  // over the Distortion row
    const ui::Image img = renderer->render(*page.ui, 1.0f);
    ASSERT_TRUE(ui::write_png(output_dir() + "/fx_page_drag.png", img).ok());
    // The hovered row's outline is the accent; the pressed (selected) row has none.
    EXPECT_TRUE(near(img.at(170, 73), palette::accent)) << int(img.at(170, 73).r) << "," << int(img.at(170, 73).g);
    EXPECT_FALSE(near(img.at(170, 40 + 5 * 33), palette::accent));
    page.release();
}

TEST_F(FxPageRender, XyPadPointInTheAccent) {
    FxPageUi page;
    page.select(FxKind::Filter);
    const ui::Image img = renderer->render(*page.ui, 1.0f);
    // The pad is the 280-px square right of the display; the point at the parameters' values.
    const auto& fx = page.fx;
    const auto [xi, yi] = korvane::params::fx::fx_pad_axes(fx, FxKind::Filter);
    const auto knobs = korvane::params::fx::fx_knobs(fx, FxKind::Filter);
    const float u = knobs[xi].param->normalized_value();
    const float v = knobs[yi].param->normalized_value();
    // Pad bounds found from the picker rows: the column starts at x = 1120 - 8 - 8 - 280.
    const float pad_x = 1120.0f - 16.0f - 280.0f;
    const float pad_y = 65.0f;  // under the Y picker row
    const int px = int(pad_x + 16.0f + u * 248.0f);
    const int py = int(pad_y + 16.0f + (1.0f - v) * 248.0f);
    bool found = false;
    for (int dy = -3; dy <= 3 && !found; ++dy)
        for (int dx = -3; dx <= 3 && !found; ++dx) found = near(img.at(px + dx, py + dy), palette::accent);
    EXPECT_TRUE(found);
}

}  // namespace
