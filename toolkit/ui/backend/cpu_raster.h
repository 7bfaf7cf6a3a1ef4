#pragma once
// Scan conversion for the CPU renderer, with the sampling rules a GPU rasterizer follows: a pixel
// belongs to a shape when its centre does; positions are snapped to 1/256 pixel first; a centre
// exactly on an edge goes to the shape on the edge's right, and one exactly on a row where an edge
// ends goes to the edge's lower end (GL's top-left rule, seen in a framebuffer whose rows run
// bottom up as OpenGL's do). Triangles that share an edge therefore cover each pixel along it
// exactly once, and a fan of triangles covers what the scanline sweep of its outline covers.
//
// Everything yields spans: (row, first column, end column), clipped to a box.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#ifdef __SSE__
#include <xmmintrin.h>
#endif

namespace ui::raster {

inline constexpr int64_t kOne = 256;  // subpixel steps per pixel
inline constexpr int64_t kHalf = kOne / 2;

struct FixedPoint {
    int64_t x, y;
};

// Far-off vertices are pulled in to keep every product below 2^62; what lies that far off is
// never on screen.
inline FixedPoint to_fixed(float x, float y) {
    auto fix = [](float v) {
        constexpr float kLimit = float(1 << 21);
        if (!(v == v)) return int64_t(0);  // NaN
        v = std::clamp(v, -kLimit, kLimit) * float(kOne);
        // To the nearest step, ties to even (as lrint, without the library call).
#ifdef __SSE__
        return int64_t(_mm_cvtss_si64(_mm_set_ss(v)));
#else
        return int64_t(std::lrint(v));
#endif
    };
    return {fix(x), fix(y)};
}

inline int64_t ceil_div(int64_t a, int64_t b) {  // b > 0
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}
inline int64_t floor_div(int64_t a, int64_t b) {  // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The first pixel column whose centre lies at or past `v` (shifts are floor divisions).
inline int64_t first_centre_at_or_after(int64_t v) { return -((kHalf - v) >> 8); }
// The first pixel row whose centre lies past `v`: an edge covers the rows of centres in
// (top, bottom].
inline int64_t first_row_below(int64_t v) { return ((v - kHalf) >> 8) + 1; }
static_assert(kOne == 256);

// The box spans are clipped to: columns [x0, x1), rows [y0, y1).
struct ClipBox {
    int x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// Walks one edge down the pixel rows, giving for each row the first column whose centre lies at or
// to the right of the edge. Exact: integer steps with a remainder.
struct EdgeWalker {
    int64_t column = 0;  // this row's crossing
    int64_t remainder = 0;
    int64_t denominator = 1;
    int64_t step_whole = 0, step_rest = 0;

    // The edge runs from `top` to `bottom` (top.y < bottom.y); starts at pixel row `row`.
    void start(FixedPoint top, FixedPoint bottom, int64_t row) {
        const int64_t dx = bottom.x - top.x, dy = bottom.y - top.y;
        denominator = kOne * dy;
        // Centre of `row` at yc: crossing xi = top.x + (yc - top.y) * dx / dy; the column wanted is
        // ceil((xi - kHalf) / kOne) = ceil(value / denominator).
        const int64_t yc = row * kOne + kHalf;
        const int64_t value = top.x * dy + (yc - top.y) * dx - kHalf * dy;
        column = ceil_div(value, denominator);
        remainder = column * denominator - value;
        const int64_t increment = kOne * dx;  // value grows by this per row
        step_whole = floor_div(increment, denominator);
        step_rest = increment - step_whole * denominator;
    }
    void next() {
        column += step_whole;
        remainder -= step_rest;
        if (remainder < 0) {
            column += 1;
            remainder += denominator;
        }
    }
};

inline int clamp_column(int64_t c, const ClipBox& clip) { return int(std::clamp<int64_t>(c, clip.x0, clip.x1)); }

// Twice the signed area of a triangle in image coordinates (y down). Negative: the triangle turns
// the way NanoVG's front faces do.
inline int64_t twice_area(FixedPoint a, FixedPoint b, FixedPoint c) {
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

// False when the triangle's bounding box holds no pixel centre inside `clip`: it covers nothing.
inline bool may_cover_a_centre(FixedPoint a, FixedPoint b, FixedPoint c, const ClipBox& clip) {
    const int64_t y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
    const int64_t x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
    const int64_t r0 = std::max<int64_t>(first_row_below(y0), clip.y0), r1 = std::min<int64_t>(first_row_below(y1), clip.y1);
    // Columns of centres in [x0, x1]: a centre on the right end can still be inside.
    const int64_t c0 = std::max<int64_t>(first_centre_at_or_after(x0), clip.x0);
    const int64_t c1 = std::min<int64_t>(first_centre_at_or_after(x1 + 1), clip.x1);
    return r0 < r1 && c0 < c1;
}

// Calls span(row, x0, x1) for each row of the triangle, x0 < x1.
template <class Span>
void triangle(FixedPoint a, FixedPoint b, FixedPoint c, const ClipBox& clip, Span&& span) {
    if (a.y > b.y) std::swap(a, b);
    if (b.y > c.y) std::swap(b, c);
    if (a.y > b.y) std::swap(a, b);
    if (a.y == c.y) return;
    int64_t row = std::max<int64_t>(first_row_below(a.y), clip.y0);
    const int64_t split = first_row_below(b.y);
    const int64_t end = std::min<int64_t>(first_row_below(c.y), clip.y1);
    if (row >= end) return;
    EdgeWalker longer, shorter;
    longer.start(a, c, row);
    if (row < split) {
        shorter.start(a, b, row);
        for (const int64_t stop = std::min(split, end); row < stop; ++row) {
            const int64_t x0 = std::max<int64_t>(std::min(longer.column, shorter.column), clip.x0);
            const int64_t x1 = std::min<int64_t>(std::max(longer.column, shorter.column), clip.x1);
            if (x0 < x1) span(int(row), int(x0), int(x1));
            longer.next();
            shorter.next();
        }
    }
    if (row >= end) return;
    shorter.start(b, c, row);
    for (; row < end; ++row) {
        const int64_t x0 = std::max<int64_t>(std::min(longer.column, shorter.column), clip.x0);
        const int64_t x1 = std::min<int64_t>(std::max(longer.column, shorter.column), clip.x1);
        if (x0 < x1) span(int(row), int(x0), int(x1));
        longer.next();
        shorter.next();
    }
}

// The inside of a closed outline that runs down once and up once (a convex one): two chains of
// edges from its top, one crossing each a row. Covers what PolygonScanner covers for it.
template <class Span>
void monotone_polygon(const FixedPoint* p, int n, const ClipBox& clip, Span&& span) {
    if (n < 3 || clip.empty()) return;
    int top = 0, bottom = 0;
    for (int i = 1; i < n; ++i) {
        if (p[i].y < p[top].y) top = i;
        if (p[i].y > p[bottom].y) bottom = i;
    }
    int64_t row = std::max<int64_t>(first_row_below(p[top].y), clip.y0);
    const int64_t end = std::min<int64_t>(first_row_below(p[bottom].y), clip.y1);
    if (row >= end) return;
    struct Chain {
        int at, step;
        int64_t edge_end = INT64_MIN;
        EdgeWalker walker;
    };
    Chain chains[2] = {{top, 1}, {top, n - 1}};
    for (; row < end; ++row) {
        int64_t column[2];
        for (int c = 0; c < 2; ++c) {
            Chain& ch = chains[c];
            if (row < ch.edge_end) {
                ch.walker.next();
            } else {
                // The chain's next edge that runs down through this row.
                for (int guard = 0; guard < n; ++guard) {
                    const int next = (ch.at + ch.step) % n;
                    const FixedPoint a = p[ch.at], b = p[next];
                    ch.at = next;
                    const int64_t e = first_row_below(b.y);
                    if (b.y > a.y && e > row) {
                        ch.walker.start(a, b, row);
                        ch.edge_end = e;
                        break;
                    }
                }
            }
            column[c] = ch.walker.column;
        }
        const int64_t x0 = std::max<int64_t>(std::min(column[0], column[1]), clip.x0);
        const int64_t x1 = std::min<int64_t>(std::max(column[0], column[1]), clip.x1);
        if (x0 < x1) span(int(row), int(x0), int(x1));
    }
}

// The area of one or more closed outlines where the winding number is not zero (the stencil
// count of a fan per outline, as NanoVG's fills make it), swept row by row.
class PolygonScanner {
public:
    void clear() {
        edges_.clear();
        top_ = INT64_MAX;
        bottom_ = INT64_MIN;
    }
    // Adds the closed outline through `points`.
    void add_outline(const FixedPoint* points, int count) {
        for (int i = 0; i < count; ++i) {
            FixedPoint p = points[i], q = points[i + 1 == count ? 0 : i + 1];
            if (p.y == q.y) continue;
            int dir = 1;
            if (p.y > q.y) {
                std::swap(p, q);
                dir = -1;
            }
            const int64_t first = first_row_below(p.y);
            const int64_t end = first_row_below(q.y);
            if (first >= end) continue;
            edges_.push_back({p, q, first, end, dir});
            top_ = std::min(top_, first);
            bottom_ = std::max(bottom_, end);
        }
    }

    // Calls span(row, x0, x1) for each run of pixels with a non-zero winding number.
    template <class Span>
    void scan(const ClipBox& clip, Span&& span) {
        if (edges_.empty() || clip.empty()) return;
        std::sort(edges_.begin(), edges_.end(), [](const Edge& a, const Edge& b) { return a.first < b.first; });
        const int64_t first_row = std::max<int64_t>(top_, clip.y0);
        const int64_t end_row = std::min<int64_t>(bottom_, clip.y1);
        active_.clear();
        size_t next = 0;
        for (int64_t row = first_row; row < end_row; ++row) {
            // Retire finished edges, step the rest, take in the ones starting here.
            size_t kept = 0;
            for (size_t i = 0; i < active_.size(); ++i) {
                Active& a = active_[i];
                if (edges_[a.edge].end <= row) continue;
                a.walker.next();
                active_[kept++] = a;
            }
            active_.resize(kept);
            while (next < edges_.size() && edges_[next].first <= row) {
                const Edge& e = edges_[next];
                if (e.end > row) {
                    Active a{uint32_t(next), {}};
                    a.walker.start(e.top, e.bottom, row);
                    active_.push_back(a);
                }
                ++next;
            }
            if (active_.empty()) {
                if (next >= edges_.size()) break;
                continue;
            }
            crossings_.clear();
            for (const Active& a : active_) crossings_.push_back({a.walker.column, edges_[a.edge].dir});
            // Few crossings per row: insertion sort.
            for (size_t i = 1; i < crossings_.size(); ++i) {
                Crossing c = crossings_[i];
                size_t j = i;
                for (; j > 0 && crossings_[j - 1].column > c.column; --j) crossings_[j] = crossings_[j - 1];
                crossings_[j] = c;
            }
            int winding = 0;
            int64_t run_start = 0;
            for (const Crossing& c : crossings_) {
                const int before = winding;
                winding += c.dir;
                if (before == 0 && winding != 0) {
                    run_start = c.column;
                } else if (before != 0 && winding == 0) {
                    const int x0 = clamp_column(run_start, clip), x1 = clamp_column(c.column, clip);
                    if (x0 < x1) span(int(row), x0, x1);
                }
            }
        }
    }

private:
    struct Edge {
        FixedPoint top, bottom;
        int64_t first, end;  // rows [first, end)
        int dir;             // +1 running down, -1 up
    };
    struct Active {
        uint32_t edge;
        EdgeWalker walker;
    };
    struct Crossing {
        int64_t column;
        int dir;
    };
    std::vector<Edge> edges_;
    std::vector<Active> active_;
    std::vector<Crossing> crossings_;
    int64_t top_ = INT64_MAX, bottom_ = INT64_MIN;
};

}  // namespace ui::raster
