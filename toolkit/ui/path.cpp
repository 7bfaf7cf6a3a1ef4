/*
 * Stores a path as a list of operations with plain float arguments, and turns it into points only
 * on demand. The builder methods append one command each and return the path for chaining.
 * Flattening replays the commands into polylines, approximating curves by straight segments, while
 * the bounds are computed from the commands directly. Dashing works on the flattened form and
 * builds a new path of lines.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "toolkit/ui/canvas.h"

namespace ui {

// Compares bits, not numbers: 0.0 and -0.0 differ, while identical NaNs match. All argument slots
// take part, including those the operation does not use.
bool operator==(const Path::Command& a, const Path::Command& b) {
    return a.op == b.op && std::memcmp(a.v, b.v, sizeof(a.v)) == 0;
}

// Slots beyond the given values stay zero, which the bytewise comparison needs. The list must not
// be longer than the argument array, as nothing checks it.
static Path::Command cmd(Path::Op op, std::initializer_list<float> values) {
    Path::Command c{op, {}};
    size_t i = 0;
    for (float v : values) c.v[i++] = v;
    return c;
}

Path& Path::move_to(Point p) { commands_.push_back(cmd(Op::MoveTo, {p.x, p.y})); return *this; }
Path& Path::line_to(Point p) { commands_.push_back(cmd(Op::LineTo, {p.x, p.y})); return *this; }
Path& Path::bezier_to(Point c1, Point c2, Point p) {
    commands_.push_back(cmd(Op::BezierTo, {c1.x, c1.y, c2.x, c2.y, p.x, p.y}));
    return *this;
}
Path& Path::arc(Point c, float r, float a0, float a1) {
    commands_.push_back(cmd(Op::Arc, {c.x, c.y, r, a0, a1}));
    return *this;
}
// Angles count clockwise from twelve o'clock, and their order does not matter. From 0 to pi/2
// becomes -pi/2 to 0, the quarter from the top to the right.
Path& Path::clock_arc(Point c, float r, float a, float b) {
    constexpr float quarter = std::numbers::pi_v<float> / 2;
    return arc(c, r, std::min(a, b) - quarter, std::max(a, b) - quarter);
}
Path& Path::rect(const Rect& r) { commands_.push_back(cmd(Op::Rect, {r.x, r.y, r.width, r.height})); return *this; }
Path& Path::rounded_rect(const Rect& r, const Radius& k) {
    commands_.push_back(cmd(Op::RoundedRect, {r.x, r.y, r.width, r.height, k.top_left, k.top_right,
                                              k.bottom_right, k.bottom_left}));
    return *this;
}
Path& Path::circle(Point c, float r) { commands_.push_back(cmd(Op::Circle, {c.x, c.y, r})); return *this; }
Path& Path::close() { commands_.push_back(cmd(Op::Close, {})); return *this; }

Path Path::polyline(const Point* points, size_t count) {
    Path p;
    for (size_t i = 0; i < count; ++i) {
        if (i == 0) p.move_to(points[i]); else p.line_to(points[i]);
    }
    return p;
}

// The box encloses the path but may be larger than it: a curve counts with its control points,
// whose hull contains it.
Rect Path::bounds() const {
    float l = INFINITY, t = INFINITY, r = -INFINITY, b = -INFINITY;
    auto add = [&](float x, float y) { l = std::min(l, x); t = std::min(t, y); r = std::max(r, x); b = std::max(b, y); };
    for (const Command& c : commands_) {
        switch (c.op) {
            case Op::MoveTo: case Op::LineTo: add(c.v[0], c.v[1]); break;
            case Op::BezierTo: add(c.v[0], c.v[1]); add(c.v[2], c.v[3]); add(c.v[4], c.v[5]); break;
            // An arc counts as its full circle whatever its angles, so a quarter arc of radius 10
            // still reports a box 20 wide and high.
            case Op::Arc: case Op::Circle: {
                float rad = c.op == Op::Arc ? c.v[2] : c.v[2];
                add(c.v[0] - rad, c.v[1] - rad); add(c.v[0] + rad, c.v[1] + rad); break;
            }
            case Op::Rect: case Op::RoundedRect: add(c.v[0], c.v[1]); add(c.v[0] + c.v[2], c.v[1] + c.v[3]); break;
            case Op::Close: break;
        }
    }
    // The extremes are still at their infinite start values when no command added a point.
    if (l > r) return {};
    return {l, t, r - l, b - t};
}

// Appends both end points and the points between them. A falling angle range counts as an empty
// sweep and yields the start point twice.
static void arc_points(std::vector<Point>& out, float cx, float cy, float r, float a0, float a1, float tol) {
    float sweep = a1 - a0;
    if (sweep < 0) sweep = 0;
    // A chord spanning angle s strays from the circle by r * (1 - cos(s / 2)); solving for the
    // tolerance gives this step. With radius 10 and tolerance 0.1 it is about 0.283, so a full
    // circle takes 23 segments.
    float step = r > tol ? 2.0f * std::acos(std::max(-1.0f, 1.0f - tol / r)) : 1.0f;
    int n = std::max(1, int(std::ceil(sweep / std::max(step, 1e-3f))));
    // The cap wins over the tolerance on very large radii and bounds the number of points.
    n = std::min(n, 512);
    for (int i = 0; i <= n; ++i) {
        float a = a0 + sweep * float(i) / float(n);
        out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
}

std::vector<Path::Polyline> Path::flatten(float tol) const {
    std::vector<Polyline> out;
    // Drawing without a preceding move, or after a closed shape, opens a new polyline, so nothing
    // is appended to a finished outline.
    auto current = [&]() -> Polyline& {
        if (out.empty() || out.back().closed) out.push_back({});
        return out.back();
    };
    constexpr float pi = std::numbers::pi_v<float>;
    for (const Command& c : commands_) {
        switch (c.op) {
            case Op::MoveTo: out.push_back({}); out.back().points.push_back({c.v[0], c.v[1]}); break;
            case Op::LineTo: current().points.push_back({c.v[0], c.v[1]}); break;
            case Op::BezierTo: {
                Polyline& pl = current();
                // The curve starts at the last point reached. That point is already in the list,
                // so sampling begins at i = 1. An empty polyline uses the first control point as
                // the start.
                Point p0 = pl.points.empty() ? Point{c.v[0], c.v[1]} : pl.points.back();
                const int n = 16;
                for (int i = 1; i <= n; ++i) {
                    float t = float(i) / n, u = 1 - t;
                    pl.points.push_back({u * u * u * p0.x + 3 * u * u * t * c.v[0] + 3 * u * t * t * c.v[2] + t * t * t * c.v[4],
                                         u * u * u * p0.y + 3 * u * u * t * c.v[1] + 3 * u * t * t * c.v[3] + t * t * t * c.v[5]});
                }
                break;
            }
            // The arc joins the current polyline, so a straight line links the previous point to
            // the start of the arc.
            case Op::Arc: arc_points(current().points, c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], tol); break;
            case Op::Rect: {
                Polyline pl;
                pl.points = {{c.v[0], c.v[1]}, {c.v[0] + c.v[2], c.v[1]}, {c.v[0] + c.v[2], c.v[1] + c.v[3]}, {c.v[0], c.v[1] + c.v[3]}};
                pl.closed = true;
                out.push_back(std::move(pl));
                break;
            }
            case Op::RoundedRect: {
                float x = c.v[0], y = c.v[1], w = c.v[2], h = c.v[3];
                // Limiting each radius to half the shorter side keeps neighbouring corners from
                // overlapping: in a 100 by 20 box a radius of 15 becomes 10.
                float lim = std::min(w, h) * 0.5f;
                float tl = std::min(c.v[4], lim), tr = std::min(c.v[5], lim), br = std::min(c.v[6], lim), bl = std::min(c.v[7], lim);
                Polyline pl;
                // Corners run clockwise from the top right, though the radii are stored from the
                // top left. The straight edges come from joining the end of one arc to the start
                // of the next.
                arc_points(pl.points, x + w - tr, y + tr, tr, -pi / 2, 0, tol);
                arc_points(pl.points, x + w - br, y + h - br, br, 0, pi / 2, tol);
                arc_points(pl.points, x + bl, y + h - bl, bl, pi / 2, pi, tol);
                arc_points(pl.points, x + tl, y + tl, tl, pi, 1.5f * pi, tol);
                pl.closed = true;
                out.push_back(std::move(pl));
                break;
            }
            case Op::Circle: {
                Polyline pl;
                arc_points(pl.points, c.v[0], c.v[1], c.v[2], 0, 2 * pi, tol);
                pl.closed = true;
                out.push_back(std::move(pl));
                break;
            }
            case Op::Close:
                if (!out.empty()) out.back().closed = true;
                break;
        }
    }
    return out;
}

// Even pattern entries are dashes, odd ones gaps, and each subpath starts the pattern afresh at
// the offset. The result consists of open lines, even for closed shapes.
Path dash_path(const Path& path, const float* pattern, int count, float offset) {
    Path out;
    float total = 0;
    for (int i = 0; i < count; ++i) total += std::max(0.0f, pattern[i]);
    // A pattern without length would never advance, and would make the fmod below divide by zero.
    if (count == 0 || total <= 0) return path;
    for (Path::Polyline& pl : path.flatten()) {
        // The closing edge is only implied by the flag, so the start point is repeated to have
        // that edge dashed too.
        if (pl.closed && !pl.points.empty()) pl.points.push_back(pl.points.front());
        // Position in the pattern at the start of this subpath.
        float phase = std::fmod(offset, total);
        if (phase < 0) phase += total;
        int index = 0;
        // Finds the entry the phase falls in. For pattern 6, 4 and offset 8, the phase passes the
        // dash and stands 2 into the gap, leaving 2 of it before the next dash.
        while (phase >= pattern[index]) {
            phase -= pattern[index];
            index = (index + 1) % count;
        }
        float left = pattern[index] - phase;  // length left in the current dash or gap
        bool on = index % 2 == 0;
        bool drawing = false;
        for (size_t i = 1; i < pl.points.size(); ++i) {
            Point a = pl.points[i - 1], b = pl.points[i];
            float seg = distance(a, b);
            float pos = 0;
            // Repeated points give a zero length and skip the loop, which keeps the divisions by
            // seg valid.
            while (seg - pos > 1e-6f) {
                float take = std::min(left, seg - pos);
                Point p0{a.x + (b.x - a.x) * pos / seg, a.y + (b.y - a.y) * pos / seg};
                pos += take;
                Point p1{a.x + (b.x - a.x) * pos / seg, a.y + (b.y - a.y) * pos / seg};
                if (on) {
                    // The flag outlives the segment, so a dash that turns a corner continues as
                    // one subpath instead of breaking there.
                    if (!drawing) { out.move_to(p0); drawing = true; }
                    out.line_to(p1);
                }
                left -= take;
                // The threshold absorbs rounding remainders that would otherwise produce tiny
                // extra pieces.
                if (left <= 1e-6f) {
                    index = (index + 1) % count;
                    left = pattern[index];
                    on = index % 2 == 0;
                    drawing = false;
                }
            }
        }
    }
    return out;
}

}  // namespace ui
