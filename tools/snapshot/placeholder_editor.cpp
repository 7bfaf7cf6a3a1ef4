/*
 * Shows one parameter as a button with its value beside it, and steps the value with each press. A
 * press becomes a Step message, update() sends the new value through the host context as a full
 * gesture, and the text is then read back from the parameter into value_text_. view() shows that
 * stored text, so a change made elsewhere appears after the next message, usually a tick.
 */
#include "tools/snapshot/placeholder_editor.h"

#include <cmath>

namespace vorlix {

// Moves to the next quarter and wraps from full to 0: 0.3 gives 0.5, 0.9 gives 1.0 and 1.0 gives
// 0.
float next_placeholder_value(float normalized) {
    // The negated test also sends NaN back to 0.
    if (!(normalized < 0.999f)) return 0.0f;
    // The small addition absorbs rounding. A stored 0.49999 becomes 2.00006 and steps to 0.75;
    // without it the floor would be 1 and the result 0.5, so the press would seem to do nothing.
    return std::min(1.0f, std::floor(normalized * 4.0f + 1e-4f) / 4.0f + 0.25f);
}

// Keeps references to the context and the parameter, so both must outlive the editor. The text is
// filled in here so that the first view has a value to show.
PlaceholderEditor::PlaceholderEditor(plug::EditorContext& context, const plug::Param& param)
    : context_(context), param_(param), value_text_(param.normalized_to_text(param.normalized_value())) {}

ui::Task PlaceholderEditor::update(PlaceholderMessage message) {
    switch (message) {
        case PlaceholderMessage::Step:
            context_.begin_gesture(param_);
            context_.set_normalized(param_, next_placeholder_value(param_.normalized_value()));
            context_.end_gesture(param_);
            break;
        case PlaceholderMessage::Tick: break;
        case PlaceholderMessage::Resized: context_.record_window_size(); break;
    }
    // Runs after any message, which is why Tick needs no work of its own above. For Step it must
    // follow the gesture, or the old value would be shown.
    value_text_ = param_.normalized_to_text(param_.normalized_value());
    return ui::Task::none();
}

ui::Element<PlaceholderMessage> PlaceholderEditor::view(ui::Size) const {
    using M = PlaceholderMessage;
    ui::ContainerStyle root;
    root.background = ui::rgb(8, 9, 10);
    root.text_color = ui::rgb(233, 235, 238);
    // Captures nothing, so it can be called after view() has returned.
    auto button_style = [](ui::ButtonStatus s) {
        ui::ButtonStyle st;
        bool lit = s == ui::ButtonStatus::Hovered || s == ui::ButtonStatus::Pressed;
        st.background = lit ? ui::rgb(28, 31, 35) : ui::rgb(21, 23, 26);
        st.text_color = lit ? ui::rgb(233, 235, 238) : ui::rgb(154, 160, 168);
        st.border = ui::Border{ui::rgb(36, 40, 45), 1.0f, ui::Radius::all(8)};
        return st;
    };
    ui::Element<M> title = ui::row<M>(ui::text("Vorlix").font(ui::Font::geist(ui::Weight::SemiBold)).size(16),
                            ui::text("pulsar synthesis").size(11).color(ui::rgb(126, 132, 140)))
                     .spacing(8)
                     .align_items(ui::Alignment::Center);
    ui::Element<M> control = ui::row<M>(ui::button<M>(ui::text(param_.name()).size(11))
                                  .on_press(M::Step)
                                  .padding(ui::Padding{8, 10, 8, 10})
                                  .style(button_style),
                              ui::text(value_text_).font(ui::Font::geist_mono()).size(11))
                       .spacing(12)
                       .align_items(ui::Alignment::Center);
    return ui::container<M>(ui::column<M>(std::move(title), std::move(control)).spacing(24).padding(24))
        .style(root)
        .width(ui::kFill)
        .height(ui::kFill);
}

std::vector<ui::Subscription<PlaceholderMessage>> PlaceholderEditor::subscriptions() const {
    std::vector<ui::Subscription<PlaceholderMessage>> subs;
    // The window shell's tick: a move to exactly (0, 0) after the audio thread ran.
    subs.push_back([](const ui::Event& e, ui::Status) -> std::optional<PlaceholderMessage> {
        if (auto* m = std::get_if<ui::WindowMoved>(&e); m && m->position.x == 0.0f && m->position.y == 0.0f)
            return PlaceholderMessage::Tick;
        // A resize is passed on for the context to record; events that match neither test yield no
        // message.
        if (std::holds_alternative<ui::WindowResized>(e)) return PlaceholderMessage::Resized;
        return std::nullopt;
    });
    return subs;
}

}  // namespace vorlix
