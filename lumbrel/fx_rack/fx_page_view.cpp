/*
 * Builds the chain card's rows and the selected card's toggle from the page state and the effect
 * parameters, both only read here. A row reports presses, enters and exits as page messages naming
 * its effect or slot, and the gestures of its toggle and knob are mapped into the same message
 * type. The rows send no release, so the message that ends a drag is not theirs.
 */
#include "lumbrel/fx_rack/fx_page_view.h"

#include "lumbrel/widgets/knob.h"

namespace lumbrel {

namespace {

namespace kfx = korvane::params::fx;

constexpr ui::Color kDim = ui::rgb(90, 96, 104);
constexpr ui::Color kBright = ui::rgb(233, 235, 238);
constexpr ui::Color kValue = ui::rgb(154, 160, 168);

// The row's Mix knob: 24 px, no label or value text, disabled while the effect is off.
Knob rack_mix_knob(plug::FloatParam& mix, ui::Color accent, bool on) {
    Knob k;
    k.font = ui::Font::geist();
    k.param = ParamRef{&mix};
    k.accent = accent;
    k.size = 24.0f;
    k.text_size = 11.0f;
    k.disabled = !on;
    return k;
}

}  // namespace

float value_or_zero(std::span<const std::atomic<float>> values, size_t i) {
    // Relaxed: this load orders nothing else, so two elements read one after the other may come
    // from different updates.
    return i < values.size() ? values[i].load(std::memory_order_relaxed) : 0.0f;
}

float value_or_zero(const LiveFloats& values, size_t i) { return i < values.size() ? values.load(i) : 0.0f; }

RotorAngles read_rotor_angles(const FxPageState& state, const FxParams& fx) {
    if (state.rotor_source) {
        // A source that is set but too short gives absent angles; it does not fall back to the
        // effects' own array.
        if (state.rotor_source->size() < 2) return {};
        return {true, value_or_zero(*state.rotor_source, 0), value_or_zero(*state.rotor_source, 1)};
    }
    if (!fx.rotor_phases) return {};
    const std::span<const std::atomic<float>> values{fx.rotor_phases->data(), fx.rotor_phases->size()};
    return {true, value_or_zero(values, 0), value_or_zero(values, 1)};
}

ui::ContainerStyle rack_button_style(ui::Color accent, bool selected, bool drop_target) {
    ui::ContainerStyle st;
    st.background = selected ? ui::Background(ui::vertical({{0.0f, ui::rgb(38, 42, 48)}, {1.0f, ui::rgb(27, 30, 34)}}))
                             : ui::Background(ui::rgba(0, 0, 0, 0.18f));
    st.border.radius = ui::Radius::all(6.0f);
    if (drop_target) {
        st.border.width = 1.0f;
        st.border.color = accent;
    }
    if (selected) st.shadow = {ui::rgba(0, 0, 0, 0.45f), {0.0f, 1.0f}, 2.0f};
    return st;
}

ui::Element<FxPageMessage> view_rack_row(const FxPageState& state, uint64_t slot, FxKind kind, const FxParams& fx) {
    const bool on = fx.on_switch(kind).value();
    plug::FloatParam& mix = fx_mix_param(fx, kind);

    ParamToggle toggle;
    toggle.accent = state.accent;
    toggle.label = "On";
    // The row holds the parameters as const while ParamRef takes a mutable pointer; the row itself
    // only reads the switch.
    toggle.param = ParamRef{const_cast<plug::BoolParam*>(&fx.on_switch(kind))};

    const Knob knob_record = rack_mix_knob(mix, state.accent, on);

    auto to_page = [](ParamGesture g) { return FxPageMessage::from_gesture(g); };
    auto row = ui::row<FxPageMessage>(
        ui::text("⠿").size(12.0f).line_height(1.3f).color(kDim), param_toggle(toggle).map(to_page),
        ui::text(kfx::fx_kind_name(kind)).size(12.0f).line_height(1.3f).width(ui::kFill).color(on ? kBright : kDim),
        knob(knob_record).map(to_page),
        ui::text(mix.plain_to_text(mix.value()))
            .font(ui::Font::geist_mono())
            .size(11.0f)
            .line_height(1.3f)
            .width(36.0f)
            .align_x(ui::HAlign::Right)
            .color(on ? kValue : kDim));
    row.spacing(ui_px_6()).align_items(ui::Alignment::Center);

    const bool selected = state.selected == uint8_t(kind);
    // An empty hovered_slot equals no slot. With the effect of slot 2 pressed, hovering slot 5
    // outlines row 5, while hovering slot 2 outlines nothing, as a drop there would change
    // nothing.
    const bool drop_target = state.hovered_slot == slot && state.pressed != kNoFx && state.pressed != uint8_t(kind);
    auto box = ui::container<FxPageMessage>(std::move(row));
    box.width(ui::kFill)
        .height(30.0f)
        .padding(ui::Padding{0.0f, 8.0f, 0.0f, 8.0f})
        .center_y()
        .style(rack_button_style(state.accent, selected, drop_target));
    // The toggle and the knob capture their own presses: those never select or drag the row.
    auto area = ui::mouse_area<FxPageMessage>(std::move(box))
                    .on_press(FxPageMessage::select(uint8_t(kind)))
                    .on_enter(FxPageMessage::slot_entered(slot))
                    .on_exit(FxPageMessage::slot_exited(slot))
                    .interaction(ui::CursorKind::Grab);
    // The id follows the effect's name, not the slot, so it stays with the effect when a reorder
    // moves its row.
    return ui::with_id(ui::WidgetId("fx-row-" + std::string(kfx::fx_kind_name(kind))),
                       ui::Element<FxPageMessage>(std::move(area)));
}

ui::Element<FxPageMessage> view_rack_rows(const FxPageState& state, const FxParams& fx) {
    const auto order = korvane::effects::read_fx_order(fx);
    ui::Column<FxPageMessage> rows(ui::Axis::Vertical);
    rows.spacing(3.0f);
    // The index is the position in the chain, which SlotEntered carries and a drop uses as its
    // target. The order is read again on each build, so a reorder shows at the next one.
    for (uint64_t slot = 0; slot < order.size(); ++slot) rows.push(view_rack_row(state, slot, order[slot], fx));
    rows.push(ui::space(ui::kShrink, ui::kFill));
    rows.push(ui::text("Drag to reorder").size(11.0f).line_height(1.3f).color(kDim));
    return rows;
}

ui::Element<ParamGesture> fx_card_toggle(const FxPageState& state, const FxParams& fx) {
    // A selection out of range falls back to kind 1, as in view_fx_page, so the header toggle and
    // the panel stay on the same effect.
    const auto kind = FxKind(state.selected < kfx::kFxKindCount ? state.selected : 1);
    ParamToggle toggle;
    toggle.accent = state.accent;
    toggle.label = "On";
    toggle.param = ParamRef{const_cast<plug::BoolParam*>(&fx.on_switch(kind))};
    toggle.compact = true;
    return param_toggle(toggle);
}

}  // namespace lumbrel
