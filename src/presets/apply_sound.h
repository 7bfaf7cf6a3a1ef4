#pragma once
// Turning a sound into the ordered parameter updates that load it, and sending them to the host
// as gestures. Editor thread. The caller raises the reset request after sending.
#include <cstdint>
#include <vector>

#include "framework/plugin.h"
#include "korvane/params/fx.h"
#include "korvane/params/param_update.h"
#include "src/presets/sound.h"

namespace vorlix::presets {

using korvane::params::ParamUpdate;

// Every parameter the sound defines, the effect switches that follow from it and the effect
// settings a sound does not carry back at their defaults; then, unless `preset` is 255 (a pasted
// sound), the "Preset" parameter. Reads `params` only for the parameter objects and their ranges.
// A value that is not a number is sent as the parameter's default, so that a pasted "nan" never
// reaches the host; infinities clamp to the range's ends.
std::vector<ParamUpdate> sound_param_updates(params::InstrumentParams& params, const SoundSnapshot& sound,
                                             uint8_t preset);

// The same parameters, in the same order, each at its current value ("Preset" included): the
// updates that bring the sound of this moment back exactly, edits the sound text would not keep
// (an effect switched off while mixed in) included.
std::vector<ParamUpdate> current_sound_updates(params::InstrumentParams& params);

// The effect part: the 58 values, the eight On switches, then the chain order, syncs and pre-delay.
std::vector<ParamUpdate> fx_param_updates(korvane::params::fx::FxParams& fx, const FxSnapshot& sound_fx,
                                          const ModRoutes& routes);

// Each update as one complete gesture (begin, set, end), strictly in list order, all in one batch:
// the audio thread takes them in one block.
void set_params_with_gestures(plug::GuiContext& context, std::vector<ParamUpdate> updates);

}  // namespace vorlix::presets
