#pragma once
// The 58 effect lines of preset text: written in a fixed order, read with 14 required keys and
// defaults for the other 44.
#include <string>

#include "framework/params/result.h"
#include "korvane/params/fx_snapshot.h"
#include "korvane/presets/preset_text.h"

namespace korvane::presets {

// Appends the 58 effect lines. An effect filter mode outside the four modes is written "Lowpass".
std::string& write_fx_text(std::string& text, const params::fx::FxSnapshot& fx);

// The effect values, or the message of the first problem in key order.
plug::Result<params::fx::FxSnapshot> parse_fx_text(const PresetKeyMap& map);

}  // namespace korvane::presets
