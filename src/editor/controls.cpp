#include "src/editor/controls.h"

#include "lumbrel/style/palette.h"
#include "lumbrel/widgets/knob.h"

namespace vorlix {

namespace {

lumbrel::Knob knob_record(plug::Param& param, const KnobSpec& spec) {
    lumbrel::Knob k;
    k.font = ui::Font::geist();
    k.param = ParamRef{&param};
    k.accent = lumbrel::palette::accent;
    if (!spec.label.empty()) k.label = spec.label;
    k.size = spec.size;
    k.text_size = 11.0f;
    k.show_value = spec.show_value;
    k.bipolar = spec.bipolar;
    k.disabled = spec.disabled;
    return k;
}

}  // namespace

ui::Element<EditorMessage> plain_knob(plug::Param& param, KnobSpec spec) {
    return lumbrel::knob(knob_record(param, spec)).map(wrap_param_gesture);
}

ui::Element<EditorMessage> modulated_knob(const VorlixGui&, plug::Param& param, uint8_t, KnobSpec spec) {
    return plain_knob(param, std::move(spec));
}

ui::Element<EditorMessage> segmented(plug::Param& param, std::vector<lumbrel::SegmentOption> options,
                                     ui::Length width) {
    lumbrel::Segmented s;
    s.font = ui::Font::geist();
    s.options = std::move(options);
    s.width = width;
    s.param = ParamRef{&param};
    s.accent = lumbrel::palette::accent;
    s.text_size = 11.0f;
    return lumbrel::segmented(std::move(s)).map(wrap_param_gesture);
}

ui::Element<EditorMessage> route_badges(const VorlixGui&, std::vector<uint8_t>) {
    return ui::space(0.0f, 0.0f);
}

}  // namespace vorlix
