#pragma once
// The message every parameter widget sends. Widgets never write a parameter: the editor passes
// gestures on to the host, which sets the value and records automation.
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

}  // namespace lumbrel
