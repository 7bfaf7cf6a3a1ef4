// Gathering the effect values of one frame from the effect parameters, and moving them by the
// modulation matrix's effect destinations. Audio thread; no allocation.
#pragma once

#include <span>

#include "korvane/effects/chain.h"
#include "korvane/params/fx.h"

namespace korvane::effects {

// Advances every effect parameter's smoother by one step (switched-off effects included) and
// returns the frame's values, with the chorus and flanger rates and the delay time replaced by
// their tempo-synced values while a sync is on.
FxFrameValues next_fx_frame_values(params::fx::FxParams& fx, float tempo_bpm);

// The same values for the frames of a block that sync_fx_chain started, kept in the chain. The
// block's first frame steps every smoother; an effect whose smoothers all came to rest keeps the
// values of that frame for the rest of the block (stepping a smoother at rest changes nothing,
// and parameter changes arrive between blocks), so later frames step only the moving ones, and
// none at all while every effect rests.
const FxFrameValues& next_fx_frame_values(params::fx::FxParams& fx, FxChain& chain, float tempo_bpm);

// Moves each value whose destination has a non-zero summed offset; `dest_sums[d]` is the sum for
// effect destination d (modulation destination 16 + d). Shorter spans cover fewer destinations.
void apply_fx_modulation(const params::fx::FxParams& fx, FxFrameValues& values, std::span<const float> dest_sums);

// The frame field that effect destination `dest` moves; null for an unknown destination.
float* fx_dest_field(FxFrameValues& values, uint8_t dest);

}  // namespace korvane::effects
