#pragma once
// Drawing shared by the effect displays: their 9 px mono texts, fill columns and handle dots.
#include <string_view>

#include "lumbrel/fx_displays/fx_display.h"
#include "lumbrel/widgets/draw_kit.h"

namespace lumbrel {

// Geist Mono Regular, vertically centred on y.
void draw_display_text(ui::Canvas& canvas, std::string_view text, float x, float y, TextAlign align, ui::Color color,
                       const ui::Rect& clip, float size = kDisplayTextSize);

// The area fill between a curve point and a base line, one step wide; nothing 0.5 px or lower.
void fill_curve_column(ui::Canvas& canvas, float x, float y, float base, float step, ui::Color accent);

// A handle: when active a ring of radius 11 first, then a disc of 6.5 (active) or 5.
void draw_handle_dot(ui::Canvas& canvas, ui::Point p, bool active, ui::Color color);

// A copy of `points` with every coordinate finite (a NaN never reaches the canvas).
void stroke_finite_points(ui::Canvas& canvas, std::vector<ui::Point>&& points, float width, ui::Color color);

}  // namespace lumbrel
