// Drags through the built Vorlix.clap's editor in a real X11 window, with the host processing the
// whole time: a modulation chip dropped on a knob, an effect row dropped on the top of the chain,
// and the filter effect's response handle. Each reaches the host as parameter updates and the
// sound changes.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "korvane/params/fx.h"
#include "korvane/params/fx_types.h"
#include "lumbrel/fx_displays/filter_response_math.h"
#include "lumbrel/fx_displays/fx_display.h"
#include "tests/clap_gui/clap_editor_fixture.h"

namespace {

using namespace clap_gui_test;
namespace kfx = korvane::params::fx;

class ClapEditorDrag : public ClapEditor {
protected:
    void SetUp() override {
        ClapEditor::SetUp();
        if (HasFatalFailure()) return;
        // The host's own changes (normalised values) go in before it processes.
        offline_host::EventList changes(16);
        for (const auto& [name, value] : host_changes()) changes.param_value(0, id_named(name), value);
        params->flush(plugin, changes.list(), &host.out);
        host.sent_count.store(0);
        ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, AudioThread::kBlock));
        audio = std::make_unique<AudioThread>(plugin, host);
        open_editor();
        ASSERT_TRUE(pump_until_shown()) << "the editor never drew";
    }
    void TearDown() override {
        if (audio) audio->stop();
        if (plugin && gui) gui->destroy(plugin);
        if (plugin) plugin->deactivate(plugin);
        ClapEditor::TearDown();
    }

    virtual std::vector<std::pair<std::string, double>> host_changes() const { return {}; }

    clap_id id_named(const std::string& name) const {
        for (uint32_t i = 0; i < params->count(plugin); ++i) {
            clap_param_info_t info{};
            if (params->get_info(plugin, i, &info) && name == info.name) return info.id;
        }
        ADD_FAILURE() << "no parameter " << name;
        return CLAP_INVALID_ID;
    }
    void wait_blocks(size_t n) { ASSERT_TRUE(ClapEditor::wait_blocks(*audio, n)) << "the audio thread stalled"; }
    // The level's swing (dB) over the last `n` blocks, from its RMS in runs of 8 blocks.
    double level_swing(size_t n) const {
        const size_t end = audio->blocks();
        double low = 1e9, high = -1e9;
        for (size_t b = end - n; b + 8 <= end; b += 8) {
            const double db = 20.0 * std::log10(audio->rms(b, b + 8) + 1e-12);
            low = std::min(low, db);
            high = std::max(high, db);
        }
        return high - low;
    }
    // A press at `from`, the pointer moved to `to` in `steps`, released there. The host's loop
    // turns between the steps; the results are waited for by the callers.
    void drag(ui::Point from, ui::Point to, int steps) {
        auto at = [&](float t) { return ui::Point{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}; };
        x11_pointer::move_to(display, int(from.x), int(from.y));
        turn();
        x11_pointer::button(display, editor_window(), true, int(from.x), int(from.y));
        turn();
        for (int i = 1; i <= steps; ++i) {
            const ui::Point p = at(float(i) / float(steps));
            x11_pointer::move_to(display, int(p.x), int(p.y));
            turn();
        }
        x11_pointer::button(display, editor_window(), false, int(to.x), int(to.y));
        turn();
    }
    // Waits until the host has received a value of each of `ids`; what it received.
    std::vector<Sent> wait_for_values(const std::vector<clap_id>& ids) {
        std::vector<Sent> got;
        EXPECT_TRUE(pump_until([&] {
            got = host.received();
            return std::all_of(ids.begin(), ids.end(), [&](clap_id id) { return last_value(got, id).has_value(); });
        })) << "the host received " << got.size() << " events, not a value of each parameter";
        return got;
    }
    // The host's own changes, as parameter values.
    std::vector<std::pair<clap_id, double>> host_values() const {
        std::vector<std::pair<clap_id, double>> values;
        for (const auto& [name, value] : host_changes()) values.emplace_back(id_named(name), value);
        return values;
    }
    // How far `a` is from `b` (dB of the difference's RMS against b's) over blocks [from, to).
    static double difference_db(const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to) {
        double diff = 0.0, ref = 0.0;
        for (size_t i = from * AudioThread::kBlock; i < to * AudioThread::kBlock && i < a.size() && i < b.size(); ++i) {
            diff += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
            ref += double(b[i]) * b[i];
        }
        return 10.0 * std::log10((diff + 1e-30) / (ref + 1e-30));
    }
    // What the host last received for `id`, if anything.
    std::optional<double> last_value(const std::vector<Sent>& got, clap_id id) const {
        std::optional<double> v;
        for (const Sent& s : got)
            if (s.type == kValue && s.id == id) v = s.value;
        return v;
    }

    std::unique_ptr<AudioThread> audio;
};

TEST_F(ClapEditorDrag, TheLfo1ChipDroppedOnCutoffRoutesItAndTheLevelMoves) {
    // The first slot without a destination is the one the drop fills.
    int free_slot = 0;
    for (int n = 1; n <= 16 && !free_slot; ++n)
        if (value_of(id_named("Mod " + std::to_string(n) + " Dst")) == 0.0) free_slot = n;
    ASSERT_NE(free_slot, 0);
    const std::string slot = "Mod " + std::to_string(free_slot);
    // Both swings are taken at the same note age, past the note's attack and decay (the editor
    // opens in a time of its own after the note starts), over three seconds: more than a cycle of
    // the LFO at its default rate.
    constexpr size_t kAge = 1200;
    wait_blocks(kAge - std::min(audio->blocks(), kAge));
    const double still = level_swing(560);

    const ui::Point chip = widget_bounds("mod-chip-L1").center();
    const ui::Rect knob = widget_bounds("knob-Cutoff");
    drag(chip, {knob.center().x, knob.y + 22}, 6);
    const std::vector<Sent> got =
        wait_for_values({id_named(slot + " Src"), id_named(slot + " Dst"), id_named(slot + " Amt")});
    const auto source = last_value(got, id_named(slot + " Src"));
    const auto dest = last_value(got, id_named(slot + " Dst"));
    const auto amount = last_value(got, id_named(slot + " Amt"));
    ASSERT_TRUE(source && dest && amount) << got.size() << " events";
    EXPECT_EQ(*source, value_of(id_named(slot + " Src")));
    EXPECT_NE(*source, 0.0);
    EXPECT_NE(*dest, 0.0);
    EXPECT_NE(*amount, 0.0);
    audio->retrigger();
    wait_blocks(kAge);
    const double moving = level_swing(560);
    EXPECT_LT(still, 1.0);
    // The held note alone swings the same fraction of a dB every time; the LFO adds to it.
    EXPECT_GT(moving, still + 0.2) << still << " " << moving;
}

// Heavy distortion and a full reverb: which comes first is heard. The filter effect fully wet.
class ClapEditorFx : public ClapEditorDrag {
protected:
    std::vector<std::pair<std::string, double>> host_changes() const override {
        return {{"Dist On", 1.0},   {"Dist Drive", 1.0}, {"Dist Mix", 1.0},  {"Reverb On", 1.0},
                {"Reverb Mix", 1.0}, {"Filter On", 1.0},   {"Filter Mix", 1.0}};
    }
    void SetUp() override {
        ClapEditorDrag::SetUp();
        if (HasFatalFailure()) return;
        click_at(widget_bounds("tab-FX").center());
    }
    void click_at(ui::Point p) {
        x11_pointer::move_to(display, int(p.x), int(p.y));
        turn();
        for (bool press : {true, false}) {
            x11_pointer::button(display, editor_window(), press, int(p.x), int(p.y));
            turn();
        }
    }
    static ui::Rect row(kfx::FxKind kind) {
        return widget_bounds("fx-row-" + std::string(kfx::fx_kind_name(kind)), vorlix::kFxPage);
    }
};

TEST_F(ClapEditorFx, TheReverbRowDroppedOnTheTopRowPutsReverbFirst) {
    std::vector<clap_id> slots;
    for (int n = 1; n <= kfx::kFxKindCount; ++n) slots.push_back(id_named("FX Slot " + std::to_string(n)));
    // The chain as the host set it, and as the drop must leave it: Reverb on top, the effects that
    // were above it one slot down, the others where they were.
    const double reverb = double(int(kfx::FxKind::Reverb) + 1);
    std::vector<double> before{}, expected{reverb};
    for (clap_id id : slots) before.push_back(value_of(id));
    for (double v : before)
        if (v != reverb) expected.push_back(v);
    ASSERT_NE(before, expected) << "Reverb is on top already";

    ui::Rect top = row(kfx::FxKind::Filter);
    for (int k = 0; k < kfx::kFxKindCount; ++k)
        if (row(kfx::FxKind(k)).y < top.y) top = row(kfx::FxKind(k));
    const ui::Rect reverb_row = row(kfx::FxKind::Reverb);
    ASSERT_GT(reverb_row.y, top.y);
    drag(reverb_row.center(), top.center(), 8);

    // The host receives all eight slots, and the plug-in holds them.
    const std::vector<Sent> got = wait_for_values(slots);
    std::vector<std::pair<clap_id, double>> reordered = host_values();
    for (size_t n = 0; n < slots.size(); ++n) {
        EXPECT_EQ(last_value(got, slots[n]), expected[n]) << "FX Slot " << n + 1;
        EXPECT_EQ(value_of(slots[n]), expected[n]) << "FX Slot " << n + 1;
        reordered.emplace_back(slots[n], expected[n]);
    }
    screenshot("clap_editor_reverb_first.png");

    // Heard: offline renders of both orders, a note from silence in each, differ at the same age.
    audio->stop();
    EXPECT_GT(difference_db(render_note(reordered, 200), render_note(host_values(), 200), 100, 200), -20.0);
}

TEST_F(ClapEditorFx, DraggingTheFilterHandleChangesCutoffAndResonance) {
    const clap_id cutoff = id_named("Filter Cutoff"), resonance = id_named("Filter Resonance");
    click_at(row(kfx::FxKind::Filter).center());
    const ui::Rect display_bounds = widget_bounds("fx-filter-response", vorlix::kFxPage, [](vorlix::VorlixGui& g) {
        g.fx_page.selected = uint8_t(kfx::FxKind::Filter);
    });
    // The host's values are normalised; the handle sits at the plain ones.
    const kfx::FxParams fx = kfx::default_fx_params();
    const ui::Point handle = lumbrel::filter_handle_point(
        lumbrel::plot_area(display_bounds), uint8_t(fx.filter.mode->index()),
        fx.filter.cutoff->normalized_to_plain(float(value_of(cutoff))),
        fx.filter.res->normalized_to_plain(float(value_of(resonance))));
    const double cutoff_before = value_of(cutoff), resonance_before = value_of(resonance);
    host.sent_count.store(0);

    // Left and up: a lower cutoff, more resonance.
    drag(handle, {display_bounds.x + 0.2f * display_bounds.width, handle.y - 60.0f}, 8);
    std::vector<Sent> got;
    pump_until([&] {
        got = host.received();
        return std::count_if(got.begin(), got.end(), [](const Sent& s) { return s.type == kEnd; }) >= 2;
    });
    for (clap_id id : {cutoff, resonance}) {
        std::vector<uint16_t> kinds;
        for (const Sent& s : got)
            if (s.id == id && (kinds.empty() || kinds.back() != s.type)) kinds.push_back(s.type);
        EXPECT_EQ(kinds, (std::vector<uint16_t>{kBegin, kValue, kEnd})) << id;
    }
    EXPECT_LT(value_of(cutoff), cutoff_before);
    EXPECT_GT(value_of(resonance), resonance_before);
    screenshot("clap_editor_filter_handle.png");

    // Heard: offline renders of the old values and the new, a note from silence in each, differ
    // at the same age.
    auto values = host_values();
    values.emplace_back(cutoff, last_value(got, cutoff).value_or(cutoff_before));
    values.emplace_back(resonance, last_value(got, resonance).value_or(resonance_before));
    audio->stop();
    EXPECT_GT(difference_db(render_note(values, 200), render_note(host_values(), 200), 100, 200), -20.0);
}

}  // namespace
