#pragma once
// The modulation page: the two envelopes and two LFOs as source cards (each with its chip to drag
// or arm and the list of where it is routed), the play settings, and the routing card with its
// slot counter, "+ Add" and the routing rows. A pure function of the parameters and ModUiState.
#include <cstdint>
#include <string>

#include "korvane/params/env.h"
#include "korvane/params/lfo.h"
#include "korvane/params/velocity.h"
#include "lumbrel/modulation/interaction.h"

namespace lumbrel {

ui::Element<ModMessage> view_mod_page(const ModUiState& state, const korvane::params::EnvParams& env1,
                                      const korvane::params::EnvParams& env2, const korvane::params::LfoParams& lfo1,
                                      const korvane::params::LfoParams& lfo2, const ModMatrixParams& matrix,
                                      const plug::IntParam& bend_range, const korvane::params::VelocityParams* velocity);

// A card of one of the first four sources, with `section` as its body.
ui::Element<ModMessage> view_source_card(const ModSlots& slots, std::string caption, uint8_t source,
                                         ui::Element<ModMessage> section);

// " → Pitch, Filter Cutoff" for the active routes of `source` (not bypassed, amount finite and not
// zero), each destination once; empty when there are none.
std::string routed_dests_text(const ModSlots& slots, uint8_t source);

}  // namespace lumbrel
