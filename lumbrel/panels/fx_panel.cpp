/*
 * Builds the parts of an effect panel: the display, the knob record, the segmented and model
 * selectors, and the XY pad with its axis pickers. xy_column gets the two knob indices of a pad
 * from fx_pad_axes and gives them to the pad and both pickers, so all three show the same
 * assignment. Choices leave as gestures, made for the pickers by select_pad_axis and
 * select_model_option, and nothing is written here. The callbacks hold references to parameters,
 * which must therefore outlive the elements.
 */
#include "lumbrel/panels/fx_panel.h"

#include <algorithm>

#include "lumbrel/fx_displays/chorus_flanger_math.h"
#include "lumbrel/fx_displays/xy_pad.h"
#include "lumbrel/style/elements.h"
#include "lumbrel/style/styles.h"
#include "lumbrel/widgets/segmented.h"
#include "toolkit/ui/widgets/pick_list.h"

namespace lumbrel {

namespace {

namespace kfx = korvane::params::fx;
using GestureElement = ui::Element<ParamGesture>;

constexpr ui::Color kDimText = ui::rgb(90, 96, 104);
constexpr ui::Color kBrightText = ui::rgb(233, 235, 238);
constexpr ui::Color kCaption = ui::rgb(126, 132, 140);
constexpr ui::Padding kPickPadding{2.0f, 6.0f, 2.0f, 6.0f};

std::function<ui::PickListStyle(ui::PickListStatus)> accent_pick_list_style(ui::Color accent) {
    return [accent](ui::PickListStatus s) { return pick_list_style(accent, s); };
}

// One axis row: the caption, the pick list of the knob list without the other axis's entry, and
// the entry's value (modulated while a route moves it).
GestureElement view_pad_axis_picker(const std::vector<kfx::FxKnob>& knobs, const FxModValueLookup& mod_value,
                                    ui::Color accent, plug::IntParam& axis, size_t own, size_t other,
                                    const char* caption) {
    // The options are indices into the full knob list, not positions in the shortened one. With
    // five knobs and `other` at 1 they are 0, 2, 3, 4, and the chosen number can be stored in the
    // axis parameter unchanged.
    std::vector<size_t> options;
    for (size_t i = 0; i < knobs.size(); ++i)
        if (i != other) options.push_back(i);
    // Labels are kept for all knobs, the left-out one included, so that an option index finds its
    // own label.
    std::vector<std::string> labels;
    for (const auto& k : knobs) labels.push_back(k.label);

    // `own` must be a valid index into `knobs`; it is not checked here.
    const kfx::FxKnob& e = knobs[own];
    float n = e.param->normalized_value();
    // Three cases keep the parameter's own value: the knob is no modulation destination, no lookup
    // was supplied, or the lookup has nothing for this destination. The lookup is tested before it
    // is called because it may be empty.
    if (e.dest != kfx::kNoFxDest && mod_value) {
        if (const auto m = mod_value(e.dest)) n = *m;
    }
    // The label callback owns a copy of the labels because it is used after this function has
    // returned; `axis` is held by reference.
    auto picker = ui::pick_list<ParamGesture, size_t>(
        std::move(options), own, [labels](const size_t& i) { return labels[i]; },
        [&axis](const size_t& i) { return select_pad_axis(axis, i); });
    picker.text_size(11.0f).width(112.0f).padding(kPickPadding).style(accent_pick_list_style(accent));
    return ui::row<ParamGesture>(ui::text(caption).font(ui::Font::geist_mono()).size(11.0f).line_height(1.3f).color(accent),
                                 std::move(picker), ui::horizontal_space(),
                                 ui::text(e.param->normalized_to_text(n))
                                     .font(ui::Font::geist_mono())
                                     .size(11.0f)
                                     .line_height(1.3f)
                                     .color(kBrightText))
        .spacing(ui_px_6())
        .align_items(ui::Alignment::Center);
}

}  // namespace

// The branch is chosen at compile time for each alternative of the variant. The last `else` takes
// whatever has no branch of its own, so an alternative added to FxDisplay needs one above it, or
// it is passed to rotary_pad_view.
GestureElement fx_display_element(const FxDisplay& display) {
    return std::visit(
        [](const auto& d) -> GestureElement {
            using D = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<D, FilterResponseView>)
                return ui::with_id(ui::WidgetId("fx-filter-response"), filter_response_view(d));
            else if constexpr (std::is_same_v<D, DistortionView>) return distortion_view(d);
            else if constexpr (std::is_same_v<D, ChorusView>) return chorus_view(d);
            else if constexpr (std::is_same_v<D, FlangerView>) return flanger_view(d);
            else if constexpr (std::is_same_v<D, DelayTapsView>) return delay_taps_view(d);
            else if constexpr (std::is_same_v<D, ReverbEchoView>) return reverb_echo_view(d);
            else if constexpr (std::is_same_v<D, EqCurveView>) return eq_curve_view(d);
            else return rotary_pad_view(d);
        },
        display);
}

// Returns the record and not a finished element, so a caller can still adjust fields before
// building the knob.
Knob fx_knob_record(const std::string& label, plug::Param* param, bool bipolar) {
    Knob k;
    k.font = ui::Font::geist();
    k.param = ParamRef{param};
    k.accent = ui::rgb(255, 138, 61);
    k.label = label;
    k.size = 44.0f;
    k.text_size = 11.0f;
    k.bipolar = bipolar;
    return k;
}

GestureElement segmented_cell(const FxControl& c) {
    Segmented s;
    s.layout = SegmentLayout::strip();
    s.font = ui::Font::geist();
    s.options.assign(c.options.begin(), c.options.end());
    s.width = c.width;
    s.param = ParamRef{c.param};
    s.accent = ui::rgb(255, 138, 61);
    s.text_size = 11.0f;
    // Measured before `s` is moved into the control, since its contents can't be relied on
    // afterwards. The cell takes over the width, but of the height only whether it fills;
    // otherwise it shrinks around the control and its padding.
    const ui::Lengths size = segmented_size(s);
    auto cell = ui::container<ParamGesture>(segmented(std::move(s)));
    cell.width(size.width).height(size.height.is_fill() ? ui::kFill : ui::kShrink).padding(ui::Padding{10.0f, 0.0f, 10.0f, 0.0f});
    return cell;
}

// The two choices are drawn as curves, not named: mod_oscillator with false first, then with true.
// The order of the plots has to match the order of the parameter's variants.
GestureElement view_mod_shape_selector(plug::EnumParam& param) {
    Segmented s;
    s.layout = SegmentLayout::strip();
    // The previews plot the effect's own oscillator shapes.
    s.options = {SegmentPlot([](float x) { return mod_oscillator(false, x); }),
                 SegmentPlot([](float x) { return mod_oscillator(true, x); })};
    s.width = 84.0f;
    s.param = ParamRef{&param};
    s.accent = ui::rgb(255, 138, 61);
    s.text_size = 11.0f;
    auto cell = ui::container<ParamGesture>(segmented(std::move(s)));
    cell.width(84.0f).padding(ui::Padding{10.0f, 0.0f, 10.0f, 0.0f});
    return cell;
}

// The options are the variant indices 0 to count - 1, so the label lookup stays within the
// variants.
GestureElement model_cell(plug::EnumParam& param, ui::Color accent) {
    std::vector<size_t> options(size_t(param.variant_count()));
    for (size_t i = 0; i < options.size(); ++i) options[i] = i;
    const int index = param.index();
    // The index is tested as an int first, because -1 converted to size_t would be a huge number;
    // anything out of range selects variant 0.
    const size_t selected = index >= 0 && index < param.variant_count() ? size_t(index) : 0;
    auto picker = ui::pick_list<ParamGesture, size_t>(
        std::move(options), selected, [&param](const size_t& i) { return param.variants()[i].label; },
        [&param](const size_t& i) { return select_model_option(param, i); });
    picker.text_size(11.0f).width(104.0f).padding(kPickPadding).style(accent_pick_list_style(accent));
    return ui::column<ParamGesture>(std::move(picker), ui::text("Model").size(11.0f).line_height(1.3f).color(kCaption))
        .spacing(ui_px_4())
        .align_items(ui::Alignment::Center);
}

GestureElement xy_column(FxKind kind, const FxParams& fx, const FxModValueLookup& mod_value, ui::Color accent) {
    const auto knobs = kfx::fx_knobs(fx, kind);
    const auto [x, y] = kfx::fx_pad_axes(fx, kind);
    const auto& axes = fx.pads[size_t(kind)];
    // Gives no value, instead of the parameter's own, when nothing modulates the knob, so the pad
    // can tell an unmodulated axis from a modulated one.
    auto modulated = [&](const kfx::FxKnob& e) -> std::optional<float> {
        if (e.dest == kfx::kNoFxDest || !mod_value) return std::nullopt;
        return mod_value(e.dest);
    };
    XyPadView pad;
    pad.modulated_x = modulated(knobs[x]);
    pad.modulated_y = modulated(knobs[y]);
    pad.x_param = knobs[x].param;
    pad.y_param = knobs[y].param;
    pad.x_label = knobs[x].label;
    pad.y_label = knobs[y].label;
    // The pad also gets the effect's mix parameter, which neither axis needs; the hint under the
    // pad names the wheel as its control.
    pad.mix_param = &fx_mix_param(fx, kind);
    pad.accent = accent;

    // Each picker gets its own index first and the other axis's second. With x = 0 and y = 2 the Y
    // picker leaves out knob 0 and the X picker knob 2, so the pickers can't put both axes on one
    // knob.
    auto column = ui::column<ParamGesture>(
        view_pad_axis_picker(knobs, mod_value, accent, *axes.y, y, x, "Y"), xy_pad_view(pad),
        view_pad_axis_picker(knobs, mod_value, accent, *axes.x, x, y, "X"),
        ui::text("Shift fine · double-click reset · wheel mix").size(11.0f).line_height(1.3f).color(kDimText));
    column.spacing(ui_px_6()).width(280.0f);
    return column;
}

// `option` is an index into the full knob list and serves as the parameter's plain value: option 3
// becomes plain 3.0, which the parameter then normalizes over its own range.
ParamGesture select_pad_axis(plug::IntParam& axis, size_t option) {
    return ParamGesture::set_once({&axis}, axis.plain_to_normalized(float(option)));
}

// Same conversion for an enumeration: the variant's index is sent, never its label.
ParamGesture select_model_option(plug::EnumParam& param, size_t variant) {
    return ParamGesture::set_once({&param}, param.plain_to_normalized(float(variant)));
}

}  // namespace lumbrel
