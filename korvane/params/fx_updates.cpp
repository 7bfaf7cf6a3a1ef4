/*
 * Converts between the live effect parameters and plain sound data. Reading walks the table of
 * effect rows and copies plain values into a snapshot. Writing only builds lists of parameter and
 * normalized value pairs; nothing here sets a parameter, so the caller has to apply them. The
 * updates hold raw pointers to parameters the FxParams owns, so it must outlive them.
 */
#include "korvane/params/fx_updates.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "korvane/params/fx_table.h"

namespace korvane::params::fx {
namespace {

std::array<plug::IntParam*, kFxKindCount> slot_params(const FxParams& fx) {
    std::array<plug::IntParam*, kFxKindCount> slots{};
    for (size_t i = 0; i < slots.size(); ++i) slots[i] = fx.order[i].kind.get();
    return slots;
}

// A default outside the divisions is sent as Off.
ParamUpdate sync_default_update(plug::EnumParam& sync) {
    constexpr int kLastDivision = kSyncDivisionCount - 1;
    const int d = sync.default_index();
    // Normalized as index over last index: a default of 5 becomes 5/12 = 0.4167, and Off becomes
    // 0.
    return {&sync, float(d >= 1 && d <= kLastDivision ? d : 0) / float(kLastDivision)};
}

}  // namespace

// The values as set, without host modulation: a copy must not carry the host's offset, which the
// host would add again on top of a paste.
FxSnapshot snapshot_fx_values(const FxParams& fx) {
    FxSnapshot s;
    for_each_sound_row([&](const auto& table, const auto& row) {
        const auto& param = row_param(fx, table, row);
        using Param = std::remove_cvref_t<decltype(param)>;
        // The callback is instantiated per row type, and the snapshot fields differ in type, so if
        // constexpr compiles only the assignment that fits the row's parameter.
        if constexpr (std::is_same_v<Param, plug::FloatParam>) {
            s.*row.field = param.plain_value();
        } else if constexpr (std::is_same_v<Param, plug::EnumParam>) {
            s.*row.field = choice_or_first(int(param.plain_value()), param.variants().size());
        } else if constexpr (std::is_same_v<Param, plug::IntParam>) {
            s.*row.field = uint8_t(param.plain_value());
        } else {
            s.*row.field = param.plain_value() != 0.0f;
        }
    });
    return s;
}

ParamUpdate float_param_update(plug::FloatParam& param, float value) {
    // NaN is replaced before normalizing because it fails every comparison, so a range clamp could
    // let it through. Infinities do go on to normalize.
    const float plain = std::isnan(value) ? param.default_value() : value;
    return {&param, param.range().normalize(plain)};
}

std::vector<ParamUpdate> fx_order_updates(const std::array<plug::IntParam*, kFxKindCount>& slots,
                                          const std::array<int, kFxKindCount>& values) {
    std::vector<ParamUpdate> updates;
    updates.reserve(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        updates.push_back({slots[i], std::clamp(float(values[i]) / 15.0f, 0.0f, 1.0f)});
    }
    return updates;
}

std::vector<ParamUpdate> set_fx_order(const FxParams& fx, std::span<const FxKind> order) {
    std::array<int, kFxKindCount> values{};
    // Kinds are shifted up by one so that 0 can mean an empty slot: Delay is kind 4, stored as 5
    // and sent as 5/15 = 0.3333. All eight slots are written, so a shorter list also clears the
    // old tail; entries past the eighth are ignored and repeats are kept.
    for (size_t i = 0; i < values.size(); ++i) values[i] = i < order.size() ? (int(order[i]) + 1) % 256 : 0;
    return fx_order_updates(slot_params(fx), values);
}

std::vector<ParamUpdate> fx_extra_updates(const FxParams& fx) {
    std::vector<ParamUpdate> updates;
    for (const FxOrderSlot& slot : fx.order) updates.push_back({slot.kind.get(), slot.kind->default_normalized()});
    for_each_fx_row([&](const auto& table, const auto& row) {
        if constexpr (!std::remove_cvref_t<decltype(row)>::kCarried) {
            auto& param = row_param(fx, table, row);
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(param)>, plug::EnumParam>) {
                updates.push_back(sync_default_update(param));  // the syncs are the choices a sound leaves out
            } else {
                updates.push_back({&param, param.default_normalized()});
            }
        }
    });
    return updates;
}

}  // namespace korvane::params::fx
