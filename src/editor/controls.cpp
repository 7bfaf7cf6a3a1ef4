/*
 * Builds the editor's controls from the lumbrel widgets and maps their messages to EditorMessage.
 * Both kinds of knob share one record and one naming step; they differ in the wrapper, parameter
 * gestures for the plain knob and modulation messages for the other. The controls refer to their
 * parameter by pointer, so it must outlive the element.
 */
#include "src/editor/controls.h"

#include "lumbrel/modulation/modulated_knob.h"
#include "lumbrel/modulation/overlay.h"
#include "lumbrel/style/palette.h"
#include "lumbrel/widgets/knob.h"

namespace vorlix {

namespace {

lumbrel::Knob knob_record(plug::Param& param, const KnobLook& look) {
    lumbrel::Knob k;
    k.font = ui::Font::geist();
    k.param = ParamRef{&param};
    k.accent = lumbrel::palette::accent;
    // Without a label the knob record keeps its own default.
    if (!look.label.empty()) k.label = look.label;
    k.size = look.size;
    k.text_size = 11.0f;
    k.show_value = look.show_value;
    k.bipolar = look.bipolar;
    k.disabled = look.disabled;
    return k;
}

// Labelled knobs are named "knob-<label>", so tests find them.
ui::Element<EditorMessage> named(const KnobLook& look, ui::Element<EditorMessage> knob) {
    // Unlabelled knobs get no id, as they would otherwise all share the bare prefix.
    if (look.label.empty()) return knob;
    return ui::with_id(ui::WidgetId("knob-" + look.label), std::move(knob));
}

}  // namespace

ui::Element<EditorMessage> plain_knob(plug::Param& param, KnobLook look) {
    return named(look, lumbrel::knob(knob_record(param, look)).map(wrap_param_gesture));
}

ui::Element<EditorMessage> modulated_knob(const VorlixGui& g, plug::Param& param, uint8_t dest, KnobLook look) {
    return named(look, lumbrel::view_modulated_knob(g.modulation, knob_record(param, look), dest, g.params->mod)
                           .map(wrap_mod_message));
}

ui::Element<EditorMessage> segmented(plug::Param& param, std::vector<lumbrel::SegmentOption> options,
                                     ui::Length width) {
    lumbrel::Segmented s;
    s.font = ui::Font::geist();
    // Moving the options moves only views of the label texts, so the texts themselves must outlive
    // the control.
    s.options = std::move(options);
    s.width = width;
    s.param = ParamRef{&param};
    s.accent = lumbrel::palette::accent;
    s.text_size = 11.0f;
    return lumbrel::segmented(std::move(s)).map(wrap_param_gesture);
}

ui::Element<EditorMessage> route_badges(const VorlixGui& g, std::vector<uint8_t> dests) {
    return lumbrel::view_route_badges(g.modulation, dests, g.params->mod).map(wrap_mod_message);
}

}  // namespace vorlix
