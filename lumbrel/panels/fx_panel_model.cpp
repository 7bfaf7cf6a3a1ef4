#include "lumbrel/panels/fx_panel_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "korvane/params/fx_table.h"
#include "korvane/params/lfo.h"

namespace lumbrel {

namespace {

using Cell = FxControl::Cell;
namespace kfx = korvane::params::fx;

// Synced rates and times are shown at this tempo, whatever the host runs at.
constexpr float kDisplayTempo = 120.0f;

FxControl knob(std::string label, plug::FloatParam* p, bool bipolar = false) {
    return {Cell::PlainKnob, std::move(label), p, kfx::kNoFxDest, bipolar, 0.0f, {}, nullptr};
}
// A knob that a modulation destination moves, with that destination.
FxControl mod_knob(const FxParams& fx, std::string label, plug::FloatParam* p, bool bipolar = false) {
    return {Cell::ModKnob, std::move(label), p, kfx::fx_dest_of(fx, p), bipolar, 0.0f, {}, nullptr};
}
FxControl segmented(plug::Param* p, float width, std::vector<std::string_view> options) {
    return {Cell::Segmented, {}, p, kfx::kNoFxDest, false, width, std::move(options), nullptr};
}
FxControl model(plug::EnumParam* p) { return {Cell::Model, "Model", p, kfx::kNoFxDest, false, 0.0f, {}, nullptr}; }
FxControl rate(const FxParams& fx, std::string label, plug::FloatParam* p, plug::EnumParam* sync) {
    return {Cell::Rate, std::move(label), p, kfx::fx_dest_of(fx, p), false, 0.0f, {}, sync};
}
FxControl shape(plug::EnumParam* p) { return {Cell::Shape, {}, p, kfx::kNoFxDest, false, 84.0f, {}, nullptr}; }

// The value a modulated knob's display shows.
float shown(const FxParams& fx, const FxModValueLookup& mv, const plug::FloatParam& p) {
    return fx_display_value(fx, mv, kfx::fx_dest_of(fx, &p));
}

bool is_division(const plug::EnumParam& sync) {
    return sync.index() >= 1 && sync.index() < korvane::params::kSyncDivisionCount;
}

// The rate in Hz a chorus or flanger display animates at.
float shown_rate(const plug::EnumParam& sync, float free_rate) {
    if (!is_division(sync)) return free_rate;
    const auto hz = korvane::params::sync_division_hz(korvane::params::SyncDivision(sync.index()), kDisplayTempo);
    return hz.value_or(free_rate);
}

// Enumeration values outside their variants show the first one.
uint8_t variant_or_first(const plug::EnumParam& p) { return kfx::choice_or_first(p.index(), p.variants().size()); }

FxPanelModel filter_panel(const FxParams& fx, const FxModValueLookup& mv, ui::Color accent) {
    FilterResponseView d;
    d.cutoff_param = fx.filter.cutoff.get();
    d.resonance_param = fx.filter.res.get();
    d.accent = accent;
    d.cutoff = shown(fx, mv, *fx.filter.cutoff);
    d.resonance = shown(fx, mv, *fx.filter.res);
    d.mode = variant_or_first(*fx.filter.mode);
    return {d,
            {segmented(fx.filter.mode.get(), 180.0f, {"LP", "HP", "BP", "Notch"}),
             mod_knob(fx, "Cutoff", fx.filter.cutoff.get()), mod_knob(fx, "Resonance", fx.filter.res.get())}};
}

FxPanelModel distortion_panel(const FxParams& fx, const FxModValueLookup& mv, ui::Color accent) {
    const auto& p = fx.dist;
    DistortionView d;
    d.accent = accent;
    d.values = {shown(fx, mv, *p.drive), shown(fx, mv, *p.tone), p.bias->value(), p.lcut->value(),
                p.pres->value(),             p.xover->value(),            p.keep->value(), variant_or_first(*p.shape)};
    return {d,
            {mod_knob(fx, "Drive", p.drive.get()), mod_knob(fx, "Tone", p.tone.get()),
             segmented(p.shape.get(), 150.0f, {"Soft", "Hard", "Fold"}), knob("Bias", p.bias.get()),
             knob("Low cut", p.lcut.get()), knob("Presence", p.pres.get()), knob("Crossover", p.xover.get()),
             knob("Low keep", p.keep.get())}};
}

FxPanelModel chorus_panel(const FxParams& fx, const FxModValueLookup& mv, ui::Color accent) {
    const auto& p = fx.chorus;
    ChorusView d;
    d.accent = accent;
    d.values.rate = shown_rate(*p.sync, shown(fx, mv, *p.rate));
    d.values.depth = shown(fx, mv, *p.depth);
    d.values.delay = p.delay->value();
    d.values.spread = p.spread->value();
    d.values.phase = p.phase->value() / 360.0f;
    d.values.tone = p.tone->value();
    d.values.drift = p.drift->value();
    d.values.voices = uint8_t(std::clamp(p.voices->value(), 0, 255));
    d.values.triangle = p.shape->index() == int(kfx::ModWaveShape::Triangle);
    return {d,
            {rate(fx, "Rate", p.rate.get(), p.sync.get()), mod_knob(fx, "Depth", p.depth.get()),
             knob("Time", p.delay.get()), segmented(p.voices.get(), 96.0f, {"1", "2", "3", "4"}),
             knob("Spread", p.spread.get()), shape(p.shape.get()), knob("Phase", p.phase.get()),
             knob("Tone", p.tone.get()), knob("Drift", p.drift.get())}};
}

FxPanelModel flanger_panel(const FxParams& fx, const FxModValueLookup& mv, ui::Color accent) {
    const auto& p = fx.flanger;
    FlangerView d;
    d.accent = accent;
    d.values.rate = shown_rate(*p.sync, shown(fx, mv, *p.rate));
    d.values.depth = shown(fx, mv, *p.depth);
    d.values.delay = p.delay->value();
    d.values.feedback = shown(fx, mv, *p.fb);
    d.values.mix = shown(fx, mv, *p.mix);
    d.values.phase = p.phase->value() / 360.0f;
    d.values.damp = p.damp->value();
    d.values.triangle = p.shape->index() == int(kfx::ModWaveShape::Triangle);
    return {d,
            {rate(fx, "Rate", p.rate.get(), p.sync.get()), mod_knob(fx, "Depth", p.depth.get()),
             knob("Time", p.delay.get()), mod_knob(fx, "Feedback", p.fb.get(), true), shape(p.shape.get()),
             knob("Phase", p.phase.get()), knob("Damp", p.damp.get())}};
}

FxPanelModel delay_panel(const FxParams& fx, const FxModValueLookup& mv, ui::Color accent) {
    const auto& p = fx.delay;
    DelayTapsView d;
    d.accent = accent;
    const auto synced = kfx::synced_delay_time(p, kDisplayTempo);
    if (!is_division(*p.sync)) d.echo = DelayTapsView::Pair{p.time.get(), p.fb.get()};
    d.loop = DelayTapsView::Pair{p.lcut.get(), p.hcut.get()};
    d.time = synced ? *synced : shown(fx, mv, *p.time);
    d.feedback = shown(fx, mv, *p.fb);
    return {d,
            {model(p.type.get()), rate(fx, "Time", p.time.get(), p.sync.get()), mod_knob(fx, "Feedback", p.fb.get()),
             knob("Low Cut", p.lcut.get()), knob("High Cut", p.hcut.get())}};
}

FxPanelModel reverb_panel(const FxParams& fx, const FxModValueLookup& mv, ui::Color accent) {
    const auto& p = fx.reverb;
    ReverbEchoView d;
    d.pre_delay_param = p.pre.get();
    d.left_color = accent;
    d.values = {shown(fx, mv, *p.size), shown(fx, mv, *p.damp), p.width->value(), p.pre->value(),
                variant_or_first(*p.type)};
    return {d,
            {model(p.type.get()), mod_knob(fx, "Size", p.size.get()), mod_knob(fx, "Damping", p.damp.get()),
             knob("Width", p.width.get()), knob("Pre-delay", p.pre.get())}};
}

FxPanelModel eq_panel(const FxParams& fx, ui::Color accent) {
    const auto& p = fx.eq;
    EqCurveView d;
    d.eq = &p;
    d.accent = accent;
    return {d,
            {knob("Low cut", p.lcut.get()), knob("Low", p.lfreq.get()), mod_knob(fx, "Low gain", p.lgain.get()),
             mod_knob(fx, "Mid", p.mfreq.get()), mod_knob(fx, "Mid gain", p.mgain.get()), knob("Q", p.mq.get()),
             knob("High", p.hfreq.get()), mod_knob(fx, "High gain", p.hgain.get()), knob("High cut", p.hcut.get())}};
}

FxPanelModel rotary_panel(const FxParams& fx, ui::Color accent, const RotorAngles& rotor) {
    const auto& p = fx.rotary;
    RotaryPadView d;
    d.params = RotaryPadView::Params{p.dist.get(), p.spread.get()};
    d.accent = accent;
    d.distance = p.dist->value();
    d.spread = p.spread->value();
    d.rotor = rotor;
    return {d,
            {segmented(p.speed.get(), 150.0f, {"Stop", "Slow", "Fast"}),
             segmented(p.brake.get(), 110.0f, {"Run", "Brake"}), knob("Distance", p.dist.get()),
             knob("Spread", p.spread.get()), knob("Balance", p.bal.get(), true)}};
}

}  // namespace

plug::FloatParam& fx_mix_param(const FxParams& fx, FxKind kind) {
    switch (kind) {
        case FxKind::Filter: return *fx.filter.mix;
        case FxKind::Distortion: return *fx.dist.mix;
        case FxKind::Chorus: return *fx.chorus.mix;
        case FxKind::Flanger: return *fx.flanger.mix;
        case FxKind::Delay: return *fx.delay.mix;
        case FxKind::Reverb: return *fx.reverb.mix;
        case FxKind::Eq: return *fx.eq.mix;
        case FxKind::Rotary: break;
    }
    return *fx.rotary.mix;
}

float fx_display_value(const FxParams& fx, const FxModValueLookup& mod_value, uint8_t dest) {
    const plug::FloatParam* p = kfx::fx_dest_param(fx, dest);
    if (!p) return 0.0f;
    if (mod_value) {
        if (const auto n = mod_value(dest); n && std::isfinite(*n)) return p->normalized_to_plain(*n);
    }
    return p->value();
}

FxPanelModel fx_panel_model(FxKind kind, const FxParams& fx, const FxModValueLookup& mod_value, ui::Color accent,
                            const RotorAngles& rotor) {
    switch (kind) {
        case FxKind::Filter: return filter_panel(fx, mod_value, accent);
        case FxKind::Distortion: return distortion_panel(fx, mod_value, accent);
        case FxKind::Chorus: return chorus_panel(fx, mod_value, accent);
        case FxKind::Flanger: return flanger_panel(fx, mod_value, accent);
        case FxKind::Delay: return delay_panel(fx, mod_value, accent);
        case FxKind::Reverb: return reverb_panel(fx, mod_value, accent);
        case FxKind::Eq: return eq_panel(fx, accent);
        case FxKind::Rotary: break;
    }
    return rotary_panel(fx, accent, rotor);
}

}  // namespace lumbrel
