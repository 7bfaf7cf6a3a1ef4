#pragma once
// Preset text: the one serialised form of a sound. A header line "vorlix-preset v1", then 131
// "key = value" lines in a fixed order. The writer is exact; the reader is strict about values and
// lenient about layout (any order, comments, blank lines, white space, display labels, unknown keys).
// Pure; editor thread.
#include <string>
#include <string_view>

#include "framework/params/result.h"
#include "korvane/presets/preset_text.h"
#include "src/presets/sound.h"

namespace vorlix::presets {

using korvane::presets::PresetKeyMap;

std::string write_preset_text(const SoundSnapshot& sound);

// Four number lines: prefix + "attack", "decay", "sustain", "release".
std::string& write_envelope_text(std::string& text, std::string_view prefix, const EnvelopeSnapshot& env);
// "lfo<n>_rate", "_shape", "_sync", "_delay".
std::string& write_lfo_text(std::string& text, int number, const LfoSnapshot& lfo);

// The sound, or the message of the first problem.
plug::Result<SoundSnapshot> parse_preset_text(std::string_view text);

plug::Result<EnvelopeSnapshot> parse_envelope_text(const PresetKeyMap& map, std::string_view prefix);
plug::Result<LfoSnapshot> parse_lfo_text(const PresetKeyMap& map, int number);
plug::Result<FormantSnapshot> parse_formant_text(const PresetKeyMap& map, int number);
plug::Result<ModRoutes> parse_mod_matrix_text(const PresetKeyMap& map);

}  // namespace vorlix::presets
