#pragma once
// The geometry of the envelope curve: the plot rectangle inside the view, the five points of the
// ADSR polyline and the hit test of its three handles.
#include <array>
#include <optional>

#include "toolkit/ui/geometry.h"

namespace lumbrel {

// Handles: 0 attack peak, 1 decay end (decay and sustain), 2 release end.
inline constexpr int kEnvelopeHandleCount = 3;

struct EnvelopeCurve {
    ui::Rect plot;
    // start, attack peak, decay end, sustain end, release end
    std::array<ui::Point, 5> points;

    ui::Point handle(int h) const { return points[h == 0 ? 1 : h == 1 ? 2 : 4]; }
};

// Normalised attack, decay, sustain and release, each clamped to 0..1 (NaN reads as 0).
EnvelopeCurve envelope_curve(const ui::Rect& bounds, float attack, float decay, float sustain, float release);

// The handle a press at `cursor` takes: the nearest within 11 px; where two are about as near
// (squared distances less than 4 apart), the one not grabbed last, so overlapping handles can both
// be reached.
std::optional<int> envelope_points(const EnvelopeCurve& curve, ui::Point cursor, std::optional<int> last_grabbed);

}  // namespace lumbrel
