// Offscreen renders of the effects page with each effect selected, looked at and probed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fx_page_harness.h"
#include "ui/backend/offscreen.h"
#include "ui/backend/png.h"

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

TEST_F(FxPageRender, EveryEffectAtTwoScales) {
    for (float scale : {1.0f, 1.25f}) {
        FxPageUi page({1120, 620}, scale);
        for (int k = 0; k < 8; ++k) {
            page.select(FxKind(k));
            const ui::Image img = renderer->render(*page.ui, scale);
            const std::string name = output_dir() + "/fx_page_" + std::to_string(k) + "_" +
                                     std::to_string(int(scale * 100)) + ".png";
            ASSERT_TRUE(ui::write_png(name, img).ok());
        }
    }
}

}  // namespace
