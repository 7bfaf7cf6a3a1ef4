/*
 * Keeps gradient stops in order as they are added, which lets sample find the enclosing pair in
 * one forward walk. endpoints turns the angle and bounds into the line that the offsets run along.
 * Colours are mixed channel by channel with straight alpha.
 */
#include "toolkit/ui/color.h"

#include <cmath>

namespace ui {

Gradient& Gradient::add_stop(float offset, Color color) {
    if (!std::isfinite(offset) || offset < 0.0f || offset > 1.0f || count_ == kMaxStops) return *this;
    int i = count_;
    // Strictly greater, so a stop at an offset already present goes after the earlier one.
    while (i > 0 && stops_[size_t(i - 1)].offset > offset) {
        stops_[size_t(i)] = stops_[size_t(i - 1)];
        --i;
    }
    stops_[size_t(i)] = {offset, color};
    ++count_;
    return *this;
}

static Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color Gradient::sample(float offset) const {
    if (count_ == 0) return Color::transparent();
    if (offset <= stops_[0].offset) return stops_[0].color;
    for (int i = 1; i < count_; ++i) {
        const ColorStop& a = stops_[size_t(i - 1)];
        const ColorStop& b = stops_[size_t(i)];
        // Between stops at 0.2 and 0.6, offset 0.3 mixes with t = 0.25.
        if (offset <= b.offset) {
            float span = b.offset - a.offset;
            return span <= 0.0f ? b.color : mix(a.color, b.color, (offset - a.offset) / span);
        }
    }
    return stops_[size_t(count_ - 1)].color;
}

void Gradient::endpoints(const Rect& bounds, Point& start, Point& end) const {
    // Direction (sin, -cos): clockwise from 12 o'clock. The line spans the bounds so that both
    // corners it runs between are reached.
    float dx = std::sin(angle_), dy = -std::cos(angle_);
    // At pi/2 over 200 by 100, half is 100 and the line runs from the left edge to the right.
    float half = std::max(std::abs(dx * bounds.width * 0.5f), std::abs(dy * bounds.height * 0.5f));
    Point c = bounds.center();
    start = {c.x - dx * half, c.y - dy * half};
    end = {c.x + dx * half, c.y + dy * half};
}

bool operator==(const Gradient& a, const Gradient& b) {
    if (a.angle_ != b.angle_ || a.count_ != b.count_) return false;
    for (int i = 0; i < a.count_; ++i)
        if (!(a.stops_[size_t(i)] == b.stops_[size_t(i)])) return false;
    return true;
}

}  // namespace ui
