/*
 * Value types and small calculations for placing things on screen: float shapes for layout, and a
 * separate integer rectangle for the pixels actually painted. to_pixels leads from the first to
 * the second, rounding outwards so no partly covered pixel is lost. Both rectangles store an
 * origin and an extent and work out their far edges on demand, and their operations return new
 * values. They differ in how they treat emptiness, so code moved from one to the other needs
 * checking.
 */
#pragma once
// Points, sizes and rectangles in logical pixels, y growing downwards.
#include <algorithm>
#include <cmath>

namespace ui {

struct Point {
    float x = 0.0f;
    float y = 0.0f;
    friend bool operator==(const Point&, const Point&) = default;
    Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    Point operator-(Point o) const { return {x - o.x, y - o.y}; }
};

inline float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

struct Size {
    float width = 0.0f;
    float height = 0.0f;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    friend bool operator==(const Rect&, const Rect&) = default;

    Point position() const { return {x, y}; }
    Size size() const { return {width, height}; }
    Point center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    float right() const { return x + width; }
    float bottom() const { return y + height; }
    // Half-open: the left and top edges are inside, the right and bottom edges are not.
    bool contains(Point p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    Rect translated(float dx, float dy) const { return {x + dx, y + dy, width, height}; }
    // Without overlap the extent is zero but the origin stays: spans 0 to 10 and 20 to 30 give x
    // 20, width 0.
    Rect intersection(const Rect& o) const {
        float l = std::max(x, o.x), t = std::max(y, o.y);
        float r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
        return {l, t, std::max(0.0f, r - l), std::max(0.0f, b - t)};
    }
    // Shared edges don't count, but a zero-width rectangle strictly inside another does.
    bool intersects(const Rect& o) const {
        return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
    }
    // A negative amount shrinks, and nothing stops the extent from going below zero.
    Rect expanded(float by) const { return {x - by, y - by, width + 2 * by, height + 2 * by}; }
};

// A rectangle of whole physical pixels, y down from the top left.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;

    bool empty() const { return width <= 0 || height <= 0; }
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    // Widened before multiplying, since 100000 by 100000 would overflow an int.
    long long area() const { return empty() ? 0 : (long long)width * height; }
    bool intersects(const PixelRect& o) const {
        return !empty() && !o.empty() && x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
    }
    PixelRect united(const PixelRect& o) const {
        // Skipping empty operands lets a hull grow from a default rectangle without being dragged
        // to the origin.
        if (empty()) return o;
        if (o.empty()) return *this;
        const int l = std::min(x, o.x), t = std::min(y, o.y);
        return {l, t, std::max(right(), o.right()) - l, std::max(bottom(), o.bottom()) - t};
    }
    PixelRect intersection(const PixelRect& o) const {
        const int l = std::max(x, o.x), t = std::max(y, o.y);
        const int r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
        if (r <= l || b <= t) return {};
        return {l, t, r - l, b - t};
    }
    // The part inside a picture of width x height pixels.
    PixelRect inside(int picture_width, int picture_height) const {
        const int x0 = std::max(x, 0), y0 = std::max(y, 0);
        // The far edge comes from the unclamped x, so x -5 with width 20 keeps 15 pixels, not 20.
        const int x1 = std::min(x + std::max(width, 0), picture_width), y1 = std::min(y + std::max(height, 0), picture_height);
        return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
};

// The smallest whole-pixel rectangle around `logical` at `scale` physical pixels per logical one;
// a bound that is not a number reaches far out.
inline PixelRect to_pixels(const Rect& logical, float scale) {
    constexpr float kFar = 1.0e7f;
    auto edge = [&](float v, bool low) {
        // Clamping would pass a NaN through, and converting that to int is undefined; the far
        // limits keep every result within int.
        if (std::isnan(v)) return low ? -kFar : kFar;
        return std::clamp(low ? std::floor(v * scale) : std::ceil(v * scale), -kFar, kFar);
    };
    const float l = edge(logical.x, true), t = edge(logical.y, true);
    const float r = edge(logical.x + logical.width, false), b = edge(logical.y + logical.height, false);
    // At scale 1, x 1.5 with width 0 still yields one pixel (1 to 2); a zero extent comes out
    // empty only on a pixel boundary.
    if (r <= l || b <= t) return {};
    return {int(l), int(t), int(r - l), int(b - t)};
}

struct Padding {
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float left = 0.0f;
    friend bool operator==(const Padding&, const Padding&) = default;

    static Padding all(float p) { return {p, p, p, p}; }
    // Vertical comes first, matching the top, right, bottom, left field order.
    static Padding symmetric(float vertical, float horizontal) { return {vertical, horizontal, vertical, horizontal}; }
    float horizontal() const { return left + right; }
    float vertical() const { return top + bottom; }
};

enum class Alignment { Start, Center, End };

// The offset that places `inner` within `outer` along one axis.
inline float align_offset(Alignment a, float outer, float inner) {
    switch (a) {
        case Alignment::Start: return 0.0f;
        // Negative when inner is larger: 10 and 14 give -2, overhanging equally on both sides.
        case Alignment::Center: return (outer - inner) * 0.5f;
        case Alignment::End: return outer - inner;
    }
    return 0.0f;
}

}  // namespace ui
