/*
 * Finds effect parameters by destination number, knob place or pad position, and works out plain
 * values from them. The destination list expands into an array of parameter pointers;
 * fx_dest_param indexes it and fx_dest_of searches it by calling fx_dest_param for each number.
 * fx_knobs lays out an effect's knobs from its table and then uses that search to fill in their
 * destinations. fx_modulated_value starts from the same lookup, so these functions share one
 * numbering.
 */
#include "korvane/params/fx_lookup.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "korvane/params/lfo.h"

namespace korvane::params::fx {
namespace {

// Seconds per division at one beat per minute, by SyncDivision index.
constexpr std::array<float, kSyncDivisionCount> kDivisionSeconds = {
    0.0f, 960.0f, 480.0f, 240.0f, 120.0f, 60.0f, 40.0f, 45.0f, 30.0f, 20.0f, 15.0f, 10.0f, 7.5f};

// The knobs in the order the pad axes index them; fx_knobs fills in their destinations.
std::vector<FxKnob> knob_list(const FxParams& fx, FxKind kind) {
    std::vector<FxKnob> knobs;
    with_fx_table(kind, [&](const auto& table) {
        knobs.resize(knob_count(table));
        std::apply([&](const auto&... row) {
            const auto place = [&](const auto& r) {
                // Rows differ in type, so the test must be made at compile time: a knob can only
                // point at a FloatParam.
                if constexpr (std::is_same_v<std::remove_cvref_t<decltype(row_param(fx, table, r))>, plug::FloatParam>) {
                    if (r.knob.label != nullptr) knobs[r.knob.place] = {r.knob.label, &row_param(fx, table, r)};
                }
            };
            (place(row), ...);
        }, table.rows);
    });
    return knobs;
}

}  // namespace

plug::FloatParam* fx_dest_param(const FxParams& fx, FxDest dest) {
#define KORVANE_FX_PARAM(group, member, field) fx.group.member.get(),
    const std::array<plug::FloatParam*, kFxDestCount> params = {KORVANE_FX_DESTINATIONS(KORVANE_FX_PARAM)};
#undef KORVANE_FX_PARAM
    return dest < kFxDestCount ? params[dest] : nullptr;
}

FxDest fx_dest_of(const FxParams& fx, const plug::Param* param) {
    for (FxDest d = 0; d < kFxDestCount; ++d) {
        if (fx_dest_param(fx, d) == param) return d;
    }
    return kNoFxDest;
}

std::vector<FxKnob> fx_knobs(const FxParams& fx, FxKind kind) {
    std::vector<FxKnob> knobs = knob_list(fx, kind);
    for (FxKnob& knob : knobs) knob.dest = fx_dest_of(fx, knob.param);
    return knobs;
}

std::pair<uint32_t, uint32_t> fx_pad_axes(const FxParams& fx, FxKind kind) {
    const auto k = std::min<size_t>(size_t(kind), kFxKindCount - 1);
    const int n = int(kFxKnobCounts[k]);
    const FxPadAxes& pad = fx.pads[k];
    const uint32_t x = uint32_t(std::clamp(pad.x->value(), 0, n - 1));
    uint32_t y = uint32_t(std::clamp(pad.y->value(), 0, n - 1));
    // The x axis wins and y moves on, wrapping at the end: with three knobs and both axes at 2, y
    // becomes 0.
    if (x == y) y = (x + 1) % uint32_t(n);
    return {x, y};
}

float fx_modulated_value(const FxParams& fx, FxDest dest, float value, float offset) {
    const plug::FloatParam* param = fx_dest_param(fx, dest);
    if (param == nullptr) return value;
    const plug::FloatRange& range = param->range();
    // The offset is added in normalised space, so the same offset covers the same share of any
    // range, skewed or not.
    const float v = std::clamp(range.normalize(value) + offset, 0.0f, 1.0f);
    // NaN offsets leave the value where it was.
    return std::isnan(v) ? range.clamp(value) : range.unnormalize(v);
}

std::optional<float> synced_delay_time(const DelayParams& delay, float bpm) {
    const int s = delay.sync->index();
    if (s < 1 || s >= kSyncDivisionCount) return std::nullopt;
    const float tempo = std::isnan(bpm) ? 1.0f : std::max(bpm, 1.0f);
    // Index 5 at 120 bpm gives 60 / 120 = 0.5 s; index 1 gives 8 s, which the clamp cuts to the
    // range's 2 s.
    const float t = kDivisionSeconds[size_t(s)] / tempo;
    const plug::FloatRange& range = delay.time->range();
    return std::clamp(t, range.unnormalize(0.0f), range.unnormalize(1.0f));
}

}  // namespace korvane::params::fx
