#pragma once
// The modulation layer of a knob whose parameter is a modulation destination, worked out from the
// slots and the interaction state: the ring of the routed range, the live dot, the drop highlight,
// what an armed source's click or drag writes, the ring drag target and the hint of the route
// tooltip. Pure: the modulated-knob view only copies it into the knob record.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "korvane/params/fx.h"
#include "lumbrel/modulation/interaction.h"
#include "toolkit/ui/color.h"

namespace lumbrel {

// The plain value a destination's parameter takes when `base` is moved by the offset `u`: the
// voice destinations' own rules, or, for effect destinations, the effect parameter's normalised
// base plus `u`.
struct ModValueMap {
    const korvane::params::fx::FxParams* fx = nullptr;  // needed for effect destinations only
    float operator()(uint8_t dest, float base, float u) const;
};

// The voice destinations' rule (Filter Cutoff, Rate and the formants scale by 2^(4u) ...).
float map_voice_mod_value(uint8_t dest, float base, float u);

struct KnobRing {
    std::vector<ui::Color> colours;  // one colour draws in it, several in grey
    float lo = 0.0f;                 // normalised, 0..1
    float hi = 0.0f;
};

struct KnobArm {
    std::vector<ParamUpdate> drag_updates;   // sent as SetOnce once a drag passes 3 px
    std::vector<ParamUpdate> click_updates;  // sent as SetOnce on a click
    plug::FloatParam* amount = nullptr;      // dragged after `drag_updates`
};

struct KnobDecoration {
    std::optional<KnobRing> ring;
    std::optional<KnobArm> route_arm;
    std::optional<float> live_value;  // normalised, 0..1
    plug::FloatParam* ring_target = nullptr;
    std::optional<ui::Color> drop_highlight;
    bool highlighted = false;
    std::optional<std::string> hint;
    std::vector<RouteToDest> routes;  // every non-empty slot to the destination, bypassed or not
};

KnobDecoration decorate_mod_knob(const ModUiState& state, const ModMatrixParams& matrix,
                                 const plug::FloatParam& param, uint8_t dest, const ModValueMap& map);

}  // namespace lumbrel
