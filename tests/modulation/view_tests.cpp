// What the modulation views show, read from the recording canvas and from their pure helpers:
// meters, the overlay's forms, routed-destination texts, the slot counter and the picker options.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "korvane/params/env.h"
#include "korvane/params/lfo.h"
#include "korvane/params/velocity.h"
#include "lumbrel/modulation/mod_page.h"
#include "lumbrel/modulation/overlay.h"
#include "lumbrel/modulation/routing_rows.h"
#include "lumbrel/modulation/source_colours.h"
#include "tests/modulation/fake_live.h"
#include "toolkit/ui/recording.h"
#include "toolkit/ui/ui.h"

namespace {

using namespace lumbrel;
using korvane::params::ModRoute;

// Adapter that lets a bare view-building function run as a whole program. The window size is
// ignored and messages change nothing, so what gets drawn depends only on what build returns. Set
// build before the first draw, because calling an empty std::function throws.
struct Shown final : ui::Program<ModMessage> {
    std::function<ui::Element<ModMessage>()> build;
    ui::Task update(ModMessage) override { return ui::Task::none(); }
    ui::Element<ModMessage> view(ui::Size) const override { return build(); }
};

// Draws once through a throwaway user interface and hands back what the canvas recorded. The
// interface dies on return and takes the program and its closure with it, so callers may capture
// their locals by reference.
ui::Recording draw(std::function<ui::Element<ModMessage>()> build, ui::Size window = {1120, 200}) {
    auto p = std::make_unique<Shown>();
    p->build = std::move(build);
    ui::UserInterface<ModMessage> ui(std::move(p), window);
    ui::Recording rec;
    ui::RecordingCanvas canvas(rec);
    ui.draw(canvas);
    return rec;
}

// Compares whole strings, not parts: searching for "+" does not find "+60 ct". A false result
// therefore only rules out that exact text.
bool has_text(const ui::Recording& rec, const std::string& text) {
    const auto t = rec.texts();
    return std::find(t.begin(), t.end(), text) != t.end();
}

// Gives the first exact match, or null when the text was not drawn, so tests assert on the result
// before reading its style. Keep the recording in a named variable while the pointer is in use.
const ui::draw::FillText* find_text(const ui::Recording& rec, const std::string& text) {
    for (const auto* t : rec.all<ui::draw::FillText>())
        if (t->text == text) return t;
    return nullptr;
}

// The filled share of the meter drawn in `colour` (its track is the colour darkened by half).
std::optional<float> meter_fill(const ui::Recording& rec, ui::Color colour) {
    // The track has to come first in drawing order: a fill in the full colour counts as the bar
    // only once the dark track has been seen. Earlier shapes in the same colour are skipped.
    std::optional<ui::Rect> track, bar;
    const ui::Color dark = {colour.r * 0.5f, colour.g * 0.5f, colour.b * 0.5f, 1.0f};
    for (const auto* f : rec.all<ui::draw::FillPath>()) {
        const ui::Color c = f->paint.background.color;
        // Channels are compared with a small tolerance because the dark colour is computed by
        // halving. Alpha is left out.
        auto close = [](ui::Color a, ui::Color b) {
            return std::fabs(a.r - b.r) < 1e-3f && std::fabs(a.g - b.g) < 1e-3f && std::fabs(a.b - b.b) < 1e-3f;
        };
        if (close(c, dark) && !track) track = f->path.bounds();
        else if (close(c, colour) && track && !bar) bar = f->path.bounds();
    }
    // No track means no meter was drawn, which differs from a meter without a bar: that one counts
    // as 0 filled.
    if (!track) return std::nullopt;
    return bar ? bar->height / track->height : 0.0f;
}

using Levels = test_support::FixedLive;

TEST(Overlay, MetersFollowTheSourceLevels) {
    struct Case {
        std::optional<float> level;  // none: no live values at all
        float filled;
    };
    // The bar shows the size of the level, capped at full: -0.4 fills 0.4 and 1.7 fills 1.0.
    // Without live values the meter is full, while a NaN level leaves it empty instead of reaching
    // the geometry.
    const Case cases[] = {{std::nullopt, 1.0f}, {-0.4f, 0.4f}, {0.25f, 0.25f}, {1.7f, 1.0f}, {0.0f, 0.0f},
                          {std::nanf(""), 0.0f}};
    for (const Case& c : cases) {
        std::shared_ptr<const LiveFloats> levels;
        // All 13 entries hold the same level, so the expected share does not depend on which entry
        // source 2 reads.
        if (c.level) levels = std::make_shared<Levels>(std::vector<float>(13, *c.level));
        static constexpr uint8_t kLfo1[] = {2};
        const auto rec = draw([&] { return view_source_chips(levels, kLfo1); });
        const auto filled = meter_fill(rec, source_colour(2));
        // Separates an empty meter, which is 0 and passes here, from a missing one.
        ASSERT_TRUE(filled);
        EXPECT_NEAR(*filled, c.filled, 1e-3f);
    }
}

TEST(Overlay, IdleArmedAndNoticeForms) {
    // Time moves only through advance, so notice expiry does not depend on how fast the test runs.
    // The state keeps a pointer to this clock, so the clock is declared first and outlives it.
    ui::ManualClock clock;
    ModUiState state;
    state.clock = &clock;
    auto idle = draw([&] { return view_mod_overlay(state); });
    EXPECT_TRUE(has_text(idle, "Voice"));
    EXPECT_TRUE(has_text(idle, "Play"));
    EXPECT_TRUE(has_text(idle, "Click to arm, or drag onto a control"));
    EXPECT_FALSE(has_text(idle, "Done"));

    // A notice takes the place of the hint. The last argument picks its look: false draws it grey,
    // true in the state's accent colour.
    show_notice(state, "Copied the sound to the clipboard", false);
    auto clip = draw([&] { return view_mod_overlay(state); });
    ASSERT_TRUE(find_text(clip, "Copied the sound to the clipboard"));
    EXPECT_EQ(find_text(clip, "Copied the sound to the clipboard")->style.color, ui::rgb(154, 160, 168));
    EXPECT_FALSE(has_text(clip, "Click to arm, or drag onto a control"));
    EXPECT_FALSE(has_text(clip, "Mod page"));

    show_notice(state, "All 8 slots are in use: clear one first", true);
    // The "Mod page" text depends on this flag as well as on a notice: the clipboard notice above
    // was drawn without it.
    state.notice_mod_page = true;
    auto full = draw([&] { return view_mod_overlay(state); });
    ASSERT_TRUE(find_text(full, "All 8 slots are in use: clear one first"));
    EXPECT_EQ(find_text(full, "All 8 slots are in use: clear one first")->style.color, state.accent);
    EXPECT_TRUE(has_text(full, "Mod page"));

    clock.advance(4000.0);  // expired: the hint returns, the text stays stored
    auto expired = draw([&] { return view_mod_overlay(state); });
    EXPECT_FALSE(has_text(expired, "All 8 slots are in use: clear one first"));
    EXPECT_TRUE(has_text(expired, "Click to arm, or drag onto a control"));
    EXPECT_TRUE(state.notice_text);

    // Sources count from 0, so 3 is LFO 2. Being armed wins over a notice: the one stored next is
    // still fresh, yet the arming text is drawn instead.
    state.armed = 3;
    show_notice(state, "hidden while armed", false);
    auto armed = draw([&] { return view_mod_overlay(state); });
    EXPECT_TRUE(has_text(armed, "Drag a control to set its LFO 2 amount; click to add or remove it"));
    EXPECT_TRUE(has_text(armed, "Done"));
    EXPECT_FALSE(has_text(armed, "Voice"));
    EXPECT_FALSE(has_text(armed, "hidden while armed"));
}

TEST(Overlay, OfferedSourcesMakeOneUncaptionedGroup) {
    ModUiState state;
    // Deliberately not in ascending order: VL (4) must be drawn before E1 (0), which shows that
    // the list's own order is kept and not sorted.
    state.offered_sources = std::vector<uint8_t>{4, 0};
    const auto rec = draw([&] { return view_mod_overlay(state); });
    EXPECT_FALSE(has_text(rec, "Voice"));
    const auto t = rec.texts();
    const auto vl = std::find(t.begin(), t.end(), "VL"), e1 = std::find(t.begin(), t.end(), "E1");
    ASSERT_TRUE(vl != t.end() && e1 != t.end());
    EXPECT_LT(vl, e1);
    EXPECT_EQ(std::find(t.begin(), t.end(), "L1"), t.end());
}

// Fills slots from the first one on and leaves the rest value-initialised. Pass no more than
// kSlotCount routes, since the copy loop has no bound of its own. The tweak runs before the slots
// are read, so it can set what these routes do not carry, such as bypass.
ModSlots slots_of(std::vector<ModRoute> routes, std::function<void(ModMatrixParams&)> tweak = nullptr) {
    std::array<ModRoute, kSlotCount> all{};
    for (size_t i = 0; i < routes.size(); ++i) all[i] = routes[i];
    auto m = korvane::params::new_mod_matrix_params(all);
    if (tweak) tweak(m);
    return read_mod_slots(m);
}

TEST(ModPage, RoutedDestinationsText) {
    struct Case {
        const char* name;
        ModSlots slots;
        uint8_t source;
        std::string text;
    };
    // A route is written as amount, destination, source, so {0.3f, 4, 2} sends source 2 to
    // destination 4, Filter Cutoff. Slots aimed at 4, 1 and 4 again give "Filter Cutoff, Pitch":
    // the first use sets the place and repeats are dropped. With nothing to name, the arrow goes
    // too.
    const std::vector<Case> cases = {
        {"nothing routed", slots_of({}), 2, ""},
        {"one route", slots_of({{0.3f, 4, 2}}), 2, " \u2192 Filter Cutoff"},
        {"named once, in slot order", slots_of({{0.3f, 4, 2}, {0.2f, 1, 2}, {0.6f, 4, 2}}), 2, " \u2192 Filter Cutoff, Pitch"},
        {"effect destinations", slots_of({{0.3f, 38, 1}}), 1, " \u2192 FX EQ High Gain"},
        // "+ Add" writes amount 0: that route is not named until its amount moves.
        {"amount 0 is not named", slots_of({{0.0f, 1, 0}}), 0, ""},
        {"bypassed is not named",
         slots_of({{0.5f, 2, 3}}, [](ModMatrixParams& m) { m.slots[0].byp->set_value(true); }), 3, ""},
        {"other sources are not named", slots_of({{0.5f, 2, 3}}), 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(routed_dests_text(c.slots, c.source), c.text);
    }
}

// Owns the parameters and state that the mod page is built from, so one object has to live through
// the draw. LFO 1 gets sync and LFO 2 does not, which the toggle test relies on.
struct Groups {
    korvane::params::EnvParams env1 = korvane::params::new_env_params("Env 1", {0.01f, 0.3f, 0.7f, 0.4f});
    korvane::params::EnvParams env2 = korvane::params::new_env_params("Env 2", {0.01f, 0.3f, 0.7f, 0.4f});
    korvane::params::LfoParams lfo1 = korvane::params::with_lfo_sync(
        korvane::params::new_lfo_params("LFO 1", 1.0f, korvane::params::LfoShape::Sine));
    korvane::params::LfoParams lfo2 = korvane::params::new_lfo_params("LFO 2", 1.0f, korvane::params::LfoShape::Sine);
    korvane::params::VelocityParams vel = korvane::params::new_velocity_params(0.5f);
    plug::IntParam bend{"Bend Range", 2, plug::IntRange{0, 24}};
    ModMatrixParams matrix;
    ModUiState state;
    // Slot i sends source i to destination i + 1 at amount 0.2, so used slots have different
    // destinations and a non-zero amount. The count must not exceed kSlotCount.
    explicit Groups(size_t used) {
        std::array<ModRoute, kSlotCount> all{};
        for (size_t i = 0; i < used; ++i) all[i] = {0.2f, uint8_t(1 + i), uint8_t(i)};
        matrix = korvane::params::new_mod_matrix_params(all);
    }
    // Without velocity the page receives a null pointer and is expected to leave those knobs out.
    // The window is taller than draw's default.
    ui::Recording page(bool with_velocity = true) {
        return draw([&] {
            return view_mod_page(state, env1, env2, lfo1, lfo2, matrix, bend, with_velocity ? &vel : nullptr);
        }, {1114, 500});
    }
};

TEST(ModPage, SlotCounterEmptyStateAndPlayKnobs) {
    Groups full(8);
    const auto rec = full.page();
    ASSERT_TRUE(find_text(rec, "8 / 8 slots"));
    // The counter takes the accent colour when no slot is left; with 3 of 8 used it is grey.
    EXPECT_EQ(find_text(rec, "8 / 8 slots")->style.color, full.state.accent);
    EXPECT_TRUE(has_text(rec, "Vel curve"));

    Groups some(3);
    const auto partial = some.page(false);
    ASSERT_TRUE(find_text(partial, "3 / 8 slots"));
    EXPECT_EQ(find_text(partial, "3 / 8 slots")->style.color, ui::rgb(126, 132, 140));
    EXPECT_TRUE(has_text(partial, "Bend"));
    EXPECT_FALSE(has_text(partial, "Vel sens"));

    Groups none(0);
    const auto empty = none.page();
    EXPECT_TRUE(has_text(empty, "Nothing routed. Drag a source onto a control, click one to arm it, or Add."));
    EXPECT_TRUE(has_text(empty, "0 / 8 slots"));
}

TEST(ModPage, AnLfoWithoutSyncHasNoToggle) {
    Groups g(0);
    const auto rec = g.page();
    const auto t = rec.texts();
    // Counted, because finding the text at all would not show that the second LFO lacks it.
    EXPECT_EQ(std::count(t.begin(), t.end(), "Sync"), 1);  // LFO 1 only
}

TEST(RoutingRows, PickerOptionsAndTexts) {
    EXPECT_EQ(routable_destinations().size(), 38u);
    EXPECT_EQ(routable_destinations().front(), 1);
    const uint8_t offered[] = {3, 0};
    // A via code is the source number plus one, with 0 kept for none. Offering sources 3 and 0
    // gives 0, then 1 and 4, in ascending order whatever the order offered.
    EXPECT_EQ(offered_via_choices(offered), (std::vector<uint8_t>{0, 1, 4}));
    EXPECT_EQ(fmt_via_code(0), "\u2014");
    EXPECT_EQ(fmt_via_code(3), "\u00d7 L1");
    // Code 13 is source 12, the last of the 13. Code 14 is past the end and gets the same dash as
    // none.
    EXPECT_EQ(fmt_via_code(13), "\u00d7 PL");
    EXPECT_EQ(fmt_via_code(14), "\u2014");
}

TEST(RoutingRows, PolarityGateAndBypassLook) {
    Groups g(0);
    g.matrix.slots[0].src->set_index(2);  // LFO 1 -> Pitch, flip off: both ways
    g.matrix.slots[0].dst->set_index(1);
    // On Pitch the amount reads in cents: 0.05 of 1200 is the "+60 ct" expected below.
    g.matrix.slots[0].amt->set_plain(0.05f);
    g.matrix.slots[1].src->set_index(1);  // Env 2 -> Pan, bypassed: one way
    g.matrix.slots[1].dst->set_index(2);
    g.matrix.slots[1].amt->set_plain(-0.25f);
    g.matrix.slots[1].byp->set_value(true);
    g.matrix.slots[2].src->set_index(0);  // Env 1 -> Amp: the gate
    g.matrix.slots[2].dst->set_index(3);
    const size_t slots[] = {0, 1, 2};
    const auto rec = draw([&] { return view_route_rows(RouteRowContext{4, g.state, g.matrix}, slots); });
    const auto t = rec.texts();
    // One row works both ways and two work one way. Only whole texts are counted, so the amount
    // "+60 ct" does not add to the "+" count.
    EXPECT_EQ(std::count(t.begin(), t.end(), "\u00b1"), 1);
    EXPECT_EQ(std::count(t.begin(), t.end(), "+"), 2);
    EXPECT_EQ(std::count(t.begin(), t.end(), "gate"), 1);
    EXPECT_EQ(std::count(t.begin(), t.end(), "\u00d7"), 2);
    ASSERT_TRUE(find_text(rec, "+60 ct"));
    ASSERT_TRUE(find_text(rec, "-0.25"));
    // Bypass dims the amount text but keeps its value on show, while an active row stays bright.
    EXPECT_EQ(find_text(rec, "-0.25")->style.color, ui::rgb(90, 96, 104));
    EXPECT_EQ(find_text(rec, "+60 ct")->style.color, ui::rgb(233, 235, 238));
}

}  // namespace
