/*
 * Works out what a modulated knob shows and what gestures on it would write. ModValueMap sends a
 * base value and an offset through the effect or voice rule. decorate_mod_knob maps the summed
 * slot ranges through it and normalises them with on_dial to get the ring, and treats the live
 * offset the same way for the dot. It only prepares the armed source's updates; sending them is
 * left to the knob.
 */
#include "lumbrel/modulation/knob_decoration.h"

#include <algorithm>
#include <cmath>

#include "korvane/params/fx_lookup.h"
#include "lumbrel/modulation/source_colours.h"

namespace lumbrel {
namespace {

using korvane::params::ModDest;

float octaves(float base, float u) {
    const float e = 4.0f * u;
    return e == 0.0f ? base : base * std::exp2(e);
}

// Normalised and kept on the dial: a mapped value may leave the range, or be NaN.
float on_dial(const plug::FloatParam& param, float plain, float fallback) {
    const float n = param.plain_to_normalized(plain);
    // std::clamp would pass NaN through, so NaN is tested first.
    return std::isnan(n) ? fallback : std::clamp(n, 0.0f, 1.0f);
}

}  // namespace

// The limits are in plain units: Cycles at base 8 with u = 0.5 would reach 32 and stops at 16.
// Results of octaves alone are unbounded here, and on_dial limits them later. A destination
// without a rule keeps its base.
float map_voice_mod_value(uint8_t dest, float base, float u) {
    switch (ModDest(dest)) {
        case ModDest::FilterCutoff:
        case ModDest::Rate:
        case ModDest::Formant1:
        case ModDest::Formant2:
        case ModDest::Formant3:
            return octaves(base, u);
        case ModDest::FilterReso: return std::clamp(base + u, 0.0f, 0.99f);
        case ModDest::Cycles: return std::clamp(octaves(base, u), 0.5f, 16.0f);
        case ModDest::Skew: return std::clamp(base + u, -1.0f, 1.0f);
        case ModDest::Jitter:
        case ModDest::Spread:
            return std::clamp(base + u, 0.0f, 1.0f);
        default: return base;
    }
}

float ModValueMap::operator()(uint8_t dest, float base, float u) const {
    namespace kfx = korvane::params::fx;
    if (dest >= kfx::kFirstFxModDest) {
        // Without the effects the offset has no effect, so the ring shrinks to a point at the
        // base.
        if (fx == nullptr) return base;
        return kfx::fx_modulated_value(*fx, uint8_t(dest - kfx::kFirstFxModDest), base, u);
    }
    return map_voice_mod_value(dest, base, u);
}

KnobDecoration decorate_mod_knob(const ModUiState& state, const ModMatrixParams& matrix,
                                 const plug::FloatParam& param, uint8_t dest, const ModValueMap& map) {
    KnobDecoration out;
    const ModSlots slots = read_mod_slots(matrix);
    const uint8_t dests[] = {dest};
    out.routes = routes_to_dests(slots, dests);
    const bool armed = state.armed != kNoSource;
    const float base = param.plain_value();
    // Also the fallback for the mapped values below: one that comes out as NaN lands on the knob's
    // own position.
    const float base_n = on_dial(param, base, 0.0f);

    // The ring: the summed reach of the considered slots (the armed source's only, while armed).
    float lo = 0.0f, hi = 0.0f;
    // Kept apart from lo and hi, because a route whose range is zero still gets a ring.
    bool any = false;
    for (const ModSlotValues& s : slots_of_armed(slots, state)) {
        if (s.destination != dest) continue;
        any = true;
        // Offsets are summed before mapping because the map is not linear: two slots with h = 0.25
        // give 0.5, which takes a cutoff to four times its base.
        const auto [l, h] = korvane::params::routing_range(s);
        lo += l;
        hi += h;
    }
    if (any) {
        KnobRing ring;
        for (const RouteToDest& r : out.routes) {
            if (armed && r.source != state.armed) continue;
            const ui::Color c = source_colour(r.source);
            // Compared by colour, so two slots of one source leave a single entry and the ring is
            // not drawn grey.
            if (std::find(ring.colours.begin(), ring.colours.end(), c) == ring.colours.end()) ring.colours.push_back(c);
        }
        ring.lo = on_dial(param, map(dest, base, lo), base_n);
        ring.hi = on_dial(param, map(dest, base, hi), base_n);
        out.ring = std::move(ring);
    }

    if (armed) {
        const uint8_t a = state.armed;
        std::optional<size_t> held, empty;
        for (size_t i = 0; i < slots.size(); ++i) {
            if (!held && slots[i].destination == dest && slots[i].source == a) held = i;
            if (!empty && slots[i].destination == 0) empty = i;
        }
        // An existing route wins over a free slot, so arming never prepares a duplicate. Its
        // drag_updates stay empty, as only the amount has to move.
        if (held) {
            KnobArm arm;
            // Duplicates (from the pickers or a pasted sound) all go, as the route badge does it.
            if (!(ModRoutePair{a, dest} == state.protected_route))
                arm.click_updates = clear_route_updates(matrix, slots, a, dest);
            arm.amount = matrix.slots[*held].amt.get();
            out.route_arm = std::move(arm);
        } else if (empty) {
            const ModSlotParams& slot = matrix.slots[*empty];
            // A drag starts from 0 because it sets the amount itself; a click gets the same 0.5 as
            // add_route.
            out.route_arm = KnobArm{route_param_updates(slot, a, dest, 0.0f), route_param_updates(slot, a, dest, 0.5f),
                                    slot.amt.get()};
        }
    }

    // A running drag outranks the armed source, which highlights the knob only when there is
    // something to write.
    if (state.dragged != kNoSource) out.drop_highlight = source_colour(state.dragged);
    else if (out.route_arm) out.drop_highlight = source_colour(state.armed);

    if (!out.routes.empty()) {
        const RouteToDest& first = out.routes.front();
        // Left null while armed, so a ring drag cannot edit a slot that belongs to another source.
        if (!armed) out.ring_target = matrix.slots[first.slot].amt.get();
        out.hint = "Drag the ring: " + korvane::params::fmt_mod_source(korvane::params::ModSource(first.source)) +
                   " amount";
        if (state.mod_offsets) out.live_value = on_dial(param, map(dest, base, state.mod_offsets->load(dest)), base_n);
    }
    out.highlighted = is_target_highlighted(state, dest, matrix);
    return out;
}

}  // namespace lumbrel
