#pragma once
// What each effect's panel holds: its display record with the values it shows, and its controls
// in order (label, kind of cell, parameter, modulation destination). A pure function of the
// parameters and the modulation lookup; the panel view turns it into widgets.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "korvane/params/fx.h"
#include "korvane/params/fx_lookup.h"
#include "lumbrel/fx_displays/chorus_flanger_view.h"
#include "lumbrel/fx_displays/delay_taps.h"
#include "lumbrel/fx_displays/distortion_view.h"
#include "lumbrel/fx_displays/eq_curve.h"
#include "lumbrel/fx_displays/filter_response.h"
#include "lumbrel/fx_displays/reverb_echo.h"
#include "lumbrel/fx_displays/rotary_pad.h"

namespace lumbrel {

using korvane::params::fx::FxKind;
using korvane::params::fx::FxParams;

// The normalised modulated value of an effect destination 0..22 while a route moves it, else none.
using FxModValueLookup = std::function<std::optional<float>(uint8_t)>;

using FxDisplay = std::variant<FilterResponseView, DistortionView, ChorusView, FlangerView, DelayTapsView,
                               ReverbEchoView, EqCurveView, RotaryPadView>;

struct FxControl {
    enum class Cell : uint8_t {
        PlainKnob,
        ModKnob,    // through the knob factory, for `dest`
        Segmented,  // one strip of `options`, `width` px wide
        Model,      // the "Model" pick list over an enumeration
        Rate,       // the rate or time knob with its "Sync" toggle over `sync`
        Shape,      // the sine / triangle selector
    };
    Cell cell = Cell::PlainKnob;
    std::string label;
    plug::Param* param = nullptr;
    uint8_t dest = korvane::params::fx::kNoFxDest;
    bool bipolar = false;
    float width = 0.0f;
    std::vector<std::string_view> options;  // literals: the strip keeps views of them
    plug::EnumParam* sync = nullptr;
};

struct FxPanelModel {
    FxDisplay display;
    std::vector<FxControl> controls;
};

// The effect's Mix: the rack row's knob and the XY pad's wheel.
plug::FloatParam& fx_mix_param(const FxParams& fx, FxKind kind);

// A display's value of the parameter of destination `dest`: the modulated value while a route
// moves it, else the current value.
float fx_display_value(const FxParams& fx, const FxModValueLookup& mod_value, uint8_t dest);

FxPanelModel fx_panel_model(FxKind kind, const FxParams& fx, const FxModValueLookup& mod_value, ui::Color accent,
                            const RotorAngles& rotor);

}  // namespace lumbrel
