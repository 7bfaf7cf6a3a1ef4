/*
 * Builds the editor's drawing primitives out of two canvas operations: filled quads for panels,
 * boxes, discs and straight hairlines, and stroked paths for curves and arcs. The fills go through
 * the local quad and gradient helpers, and the sunken looks share top_shade. Layers are painted
 * back to front within a function, so the order of the fill calls is part of the look. Functions
 * that clip open a canvas layer first.
 */
#include "lumbrel/widgets/draw_kit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumbrel {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

ui::Quad quad(const Rect& rect, float radius, ui::Background background) {
    ui::Quad q;
    q.bounds = rect;
    q.background = background;
    q.border.radius = ui::Radius::all(radius);
    return q;
}

ui::Gradient gradient(float angle, std::span<const ColorStop> stops) {
    ui::Gradient g(angle);
    // Clamping moves a stop but does not sort, so callers pass stops in ascending order.
    for (const ColorStop& s : stops) g.add_stop(std::clamp(s.offset, 0.0f, 1.0f), s.color);
    return g;
}

// Black at `alpha` under the top edge, fading out `depth` px down (at most half the height).
ui::Gradient top_shade(float alpha, float height, float depth = 3.0f) {
    // The depth is in pixels, so it is divided by the height to get an offset: 3 px on a height of
    // 100 gives 0.03, while a height of 4 would give 0.75 and is held at 0.5. The floor of 1 keeps
    // a zero or negative height out of the division.
    return vertical_gradient({{0.0f, ui::Color::black().with_alpha(alpha)},
                              {std::min(depth / std::max(height, 1.0f), 0.5f), ui::Color::transparent()}});
}

}  // namespace

Color lerp_color(Color a, Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Counts every byte that does not start with the bits 10, which is one per UTF-8 character. "né"
// is three bytes but two characters, so at size 10 it gives 12.
float estimate_text_width(std::string_view text, float size) {
    size_t chars = 0;
    for (char c : text) chars += (uint8_t(c) & 0xC0) != 0x80;  // continuation bytes are no characters
    return float(chars) * size * 0.6f;
}

ui::Text section_label(std::string text) {
    return ui::text(std::move(text))
        .font(ui::Font::geist_mono(ui::Weight::Medium))
        .size(10.5f)
        .line_height(1.3f)
        .color(ui::rgb(233, 235, 238));
}

void draw_text(ui::Canvas& canvas, std::string_view text, ui::Font font, float size, float x, float y,
               TextAlign align, Color color, const Rect& clip) {
    ui::TextStyle style;
    style.font = font;
    style.size = size;
    style.line_height = 1.3f;
    style.color = color;
    style.align_x = align == TextAlign::Left ? ui::HAlign::Left
                    : align == TextAlign::Center ? ui::HAlign::Center
                                                 : ui::HAlign::Right;
    style.align_y = ui::VAlign::Center;
    canvas.fill_text_clipped(text, {x, y}, style, clip);
}

// The angle is the direction the gradient runs, clockwise from 12 o'clock: π points down and π / 2
// points right.
ui::Gradient vertical_gradient(std::span<const ColorStop> stops) { return gradient(kPi, stops); }
ui::Gradient horizontal_gradient(std::span<const ColorStop> stops) { return gradient(kPi / 2, stops); }

void fill_rounded_rect(ui::Canvas& canvas, const Rect& rect, float radius, Color color) {
    canvas.fill_quad(quad(rect, radius, color));
}

void draw_hline(ui::Canvas& canvas, float x, float y, float width, Color color) {
    // The half-pixel shift centres the line, so y = 20.5 covers exactly 20 to 21, while y = 20
    // straddles two rows.
    canvas.fill_quad(quad({x, y - 0.5f, width, 1.0f}, 0.0f, color));
}

void draw_vline(ui::Canvas& canvas, float x, float y, float height, Color color) {
    canvas.fill_quad(quad({x - 0.5f, y, 1.0f, height}, 0.0f, color));
}

void fill_circle(ui::Canvas& canvas, float cx, float cy, float r, Color color) {
    // A square of side 2r whose corner radius is r is a disc, so no path is needed.
    canvas.fill_quad(quad({cx - r, cy - r, 2 * r, 2 * r}, r, color));
}

void draw_display_background(ui::Canvas& canvas, const Rect& r) {
    ui::Quad base = quad(r, 4.0f, ui::rgb(10, 11, 13));
    base.border.color = ui::rgb(5, 5, 6);
    base.border.width = 1.0f;
    canvas.fill_quad(base);
    // The shade lies inside the 1 px border, so its radius is one less than the outer 4 and its
    // height is the panel's less 2. The maxima keep tiny panels from getting negative sizes.
    const Rect inner{r.x + 1, r.y + 1, std::max(r.width - 2, 0.0f), std::max(r.height - 2, 0.0f)};
    canvas.fill_quad(quad(inner, 3.0f, top_shade(0.55f, r.height - 2)));
    // This light line sits just below the rectangle, not in it, so a clip to the panel's own
    // bounds would cut it off. It starts and ends 4 px in, where the rounded corners finish.
    canvas.fill_quad(quad({r.x + 4, r.y + r.height, std::max(r.width - 8, 0.0f), 1.0f}, 0.0f,
                          ui::Color::white().with_alpha(0.07f)));
}

void draw_inset_panel(ui::Canvas& canvas, const Rect& r, float radius, float alpha) {
    canvas.fill_quad(quad(r, radius, ui::rgb(14, 15, 17).with_alpha(alpha)));
    canvas.fill_quad(quad(r, radius, top_shade(0.55f * alpha, r.height)));
    // The light line skips the rounded corners, but never by more than half the width: radius 8 on
    // a width of 12 insets by 6 and leaves a line of length 0.
    float inset = std::min(radius, r.width / 2);
    if (std::isnan(r.width / 2)) inset = radius;
    canvas.fill_quad(quad({r.x + inset, r.y + r.height, std::max(r.width - 2 * inset, 0.0f), 1.0f}, 0.0f,
                          ui::Color::white().with_alpha(0.07f * alpha)));
}

void fill_gradient_box(ui::Canvas& canvas, const Rect& r, float radius, Color a, Color b, float alpha) {
    ui::Quad body = quad(r, radius, vertical_gradient({{0.0f, a.scale_alpha(alpha)}, {1.0f, b.scale_alpha(alpha)}}));
    body.shadow = {ui::Color::black().with_alpha(0.45f * alpha), {0.0f, 1.0f}, 2.0f};
    canvas.fill_quad(body);
    // One light pixel at the top, one dark at the bottom.
    const float d = std::min(1.0f / std::max(r.height, 2.0f), 1.0f);
    canvas.fill_quad(quad(r, radius,
                          vertical_gradient({{0.0f, ui::Color::white().with_alpha(0.07f * alpha)},
                                             {d, ui::Color::transparent()},
                                             {std::max(1.0f - d, 0.0f), ui::Color::transparent()},
                                             {1.0f, ui::Color::black().with_alpha(0.28f * alpha)}})));
}

// Takes a and b in the same order as fill_gradient_box and swaps them itself, so a caller can
// switch between the two forms with the same arguments. It casts no shadow.
void fill_gradient_box_sheen(ui::Canvas& canvas, const Rect& r, float radius, Color a, Color b, float alpha) {
    canvas.fill_quad(quad(r, radius, vertical_gradient({{0.0f, b.scale_alpha(alpha)}, {1.0f, a.scale_alpha(alpha)}})));
    canvas.fill_quad(quad(r, radius, top_shade(0.55f * alpha, r.height)));
}

void draw_glow_halo(ui::Canvas& canvas, const Rect& clip, float cx, float cy, bool active, Color color) {
    ui::CanvasLayer layer(canvas);
    canvas.clip(clip);
    // Both active radii are 1.3 times the resting ones. The discs overlap, so the middle is
    // stronger than the rim.
    fill_circle(canvas, cx, cy, active ? 39.0f : 30.0f, color.with_alpha(0.05f));
    fill_circle(canvas, cx, cy, active ? 26.0f : 20.0f, color.with_alpha(0.08f));
}

void stroke_line(ui::Canvas& canvas, Point from, Point to, float width, Color color) {
    canvas.stroke_path(ui::Path().move_to(from).line_to(to), ui::Stroke(color, width));
}

void stroke_points(ui::Canvas& canvas, std::vector<Point>&& points, float width, Color color) {
    // Moving into a local empties the caller's vector here and frees the points on return; use
    // stroke_point_slice to keep them.
    const std::vector<Point> taken = std::move(points);
    stroke_point_slice(canvas, taken, width, color);
}

void stroke_point_slice(ui::Canvas& canvas, std::span<const Point> points, float width, Color color) {
    // An empty span may carry a null data pointer, so it stops before a path is built.
    if (points.empty()) return;
    canvas.stroke_path(ui::Path::polyline(points.data(), points.size()), ui::Stroke(color, width));
}

void stroke_dashed_points(ui::Canvas& canvas, std::span<const Point> points, float dash, float gap, float width,
                          Color color, const Rect& frame) {
    if (points.empty()) return;
    ui::CanvasLayer layer(canvas);
    canvas.clip(frame);
    // The dash pattern starts at the first point with offset 0, so the dashes shift when that
    // point moves.
    canvas.stroke_path(ui::Path::polyline(points.data(), points.size()),
                       ui::Stroke(color, width).dashed(dash, gap, 0.0f));
}

void stroke_circle_segments(ui::Canvas& canvas, int first, int last, float cx, float cy, float r, float width,
                            Color color) {
    if (last < first) return;
    ui::Path path;
    for (int k = first; k <= last; ++k) {
        // Each step is 7.5 degrees. k = 0 lies at (cx + r, cy) and k = 12 at (cx, cy + r), below
        // the centre because y points down. 0 to 48 closes the ring. stroke_arc counts its angles
        // from 12 o'clock instead, so the two are a quarter turn apart.
        const float a = 2 * kPi * float(k) / 48.0f;
        const Point p{cx + r * std::cos(a), cy + r * std::sin(a)};
        if (k == first) path.move_to(p);
        else path.line_to(p);
    }
    canvas.stroke_path(path, ui::Stroke(color, width));
}

void stroke_circle_segments(ui::Canvas& canvas, int first, int last, bool skip, float cx, float cy, float r,
                            float width, Color color) {
    if (!skip) stroke_circle_segments(canvas, first, last, cx, cy, r, width, color);
}

ui::Path build_arc_path(float cx, float cy, float r, float a, float b) {
    return ui::Path().clock_arc({cx, cy}, r, a, b);
}

void stroke_arc(ui::Canvas& canvas, float cx, float cy, float r, float a, float b, float width, Color color) {
    canvas.stroke_path(build_arc_path(cx, cy, r, a, b), ui::Stroke(color, width));
}

void plot_function(ui::Canvas& canvas, float cx, float cy, float width, float height,
                   const std::function<float(float)>& f, Color color) {
    auto sample = [&](int i) {
        // Only the argument of f stops at 0.9999; the x below uses the full i / 48, so the curve
        // still reaches the right edge. At width 96, i = 12 samples t = 0.25 at cx - 24.
        const float t = std::min(float(i) / 48.0f, 0.9999f);
        float y = f(t);
        // The NaN test must precede the clamp, which would pass a NaN through. Infinities need no
        // test: they clamp to the top or bottom edge.
        if (std::isnan(y)) y = 0.0f;  // a broken curve draws flat rather than not at all
        return Point{cx - width / 2 + width * float(i) / 48.0f, cy - (height / 2) * std::clamp(y, -1.0f, 1.0f)};
    };
    Point previous = sample(0);
    for (int i = 1; i <= 48; ++i) {
        const Point next = sample(i);
        stroke_line(canvas, previous, next, 1.5f, color);
        previous = next;
    }
}

}  // namespace lumbrel
