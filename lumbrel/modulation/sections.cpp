/*
 * Builds the envelope and LFO panels, each a drawing above the controls that edit the same
 * parameters. The builders keep no state: they read the parameters at build time and return
 * elements that emit gestures. Whether a rate is synced is decided in synced_division alone, and
 * the toggle, the choice of the knob's parameter and the drawn rate all ask it, so they cannot
 * disagree within one build.
 */
#include "lumbrel/modulation/sections.h"

#include <string>
#include <vector>

#include "lumbrel/modulation/envelope_view.h"
#include "lumbrel/modulation/lfo_shape.h"
#include "lumbrel/modulation/lfo_shape_view.h"
#include "lumbrel/style/elements.h"
#include "lumbrel/style/palette.h"
#include "lumbrel/style/scale.h"
#include "lumbrel/widgets/knob.h"
#include "lumbrel/widgets/segmented.h"
#include "toolkit/ui/widgets/button.h"
#include "toolkit/ui/widgets/container.h"
#include "toolkit/ui/widgets/flex.h"

namespace lumbrel {
namespace {

using korvane::params::SyncDivision;

constexpr float kKnobSize = 36.0f;
constexpr float kShapeViewHeight = 44.0f;
// The division the toggle switches on; it must stay within the 1..12 that synced_division accepts,
// or the toggle would still read as off.
constexpr int kQuarterNote = 5;
// Tempo-synced rates are drawn at 120 BPM, whatever the host's tempo.
constexpr float kDisplayTempo = 120.0f;

}  // namespace

ui::Element<ParamGesture> section_knob(plug::Param* param, std::string label, float size, bool bipolar) {
    Knob k;
    k.param = ParamRef{param};
    k.label = std::move(label);
    k.size = size;
    k.text_size = 11.0f;
    k.accent = palette::accent;
    k.bipolar = bipolar;
    return knob(std::move(k));
}

// Values outside 1..12 count as off, so callers need only compare with 0 and may convert any other
// result to a SyncDivision.
int synced_division(const plug::EnumParam& sync) {
    const int i = int(sync.plain_value());
    return i >= 1 && i <= 12 ? i : 0;
}

// The curve is bound to the same four parameters as the knobs under it, so both work on one set of
// values.
ui::Element<ParamGesture> view_env_section(const korvane::params::EnvParams& env, ui::Color accent, float curve_height,
                                           float knob_size) {
    auto knobs = ui::row<ParamGesture>(section_knob(env.atk.get(), "Attack", knob_size),
                                       section_knob(env.dec.get(), "Decay", knob_size),
                                       section_knob(env.sus.get(), "Sustain", knob_size),
                                       section_knob(env.rel.get(), "Release", knob_size));
    knobs.spacing(0.0f);
    EnvelopeView curve{ui::kFill, curve_height, {env.atk.get()}, {env.dec.get()}, {env.sus.get()}, {env.rel.get()}, accent};
    return ui::column<ParamGesture>(envelope_view(curve), std::move(knobs)).spacing(ui_px_12());
}

ui::Element<ParamGesture> view_env_section_compact(const korvane::params::EnvParams& env, ui::Color accent) {
    return view_env_section(env, accent, 44.0f, kKnobSize);
}

// The target is worked out at build time. From division 8 a click sends 0, and after a rebuild the
// next click sends 5: the earlier division is not remembered.
ui::Element<ParamGesture> view_sync_toggle(const plug::EnumParam& sync) {
    const bool synced = synced_division(sync) != 0;
    // ParamRef needs a mutable pointer although the parameter arrives as const. Nothing is changed
    // through it here; the pointer only tells the gesture which parameter it addresses.
    auto* param = const_cast<plug::EnumParam*>(&sync);
    const float target = sync.plain_to_normalized(float(synced ? 0 : kQuarterNote));
    ui::Element<ParamGesture> toggle = ui::button<ParamGesture>(ui::text("Sync").font(ui::Font::geist_mono()).size(9.5f))
                      .padding(ui::Padding::symmetric(2.0f, 4.0f))
                      .on_press(ParamGesture::set_once(ParamRef{param}, target))
                      .style([synced](ui::ButtonStatus s) { return tab_button_style(synced, s); });
    auto strip = ui::container<ParamGesture>(std::move(toggle));
    strip.padding(2.0f).style(tab_strip_style());
    return strip;
}

ui::Element<ParamGesture> view_knob_with_sync(const korvane::params::LfoParams& lfo, const plug::EnumParam* sync,
                                              std::string label, float size) {
    // Without a sync parameter there is nothing to toggle, so the rate knob stands alone.
    if (sync == nullptr) return section_knob(lfo.rate.get(), std::move(label), size);
    // Synced, the same knob steps through the divisions; turned down to Off it hands the rate back.
    plug::Param* bound = synced_division(*sync) != 0 ? static_cast<plug::Param*>(const_cast<plug::EnumParam*>(sync))
                                                      : static_cast<plug::Param*>(lfo.rate.get());
    // The spacer puts the toggle's top 11 px above the middle of the knob's size: for a 36 px
    // knob, 18 - 11 = 7 px down.
    auto beside = ui::column<ParamGesture>(ui::space(ui::kShrink, size * 0.5f - 11.0f), view_sync_toggle(*sync));
    beside.spacing(0.0f);
    return ui::row<ParamGesture>(section_knob(bound, std::move(label), size), std::move(beside)).spacing(2.0f);
}

ui::Element<ParamGesture> view_lfo_section(const korvane::params::LfoParams& lfo, ui::Color accent) {
    // With sync disabled for this LFO the pointer stays null, so the toggle disappears and the
    // free rate is drawn, whatever the sync parameter holds.
    const plug::EnumParam* sync = lfo.sync_enabled ? lfo.sync.get() : nullptr;
    float rate_hz = lfo.rate->value();
    // The free rate is the starting value and stays if the division yields no frequency. A quarter
    // note at 120 BPM lasts half a second, so it is drawn at 2 Hz.
    if (sync && synced_division(*sync) != 0) {
        if (auto hz = korvane::params::sync_division_hz(SyncDivision(synced_division(*sync)), kDisplayTempo)) rate_hz = *hz;
    }

    std::vector<SegmentOption> icons;
    // `s` is captured by value because the icons are drawn after the loop variable is gone.
    for (uint8_t s = 0; s < korvane::params::kLfoShapeCount; ++s)
        icons.emplace_back([s](float t) { return lfo_shape_icon(s, t); });
    Segmented shapes{.layout = SegmentLayout::grid(3),
                     .options = std::move(icons),
                     .cell_height = 20.0f,
                     .width = ui::kFill,
                     .param = ParamRef{lfo.shape.get()},
                     .accent = palette::accent,
                     .text_size = 11.0f};

    auto controls = ui::row<ParamGesture>(segmented(std::move(shapes)), view_knob_with_sync(lfo, sync, "Rate", kKnobSize));
    if (lfo.delay_enabled) controls.push(section_knob(lfo.delay.get(), "Delay", kKnobSize));
    controls.spacing(ui_px_12()).align_items(ui::Alignment::Center);

    const int shape = int(lfo.shape->plain_value());
    LfoShapeView view;
    view.colour = accent;
    view.rate_param = ParamRef{lfo.rate.get()};
    // Set only when the LFO can sync; the rate parameter above is handed over in either case.
    if (sync) view.sync_param = ParamRef{const_cast<plug::EnumParam*>(sync)};
    view.rate_hz = rate_hz;
    view.depth = 1.0f;
    view.polarity = 0.0f;
    // Tested as an int before narrowing, so -1 becomes shape 0 and not 255.
    view.shape = uint8_t(shape >= 0 && shape <= 5 ? shape : 0);
    auto display = ui::container<ParamGesture>(lfo_shape_view(view));
    display.width(ui::kFill).height(kShapeViewHeight);
    return ui::column<ParamGesture>(std::move(display), std::move(controls)).spacing(ui_px_12());
}

}  // namespace lumbrel
