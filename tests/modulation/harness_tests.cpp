// The modulation views driven headless, event by event, as the window would drive them: a program
// that answers ModMessages with update_modulation and plays the host (it applies what is sent).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "korvane/params/lfo.h"
#include "lumbrel/modulation/modulated_knob.h"
#include "lumbrel/modulation/overlay.h"
#include "lumbrel/modulation/routing_rows.h"
#include "lumbrel/modulation/sections.h"
#include "lumbrel/widgets/open_gestures.h"
#include "toolkit/ui/testing/harness.h"
#include "toolkit/ui/ui.h"

namespace {

using namespace lumbrel;
using korvane::params::ModRoute;
using Kind = ModMessage::Kind;

constexpr uint8_t kLfo1 = 2, kCutoff = 4;

struct CountingCursor final : ui::CursorControl {
    int hides = 0, shows = 0;
    std::optional<ui::ScreenPoint> position() override { return ui::ScreenPoint{400, 300}; }
    void set_position(ui::ScreenPoint) override {}
    void hide() override { ++hides; }
    void show() override { ++shows; }
};

struct App final : ui::Program<ModMessage> {
    ModMatrixParams matrix;
    plug::FloatParam cutoff{"Cutoff", 2000.0f, plug::FloatRange::skewed(20.0f, 20000.0f, 0.25f)};
    ModUiState state;
    std::vector<ParamGesture> sent;  // what reached the host, in order
    std::function<ui::Element<ModMessage>(const App&)> page;

    explicit App(std::vector<ModRoute> routes) {
        std::array<ModRoute, kSlotCount> all{};
        for (size_t i = 0; i < routes.size(); ++i) all[i] = routes[i];
        matrix = korvane::params::new_mod_matrix_params(all);
    }
    void host(const ParamGesture& g) {
        sent.push_back(g);
        if (g.kind == ParamGesture::Kind::Set || g.kind == ParamGesture::Kind::SetOnce)
            g.target.param->set_normalized(g.normalized);
    }
    ui::Task update(ModMessage m) override {
        const auto action = update_modulation(state, m, matrix);
        if (!action) return ui::Task::none();
        if (action->kind == ModAction::Kind::Forward) host(action->gesture);
        if (action->kind == ModAction::Kind::Apply)
            for (const auto& u : action->updates) host(ParamGesture::set_once(ParamRef{u.target}, u.normalized));
        return ui::Task::none();
    }
    ui::Element<ModMessage> view(ui::Size) const override {
        return view_with_drag_ghost(state, page(*this), [](ModMessage m) { return m; });
    }
    std::vector<ui::Subscription<ModMessage>> subscriptions() const override {
        return {mod_drag_subscription<ModMessage>([](ModMessage m) { return m; })};
    }
};

// An LFO 1 chip at the top left (x 0.., y 0..22) and a Cutoff knob under it (face centre 28, 44).
ui::Element<ModMessage> chip_over_knob(const App& app) {
    static constexpr uint8_t kChip[] = {kLfo1};
    Knob k;
    k.param = ParamRef{const_cast<plug::FloatParam*>(&app.cutoff)};
    k.label = "Cutoff";
    k.size = 44.0f;
    auto page = ui::column<ModMessage>(view_source_chips(nullptr, kChip), view_modulated_knob(app.state, k, kCutoff, app.matrix));
    page.spacing(0.0f);
    return page;
}

struct Harness {
    App* app;
    std::unique_ptr<ui::UserInterface<ModMessage>> ui;
    ui::ManualClock clock;
    CountingCursor cursor;

    Harness(std::vector<ModRoute> routes, std::function<ui::Element<ModMessage>(const App&)> page, ui::Size window) {
        auto a = std::make_unique<App>(std::move(routes));
        a->page = std::move(page);
        a->state.clock = &clock;
        app = a.get();
        ui = std::make_unique<ui::UserInterface<ModMessage>>(std::move(a), window);
        ui->set_services(&clock, nullptr, &cursor);
    }
    void move(float x, float y) { ui->dispatch(ui::CursorMoved{{x, y}}); }
    void press() { ui->dispatch(ui::ButtonPressed{ui::MouseButton::Left}); }
    void release() { ui->dispatch(ui::ButtonReleased{ui::MouseButton::Left}); }
    void click(float x, float y) {
        move(x, y);
        press();
        release();
        clock.advance(1000);  // no double clicks between steps
    }
    korvane::params::ModSlotValues slot(size_t i) const { return read_mod_slots(app->matrix)[i]; }
};

// The LFO 1 chip pressed and dragged over the Cutoff knob, the button still down.
void drag_chip_onto_knob(Harness& h) {
    h.move(6, 11);
    h.press();
    h.move(60, 40);
    h.move(28, 44);
    EXPECT_EQ(h.app->state.hovered_target, kCutoff);
}

TEST(ModHarness, DraggingAChipOntoAKnobWritesTheFirstEmptySlot) {
    Harness h({{1.0f, 3, 0}}, chip_over_knob, {300, 120});
    drag_chip_onto_knob(h);
    h.release();
    const auto s = h.slot(1);
    EXPECT_EQ(s.source, kLfo1);
    EXPECT_EQ(s.destination, kCutoff);
    EXPECT_FLOAT_EQ(s.amount, 0.5f);
    EXPECT_EQ(h.app->state.dragged, kNoSource);
    EXPECT_EQ(h.app->state.armed, kNoSource);
}

TEST(ModHarness, LosingTheFocusMidChipDragRoutesNothing) {
    Harness h({{1.0f, 3, 0}}, chip_over_knob, {300, 120});
    drag_chip_onto_knob(h);
    h.ui->dispatch(ui::WindowFocusLost{});  // the button still down, over the knob
    EXPECT_EQ(h.app->state.dragged, kNoSource);
    h.move(28, 44);
    h.release();
    EXPECT_EQ(h.slot(1).destination, 0);
    EXPECT_TRUE(h.app->sent.empty());
    EXPECT_EQ(h.app->state.armed, kNoSource);
}

TEST(ModHarness, ArmThenClickAKnobAddsThenRemovesTheRoute) {
    Harness h({{1.0f, 3, 0}}, chip_over_knob, {300, 120});
    h.click(6, 11);
    ASSERT_EQ(h.app->state.armed, kLfo1);
    h.click(28, 44);
    EXPECT_EQ(h.slot(1).destination, kCutoff);
    EXPECT_EQ(h.slot(1).source, kLfo1);
    EXPECT_FLOAT_EQ(h.slot(1).amount, 0.5f);
    h.click(28, 44);
    EXPECT_EQ(h.slot(1).destination, 0);
    EXPECT_EQ(h.app->state.armed, kLfo1);  // still armed for the next control
    for (const auto& g : h.app->sent) EXPECT_EQ(g.kind, ParamGesture::Kind::SetOnce);
}

TEST(ModHarness, ArmedDragFromAKnobCreatesTheRouteAndDragsItsAmount) {
    Harness h({{1.0f, 3, 0}}, chip_over_knob, {300, 120});
    h.click(6, 11);
    h.move(28, 44);
    h.press();
    h.move(28, 40);  // past 3 px: the route is written at amount 0, then its amount follows
    h.move(28, 20);
    h.release();
    EXPECT_EQ(h.slot(1).destination, kCutoff);
    EXPECT_GT(h.slot(1).amount, 0.0f);
    std::map<plug::Param*, int> open;
    for (const auto& g : h.app->sent) {
        if (g.kind == ParamGesture::Kind::Begin) ++open[g.target.param];
        if (g.kind == ParamGesture::Kind::End) --open[g.target.param];
    }
    for (const auto& [p, n] : open) EXPECT_EQ(n, 0) << p->name();
    EXPECT_EQ(h.cursor.hides, h.cursor.shows);
}

// The overlay over a Cutoff knob that LFO 1 modulates.
ui::Element<ModMessage> overlay_over_knob(const App& app) {
    Knob k;
    k.param = ParamRef{const_cast<plug::FloatParam*>(&app.cutoff)};
    k.label = "Cutoff";
    k.size = 44.0f;
    return ui::column<ModMessage>(view_mod_overlay(app.state), view_modulated_knob(app.state, k, kCutoff, app.matrix));
}

// Arming a source from its chip turns the overlay to its armed form: the hovered chip is gone, and
// with it the hover that lights the controls the source reaches. Leaving the armed form (Done, or
// Escape) must not bring back a lit Cutoff until a chip is hovered again.
TEST(ModHarness, ArmingFromAChipEndsItsHover) {
    struct Case {
        const char* name;
        std::function<void(Harness&)> leave_armed;
    };
    const Case cases[] = {
        {"Done", [](Harness& h) { h.click(690, 11); }},
        {"Escape", [](Harness& h) { h.ui->dispatch(ui::KeyPressed{{.named = ui::NamedKey::Escape}}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h({{1.0f, 3, 0}, {0.5f, kCutoff, kLfo1}}, overlay_over_knob, {700, 120});
        ui::testing::FindBounds chip(ui::WidgetId("mod-chip-L1"));
        h.ui->operate(chip);
        ASSERT_EQ(chip.found.size(), 1u);
        const ui::Point at = chip.found[0].center();
        h.move(at.x, at.y);
        EXPECT_TRUE(is_target_highlighted(h.app->state, kCutoff, h.app->matrix));  // hovering lights it
        h.click(at.x, at.y);
        ASSERT_EQ(h.app->state.armed, kLfo1);
        c.leave_armed(h);
        ASSERT_EQ(h.app->state.armed, kNoSource);
        EXPECT_EQ(h.app->state.hovered_source, kNoSource);
        EXPECT_FALSE(is_target_highlighted(h.app->state, kCutoff, h.app->matrix));
        h.move(at.x, at.y);
        EXPECT_TRUE(is_target_highlighted(h.app->state, kCutoff, h.app->matrix));  // and hovering again does
    }
}

// Rows from y 0; each 24 high; the pickers' boxes 18.3 high centred in the row; their menus open
// below the box with items 18.3 high. Badge 26 wide, then the pickers at 30 (84), 118 (96), 218 (50).
ui::Element<ModMessage> one_row(const App& app) {
    static const size_t kSlot[] = {0};
    return view_route_rows(RouteRowContext{1, app.state, app.matrix}, kSlot);
}

TEST(ModHarness, RoutingRowPickersSendSetOnceWithTheOptionIndex) {
    struct Case {
        float x;
        size_t option;
        const char* param;
        int variants;
        int chosen;  // the enumeration index the option stands for
    };
    const Case cases[] = {
        {72, 4, "Mod 1 Src", 13, 4},   // Velocity
        {166, 5, "Mod 1 Dst", 39, 6},  // the sixth destination, Rate
        {243, 3, "Mod 1 Via", 14, 3},  // × L1
    };
    constexpr float kItem = 11.0f * 1.3f + 4.0f;
    const float box_bottom = 12.0f + kItem / 2.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        Harness h({{0.3f, 4, 1}}, one_row, {600, 760});
        h.click(c.x, 12);
        ASSERT_EQ(h.ui->overlay_count(), 1u);
        h.click(c.x, box_bottom + (float(c.option) + 0.5f) * kItem);
        ASSERT_EQ(h.app->sent.size(), 1u);
        const ParamGesture& g = h.app->sent[0];
        EXPECT_EQ(g.kind, ParamGesture::Kind::SetOnce);
        EXPECT_EQ(g.target.param->name(), c.param);
        EXPECT_FLOAT_EQ(g.normalized, float(c.chosen) / float(c.variants - 1));
    }
}

// The LFO section's Rate knob is bound to the rate while free and to the division while synced.
struct LfoApp final : ui::Program<ParamGesture> {
    korvane::params::LfoParams lfo =
        korvane::params::with_lfo_sync(korvane::params::new_lfo_params("LFO 1", 1.0f, korvane::params::LfoShape::Sine));
    std::vector<ParamGesture> sent;
    ui::Task update(ParamGesture g) override {
        sent.push_back(g);
        if (g.kind == ParamGesture::Kind::Set || g.kind == ParamGesture::Kind::SetOnce)
            g.target.param->set_normalized(g.normalized);
        return ui::Task::none();
    }
    ui::Element<ParamGesture> view(ui::Size) const override { return view_knob_with_sync(lfo, lfo.sync.get(), "Rate", 36.0f); }
};

TEST(ModHarness, RateKnobRebindingMidDragEndsTheGestureItBegan) {
    auto app = std::make_unique<LfoApp>();
    LfoApp* a = app.get();
    CountingCursor cursor;
    ui::ManualClock clock;
    ui::UserInterface<ParamGesture> ui(std::move(app), {200, 100});
    ui.set_services(&clock, nullptr, &cursor);
    ui.dispatch(ui::CursorMoved{{24, 18}});  // the knob's face: 36 + 12 wide, centre (24, 18)
    ui.dispatch(ui::ButtonPressed{ui::MouseButton::Left});
    ui.dispatch(ui::CursorMoved{{24, 10}});
    // The host's automation turns the sync on: the next build binds the knob to the division.
    a->lfo.sync->set_index(5);
    ui.rebuild();
    ui.dispatch(ui::CursorMoved{{24, 2}});
    ui.dispatch(ui::ButtonReleased{ui::MouseButton::Left});
    ASSERT_GE(a->sent.size(), 2u);
    EXPECT_EQ(a->sent.front().kind, ParamGesture::Kind::Begin);
    EXPECT_EQ(a->sent.front().target.param, a->lfo.rate.get());
    int begins = 0, ends = 0;
    for (const auto& g : a->sent) {
        EXPECT_EQ(g.target.param, a->lfo.rate.get()) << "a gesture reached the division";
        begins += g.kind == ParamGesture::Kind::Begin;
        ends += g.kind == ParamGesture::Kind::End;
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(a->sent.back().kind, ParamGesture::Kind::End);
    EXPECT_EQ(cursor.hides, cursor.shows);
}

}  // namespace
