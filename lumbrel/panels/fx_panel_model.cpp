/*
 * Turns one effect's parameters into the record its panel is drawn from. fx_panel_model picks a
 * builder by kind; the builder fills the display record, then lists the controls, finding labels
 * and modulation destinations in the effect's knob table by parameter address. Builders given the
 * lookup read modulated values through fx_display_value and the others straight from the
 * parameter. Nothing is kept between calls, but the records hold raw pointers into the parameters,
 * which must outlive the model.
 */
#include "lumbrel/panels/fx_panel_model.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "korvane/params/fx_table.h"
#include "korvane/params/lfo.h"

namespace lumbrel {

namespace {

using Cell = FxControl::Cell;
namespace kfx = korvane::params::fx;

// Synced rates and times are shown at this tempo, whatever the host runs at.
constexpr float kDisplayTempo = 120.0f;

// The effect's knobs: each number's label from its table row, and its modulation destination.
class Knobs {
public:
    Knobs(const FxParams& fx, FxKind kind) : list_(kfx::fx_knobs(fx, kind)) {}
    // Matches by address, so a parameter missing from this effect's list gets the empty `none_`.
    // The reference lives no longer than this object; the cell helpers below copy what they need
    // out of it.
    const kfx::FxKnob& of(const plug::FloatParam* p) const {
        const auto it = std::find_if(list_.begin(), list_.end(), [p](const kfx::FxKnob& k) { return k.param == p; });
        return it != list_.end() ? *it : none_;
    }

private:
    std::vector<kfx::FxKnob> list_;
    kfx::FxKnob none_;
};

// Leaves out the row's destination even if it has one, as the view builds this cell without the
// knob factory.
FxControl knob(const Knobs& knobs, plug::FloatParam* p, bool bipolar = false) {
    return {Cell::PlainKnob, knobs.of(p).label, p, kfx::kNoFxDest, bipolar, 0.0f, {}, nullptr};
}
// A knob that a modulation destination moves, with that destination.
FxControl mod_knob(const Knobs& knobs, plug::FloatParam* p, bool bipolar = false) {
    const kfx::FxKnob& k = knobs.of(p);
    return {Cell::ModKnob, k.label, p, k.dest, bipolar, 0.0f, {}, nullptr};
}
// A control under another label than its knob's.
FxControl labelled(std::string label, FxControl control) {
    // `control` is a copy and only its label changes: the middle band's frequency, shown as "Mid",
    // keeps its modulation destination.
    control.label = std::move(label);
    return control;
}
FxControl segmented(plug::Param* p, float width, std::vector<std::string_view> options) {
    return {Cell::Segmented, {}, p, kfx::kNoFxDest, false, width, std::move(options), nullptr};
}
// The view casts the parameter of this cell and of the shape cell back to an enumeration, and that
// of the rate cell to a float; the argument types of these helpers keep those casts valid.
FxControl model(plug::EnumParam* p) { return {Cell::Model, "Model", p, kfx::kNoFxDest, false, 0.0f, {}, nullptr}; }
// `sync` must not be null, as the view dereferences it. The cell carries the free rate's label and
// destination in both states; while synced, the view puts the knob over `sync` instead.
FxControl rate(const Knobs& knobs, plug::FloatParam* p, plug::EnumParam* sync) {
    const kfx::FxKnob& k = knobs.of(p);
    return {Cell::Rate, k.label, p, k.dest, false, 0.0f, {}, sync};
}
FxControl shape(plug::EnumParam* p) { return {Cell::Shape, {}, p, kfx::kNoFxDest, false, 84.0f, {}, nullptr}; }

// The value a modulated knob's display shows.
float shown(const FxParams& fx, const FxModValueLookup& mv, const plug::FloatParam& p) {
    // Goes from the parameter to its destination and from there to a value. A destination without
    // a parameter reads as 0, so parameters shown without modulation are read with value()
    // instead.
    return fx_display_value(fx, mv, kfx::fx_dest_of(fx, &p));
}

bool is_division(const plug::EnumParam& sync) {
    // Index 0 means free running and anything from the count up is no division, so shown_rate
    // casts the index only after this test.
    return sync.index() >= 1 && sync.index() < korvane::params::kSyncDivisionCount;
}

// The rate in Hz a chorus or flanger display animates at.
float shown_rate(const plug::EnumParam& sync, float free_rate) {
    // A synced rate ignores the free one together with its modulation. At 120 beats a minute a
    // beat lasts 0.5 s, so one cycle per beat is 2 Hz.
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
    const Knobs knobs(fx, FxKind::Filter);
    return {d,
            {segmented(fx.filter.mode.get(), 180.0f, {"LP", "HP", "BP", "Notch"}),
             mod_knob(knobs, fx.filter.cutoff.get()), mod_knob(knobs, fx.filter.res.get())}};
}

FxPanelModel distortion_panel(const FxParams& fx, const FxModValueLookup& mv, ui::Color accent) {
    const auto& p = fx.dist;
    DistortionView d;
    d.accent = accent;
    // Filled by position, so the order must follow the fields of the display's values: two swapped
    // floats would still compile. Only drive and tone are read as modulated, matching their cells
    // below.
    d.values = {shown(fx, mv, *p.drive), shown(fx, mv, *p.tone), p.bias->value(), p.lcut->value(),
                p.pres->value(),             p.xover->value(),            p.keep->value(), variant_or_first(*p.shape)};
    const Knobs knobs(fx, FxKind::Distortion);
    return {d,
            {mod_knob(knobs, p.drive.get()), mod_knob(knobs, p.tone.get()),
             segmented(p.shape.get(), 150.0f, {"Soft", "Hard", "Fold"}), knob(knobs, p.bias.get()),
             knob(knobs, p.lcut.get()), knob(knobs, p.pres.get()), knob(knobs, p.xover.get()),
             knob(knobs, p.keep.get())}};
}

FxPanelModel chorus_panel(const FxParams& fx, const FxModValueLookup& mv, ui::Color accent) {
    const auto& p = fx.chorus;
    ChorusView d;
    d.accent = accent;
    d.values.rate = shown_rate(*p.sync, shown(fx, mv, *p.rate));
    d.values.depth = shown(fx, mv, *p.depth);
    d.values.delay = p.delay->value();
    d.values.spread = p.spread->value();
    // Scales a full circle of 360 to 1: a phase of 90 becomes 0.25.
    d.values.phase = p.phase->value() / 360.0f;
    d.values.tone = p.tone->value();
    d.values.drift = p.drift->value();
    // Clamped before narrowing: 256 would otherwise wrap to 0 and -1 to 255.
    d.values.voices = uint8_t(std::clamp(p.voices->value(), 0, 255));
    d.values.triangle = p.shape->index() == int(kfx::ModWaveShape::Triangle);
    const Knobs knobs(fx, FxKind::Chorus);
    return {d,
            {rate(knobs, p.rate.get(), p.sync.get()), mod_knob(knobs, p.depth.get()), knob(knobs, p.delay.get()),
             segmented(p.voices.get(), 96.0f, {"1", "2", "3", "4"}), knob(knobs, p.spread.get()),
             shape(p.shape.get()), knob(knobs, p.phase.get()), knob(knobs, p.tone.get()),
             knob(knobs, p.drift.get())}};
}

FxPanelModel flanger_panel(const FxParams& fx, const FxModValueLookup& mv, ui::Color accent) {
    const auto& p = fx.flanger;
    FlangerView d;
    d.accent = accent;
    d.values.rate = shown_rate(*p.sync, shown(fx, mv, *p.rate));
    d.values.depth = shown(fx, mv, *p.depth);
    d.values.delay = p.delay->value();
    d.values.feedback = shown(fx, mv, *p.fb);
    // Mix shapes this display although it has no cell in the list below; fx_mix_param gives access
    // to it.
    d.values.mix = shown(fx, mv, *p.mix);
    d.values.phase = p.phase->value() / 360.0f;
    d.values.damp = p.damp->value();
    d.values.triangle = p.shape->index() == int(kfx::ModWaveShape::Triangle);
    const Knobs knobs(fx, FxKind::Flanger);
    return {d,
            {rate(knobs, p.rate.get(), p.sync.get()), mod_knob(knobs, p.depth.get()), knob(knobs, p.delay.get()),
             mod_knob(knobs, p.fb.get(), true), shape(p.shape.get()), knob(knobs, p.phase.get()),
             knob(knobs, p.damp.get())}};
}

FxPanelModel delay_panel(const FxParams& fx, const FxModValueLookup& mv, ui::Color accent) {
    const auto& p = fx.delay;
    DelayTapsView d;
    d.accent = accent;
    const auto synced = kfx::synced_delay_time(p, kDisplayTempo);
    // The time and feedback pair is handed over only while the time runs free, because under sync
    // the time parameter does not set the shown time. The pair of cuts is always present.
    if (!is_division(*p.sync)) d.echo = DelayTapsView::Pair{p.time.get(), p.fb.get()};
    d.loop = DelayTapsView::Pair{p.lcut.get(), p.hcut.get()};
    // A synced time replaces the free time, including its modulation.
    d.time = synced ? *synced : shown(fx, mv, *p.time);
    d.feedback = shown(fx, mv, *p.fb);
    const Knobs knobs(fx, FxKind::Delay);
    return {d,
            {model(p.type.get()), rate(knobs, p.time.get(), p.sync.get()), mod_knob(knobs, p.fb.get()),
             labelled("Low Cut", knob(knobs, p.lcut.get())), labelled("High Cut", knob(knobs, p.hcut.get()))}};
}

FxPanelModel reverb_panel(const FxParams& fx, const FxModValueLookup& mv, ui::Color accent) {
    const auto& p = fx.reverb;
    ReverbEchoView d;
    d.pre_delay_param = p.pre.get();
    d.left_color = accent;
    // Also filled by position: size and damp as modulated, width and pre-delay as set, then the
    // type.
    d.values = {shown(fx, mv, *p.size), shown(fx, mv, *p.damp), p.width->value(), p.pre->value(),
                variant_or_first(*p.type)};
    const Knobs knobs(fx, FxKind::Reverb);
    return {d,
            {model(p.type.get()), mod_knob(knobs, p.size.get()), mod_knob(knobs, p.damp.get()),
             knob(knobs, p.width.get()), knob(knobs, p.pre.get())}};
}

FxPanelModel eq_panel(const FxParams& fx, ui::Color accent) {
    const auto& p = fx.eq;
    EqCurveView d;
    // The record points at the equaliser's parameters instead of copying values, so this builder
    // takes no modulation lookup.
    d.eq = &p;
    d.accent = accent;
    const Knobs knobs(fx, FxKind::Eq);
    return {d,
            {knob(knobs, p.lcut.get()), knob(knobs, p.lfreq.get()), mod_knob(knobs, p.lgain.get()),
             labelled("Mid", mod_knob(knobs, p.mfreq.get())), mod_knob(knobs, p.mgain.get()), knob(knobs, p.mq.get()),
             knob(knobs, p.hfreq.get()), mod_knob(knobs, p.hgain.get()), knob(knobs, p.hcut.get())}};
}

FxPanelModel rotary_panel(const FxParams& fx, ui::Color accent, const RotorAngles& rotor) {
    const auto& p = fx.rotary;
    RotaryPadView d;
    d.params = RotaryPadView::Params{p.dist.get(), p.spread.get()};
    d.accent = accent;
    d.distance = p.dist->value();
    d.spread = p.spread->value();
    // The angles are held by no parameter, so the caller has to pass current ones for each model.
    d.rotor = rotor;
    const Knobs knobs(fx, FxKind::Rotary);
    return {d,
            {segmented(p.speed.get(), 150.0f, {"Stop", "Slow", "Fast"}),
             segmented(p.brake.get(), 110.0f, {"Run", "Brake"}), knob(knobs, p.dist.get()),
             knob(knobs, p.spread.get()), knob(knobs, p.bal.get(), true)}};
}

}  // namespace

plug::FloatParam& fx_mix_param(const FxParams& fx, FxKind kind) {
    plug::FloatParam* mix = nullptr;
    // `group` is a member pointer whose type differs between effects, hence the generic lambda. It
    // has to run for `kind`, since `mix` is dereferenced afterwards.
    kfx::with_fx_table(kind, [&](const auto& table) { mix = (fx.*table.group).mix.get(); });
    return *mix;
}

float fx_display_value(const FxParams& fx, const FxModValueLookup& mod_value, uint8_t dest) {
    const plug::FloatParam* p = kfx::fx_dest_param(fx, dest);
    if (!p) return 0.0f;
    // An empty lookup is allowed and means no modulation; calling it would throw.
    if (mod_value) {
        // The lookup returns a normalised value, mapped here to the parameter's own units. No
        // value, NaN or infinity falls through to the current value.
        if (const auto n = mod_value(dest); n && std::isfinite(*n)) return p->normalized_to_plain(*n);
    }
    return p->value();
}

FxPanelModel fx_panel_model(FxKind kind, const FxParams& fx, const FxModValueLookup& mod_value, ui::Color accent,
                            const RotorAngles& rotor) {
    // With no default label the compiler can warn when a new kind is left out. Rotary leaves the
    // switch for the last return, which also covers values outside the enumeration.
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
