// The per-effect panel contents as a pure function: display inputs and controls per effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "korvane/params/fx.h"
#include "korvane/params/fx_lookup.h"
#include "lumbrel/panels/fx_panel_model.h"

namespace {

using namespace lumbrel;
namespace kfx = korvane::params::fx;
using Cell = FxControl::Cell;

// The model requires an accent colour, but no test here checks how it is used.
constexpr ui::Color kAccent = ui::rgb(255, 138, 61);

TEST(FxPanelModel, KnobsAgreeWithTheEffectKnobLists) {
    const FxParams fx = kfx::default_fx_params();
    for (int k = 0; k < kfx::kFxKindCount; ++k) {
        const auto kind = FxKind(k);
        SCOPED_TRACE(kfx::fx_kind_name(kind));
        const auto knobs = kfx::fx_knobs(fx, kind);
        // The empty lookup and rotor arguments leave the model with the parameters' own values.
        const FxPanelModel m = fx_panel_model(kind, fx, {}, kAccent, {});
        for (const FxControl& c : m.controls) {
            ASSERT_NE(c.param, nullptr) << c.label;
            // No panel binds the effect's On or Mix: the rack rows and the card header do.
            EXPECT_NE(c.param, &fx.on_switch(kind));
            // Only these three cell types are knobs that the effect's list must also contain;
            // selectors and other controls are skipped.
            if (c.cell != Cell::PlainKnob && c.cell != Cell::ModKnob && c.cell != Cell::Rate) continue;
            // Knobs are matched by parameter address, not by label, so both lists must be built
            // from the same FxParams object.
            const auto it = std::find_if(knobs.begin(), knobs.end(), [&](const kfx::FxKnob& e) { return e.param == c.param; });
            ASSERT_NE(it, knobs.end()) << c.label << " is not in the knob list";
            EXPECT_NE(it->label, "Mix");
            // A plain knob requires the list to give that parameter no modulation destination; a
            // ModKnob or Rate cell must carry the very destination the list gives.
            const uint8_t expected = c.cell == Cell::PlainKnob ? kfx::kNoFxDest : c.dest;
            EXPECT_EQ(it->dest, expected) << c.label;
        }
        // Every modulation destination of the list has its modulated knob, Mix aside.
        std::set<uint8_t> dests;
        // The loop above proves that each panel knob is in the list. This set serves the opposite
        // direction, catching a listed destination that the panel leaves out.
        for (const auto& c : m.controls) if (c.cell == Cell::ModKnob || c.cell == Cell::Rate) dests.insert(c.dest);
        for (const auto& e : knobs) {
            if (e.dest != kfx::kNoFxDest && e.label != "Mix") {
                EXPECT_TRUE(dests.count(e.dest)) << e.label;
            }
        }
    }
}

// Each panel's controls in order: label and bound parameter (host id within the effects).
TEST(FxPanelModel, ControlsInOrderWithTheirLabels) {
    const FxParams fx = kfx::default_fx_params();
    std::map<const plug::Param*, std::string> ids;
    // The ids are keyed by parameter address, which works because the panels below are built from
    // this same fx.
    for (const plug::ParamEntry& e : fx.param_map()) ids[e.param] = e.id;
    // Rows follow the numeric order of FxKind. An entry that starts with the bar is a control
    // whose label is empty.
    const std::vector<std::vector<std::string>> expected = {
        {"|filter_mode", "Cutoff|filter_cutoff", "Resonance|filter_res"},
        {"Drive|dist_drive", "Tone|dist_tone", "|dist_shape", "Bias|dist_bias", "Low cut|dist_lcut",
         "Presence|dist_pres", "Crossover|dist_xover", "Low keep|dist_keep"},
        {"Rate|chorus_rate", "Depth|chorus_depth", "Time|chorus_delay", "|chorus_voices", "Spread|chorus_spread",
         "|chorus_shape", "Phase|chorus_phase", "Tone|chorus_tone", "Drift|chorus_drift"},
        {"Rate|flanger_rate", "Depth|flanger_depth", "Time|flanger_delay", "Feedback|flanger_fb", "|flanger_shape",
         "Phase|flanger_phase", "Damp|flanger_damp"},
        {"Model|delay_type", "Time|delay_time", "Feedback|delay_fb", "Low Cut|delay_lcut", "High Cut|delay_hcut"},
        {"Model|reverb_type", "Size|reverb_size", "Damping|reverb_damp", "Width|reverb_width", "Pre-delay|reverb_pre"},
        {"Low cut|eq_lcut", "Low|eq_lfreq", "Low gain|eq_lgain", "Mid|eq_mfreq", "Mid gain|eq_mgain", "Q|eq_mq",
         "High|eq_hfreq", "High gain|eq_hgain", "High cut|eq_hcut"},
        {"|rotary_speed", "|rotary_brake", "Distance|rotary_dist", "Spread|rotary_spread", "Balance|rotary_bal"},
    };
    for (int k = 0; k < kfx::kFxKindCount; ++k) {
        std::vector<std::string> got;
        for (const FxControl& c : fx_panel_model(FxKind(k), fx, {}, kAccent, {}).controls) {
            // Looking up a parameter that is not in the map yields an empty id, so such a control
            // becomes its label and a bare bar and fails the comparison instead of crashing.
            got.push_back(c.label + "|" + ids[c.param]);
        }
        EXPECT_EQ(got, expected[size_t(k)]) << k;
    }
}

TEST(FxPanelModel, ControlCountsAndCentredArcs) {
    const FxParams fx = kfx::default_fx_params();
    // These equal the row lengths in the test above, so a control added to a panel means changing
    // both.
    const size_t counts[] = {3, 8, 9, 7, 5, 5, 9, 5};
    for (int k = 0; k < kfx::kFxKindCount; ++k) {
        const FxPanelModel m = fx_panel_model(FxKind(k), fx, {}, kAccent, {});
        EXPECT_EQ(m.controls.size(), counts[k]) << k;
        // The display variant's alternatives must stand in FxKind order; inserting one in the
        // middle shifts the index of those after it.
        EXPECT_EQ(m.display.index(), size_t(k));
        for (const auto& c : m.controls) {
            // Flanger feedback and rotary balance are the only bipolar controls; even the
            // distortion bias and the EQ gains must report false.
            const bool centred = c.param == fx.flanger.fb.get() || c.param == fx.rotary.bal.get();
            EXPECT_EQ(c.bipolar, centred) << c.label;
        }
    }
}

TEST(FxPanelModel, DisplaysShowModulatedValuesWhereRouted) {
    FxParams fx = kfx::default_fx_params();
    fx.filter.cutoff->set_plain(500.0f);
    fx.filter.res->set_plain(0.2f);
    fx.filter.mode->set_index(2);
    // Only the cutoff (destination 0) is routed.
    const FxModValueLookup routed = [](uint8_t dest) -> std::optional<float> {
        return dest == 0 ? std::optional<float>(1.0f) : std::nullopt;
    };
    const auto f = std::get<FilterResponseView>(fx_panel_model(FxKind::Filter, fx, routed, kAccent, {}).display);
    // The routed 1.0 maps to the top of the cutoff's range and replaces the 500 set above, while
    // the unrouted resonance keeps its 0.2.
    EXPECT_FLOAT_EQ(f.cutoff, fx.filter.cutoff->range().max);
    EXPECT_FLOAT_EQ(f.resonance, 0.2f);
    EXPECT_EQ(f.mode, 2);
    EXPECT_EQ(f.cutoff_param, fx.filter.cutoff.get());

    fx.reverb.size->set_plain(0.3f);
    fx.reverb.type->set_index(2);
    const FxModValueLookup size_routed = [](uint8_t dest) -> std::optional<float> {
        return dest == 16 ? std::optional<float>(0.75f) : std::nullopt;
    };
    const auto r = std::get<ReverbEchoView>(fx_panel_model(FxKind::Reverb, fx, size_routed, kAccent, {}).display);
    // 0.75 is converted through the size parameter's own range, so the 0.3 set above must not
    // appear.
    EXPECT_FLOAT_EQ(r.values.size, fx.reverb.size->normalized_to_plain(0.75f));
    EXPECT_FLOAT_EQ(r.values.damping, fx.reverb.damp->value());
    EXPECT_EQ(r.values.type, 2);
    EXPECT_EQ(r.pre_delay_param, fx.reverb.pre.get());
}

TEST(FxPanelModel, SyncedRatesAndTimesAreShownAtOneHundredTwentyBpm) {
    FxParams fx = kfx::default_fx_params();
    fx.chorus.sync->set_index(5);  // a quarter note: 2 Hz at 120 BPM
    fx.flanger.sync->set_index(3);  // one bar: 0.5 Hz
    fx.delay.sync->set_index(5);
    // A free time unlike the synced one shows which of the two the view used; it is expected again
    // once sync is off.
    fx.delay.time->set_plain(1.3f);
    // At 120 BPM a beat lasts 60 / 120 = 0.5 s. A quarter note is therefore 2 Hz as a rate and 0.5
    // s as a delay time, and a bar of four beats lasts 2 s, or 0.5 Hz.
    EXPECT_FLOAT_EQ(std::get<ChorusView>(fx_panel_model(FxKind::Chorus, fx, {}, kAccent, {}).display).values.rate, 2.0f);
    EXPECT_FLOAT_EQ(std::get<FlangerView>(fx_panel_model(FxKind::Flanger, fx, {}, kAccent, {}).display).values.rate,
                    0.5f);
    const auto d = std::get<DelayTapsView>(fx_panel_model(FxKind::Delay, fx, {}, kAccent, {}).display);
    EXPECT_FALSE(d.echo);  // no echo handle while synced
    ASSERT_TRUE(d.loop);
    EXPECT_FLOAT_EQ(d.time, 0.5f);

    // Index 0 turns sync off, which brings back the echo handle and the free time.
    fx.delay.sync->set_index(0);
    const auto free = std::get<DelayTapsView>(fx_panel_model(FxKind::Delay, fx, {}, kAccent, {}).display);
    // This has to be fatal, since the next lines dereference the handle: its first parameter is
    // the time, its second the feedback.
    ASSERT_TRUE(free.echo);
    EXPECT_EQ(free.echo->first, fx.delay.time.get());
    EXPECT_EQ(free.echo->second, fx.delay.fb.get());
    EXPECT_FLOAT_EQ(free.time, 1.3f);
}

TEST(FxPanelModel, OtherValuesAndTheRotor) {
    FxParams fx = kfx::default_fx_params();
    fx.chorus.phase->set_plain(90.0f);
    fx.chorus.voices->set_value(3);
    fx.chorus.shape->set_index(1);
    const auto c = std::get<ChorusView>(fx_panel_model(FxKind::Chorus, fx, {}, kAccent, {}).display).values;
    // The view takes the phase as a fraction of a turn: 90 / 360 = 0.25.
    EXPECT_FLOAT_EQ(c.phase, 0.25f);
    EXPECT_EQ(c.voices, 3);
    EXPECT_TRUE(c.triangle);

    // The rotor angles come from the caller and must reach the view unchanged.
    const RotorAngles rotor{true, 0.25f, 0.5f};
    const auto r = std::get<RotaryPadView>(fx_panel_model(FxKind::Rotary, fx, {}, kAccent, rotor).display);
    EXPECT_EQ(r.rotor, rotor);
    ASSERT_TRUE(r.params);
    EXPECT_EQ(r.params->distance, fx.rotary.dist.get());

    const auto e = std::get<EqCurveView>(fx_panel_model(FxKind::Eq, fx, {}, kAccent, {}).display);
    // The view points at fx.eq itself rather than at a copy, so the parameters must outlive it.
    EXPECT_EQ(e.eq, &fx.eq);
}

}  // namespace
