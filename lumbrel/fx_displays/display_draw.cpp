/*
 * Small drawing helpers that fix the displays' font, fill opacity and handle sizes in one place
 * and keep coordinates that are not finite out of dots and strokes.
 */
#include "lumbrel/fx_displays/display_draw.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumbrel {

void draw_display_text(ui::Canvas& canvas, std::string_view text, float x, float y, TextAlign align, ui::Color color,
                       const ui::Rect& clip, float size) {
    draw_text(canvas, text, ui::Font::geist_mono(), size, x, y, align, color, clip);
}

void fill_curve_column(ui::Canvas& canvas, float x, float y, float base, float step, ui::Color accent) {
    const float height = std::fabs(base - y);
    // Written as a negation so that a NaN height, for which each comparison is false, returns here
    // too.
    if (!(height > 0.5f)) return;
    canvas.fill_rect({x, std::min(y, base), step, height}, accent.with_alpha(display_colors::kFillAlpha));
}

void draw_handle_dot(ui::Canvas& canvas, ui::Point p, bool active, ui::Color color) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    if (active) stroke_arc(canvas, p.x, p.y, 11.0f, 0.0f, 2.0f * std::numbers::pi_v<float>, 1.5f, color.with_alpha(0.55f));
    fill_circle(canvas, p.x, p.y, active ? 6.5f : 5.0f, color);
}

void stroke_finite_points(ui::Canvas& canvas, std::vector<ui::Point>&& points, float width, ui::Color color) {
    // Removing a point doesn't split the line: its neighbours on both sides are joined directly.
    std::erase_if(points, [](ui::Point p) { return !std::isfinite(p.x) || !std::isfinite(p.y); });
    stroke_points(canvas, std::move(points), width, color);
}

}  // namespace lumbrel
