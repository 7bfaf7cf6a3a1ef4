#pragma once
// The body of the selected effect's card: its live display with the XY column beside it, and one
// row of its controls under them. Every message that leaves the panel is a parameter gesture,
// turned into the editor's message by `wrap_param`; modulated knobs come from the knob factory.
#include <functional>
#include <string>
#include <vector>

#include "lumbrel/fx_displays/rotary_pad.h"
#include "lumbrel/modulation/fx_knob_factory.h"
#include "lumbrel/modulation/sections.h"
#include "lumbrel/panels/fx_panel_model.h"
#include "lumbrel/style/scale.h"
#include "lumbrel/widgets/knob.h"
#include "toolkit/ui/widgets/container.h"
#include "toolkit/ui/widgets/flex.h"
#include "toolkit/ui/widgets/text.h"

namespace lumbrel {

// --- The cells, as elements of parameter gestures ---

// The effect's display for its record.
ui::Element<ParamGesture> fx_display_element(const FxDisplay& display);
// The record every panel knob starts from: 44 px, text 11, the control's label.
Knob fx_knob_record(const std::string& label, plug::Param* param, bool bipolar);
ui::Element<ParamGesture> segmented_cell(const FxControl& control);
ui::Element<ParamGesture> model_cell(plug::EnumParam& param, ui::Color accent);
ui::Element<ParamGesture> view_mod_shape_selector(plug::EnumParam& param);
// The XY column: the Y picker, the pad, the X picker and the hint.
ui::Element<ParamGesture> xy_column(FxKind kind, const FxParams& fx, const FxModValueLookup& mod_value,
                                    ui::Color accent);

// A SetOnce for the chosen option of an axis (index i of 0..15) or a model variant.
ParamGesture select_pad_axis(plug::IntParam& axis, size_t option);
ParamGesture select_model_option(plug::EnumParam& param, size_t variant);

template <class M>
using WrapParam = std::function<M(ParamGesture)>;

// The rate or time cell of the chorus, flanger and delay: the knob over the division while synced,
// else the modulated knob over the rate; the "Sync" toggle to its right. Both forms keep one shape,
// and a knob dropped mid-drag by the switch still ends its gesture (the kit's abandoned Ends).
template <class M>
ui::Element<M> view_rate_knob_with_sync(const FxKnobFactory<M>& knob_factory, const WrapParam<M>& wrap_param,
                                        plug::FloatParam& rate, plug::EnumParam& sync, const std::string& label,
                                        uint8_t dest) {
    const bool synced = sync.index() >= 1 && sync.index() <= 12;
    ui::Element<M> knob_element = synced ? knob(fx_knob_record(label, &sync, false)).map(wrap_param)
                                         : knob_factory(dest, fx_knob_record(label, &rate, false));
    auto toggle = ui::column<M>(ui::space(ui::kShrink, 11.0f), view_sync_toggle(sync).map(wrap_param));
    return ui::row<M>(std::move(knob_element), std::move(toggle)).spacing(2.0f);
}

template <class M>
ui::Element<M> fx_control_cell(const FxControl& c, ui::Color accent, const FxKnobFactory<M>& knob_factory,
                               const WrapParam<M>& wrap_param) {
    using Cell = FxControl::Cell;
    switch (c.cell) {
        case Cell::ModKnob: return knob_factory(c.dest, fx_knob_record(c.label, c.param, c.bipolar));
        case Cell::Segmented: return segmented_cell(c).map(wrap_param);
        case Cell::Model: return model_cell(static_cast<plug::EnumParam&>(*c.param), accent).map(wrap_param);
        case Cell::Rate:
            return view_rate_knob_with_sync<M>(knob_factory, wrap_param, static_cast<plug::FloatParam&>(*c.param),
                                               *c.sync, c.label, c.dest);
        case Cell::Shape: return view_mod_shape_selector(static_cast<plug::EnumParam&>(*c.param)).map(wrap_param);
        case Cell::PlainKnob: break;
    }
    return knob(fx_knob_record(c.label, c.param, c.bipolar)).map(wrap_param);
}

// The frame: display and XY column side by side, the controls centred under them with gaps
// twice the margins.
template <class M>
ui::Element<M> view_fx_panel(FxKind kind, const FxParams& fx, ui::Color accent, const FxKnobFactory<M>& knob_factory,
                             const FxModValueLookup& mod_value, const WrapParam<M>& wrap_param, RotorAngles rotor) {
    const FxPanelModel model = fx_panel_model(kind, fx, mod_value, accent, rotor);
    auto display = ui::container<M>(fx_display_element(model.display).map(wrap_param));
    display.width(ui::kFill).height(ui::kFill);
    auto display_row = ui::row<M>(std::move(display), xy_column(kind, fx, mod_value, accent).map(wrap_param));
    display_row.spacing(ui_px_12()).height(ui::kFill);

    ui::Row<M> controls(ui::Axis::Horizontal);
    controls.spacing(0.0f).align_items(ui::Alignment::Start).width(ui::kFill);
    for (size_t i = 0; i < model.controls.size(); ++i) {
        controls.push(ui::space(ui::Length::fill_portion(i == 0 ? 1 : 2), ui::kShrink));
        controls.push(fx_control_cell<M>(model.controls[i], accent, knob_factory, wrap_param));
    }
    controls.push(ui::space(ui::Length::fill_portion(1), ui::kShrink));

    return ui::column<M>(std::move(display_row), std::move(controls)).spacing(ui_px_12()).height(ui::kFill);
}

}  // namespace lumbrel
