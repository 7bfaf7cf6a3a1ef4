#pragma once
// One-off forms of the engine's per-sample steps for tests: each works out afresh what the engine
// keeps between samples.
#include "src/engine/modulation.h"
#include "src/engine/pulse_train.h"
#include "src/engine/voice.h"

namespace vorlix {

inline TrainOutput tick_train(PulseTrain& train, const TrainSettings& settings, float sample_rate) {
    TrainCache cache;
    return tick_train(train, cache, settings, sample_rate);
}

inline StereoSample render_voice(VoiceState& voice, const VoiceFrame& frame, VoicePublish& publish) {
    VoiceFrameSteps steps;
    update_voice_frame_steps(steps, frame);
    return render_voice(voice, frame, steps, publish);
}

inline float tick_lfo(LfoState& lfo, const LfoFrame& frame, float offset, float time) {
    return lfo_output(lfo, frame, advance_lfo(lfo, frame, lfo_offset_turns(offset)), time);
}

}  // namespace vorlix
