#pragma once
// The voice one at a time: the scalar form of the lane kernels (src/engine/voice_lanes_kernel.h),
// which the lane tests hold the product's voices to sample for sample. Only the tests use it.
#include "src/engine/voice.h"

namespace vorlix {

// One frame of an active voice; nothing for an inactive one. The voice may end here. `steps`
// is brought up to date with `frame` by update_voice_frame_steps.
StereoSample render_voice(VoiceState& voice, const VoiceFrame& frame, const VoiceFrameSteps& steps,
                          VoicePublish& publish);

}  // namespace vorlix
