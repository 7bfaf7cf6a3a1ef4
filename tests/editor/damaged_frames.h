#pragma once
// The editor driven through a sequence of messages (a knob drag, live values, a notice, the three
// pages) with one NanoVG renderer; after each step, the image kept by a retained renderer (only the
// damage painted over the last frame) and a fresh full draw by another are equal, pixel for pixel.
// The tests are in damaged_frames_tests.cpp; each program instantiates them for its renderers.
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "src/editor/editor_app.h"
#include "src/editor/editor_update.h"
#include "tests/editor/fake_context.h"
#include "toolkit/ui/backend/offscreen.h"
#include "toolkit/ui/testing/harness.h"
#include "toolkit/ui/testing/image_difference.h"

namespace vorlix::testing {

class DamagedFrames : public ::testing::TestWithParam<ui::Renderer> {
protected:
    void SetUp() override {
        for (auto* slot : {&retained, &whole}) {
            auto r = ui::OffscreenRenderer::create(GetParam());
            if (!r.ok()) GTEST_SKIP() << r.error();
            *slot = std::move(r.value());
        }
        data = testing::make_init_data();
    }
    void start(float at_scale) {
        scale = at_scale;
        auto program = std::make_unique<VorlixEditor>(init_editor_state(data, context));
        program->state().page = kMainPage;
        harness = std::make_unique<ui::testing::Harness<EditorMessage>>(std::move(program), ui::Size{1120, 800});
        check("first frame");
        EXPECT_EQ(painted, std::llround(1120.0 * scale) * std::llround(800.0 * scale)) << "the first frame is whole";
    }
    long long window_area() const { return std::llround(1120.0 * scale) * std::llround(800.0 * scale); }
    // Paints the damage of the current state over the kept image and compares it with a full draw.
    void check(const std::string& step) {
        const ui::Image kept = retained->render_retained(harness->ui(), scale);
        painted = 0;
        for (const ui::PixelRect& r : retained->last_damage()) painted += r.area();
        const ui::Image full = whole->render(harness->ui(), scale);
        // Every pixel goes through the same arithmetic either way: equal, not merely close.
        const ui::testing::ImageDifference d = ui::testing::image_difference(kept, full, 0);
        EXPECT_EQ(d.largest, 0) << step << ": " << d.differing << " pixels differ";
    }
    ui::Point at(std::string_view id) {
        auto b = harness->bounds(ui::WidgetId(id));
        EXPECT_TRUE(b) << id;
        return b ? b->center() : ui::Point{};
    }
    void run_steps() {
        harness->tick();
        check("first tick");
        harness->tick();
        check("a tick that found nothing new");
        EXPECT_EQ(painted, 0);

        // A knob drag, a frame at every move (Drift shows in no display).
        const ui::Point knob = at("knob-Drift");
        harness->move(knob);
        check("hover on the knob");
        harness->press();
        for (int i = 1; i <= 4; ++i) {
            harness->move(knob.x, knob.y - float(7 * i));
            harness->tick();
            check("knob drag " + std::to_string(i));
            EXPECT_LT(painted * 10, window_area()) << "knob drag " << i;
        }
        harness->release();
        harness->tick();
        check("knob released");

        // Live values: a note held, its readout, modulation and meters, the scope.
        data.link.note_input->held.set(57);
        data.link.train_display->store(std::array<float, 3>{110.0f, 3.0f, 21845.0f});
        data.link.mod_offsets->store(std::array<float, 8>{0.1f, 0.2f, 0.3f, 0.1f, 0.05f, 0.2f, 0.1f, 0.3f});
        data.link.source_levels->store(std::array<float, 4>{0.8f, 0.4f, 0.6f, 0.2f});
        for (int i = 0; i < 2048; ++i) korvane::push_scope_sample(*data.link.scope, 0.6f * std::sin(float(i) * 0.07f));
        harness->tick();
        check("live values");
        for (int i = 0; i < 1024; ++i) korvane::push_scope_sample(*data.link.scope, 0.3f * std::sin(float(i) * 0.11f));
        data.link.train_display->store(std::array<float, 3>{110.0f, 4.0f, 21845.0f});
        harness->tick();
        check("the next step of the train");
        EXPECT_LT(painted * 10, window_area()) << "a step of the train and the scope";

        // A notice appears, then expires.
        harness->click(at("header-Copy"));
        check("notice shown");
        context.manual_clock.advance(kNoticeMillis + 1.0);
        harness->tick();
        check("notice expired");

        // Pages.
        harness->click(at("tab-Mod"));
        check("Mod page");
        harness->tick();
        check("Mod page tick");
        harness->click(at("tab-FX"));
        check("FX page");
        harness->click(at("tab-Main"));
        check("Main page again");
        data.link.note_input->held.clear(57);
        harness->tick();
        check("note released");
    }

    std::unique_ptr<ui::OffscreenRenderer> retained, whole;
    EditorInitData data;
    RecordingContext context;
    float scale = 1.0f;
    std::unique_ptr<ui::testing::Harness<EditorMessage>> harness;
    long long painted = 0;
};

}  // namespace vorlix::testing
