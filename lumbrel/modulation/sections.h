#pragma once
// The envelope and LFO sections: an envelope's curve over its four knobs, and an LFO's shape view
// over its shape selector, rate knob (with the "Sync" toggle when the LFO follows the tempo) and
// delay knob. Pure view builders: every edit leaves as the widgets' `ParamGesture`s, which the
// caller maps into its own message. The "Sync" toggle serves the effect panels too.
#include <optional>

#include "korvane/params/env.h"
#include "korvane/params/lfo.h"
#include "lumbrel/widgets/param_gesture.h"
#include "toolkit/ui/widget.h"

namespace lumbrel {

// The modulation page passes curve height 44, the synth page 92; both use 36 px knobs.
ui::Element<ParamGesture> view_env_section(const korvane::params::EnvParams& env, ui::Color accent, float curve_height,
                                           float knob_size);
ui::Element<ParamGesture> view_env_section_compact(const korvane::params::EnvParams& env, ui::Color accent);

ui::Element<ParamGesture> view_lfo_section(const korvane::params::LfoParams& lfo, ui::Color accent);

// A knob on the rate (free) or on the division itself (synced), with the "Sync" toggle beside it
// when `sync` is given.
ui::Element<ParamGesture> view_knob_with_sync(const korvane::params::LfoParams& lfo, const plug::EnumParam* sync,
                                              std::string label, float size);

// Switches a SyncDivision parameter between Off and the quarter note.
ui::Element<ParamGesture> view_sync_toggle(const plug::EnumParam& sync);

// The knobs of the sections and the play settings: labelled, 11 px texts, the fixed accent, no
// modulation layer.
ui::Element<ParamGesture> section_knob(plug::Param* param, std::string label, float size, bool bipolar = false);

// The division a SyncDivision parameter is on (1..12), or 0 while it is off.
int synced_division(const plug::EnumParam& sync);

}  // namespace lumbrel
