#include "lumbrel/widgets/param_gesture.h"

#include <algorithm>
#include <cmath>

namespace lumbrel {
namespace {

// An enumeration index outside its variants counts as the first.
float enum_index(const plug::Param& p, float index) {
    const auto& e = static_cast<const plug::EnumParam&>(p);
    return index >= 0.0f && index < float(e.variant_count()) ? index : 0.0f;
}

}  // namespace

float stepped_plain(const plug::Param& param, float normalized) {
    const float plain = param.normalized_to_plain(normalized);
    return param.kind() == plug::ParamKind::Enum ? enum_index(param, plain) : plain;
}

float unmodulated_plain(const plug::Param& param) {
    const float plain = param.plain_value();
    return param.kind() == plug::ParamKind::Enum ? enum_index(param, plain) : plain;
}

bool same_plain(const plug::Param& param, float a, float b) {
    const float span = std::fabs(param.normalized_to_plain(1.0f) - param.normalized_to_plain(0.0f));
    return std::fabs(a - b) <= 1e-5f * std::max(std::fabs(a), std::fabs(b)) + 1e-7f * span;
}

std::optional<ParamGesture> set_if_changed(ParamRef target, float normalized) {
    if (std::isnan(normalized)) return std::nullopt;  // never send the host a value that is not a number
    const plug::Param& p = *target.param;
    const float plain = stepped_plain(p, normalized);
    if (plain == unmodulated_plain(p)) return std::nullopt;  // NaN never compares equal
    // A skewed range does not give back the very same plain value through a normalised one:
    // the same normalised value counts as unchanged too.
    const float stepped = p.plain_to_normalized(plain);
    if (stepped == p.normalized_value()) return std::nullopt;
    return ParamGesture::set(target, stepped);
}

bool restored_since(const plug::Param& param, uint32_t& seen) {
    const uint32_t restores = param.restores();
    if (restores == seen) return false;
    seen = restores;
    return true;
}

bool follow_restore(const plug::Param& param, float& value, uint32_t& seen) {
    if (!restored_since(param, seen)) return false;
    value = param.normalized_value();
    return true;
}

}  // namespace lumbrel
