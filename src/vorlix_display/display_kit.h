/*
 * Inline helpers that turn plain coordinates and colours into calls on the canvas passed in,
 * keeping nothing between calls. Straight lines and the background are filled shapes, while curves
 * go through polyline paths that skip an empty point list. Drawing happens at once in call order,
 * so whatever should lie on top has to be drawn last.
 */
#pragma once
// Drawing primitives of the displays. Stand-in until the widget kit's drawing kit lands.
#include <string>
#include <vector>

#include "lumbrel/style/palette.h"
#include "ui/canvas.h"

namespace vorlix::display_kit {

inline void draw_display_background(ui::Canvas& c, const ui::Rect& r) {
    c.fill_quad(ui::Quad{r, lumbrel::palette::inset_base, {lumbrel::palette::inset_border, 1.0f, ui::Radius::all(4)}, {}});
}
// `y` is the centre of the line, not its top: 10.5 fills 10 to 11, while 10 would straddle two
// rows.
inline void draw_hline(ui::Canvas& c, float x, float y, float w, ui::Color col) { c.fill_rect({x, y - 0.5f, w, 1.0f}, col); }
inline void draw_vline(ui::Canvas& c, float x, float y, float h, ui::Color col) { c.fill_rect({x - 0.5f, y, 1.0f, h}, col); }
inline void fill_rounded_rect(ui::Canvas& c, const ui::Rect& r, float radius, ui::Color col) {
    c.fill_path(ui::Path().rounded_rect(r, ui::Radius::all(radius)), col);
}
inline void stroke_line(ui::Canvas& c, float x1, float y1, float x2, float y2, float width, ui::Color col) {
    c.stroke_path(ui::Path().move_to({x1, y1}).line_to({x2, y2}), ui::Stroke(col, width));
}
// Takes the points by reference, so a caller can refill one buffer for many curves.
inline void stroke_point_slice(ui::Canvas& c, const std::vector<ui::Point>& pts, float width, ui::Color col) {
    if (pts.empty()) return;
    c.stroke_path(ui::Path::polyline(pts.data(), pts.size()), ui::Stroke(col, width));
}
inline void stroke_points(ui::Canvas& c, std::vector<ui::Point> pts, float width, ui::Color col) {
    stroke_point_slice(c, pts, width, col);
}
// The layer is opened before the clip and lives to the end of the function, around both the clip
// and the stroke.
inline void stroke_dashed_points(ui::Canvas& c, const std::vector<ui::Point>& pts, float dash, float gap, float width,
                                 ui::Color col, const ui::Rect& clip) {
    if (pts.empty()) return;
    ui::CanvasLayer layer(c);
    c.clip(clip);
    c.stroke_path(ui::Path::polyline(pts.data(), pts.size()), ui::Stroke(col, width).dashed(dash, gap));
}
// `align` 0 starts the text at `x`, 1 centres it and any other value ends it there; `y` is the
// vertical centre.
inline void draw_text(ui::Canvas& c, const std::string& s, ui::Font font, float size, float x, float y, int align,
                      ui::Color col, const ui::Rect& clip) {
    ui::TextStyle ts;
    ts.font = font;
    ts.size = size;
    ts.color = col;
    ts.align_x = align == 0 ? ui::HAlign::Left : align == 1 ? ui::HAlign::Center : ui::HAlign::Right;
    ts.align_y = ui::VAlign::Center;
    c.fill_text_clipped(s, {x, y}, ts, clip);
}

}  // namespace vorlix::display_kit
