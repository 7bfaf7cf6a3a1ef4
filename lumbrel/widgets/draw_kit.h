#pragma once
// The drawing kit: the few primitives every widget and display of the editor draws with. The
// colours, radii and shading bands here fix the editor's look. Angles are radians measured
// clockwise from 12 o'clock; coordinates are logical pixels, y down. Nothing keeps state.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "toolkit/ui/canvas.h"
#include "toolkit/ui/widgets/text.h"

namespace lumbrel {

using ui::Color;
using ui::ColorStop;
using ui::Point;
using ui::Rect;

// Per channel a + (b - a) * clamp(t, 0, 1), alpha included.
Color lerp_color(Color a, Color b, float t);
// Characters (Unicode scalar values) × size × 0.6: a width where nothing is measured.
float estimate_text_width(std::string_view text, float size);

// The title of every card: Geist Mono Medium 10.5, rgb(233, 235, 238), shrinking to the text.
ui::Text section_label(std::string text);

// A clip rectangle that clips nothing (text drawn where the viewport alone limits it).
inline constexpr Rect kNoClip{-1e6f, -1e6f, 2e6f, 2e6f};

enum class TextAlign : uint8_t { Left = 0, Center = 1, Right = 2 };
// One line centred vertically on y; x is its left edge, centre or right edge; clipped to `clip`.
void draw_text(ui::Canvas& canvas, std::string_view text, ui::Font font, float size, float x, float y,
               TextAlign align, Color color, const Rect& clip);

// Top to bottom (offset 0 at the top edge) and left to right; offsets clamped to 0..1.
ui::Gradient vertical_gradient(std::span<const ColorStop> stops);
ui::Gradient horizontal_gradient(std::span<const ColorStop> stops);
inline ui::Gradient vertical_gradient(std::initializer_list<ColorStop> stops) {
    return vertical_gradient(std::span<const ColorStop>(stops.begin(), stops.size()));
}
inline ui::Gradient horizontal_gradient(std::initializer_list<ColorStop> stops) {
    return horizontal_gradient(std::span<const ColorStop>(stops.begin(), stops.size()));
}

void fill_rounded_rect(ui::Canvas& canvas, const Rect& rect, float radius, Color color);
// One-pixel lines centred on y (horizontal) or x (vertical).
void draw_hline(ui::Canvas& canvas, float x, float y, float width, Color color);
void draw_vline(ui::Canvas& canvas, float x, float y, float height, Color color);
void fill_circle(ui::Canvas& canvas, float cx, float cy, float r, Color color);

// The sunken panel under every display.
void draw_display_background(ui::Canvas& canvas, const Rect& rect);
// A sunken panel that can be faded by `alpha`.
void draw_inset_panel(ui::Canvas& canvas, const Rect& rect, float radius, float alpha);
// A raised box from colour a (top) to b (bottom), with a light top and a dark bottom pixel.
void fill_gradient_box(ui::Canvas& canvas, const Rect& rect, float radius, Color a, Color b, float alpha);
// The pressed form of the same box.
void fill_gradient_box_sheen(ui::Canvas& canvas, const Rect& rect, float radius, Color a, Color b, float alpha);
// Two faint discs around (cx, cy), clipped to `clip`: larger when active.
void draw_glow_halo(ui::Canvas& canvas, const Rect& clip, float cx, float cy, bool active, Color color);

// Strokes: round caps and joins.
void stroke_line(ui::Canvas& canvas, Point from, Point to, float width, Color color);
void stroke_points(ui::Canvas& canvas, std::vector<Point>&& points, float width, Color color);
void stroke_point_slice(ui::Canvas& canvas, std::span<const Point> points, float width, Color color);
void stroke_dashed_points(ui::Canvas& canvas, std::span<const Point> points, float dash, float gap, float width,
                          Color color, const Rect& frame);
// The polyline through the points at k · 2π / 48 for k = first..last (0 at 3 o'clock, clockwise);
// nothing when last < first, or when `skip` is set.
void stroke_circle_segments(ui::Canvas& canvas, int first, int last, float cx, float cy, float r, float width,
                            Color color);
void stroke_circle_segments(ui::Canvas& canvas, int first, int last, bool skip, float cx, float cy, float r,
                            float width, Color color);
// The arc from min(a, b) to max(a, b); 0 to 2π is a full ring.
void stroke_arc(ui::Canvas& canvas, float cx, float cy, float r, float a, float b, float width, Color color);
ui::Path build_arc_path(float cx, float cy, float r, float a, float b);

// y = f(t), t in 0..1, across a width × height box centred on (cx, cy); f = 1 is the top edge.
// 49 samples, the last at t = 0.9999 so that periodic shapes do not wrap; 48 strokes 1.5 wide.
void plot_function(ui::Canvas& canvas, float cx, float cy, float width, float height,
                   const std::function<float(float)>& f, Color color);

}  // namespace lumbrel
