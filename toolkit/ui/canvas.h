#pragma once
// The drawing interface every widget draws through. Implemented on NanoVG (window and offscreen)
// and by a recording canvas for tests and geometry caches.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/ui/color.h"
#include "toolkit/ui/geometry.h"
#include "toolkit/ui/text.h"

namespace ui {

// A path: subpaths of lines, curves and arcs, plus closed shapes.
class Path {
public:
    enum class Op : uint8_t { MoveTo, LineTo, BezierTo, Arc, Rect, RoundedRect, Circle, Close };
    struct Command {
        Op op;
        float v[8];  // MoveTo/LineTo: x y; BezierTo: c1 c2 p; Arc: cx cy r a0 a1;
                     // Rect: x y w h; RoundedRect: x y w h tl tr br bl; Circle: cx cy r
        friend bool operator==(const Command& a, const Command& b);
    };

    Path& move_to(Point p);
    Path& line_to(Point p);
    Path& bezier_to(Point c1, Point c2, Point p);
    // Arc around `center` from angle a0 to a1 (a1 >= a0), radians with 0 at 3 o'clock, clockwise
    // on screen. Continues the current subpath with a line to the arc's start.
    Path& arc(Point center, float radius, float a0, float a1);
    // The same with angles measured clockwise from 12 o'clock, from the smaller to the larger.
    Path& clock_arc(Point center, float radius, float a, float b);
    Path& rect(const Rect& r);
    Path& rounded_rect(const Rect& r, const Radius& radius);
    Path& circle(Point center, float radius);
    Path& close();

    // A polyline through the points (nothing for none).
    static Path polyline(const Point* points, size_t count);

    const std::vector<Command>& commands() const { return commands_; }
    bool empty() const { return commands_.empty(); }
    // Bounding box of the geometry (control points included).
    Rect bounds() const;
    // The path as polylines (curves and arcs flattened); one vector per subpath, with a flag for
    // closed subpaths.
    struct Polyline {
        std::vector<Point> points;
        bool closed = false;
    };
    std::vector<Polyline> flatten(float tolerance = 0.25f) const;

    friend bool operator==(const Path&, const Path&) = default;

private:
    std::vector<Command> commands_;
};

// Open polylines along `path` for a dash pattern (on, off, on, off ...) started at `offset`.
Path dash_path(const Path& path, const float* pattern, int pattern_count, float offset);

// A colour, or a gradient spread over `bounds`.
struct Paint {
    Background background;  // Solid or Linear
    Rect gradient_bounds;

    Paint() = default;
    Paint(Color c) : background(c) {}
    Paint(const Gradient& g, const Rect& bounds) : background(g), gradient_bounds(bounds) {}
    friend bool operator==(const Paint&, const Paint&) = default;
};

enum class LineCap : uint8_t { Butt, Round, Square };
enum class LineJoin : uint8_t { Miter, Round, Bevel };

struct Stroke {
    Paint paint;
    float width = 1.0f;
    LineCap cap = LineCap::Round;
    LineJoin join = LineJoin::Round;
    std::array<float, 4> dash{};  // on, off, on, off; unused when dash_count is 0
    uint8_t dash_count = 0;
    float dash_offset = 0.0f;

    Stroke() = default;
    Stroke(Paint p, float w) : paint(p), width(w) {}
    Stroke& dashed(float on, float off, float offset = 0.0f) {
        dash = {on, off, 0, 0};
        dash_count = 2;
        dash_offset = offset;
        return *this;
    }
    friend bool operator==(const Stroke&, const Stroke&) = default;
};

// One text run. The anchor point is the left edge, centre or right edge of the text (by `align_x`)
// and the top, centre or bottom of its line box (by `align_y`); a line box is size × line_height
// high. Lines are separated by '\n'.
struct TextStyle {
    Font font;
    float size = 16.0f;
    float line_height = kDefaultLineHeight;
    Color color = Color::white();
    HAlign align_x = HAlign::Left;
    VAlign align_y = VAlign::Top;
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

class Recording;

class Canvas {
public:
    virtual ~Canvas() = default;

    // Saves and restores the translation, clip and alpha.
    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void translate(float dx, float dy) = 0;
    // Intersects the clip with `r` (in current coordinates).
    virtual void clip(const Rect& r) = 0;
    // Multiplies the global alpha.
    virtual void multiply_alpha(float alpha) = 0;

    virtual void fill_path(const Path& path, const Paint& paint) = 0;
    virtual void stroke_path(const Path& path, const Stroke& stroke) = 0;
    virtual void fill_quad(const Quad& quad) = 0;
    virtual void fill_text(std::string_view text, Point anchor, const TextStyle& style) = 0;

    // The same as ui::measure_text; backends may measure with their own context.
    virtual Size measure(std::string_view text, const Font& font, float size, float line_height);
    // Draws recorded commands (a geometry cache).
    virtual void draw_recording(const Recording& recording);

    // Helpers.
    void fill_rect(const Rect& r, Color c) { fill_path(Path().rect(r), c); }
    void fill_text_clipped(std::string_view text, Point anchor, const TextStyle& style, const Rect& clip_rect) {
        save();
        clip(clip_rect);
        fill_text(text, anchor, style);
        restore();
    }
};

// Saves on construction, restores on destruction.
class CanvasLayer {
public:
    explicit CanvasLayer(Canvas& c) : canvas_(c) { canvas_.save(); }
    ~CanvasLayer() { canvas_.restore(); }
    CanvasLayer(const CanvasLayer&) = delete;
    CanvasLayer& operator=(const CanvasLayer&) = delete;

private:
    Canvas& canvas_;
};

}  // namespace ui
