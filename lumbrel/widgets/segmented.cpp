/*
 * Draws a segmented control and turns clicks on it into parameter gestures. Drawing and hit
 * testing take their rectangles from the same function, so what is seen and what can be clicked
 * agree. Between segment and parameter, index i stands for the normalised value i / last, and
 * reading back rounds to the nearest index. The control's own state is only the hovered segment: a
 * click publishes a gesture, and the selection is read from the parameter, or from the override,
 * at each draw.
 */
#include "lumbrel/widgets/segmented.h"

#include <algorithm>
#include <cmath>

#include "lumbrel/widgets/draw_kit.h"
#include "lumbrel/widgets/kit_program.h"

namespace lumbrel {
namespace {

// The number of the parameter's values.
size_t value_count(const plug::Param& p) {
    switch (p.kind()) {
        case plug::ParamKind::Bool: return 2;
        case plug::ParamKind::Enum: return size_t(static_cast<const plug::EnumParam&>(p).variant_count());
        // Steps lie between values, so 4 steps mean 5 values.
        case plug::ParamKind::Int: return size_t(p.step_count()) + 1;
        case plug::ParamKind::Float: return size_t(p.step_count()) + 1;
    }
    return 2;
}
// Treating every parameter as having at least two values keeps the result at 1 or more, so
// select_segment can divide by it.
size_t last_index(const plug::Param& p) { return std::max<size_t>(value_count(p), 2) - 1; }

bool is_grid(const Segmented& c) { return c.layout.kind == SegmentLayout::Kind::Grid; }
// Zero columns count as one, because the row and column arithmetic divides by this.
uint64_t columns(const Segmented& c) { return std::max<uint64_t>(c.layout.columns, 1); }
float grid_gap(const Segmented& c) { return c.cell_height ? 4.0f : 6.0f; }
float cell_height(const Segmented& c) { return c.cell_height.value_or(is_grid(c) ? 40.0f : 28.0f); }

// The mask has 64 bits and a shift by 64 or more is undefined, so segments from index 64 on cannot
// be disabled individually.
bool segment_disabled(const Segmented& c, size_t i) { return i < 64 && ((c.disabled_mask >> i) & 1u) != 0; }

// The index to draw as selected. An override wins over the parameter: for a boolean any non-zero
// override means segment 1, otherwise it is limited to the last index.
size_t shown_index(const Segmented& c) {
    if (!c.selection) return segmented_value_index(c);
    if (c.param.kind() == plug::ParamKind::Bool) return *c.selection != 0 ? 1 : 0;
    return std::min<size_t>(*c.selection, last_index(*c.param.param));
}

}  // namespace

ui::Lengths segmented_size(const Segmented& c) {
    if (!is_grid(c)) return {c.width, cell_height(c)};
    const size_t n = c.options.size();
    // Rounds up to whole rows, with one row even when there are no options. Seven options in 3
    // columns give (7 + 2) / 3 = 3 rows, which at the default height and gap take 3 * 40 + 2 * 6 =
    // 132 px.
    const float rows = float(std::max<size_t>((n + columns(c) - 1) / columns(c), 1));
    return {c.width, rows * cell_height(c) + (rows - 1) * grid_gap(c)};
}

size_t segmented_value_index(const Segmented& c) {
    const plug::Param& p = *c.param.param;
    // With 5 values, last is 4 and a normalised 0.6 gives round(2.4) = 2. NaN is read as 0, and
    // negatives are raised to 0 before the conversion to an unsigned index, which could not hold
    // them.
    float v = p.modulated_normalized_value();
    if (std::isnan(v)) v = 0.0f;
    if (p.kind() == plug::ParamKind::Bool) return std::round(v) != 0.0f ? 1 : 0;
    const size_t last = last_index(p);
    return std::min<size_t>(size_t(std::max(std::round(v * float(last)), 0.0f)), last);
}

ui::Rect segment_rect(const Segmented& c, const ui::Rect& b, size_t i) {
    if (!is_grid(c)) {
        const float n = float(std::max<size_t>(c.options.size(), 1));
        // The strip has a 2 px margin all round and 2 px between segments. Three segments in 200
        // px are (200 - 4 - 4) / 3 = 64 px wide and start at 2, 68 and 134, so the last ends at
        // 198, just inside the margin.
        const float sw = (b.width - 4 - 2 * (n - 1)) / n;
        return {b.x + 2 + float(i) * (sw + 2), b.y + 2, sw, b.height - 4};
    }
    const float g = grid_gap(c), ch = cell_height(c), cols = float(columns(c));
    // The grid has gaps between cells but no outer margin: 3 columns in 312 px with a 6 px gap
    // give cells of (312 - 12) / 3 = 100 px.
    const float cw = (b.width - g * (cols - 1)) / cols;
    const float col = float(i % columns(c)), row = float(i / columns(c));
    return {b.x + col * (cw + g), b.y + row * (ch + g), cw, ch};
}

std::optional<size_t> hit_test_segment(const Segmented& c, const ui::Rect& b, ui::Point p) {
    if (c.disabled) return std::nullopt;
    // Drops the strip's top and bottom margins before trying the segments. A point in a gap
    // between segments lies in no rectangle and ends at the final nullopt.
    if (!is_grid(c) && !(p.y >= b.y + 2 && p.y < b.y + b.height - 2)) return std::nullopt;
    for (size_t i = 0; i < c.options.size(); ++i) {
        if (!segment_rect(c, b, i).contains(p)) continue;
        if (segment_disabled(c, i)) return std::nullopt;
        return i;
    }
    return std::nullopt;
}

// Begin and End are published even when the value stays the same, so that each gesture opened here
// is also closed.
void select_segment(ParamRef param, ui::Shell<ParamGesture>& shell, size_t i) {
    const plug::Param& p = *param.param;
    shell.publish(ParamGesture::begin(param));
    if (p.kind() == plug::ParamKind::Bool) {
        const bool next = i != 0;
        // Compares with the plain value, not the modulated one that segmented_value_index reads,
        // so host modulation cannot hide a needed Set.
        if (next != (p.plain_value() > 0.5f)) shell.publish(ParamGesture::set(param, next ? 1.0f : 0.0f));
    } else {
        const size_t last = last_index(p);
        // The inverse of segmented_value_index: with last = 4, segment 3 is sent as 0.75 and reads
        // back as 3. An index past the end selects the last value.
        gesture_set_normalized(shell, param, float(std::min(i, last)) / float(last));
    }
    shell.publish(ParamGesture::end(param));
}

void draw_segmented(const Segmented& c, const SegmentedState& state, ui::Canvas& canvas, const ui::Rect& b,
                    ui::Cursor) {
    const float a = c.disabled ? 0.35f : 1.0f;
    const bool grid = is_grid(c);
    if (!grid) draw_inset_panel(canvas, b, 8.0f, a);
    const size_t shown = shown_index(c);
    // Differs from the shown index only when an override is set; that segment then gets an outline
    // below.
    const size_t actual = segmented_value_index(c);
    const ui::Color edge = ui::rgb(58, 63, 70);
    for (size_t i = 0; i < c.options.size(); ++i) {
        const ui::Rect r = segment_rect(c, b, i);
        const ui::Point center = r.center();
        const bool selected = i == shown;
        const bool off = segment_disabled(c, i);
        // An empty hovered compares unequal to every index, so no segment is lit when the cursor
        // is on none.
        const bool hovered = state.hovered == i && !off;

        if (grid) {
            ui::Quad q;
            q.bounds = r;
            q.border.radius = ui::Radius::all(8.0f);
            q.border.width = 1.0f;
            if (selected) {
                // The disabled alpha is the normal one times the 0.35 used for the whole control:
                // 0.04 * 0.35 = 0.014. The hover fill of a flat strip follows the same rule, 0.035
                // * 0.35 = 0.01225.
                q.background = ui::Color::white().with_alpha(c.disabled ? 0.014f : 0.04f);
                q.border.color = c.accent.scale_alpha(a);
            } else if (hovered) {
                q.background = ui::rgb(28, 31, 35).with_alpha(c.disabled ? 0.35f : 1.0f);
                q.border.color = edge.scale_alpha(a);
            } else {
                q.border.color = ui::rgb(36, 40, 45).scale_alpha(a);
            }
            canvas.fill_quad(q);
        } else if (c.raised) {
            const float t = hovered && !selected ? 0.08f : 0.0f;
            const ui::Color top = lerp_color(ui::rgb(38, 42, 48), ui::Color::white(), t);
            const ui::Color bottom = lerp_color(ui::rgb(27, 30, 34), ui::Color::white(), t);
            if (selected) fill_gradient_box_sheen(canvas, r, 6.0f, top, bottom, a);
            else fill_gradient_box(canvas, r, 6.0f, top, bottom, a);
        } else if (selected) {
            fill_gradient_box(canvas, r, 6.0f, ui::rgb(38, 42, 48), ui::rgb(27, 30, 34), a);
        } else if (hovered) {
            fill_rounded_rect(canvas, r, 6.0f, ui::Color::white().with_alpha(c.disabled ? 0.01225f : 0.035f));
        }
        if (i == actual && !selected) {  // the parameter's own value, when the shown selection differs
            ui::Quad outline;
            outline.bounds = r;
            outline.border = {edge.scale_alpha(a), 1.0f, ui::Radius::all(6.0f)};
            canvas.fill_quad(outline);
        }

        if (c.options[i].is_plot()) {
            const ui::Color colour = off ? ui::rgb(90, 96, 104) : selected ? c.accent : ui::rgb(154, 160, 168);
            // Leaves 3 px free on either side in narrow segments: 20 px gives a 14 px curve. The
            // lower bound of 1 keeps the width positive when the segment is under 7 px.
            const float w = std::max(std::min(r.width - 6, grid ? 32.0f : 22.0f), 1.0f);
            plot_function(canvas, center.x, center.y, w, grid ? 16.0f : 12.0f, c.options[i].plot, colour.scale_alpha(a));
            // A plotted segment ends here, so it shows no label, dot or sub-label.
            continue;
        }
        const std::string_view label = c.options[i].label;
        ui::Color colour = off ? ui::rgb(90, 96, 104)
                           : selected || hovered ? ui::rgb(233, 235, 238)
                                                 : ui::rgb(154, 160, 168);
        if (c.disabled) colour = colour.with_alpha(0.35f);
        // The list of sub-labels may be shorter than the options; segments beyond its end keep
        // their label vertically centred.
        const bool has_sub = c.sub_labels && i < c.sub_labels->size();
        const float ly = has_sub ? center.y - 7 : center.y;
        float lx = center.x;
        if (c.raised) {
            const float tw = estimate_text_width(label, c.text_size);
            // Centres dot and text as one group: 4 px of dot, 5 px of space, then the text. For a
            // 31 px text the group is 40 px, so it starts 20 px left of the centre and the text's
            // middle lies 4.5 px right of it.
            const float left = center.x - (tw + 9) / 2;
            fill_circle(canvas, left + 2, ly, 2.0f, (selected && !off ? c.accent : edge).scale_alpha(a));
            lx = left + 9 + tw / 2;
        }
        if (has_sub) {
            ui::Color sub = off ? ui::rgb(90, 96, 104)
                            : selected && c.raised ? ui::rgb(154, 160, 168)
                                                   : ui::rgb(126, 132, 140);
            if (c.disabled) sub = sub.with_alpha(0.35f);
            draw_text(canvas, (*c.sub_labels)[i], ui::Font::geist_mono(), 10.0f, center.x, center.y + 8,
                      TextAlign::Center, sub, kNoClip);
        }
        draw_text(canvas, label, selected ? ui::Font::geist(ui::Weight::Medium) : c.font, c.text_size, lx, ly,
                  TextAlign::Center, colour, kNoClip);
    }
}

ui::Status update_segmented(const Segmented& c, SegmentedState& state, const ui::Event& event, const ui::Rect& b,
                            ui::Cursor cursor, ui::Shell<ParamGesture>& shell) {
    if (c.disabled) {
        // A control can become disabled while a segment is hovered, so the leftover highlight is
        // cleared here, once.
        if (state.hovered) {
            state.hovered.reset();
            shell.request_redraw();
        }
        return ui::Status::Ignored;
    }
    const auto position = cursor.position();
    const auto hit = position ? hit_test_segment(c, b, *position) : std::nullopt;
    if (std::holds_alternative<ui::CursorMoved>(event)) {
        // Redraws only when the hovered segment changes, not on every cursor move. Leaving the
        // control gives an empty hit, which clears the highlight.
        if (state.hovered != hit) shell.request_redraw();
        state.hovered = hit;
        return ui::Status::Ignored;
    }
    if (auto* p = std::get_if<ui::ButtonPressed>(&event); p && p->button == ui::MouseButton::Left && hit) {
        // Pressing the segment that already holds the current value publishes nothing, yet the
        // press still counts as captured.
        if (*hit != segmented_value_index(c)) select_segment(c.param, shell, *hit);
        return ui::Status::Captured;
    }
    return ui::Status::Ignored;
}

ui::CursorKind segmented_mouse_interaction(const Segmented& c, const SegmentedState&, const ui::Rect& b,
                                           ui::Cursor cursor) {
    const auto position = cursor.position();
    // The pointer cursor appears just where a press would be accepted; gaps, disabled segments and
    // a disabled control get the default one.
    if (position && hit_test_segment(c, b, *position)) return ui::CursorKind::Pointer;
    return cursor.is_over(b) ? ui::CursorKind::Default : ui::CursorKind::None;  // outside: no say
}

ui::Element<ParamGesture> segmented(Segmented control) {
    // Measured before the control is moved into the program, which leaves its options empty.
    const ui::Lengths size = segmented_size(control);
    using Program =
        KitProgram<Segmented, SegmentedState, draw_segmented, update_segmented, segmented_mouse_interaction>;
    return ui::canvas<ParamGesture>(Program{std::move(control)}, size.width, size.height);
}

}  // namespace lumbrel
