#pragma once
// The message every parameter widget sends. Widgets never write a parameter: the editor passes
// gestures on to the host, which sets the value and records automation.
#include <optional>

#include "framework/params/param.h"

namespace lumbrel {

// One parameter of any kind; `param->kind()` tells float, integer, boolean or enumeration.
struct ParamRef {
    plug::Param* param = nullptr;

    plug::ParamKind kind() const { return param->kind(); }
    friend bool operator==(const ParamRef& a, const ParamRef& b) { return a.param == b.param; }
};

struct ParamGesture {
    enum class Kind : uint8_t { Begin, Set, End, SetOnce };

    Kind kind = Kind::Begin;
    ParamRef target;
    float normalized = 0.0f;  // Set and SetOnce only

    static ParamGesture begin(ParamRef p) { return {Kind::Begin, p, 0.0f}; }
    static ParamGesture set(ParamRef p, float normalized) { return {Kind::Set, p, normalized}; }
    static ParamGesture end(ParamRef p) { return {Kind::End, p, 0.0f}; }
    static ParamGesture set_once(ParamRef p, float normalized) { return {Kind::SetOnce, p, normalized}; }

    friend bool operator==(const ParamGesture&, const ParamGesture&) = default;
};

// The plain value a normalised value steps to: the range's conversion (integers and enumerations
// round to a whole value; an enumeration index outside its variants counts as the first).
float stepped_plain(const plug::Param& param, float normalized);
// The parameter's own plain value without host modulation, read the same way.
float unmodulated_plain(const plug::Param& param);

// Whether two plain values of `param` are the same setting: a value that went through a skewed
// range's normalised form and back differs by a few ulps, far below anything a control can set.
bool same_plain(const plug::Param& param, float a, float b);

// The Set that moves `target` to `normalized`, or nothing when the stepped value equals the
// unmodulated one (a value that is not a number never counts as equal). Its value is the stepped
// value's normalised form, not the input.
std::optional<ParamGesture> set_if_changed(ParamRef target, float normalized);

// A saved state restored over a parameter supersedes an open drag of it: the drag goes on from
// the restored value, and nothing it reached before comes back. `seen` is the parameter's
// `restores()` when the drag last looked; both bring it up to date.
// Whether a restore came since.
bool restored_since(const plug::Param& param, uint32_t& seen);
// As `restored_since`; on a restore `value` becomes the parameter's normalised value.
bool follow_restore(const plug::Param& param, float& value, uint32_t& seen);

// The helpers every parameter widget uses; `out` is a toolkit shell or anything with
// `publish(ParamGesture)`. Neither opens a gesture: the caller has sent Begin.
template <class Out>
bool gesture_set_normalized(Out& out, ParamRef target, float normalized) {
    auto set = set_if_changed(target, normalized);
    if (set) out.publish(*set);
    return set.has_value();
}

// Begin, Set to the default when that differs from the current value, End.
template <class Out>
void gesture_reset_default(Out& out, ParamRef target) {
    out.publish(ParamGesture::begin(target));
    const plug::Param& p = *target.param;
    gesture_set_normalized(out, target, p.plain_to_normalized(p.default_plain()));
    out.publish(ParamGesture::end(target));
}

}  // namespace lumbrel
