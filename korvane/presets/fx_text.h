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

std::string& write_mod_shape_line(std::string& text, std::string_view key, uint8_t shape);

// The reader of one enumerated effect key ("dist_shape", "chorus_shape", "flanger_shape",
// "delay_type", "reverb_type", "fxfilter_mode", "rotary_speed"); missing keys take `fallback`.
plug::Result<uint8_t> parse_fx_enum_key(const PresetKeyMap& map, std::string_view key, uint8_t fallback);

}  // namespace korvane::presets
