/*
 * Shows two parameters as one point in a square and edits them by dragging, double click and
 * wheel. A left press opens a gesture on both axes and records the start, moves turn cursor points
 * into normalised values, and release closes the gestures. Every begin needs its matching end, so
 * the state remembers which parameters were begun and closes those even if the axes change or the
 * widget goes away in between. Drawing shows the modulated point, while editing works on the
 * parameters' own values.
 */
#include "lumbrel/fx_displays/xy_pad.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

#include "lumbrel/fx_displays/display_draw.h"
#include "lumbrel/widgets/open_gestures.h"
#include "toolkit/ui/click.h"
#include "toolkit/ui/widgets/canvas_view.h"

namespace lumbrel {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kFine = 0.1f;          // Shift: ten times finer
constexpr float kWheelStep = 0.03f;    // of Mix per wheel line
constexpr float kPixelsPerLine = 40.0f;
constexpr float kGhostThreshold = 0.002f;

// Lives across events and redraws, while the program with its view is only a description.
// last_cursor and last_pad describe the same moment of the drag and must be updated together,
// since fine steps are measured from both.
struct XyPadState {
    std::optional<ui::Click> last_click;
    ui::Modifiers modifiers;
    bool dragging = false;
    ui::Point last_cursor;
    std::array<float, 2> last_pad{};
    std::array<uint32_t, 2> restores{};  // X's and Y's restores when the drag last looked
    bool hovered = false;
    std::array<plug::FloatParam*, 2> begun{};  // X and Y of the drag in progress

    XyPadState() = default;
    // If the widget is removed in the middle of a drag, no release will reach it and no shell is
    // at hand here, so the open gestures are given up directly.
    ~XyPadState() {
        if (!dragging) return;
        for (plug::FloatParam* p : begun) abandon_gesture({p});
    }
    // A copy made during a drag would give up the same gestures a second time.
    XyPadState(const XyPadState&) = delete;
    XyPadState& operator=(const XyPadState&) = delete;
};

// Gives an empty text without a parameter, and limits the value to 0..1 before asking for its
// text.
std::string value_text(const plug::FloatParam* p, float normalized) {
    return p ? p->normalized_to_text(std::clamp(finite_or(normalized, 0.0f), 0.0f, 1.0f)) : std::string();
}

// A missing parameter or a value that is not finite is dropped, so a NaN from the pad arithmetic
// does not reach the host.
void set_normalized(ui::Shell<ParamGesture>& shell, plug::FloatParam* p, float normalized) {
    if (p && std::isfinite(normalized)) gesture_set_normalized(shell, ParamRef{p}, normalized);
}

struct XyPadProgram {
    using State = XyPadState;
    XyPadView view;

    // Both axes are needed: with only one, the pad draws just its grid and takes no input, not
    // even the wheel.
    bool bound() const { return view.x_param && view.y_param; }
    // Prefers the modulated value and falls back to the parameter's own, so without modulation the
    // shown point and the base point coincide.
    float shown_x() const { return view.modulated_x.value_or(view.x_param ? view.x_param->normalized_value() : 0.0f); }
    float shown_y() const { return view.modulated_y.value_or(view.y_param ? view.y_param->normalized_value() : 0.0f); }

    void draw(State& s, ui::Canvas& canvas, const ui::Rect& b, ui::Cursor) const {
        draw_display_background(canvas, b);
        const XyPadArea a = xy_pad_area(b);
        for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
            const ui::Color c = t == 0.5f ? display_colors::kEmphasis : display_colors::kGrid;
            draw_vline(canvas, a.x0 + t * a.w, a.y0, a.h, c);
            draw_hline(canvas, a.x0, a.y0 + t * a.h, a.w, c);
        }
        if (!bound()) return;
        const float gx = std::clamp(finite_or(shown_x(), 0.0f), 0.0f, 1.0f);
        const float gy = std::clamp(finite_or(shown_y(), 0.0f), 0.0f, 1.0f);
        const ui::Point p = a.at(gx, gy);
        const float bx = view.x_param->normalized_value();
        const float by = view.y_param->normalized_value();
        const ui::Point base = a.at(bx, by);
        const ui::Color accent = view.accent;

        draw_glow_halo(canvas, {a.x0, a.y0, a.w, a.h}, p.x, p.y, s.dragging, accent);
        // Two guide lines lead from the point to the axes: left to the pad's edge and down to its
        // bottom.
        canvas.fill_rect({a.x0, p.y - 0.5f, p.x - a.x0, 1.0f}, accent.with_alpha(0.45f));
        canvas.fill_rect({p.x - 0.5f, p.y, 1.0f, a.y0 + a.h - p.y}, accent.with_alpha(0.45f));
        // The base point is drawn only when modulation moves the shown one by more than 0.002 on
        // either axis: 0.500 against 0.501 shows nothing, 0.500 against 0.510 shows the ring and
        // the connecting line.
        if (std::fabs(gx - bx) > kGhostThreshold || std::fabs(gy - by) > kGhostThreshold) {
            stroke_line(canvas, base, p, 1.5f, ui::rgb(203, 99, 182).with_alpha(0.7f));
            stroke_arc(canvas, base.x, base.y, 5.0f, 0.0f, kTwoPi, 1.5f, display_colors::kLegend);
        }
        const bool focus = s.dragging || s.hovered;
        if (focus) stroke_arc(canvas, p.x, p.y, 13.5f, 0.0f, kTwoPi, 1.5f, accent.with_alpha(s.dragging ? 0.85f : 0.5f));
        fill_circle(canvas, p.x, p.y, s.dragging ? 7.5f : 6.0f, accent);

        const ui::Color dim = display_colors::kAxisLabel;
        // The corner labels are the texts of 0 and 1, the ends of each parameter's range. The
        // upper label of the vertical axis is that of 1, because values grow upward.
        draw_display_text(canvas, value_text(view.x_param, 0.0f), a.x0, b.y + b.height - 8.0f, TextAlign::Left, dim, b);
        draw_display_text(canvas, value_text(view.x_param, 1.0f), a.x0 + a.w, b.y + b.height - 8.0f, TextAlign::Right,
                          dim, b);
        draw_display_text(canvas, value_text(view.y_param, 1.0f), b.x + 4.0f, a.y0 + 6.0f, TextAlign::Left, dim, b);
        draw_display_text(canvas, value_text(view.y_param, 0.0f), b.x + 4.0f, a.y0 + a.h - 6.0f, TextAlign::Left, dim, b);

        if (!focus) return;
        // The tooltip reads the shown, modulated values, which during modulation differ from what
        // the parameters hold.
        const std::string line1 = view.x_label + "  " + value_text(view.x_param, gx);
        const std::string line2 = view.y_label + "  " + value_text(view.y_param, gy);
        const size_t chars = std::max(utf8_length(line1), utf8_length(line2));
        const ui::Rect box = xy_tooltip_box(b, p, chars);
        fill_rounded_rect(canvas, box, 6.0f, display_colors::kGrid.with_alpha(0.96f));
        const ui::Font font = ui::Font::geist_mono(ui::Weight::Medium);
        draw_text(canvas, line1, font, 11.0f, box.x + 8.0f, box.y + 13.0f, TextAlign::Left, ui::rgb(233, 235, 238), kNoClip);
        draw_text(canvas, line2, font, 11.0f, box.x + 8.0f, box.y + 29.0f, TextAlign::Left, ui::rgb(233, 235, 238), kNoClip);
    }

    // Counts characters by skipping UTF-8 continuation bytes, so a degree sign of two bytes counts
    // once and the tooltip does not become too wide.
    static size_t utf8_length(const std::string& s) {
        return size_t(std::count_if(s.begin(), s.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
    }

    // Ends the parameters stored at the press, not those of the view, which may already be others.
    // Clearing the pointers keeps a gesture from being ended twice.
    void end_drag(State& s, ui::Shell<ParamGesture>& shell) const {
        s.dragging = false;
        for (plug::FloatParam*& p : s.begun) {
            if (p) shell.publish(ParamGesture::end({p}));
            p = nullptr;
        }
        shell.request_redraw();
    }

    ui::Status update(State& s, const ui::Event& event, const ui::Rect& b, ui::Cursor cursor,
                      ui::Shell<ParamGesture>& shell) const {
        const bool over = cursor.is_over(b);
        // Hover is kept in the state because draw and the wheel branch read it; a redraw is
        // requested only when it changes.
        if (over != s.hovered) {
            s.hovered = over;
            shell.request_redraw();
        }
        // The axes changed under a drag (another axis picked, the effect switched): end it.
        if (s.dragging && (s.begun[0] != view.x_param || s.begun[1] != view.y_param)) end_drag(s, shell);
        // Handled before the check for bound axes, so the Shift state is up to date when axes are
        // assigned later.
        if (auto* m = std::get_if<ui::ModifiersChanged>(&event)) {
            s.modifiers = m->modifiers;
            return ui::Status::Ignored;
        }
        if (!bound()) return ui::Status::Ignored;
        const XyPadArea a = xy_pad_area(b);

        if (auto* r = std::get_if<ui::ButtonReleased>(&event); r && r->button == ui::MouseButton::Left) {
            // A release without a drag is normal after a double click, which resets the values
            // without starting one.
            if (!s.dragging) return ui::Status::Ignored;
            end_drag(s, shell);
            return ui::Status::Captured;
        }
        if (auto* moved = std::get_if<ui::CursorMoved>(&event)) {
            if (!s.dragging) return ui::Status::Ignored;
            // Moves are tracked anywhere, also where an overlay hides the cursor from the tree.
            const ui::Point c = moved->position;
            // The pointer reported where it was (as before every release) is no step: the pad point
            // under it would bring back what the host set meanwhile, such as a loaded state.
            if (c == s.last_cursor) return ui::Status::Captured;
            // A restore since the drag last looked is its new start: a fine drag goes on from the
            // restored values, a plain one sets the point under the pointer as always.
            follow_restore(*view.x_param, s.last_pad[0], s.restores[0]);
            // Both restores are followed before the new pad point is worked out, because the fine
            // step below adds to last_pad.
            follow_restore(*view.y_param, s.last_pad[1], s.restores[1]);
            std::array<float, 2> pad = a.of(c);
            if (s.modifiers.shift) {
                // Fine steps are relative: 40 px on a 400 px wide pad is 0.1 of the range and
                // moves the value by 0.01. The vertical sign is reversed, since moving up raises
                // the value.
                pad = {s.last_pad[0] + (c.x - s.last_cursor.x) / a.w * kFine,
                       s.last_pad[1] - (c.y - s.last_cursor.y) / a.h * kFine};
            }
            // Clamped before it is stored, so overshoot in a fine drag is not saved up and turning
            // back takes effect at once.
            pad = {std::clamp(pad[0], 0.0f, 1.0f), std::clamp(pad[1], 0.0f, 1.0f)};
            s.last_cursor = c;
            s.last_pad = pad;
            set_normalized(shell, view.x_param, pad[0]);
            set_normalized(shell, view.y_param, pad[1]);
            shell.request_redraw();
            return ui::Status::Captured;
        }
        if (auto* p = std::get_if<ui::ButtonPressed>(&event); p && p->button == ui::MouseButton::Left) {
            // Reading the cursor position below relies on this test, and a second press during a
            // drag must not open the gestures again.
            if (!over || s.dragging) return ui::Status::Ignored;
            const ui::Point c = *cursor.position();
            // Each press is compared with the previous one, so the classified click has to be kept
            // for the next press.
            s.last_click = ui::Click::classify(c, ui::MouseButton::Left, shell.now(), s.last_click);
            shell.request_redraw();
            if (s.last_click->is_double()) {
                gesture_reset_default(shell, ParamRef{view.x_param});
                gesture_reset_default(shell, ParamRef{view.y_param});
                return ui::Status::Captured;
            }
            // The gestures must be open before the first value is set below.
            shell.publish(ParamGesture::begin({view.x_param}));
            shell.publish(ParamGesture::begin({view.y_param}));
            s.begun = {view.x_param, view.y_param};
            // The restore counts are taken at the press, so only restores that happen during the
            // drag count as new.
            s.restores = {view.x_param->restores(), view.y_param->restores()};
            // With Shift held the press leaves the values where they are and the drag goes on from
            // them. Without it the point jumps to the cursor at once.
            std::array<float, 2> pad{view.x_param->normalized_value(), view.y_param->normalized_value()};
            if (!s.modifiers.shift) {
                const auto uv = a.of(c);
                pad = {std::clamp(uv[0], 0.0f, 1.0f), std::clamp(uv[1], 0.0f, 1.0f)};
                set_normalized(shell, view.x_param, pad[0]);
                set_normalized(shell, view.y_param, pad[1]);
            }
            s.dragging = true;
            s.last_cursor = c;
            s.last_pad = pad;
            return ui::Status::Captured;
        }
        if (auto* w = std::get_if<ui::WheelScrolled>(&event)) {
            // The wheel changes Mix only over the pad and outside a drag; otherwise the event is
            // left to other widgets.
            if (!s.hovered || s.dragging || !view.mix_param) return ui::Status::Ignored;
            // Brings both wheel units to lines: 80 px are 2 lines and change Mix by 0.06.
            const float lines = w->unit == ui::WheelScrolled::Unit::Pixels ? w->y / kPixelsPerLine : w->y;
            const ParamRef mix{view.mix_param};
            // Each wheel event is a complete gesture of its own, as there is no release that could
            // end it later.
            shell.publish(ParamGesture::begin(mix));
            set_normalized(shell, view.mix_param,
                           std::clamp(view.mix_param->normalized_value() + kWheelStep * lines, 0.0f, 1.0f));
            shell.publish(ParamGesture::end(mix));
            return ui::Status::Captured;
        }
        return ui::Status::Ignored;
    }

    ui::CursorKind mouse_interaction(const State& s, const ui::Rect& b, ui::Cursor cursor) const {
        // Tested first, so the grabbing cursor stays while a drag is outside the bounds.
        if (s.dragging) return ui::CursorKind::Grabbing;
        return cursor.is_over(b) ? ui::CursorKind::Crosshair : ui::CursorKind::None;
    }
};

}  // namespace

ui::Element<ParamGesture> xy_pad_view(const XyPadView& view) {
    return ui::canvas<ParamGesture>(XyPadProgram{view}, view.width, view.height);
}

}  // namespace lumbrel
