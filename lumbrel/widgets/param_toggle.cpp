/*
 * Draws a labelled on/off button and turns a left press on it into one complete gesture. The state
 * shown is the modulated value, read through one shared test by both drawing and clicking. Begin,
 * an optional Set and End all go out during the press, so the widget state holds just the hovered
 * and pressed looks and owes the host nothing afterwards.
 */
#include "lumbrel/widgets/param_toggle.h"

#include <cmath>

#include "lumbrel/widgets/draw_kit.h"
#include "lumbrel/widgets/kit_program.h"

namespace lumbrel {
namespace {

// The normal size is one pixel taller than its box, 23 against 22, which is the room the box needs
// to sink while lit. The compact box fills its height of 18 and must not sink.
struct Metrics {
    float text_size, margin, height, box_height, radius, dot_radius, dot_inset, gap;
};
Metrics metrics(bool compact) {
    return compact ? Metrics{10.5f, 23.0f, 18.0f, 18.0f, 4.0f, 2.0f, 7.0f, 5.0f}
                   : Metrics{11.0f, 29.0f, 23.0f, 22.0f, 5.0f, 2.5f, 9.0f, 6.0f};
}

// Exactly 0.5 counts as off, and so does NaN.
bool is_on(const ParamToggle& t) { return t.param.param->modulated_normalized_value() > 0.5f; }

}  // namespace

ui::Size toggle_size(const ParamToggle& t) {
    const Metrics m = metrics(t.compact);
    // Rounded up to whole pixels: an estimated text width of 40.2 plus the margin of 29 gives 70.
    return {std::ceil(estimate_text_width(t.label, m.text_size) + m.margin), m.height};
}

void draw_param_toggle(const ParamToggle& t, const ParamToggleState& state, ui::Canvas& canvas, const ui::Rect& b,
                       ui::Cursor) {
    const Metrics m = metrics(t.compact);
    const bool on = is_on(t);
    // A held button looks pressed even when the click turned it off; the dot alone follows the
    // value.
    const bool lit = on || state.pressed;
    const float a = t.disabled ? 0.4f : 1.0f;
    const float sink = lit && !t.compact ? 1.0f : 0.0f;  // a normal-size button sinks while lit
    const ui::Rect box{b.x, b.y + sink, b.width, m.box_height};
    const float lift = state.hovered && !t.disabled ? 0.08f : 0.0f;
    const ui::Color top = lerp_color(ui::rgb(38, 42, 48), ui::Color::white(), lift);
    const ui::Color bottom = lerp_color(ui::rgb(27, 30, 34), ui::Color::white(), lift);
    if (lit) fill_gradient_box_sheen(canvas, box, m.radius, top, bottom, a);
    else fill_gradient_box(canvas, box, m.radius, top, bottom, a);

    const float cx = b.x + m.dot_inset + m.dot_radius, cy = b.y + sink + m.box_height / 2;
    fill_circle(canvas, cx, cy, m.dot_radius, on ? t.accent.scale_alpha(a) : ui::rgb(58, 63, 70).with_alpha(a));
    const ui::Color text = on || state.hovered ? ui::rgb(233, 235, 238) : ui::rgb(154, 160, 168);
    draw_text(canvas, t.label, ui::Font::geist(), m.text_size, cx + m.dot_radius + m.gap, cy, TextAlign::Left,
              text.with_alpha(a), kNoClip);
}

ui::Status update_param_toggle(const ParamToggle& t, ParamToggleState& state, const ui::Event& event,
                               const ui::Rect& b, ui::Cursor cursor, ui::Shell<ParamGesture>& shell) {
    if (t.disabled) {
        if (state.hovered || state.pressed) {
            // Pressed is cleared too, because a disabled toggle ignores the release that would do
            // it.
            state.hovered = state.pressed = false;
            shell.request_redraw();
        }
        return ui::Status::Ignored;
    }
    const bool over = cursor.is_over(b);
    if (std::holds_alternative<ui::CursorMoved>(event)) {
        if (state.hovered != over) shell.request_redraw();
        state.hovered = over;
    } else if (auto* p = std::get_if<ui::ButtonPressed>(&event); p && p->button == ui::MouseButton::Left && over) {
        const bool next = !is_on(t);
        shell.publish(ParamGesture::begin(t.param));
        // The click asks for the opposite of what is shown, but compares with the unmodulated
        // value. If modulation shows on over a plain value of 0, the wanted off is already set,
        // and just Begin and End are sent.
        if (next != (t.param.param->plain_value() > 0.5f)) shell.publish(ParamGesture::set(t.param, next ? 1.0f : 0.0f));
        shell.publish(ParamGesture::end(t.param));
        state.pressed = true;
        shell.request_redraw();
        return ui::Status::Captured;
    } else if (auto* r = std::get_if<ui::ButtonReleased>(&event); r && r->button == ui::MouseButton::Left) {
        // The release counts wherever the cursor is, or the button would stay lit after a press
        // dragged outside.
        if (state.pressed) {
            state.pressed = false;
            shell.request_redraw();
        }
    }
    return ui::Status::Ignored;
}

ui::CursorKind toggle_mouse_interaction(const ParamToggle& t, const ParamToggleState&, const ui::Rect& b,
                                        ui::Cursor cursor) {
    if (!cursor.is_over(b)) return ui::CursorKind::None;  // outside: no say
    return t.disabled ? ui::CursorKind::Default : ui::CursorKind::Pointer;
}

ui::Element<ParamGesture> param_toggle(ParamToggle toggle) {
    // Measured before the move below, which would leave the label unspecified.
    const ui::Size size = toggle_size(toggle);
    using Program = KitProgram<ParamToggle, ParamToggleState, draw_param_toggle, update_param_toggle,
                               toggle_mouse_interaction>;
    return ui::canvas<ParamGesture>(Program{std::move(toggle)}, size.width, size.height);
}

}  // namespace lumbrel
