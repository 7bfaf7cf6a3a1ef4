/*
 * Lays the envelope out from left to right, each stage starting where the one before it ended, and
 * finds the handle near a cursor by squared distance. It keeps no state: the caller passes in the
 * handle grabbed last.
 */
#include "lumbrel/modulation/envelope_geometry.h"

#include <algorithm>
#include <cmath>

namespace lumbrel {
namespace {

constexpr float kInset = 12.0f;
// Three time stages and the hold add up to 3 * 0.26 + 0.22 = 1, so the longest envelope just fills
// the plot; raising one share alone would push the release end past the right edge.
constexpr float kStageWidth = 0.26f;    // share of the plot width per time stage at its maximum
constexpr float kSustainWidth = 0.22f;  // the sustain hold
constexpr float kReachSquared = 121.0f;  // 11 px
constexpr float kTieSquared = 4.0f;

// NaN is tested first because clamp would hand it back unchanged.
float unit(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

}  // namespace

EnvelopeCurve envelope_curve(const ui::Rect& bounds, float attack, float decay, float sustain, float release) {
    EnvelopeCurve c;
    c.plot = {bounds.x + kInset, bounds.y + kInset, std::max(bounds.width - 2 * kInset, 0.0f),
              std::max(bounds.height - 2 * kInset, 0.0f)};
    const float w = c.plot.width, h = c.plot.height;
    const float left = c.plot.x, top = c.plot.y, bottom = c.plot.bottom();
    // With a plot 200 wide starting at x = 12, attack 0.5 puts the peak at 38, decay 1 ends at 90
    // and the hold at 134.
    const ui::Point peak{left + kStageWidth * w * unit(attack), top};
    const ui::Point decay_end{peak.x + kStageWidth * w * unit(decay), top + (1.0f - unit(sustain)) * h};
    const ui::Point sustain_end{decay_end.x + kSustainWidth * w, decay_end.y};
    const ui::Point release_end{sustain_end.x + kStageWidth * w * unit(release), bottom};
    c.points = {ui::Point{left, bottom}, peak, decay_end, sustain_end, release_end};
    return c;
}

std::optional<int> envelope_points(const EnvelopeCurve& curve, ui::Point cursor, std::optional<int> last_grabbed) {
    std::optional<int> nearest, second;
    float nearest_d = 0.0f, second_d = 0.0f;
    for (int h = 0; h < kEnvelopeHandleCount; ++h) {
        const ui::Point p = curve.handle(h);
        const float dx = cursor.x - p.x, dy = cursor.y - p.y;
        const float d = dx * dx + dy * dy;
        if (!(d <= kReachSquared)) continue;
        if (!nearest || d < nearest_d) {
            second = nearest;
            second_d = nearest_d;
            nearest = h;
            nearest_d = d;
        } else if (!second || d < second_d) {
            second = h;
            second_d = d;
        }
    }
    if (!nearest) return std::nullopt;
    // Two handles on the same spot tie at distance 0 and the lower index is nearest; once that one
    // was grabbed last, the next press gets the other.
    if (second && second_d - nearest_d < kTieSquared && nearest == last_grabbed) return second;
    return nearest;
}

}  // namespace lumbrel
