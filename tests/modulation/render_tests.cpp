// The modulation views rendered offscreen (EGL surfaceless, llvmpipe), saved as PNG for looking at,
// checked for drawing past the window's edge and probed where colours are fixed: the Mod page, the
// overlay in its forms, modulated knobs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "korvane/params/env.h"
#include "korvane/params/lfo.h"
#include "korvane/params/velocity.h"
#include "lumbrel/modulation/mod_page.h"
#include "lumbrel/modulation/modulated_knob.h"
#include "lumbrel/modulation/overlay.h"
#include "lumbrel/modulation/source_colours.h"
#include "lumbrel/style/palette.h"
#include "lumbrel/style/scale.h"
#include "tests/modulation/fake_live.h"
#include "tests/support/render_checks.h"
#include "toolkit/ui/backend/offscreen.h"
#include "toolkit/ui/ui.h"

namespace {

using namespace lumbrel;
using korvane::params::ModRoute;

// Draws the modulation views without a window, writes each picture as a PNG and checks a few
// pixels whose colour is known. A test builds a Sound for the parameters and a ModUiState for the
// interaction, then hands shoot a function that builds the view from both. Shoot wraps that
// function in a Shot program, checks the edges, renders the picture and returns it for probing.
// Most of the appearance is left to the eye: the pixel checks cover only the background and the
// drag ghost.
std::string output_dir() {
    // getenv gives null for an unset variable, and the pictures then go to the working directory.
    const char* d = std::getenv("MODULATION_TEST_OUTPUT");
    return d ? d : ".";
}

// Compares channel by channel in steps of 1/255; alpha is ignored. A colour channel of 0.5 becomes
// 128, so with the default tolerance pixel values 118 to 138 pass.
bool near(ui::Image::Pixel p, ui::Color c, int tolerance = 10) {
    return std::abs(p.r - int(std::lround(c.r * 255))) <= tolerance &&
           std::abs(p.g - int(std::lround(c.g * 255))) <= tolerance &&
           std::abs(p.b - int(std::lround(c.b * 255))) <= tolerance;
}

// The parameter groups the modulation views read, built as the instrument builds them.
struct Sound {
    korvane::params::EnvParams env1 = korvane::params::new_env_params("Env 1", {0.005f, 0.3f, 0.7f, 0.4f});
    korvane::params::EnvParams env2 = korvane::params::new_env_params("Env 2", {0.2f, 0.8f, 0.3f, 1.2f});
    korvane::params::LfoParams lfo1 = korvane::params::with_lfo_delay(korvane::params::with_lfo_sync(
        korvane::params::new_lfo_params("LFO 1", 2.0f, korvane::params::LfoShape::Sine)));
    korvane::params::LfoParams lfo2 = korvane::params::with_lfo_delay(korvane::params::with_lfo_sync(
        korvane::params::new_lfo_params("LFO 2", 0.5f, korvane::params::LfoShape::SampleAndHold)));
    ModMatrixParams matrix;
    korvane::params::VelocityParams velocity = korvane::params::new_velocity_params(0.6f);
    plug::IntParam bend{"Bend Range", 2, plug::IntRange{0, 24}};
    plug::FloatParam cutoff{"Cutoff", 2000.0f, plug::FloatRange::skewed(20.0f, 20000.0f, 0.25f)};
    plug::FloatParam reso{"Resonance", 0.3f, plug::FloatRange::linear(0.0f, 1.0f)};

    // Routes past the last slot are dropped, and slots without a route keep a value-initialised
    // ModRoute.
    explicit Sound(std::vector<ModRoute> routes) {
        std::array<ModRoute, kSlotCount> all{};
        for (size_t i = 0; i < routes.size() && i < all.size(); ++i) all[i] = routes[i];
        matrix = korvane::params::new_mod_matrix_params(all);
    }
};

struct Shot final : ui::Program<ModMessage> {
    // Called from view, so what it captures must outlive the user interface that owns this
    // program.
    std::function<ui::Element<ModMessage>()> build;
    float scale = 1.0f;
    // Messages are ignored, so a picture shows exactly the state its test prepared.
    ui::Task update(ModMessage) override { return ui::Task::none(); }
    ui::Element<ModMessage> view(ui::Size) const override {
        // Has to be in place before build() runs, because the views work out their spacings while
        // they are being built.
        ScopedUiScale s(scale);
        ui::ContainerStyle root;
        root.background = palette::root_background;
        root.text_color = palette::text;
        auto c = ui::container<ModMessage>(build());
        // The padding leaves a 6 px border of bare background at scale 1. The probes at (2, 2)
        // rely on it, and positions inside the view shift by 6 in both directions.
        c.width(ui::kFill).height(ui::kFill).padding(6.0f).style(root);
        return c;
    }
};

class Render : public ::testing::Test {
protected:
    void SetUp() override {
        auto r = ui::OffscreenRenderer::create();
        // A fatal failure in SetUp keeps the test body from running, so no test reaches shoot with
        // a null renderer.
        ASSERT_TRUE(r.ok()) << r.error();
        renderer = std::move(r.value());
    }
    // The view at `size` logical pixels, its spacings at `scale`, drawn at `scale`.
    // `zoom` multiplies the drawn pixels only, as the user zoom does.
    ui::Image shoot(const std::string& name, ui::Size size, float scale, std::function<ui::Element<ModMessage>()> build,
                    float zoom = 1.0f) {
        auto program = std::make_unique<Shot>();
        program->build = std::move(build);
        program->scale = scale;
        // The layout gets physical pixels: {1114, 500} at scale 1.5 becomes 1671 x 750. The zoom
        // stays out of this size and is passed to the renderer alone.
        ui::UserInterface<ModMessage> ui(std::move(program), {size.width * scale, size.height * scale});
        // The checks here do not stop the function, so a view that draws past an edge is still
        // saved and can be looked at.
        EXPECT_TRUE(::test_support::nothing_drawn_past_the_edges(*renderer, ui, zoom)) << name;
        ui::Image img = renderer->render(ui, zoom);
        EXPECT_TRUE(ui::write_png(output_dir() + "/" + name + ".png", img).ok());
        return img;
    }
    // One renderer per test, since the framework makes a new fixture object for each.
    std::unique_ptr<ui::OffscreenRenderer> renderer;
};

// Each entry is amount, destination, source: {0.4f, 4, 1} sends Env 2 to the cutoff by 0.4. The
// list mixes a negative amount, a very small one and a source that appears twice, so the rows
// differ visibly.
const std::vector<ModRoute> kEightRoutes = {
    {1.0f, 3, 0},  {0.4f, 4, 1},  {0.25f, 1, 2}, {-0.3f, 2, 3},
    {0.5f, 5, 4},  {0.2f, 11, 6}, {0.6f, 6, 9},  {0.05f, 16, 2},
};

TEST_F(Render, ModPageWithEightRoutesAndWithNone) {
    for (float scale : {1.0f, 1.5f}) {
        // Made anew for each scale, so the sync and bypass settings below start from the same
        // values both times.
        Sound sound(kEightRoutes);
        sound.lfo2.sync->set_index(8);
        sound.matrix.slots[3].byp->set_value(true);
        ModUiState state;
        state.hovered_row = 1;
        // Without the suffix the second pass would overwrite the picture of the first.
        const std::string suffix = scale == 1.0f ? "" : "_1_5x";
        // Capturing locals by reference works because the user interface that calls this function
        // lives only inside shoot.
        const ui::Image img = shoot("mod_page" + suffix, {1114, 500}, scale, [&] {
            return view_mod_page(state, sound.env1, sound.env2, sound.lfo1, sound.lfo2, sound.matrix, sound.bend,
                                 &sound.velocity);
        });
        EXPECT_TRUE(near(img.at(2, 2), palette::root_background));
    }
    // The other extreme: no routes, and a null velocity group, which the page must accept.
    Sound empty({});
    ModUiState state;
    shoot("mod_page_empty", {1114, 500}, 1.0f, [&] {
        return view_mod_page(state, empty.env1, empty.env2, empty.lfo1, empty.lfo2, empty.matrix, empty.bend, nullptr);
    });
}

TEST_F(Render, OverlayIdleArmedDraggingAndWithANotice) {
    Sound sound({{1.0f, 3, 0}});
    // One level per source index, with a negative one on LFO 1 so that a meter below zero is drawn
    // too.
    std::vector<float> levels(13, 0.0f);
    levels[0] = 0.9f;
    levels[2] = -0.4f;
    levels[4] = 0.7f;
    auto live = std::make_shared<lumbrel::test_support::FixedLive>(levels);

    // Time stands still unless a test advances it, so a notice cannot run out between its creation
    // and the rendering. The states hold a plain pointer to the clock, which therefore has to
    // outlive them.
    ui::ManualClock clock;
    ModUiState idle;
    idle.clock = &clock;
    idle.source_levels = live;
    shoot("overlay_idle", {1114, 34}, 1.0f, [&] { return view_mod_overlay(idle); });

    // A copy shares the clock and the levels with idle; only the interaction fields differ.
    ModUiState armed = idle;
    armed.armed = 2;
    shoot("overlay_armed", {1114, 34}, 1.0f, [&] { return view_mod_overlay(armed); });

    ModUiState noticed = idle;
    update_modulation(noticed, ModMessage::of(ModMessage::Kind::AddRoute), sound.matrix);
    // Fills slots 1 to 7 with destinations 5 to 11 while slot 0 keeps destination 3. Dropping
    // source 1 on destination 4 then finds neither an existing route nor a free slot, and that is
    // what raises the notice.
    for (int i = 0; i < 7; ++i) sound.matrix.slots[size_t(i + 1)].dst->set_index(5 + i);
    noticed.dragged = 1;
    noticed.hovered_target = 4;
    update_modulation(noticed, ModMessage::of(ModMessage::Kind::SourceReleased), sound.matrix);
    // Stops here if no notice came up, since the picture would then show a plain overlay under the
    // wrong name.
    ASSERT_TRUE(noticed.notice_live());
    shoot("overlay_notice", {1114, 34}, 1.5f, [&] { return view_mod_overlay(noticed); });

    // Dragging: the ghost follows the cursor over a page of knobs, one of them hovered; wide enough
    // for the overlay's hint.
    Sound knobs({{0.3f, 4, 2}});
    ModUiState dragging = idle;
    dragging.dragged = 1;
    dragging.cursor = {200, 40};
    dragging.hovered_target = 4;
    const ui::Image img = shoot("overlay_dragging", {760, 120}, 1.0f, [&] {
        Knob k;
        k.param = ParamRef{&knobs.cutoff};
        k.label = "Cutoff";
        k.size = 44.0f;
        Knob r = k;
        r.param = ParamRef{&knobs.reso};
        r.label = "Reso";
        auto page = ui::column<ModMessage>(
            ui::row<ModMessage>(view_modulated_knob(dragging, k, 4, knobs.matrix),
                                view_modulated_knob(dragging, r, 5, knobs.matrix))
                .spacing(12.0f),
            view_mod_overlay(dragging));
        page.spacing(20.0f);
        // The ghost is laid over the finished page and uses the page's coordinates. The mapping
        // function returns its message as it is, because both already use ModMessage.
        return view_with_drag_ghost(dragging, ui::Element<ModMessage>(std::move(page)), [](ModMessage m) { return m; });
    });
    // The ghost's outline is in Env 2's colour, pinned at the cursor + (12, 8) (+ the 6 px padding).
    EXPECT_TRUE(near(img.at(6 + 212, 6 + 48 + 11), source_colour(1), 40));
}

TEST_F(Render, KnobsWithOneAndWithThreeRoutedSources) {
    Sound one({{0.3f, 4, 2}});
    // Three routes reach the cutoff and two reach destination 1. Destination 3 has none, so the
    // strip shows one badge with routes and one without.
    Sound three({{0.3f, 4, 2}, {0.2f, 4, 1}, {-0.25f, 4, 6}, {0.1f, 1, 2}, {0.5f, 1, 4}});
    // A knob with one route, one with three, and the Pitch and Amp badges.
    auto strip = [&](const ModUiState& state) {
        Knob k;
        k.param = ParamRef{&one.cutoff};
        k.label = "Cutoff";
        k.size = 44.0f;
        Knob k3 = k;
        // The copy keeps the label and size; only the parameter changes, so that each knob is
        // drawn with the cutoff and the matrix of the same Sound.
        k3.param = ParamRef{&three.cutoff};
        auto r = ui::row<ModMessage>(view_modulated_knob(state, k, 4, one.matrix),
                                     view_modulated_knob(state, k3, 4, three.matrix),
                                     view_route_badges(state, std::vector<uint8_t>{1, 3}, three.matrix));
        r.spacing(16.0f).align_items(ui::Alignment::Center);
        return ui::Element<ModMessage>(std::move(r));
    };
    ModUiState idle;
    const ui::Image img = shoot("knob_routes", {260, 110}, 1.0f, [&] { return strip(idle); });
    EXPECT_TRUE(near(img.at(2, 2), palette::root_background));
    // LFO 1's chip hovered: every target it drives is lit.
    ModUiState hovering;
    hovering.hovered_source = 2;
    // Scale 1 with zoom 3 keeps the layout at 260 x 110 and draws it at three times the pixels,
    // which makes thin rings easier to judge.
    shoot("knob_routes_hovered_3x", {260, 110}, 1.0f, [&] { return strip(hovering); }, 3.0f);
}

}  // namespace
