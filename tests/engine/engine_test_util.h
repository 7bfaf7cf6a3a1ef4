#pragma once
// One-off forms of the engine's per-sample steps for tests: each works out afresh what the engine
// keeps between samples.
#include "src/engine/modulation.h"
#include "src/engine/pulse_train.h"
#include "src/engine/voice.h"
#include "src/engine/voice_lanes.h"
#include "tests/engine/reference_voice.h"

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

// The voices one by one through render_voice, each voice's output in its lane: the scalar path that
// the lanes are held to. Keeps the lanes in step, since the plug-in loads and stores them.
inline LaneOutput render_voices_one_by_one(VoiceLanes& lanes, Voices& voices, const VoiceFrame& frame,
                                           const VoiceFrameSteps& steps, VoicePublish& publish) {
    store_voice_lanes(lanes, voices);
    LaneOutput out;
    for (int k = 0; k < kVoiceCount; ++k) {
        const StereoSample s = render_voice(voices[size_t(k)], frame, steps, publish);
        out.left[k] = s.left;
        out.right[k] = s.right;
    }
    load_voice_lanes(lanes, voices);
    return out;
}

inline float tick_lfo(LfoState& lfo, const LfoFrame& frame, float offset, float time) {
    return lfo_output(lfo, frame, advance_lfo(lfo, frame, lfo_offset_turns(offset)), time);
}

}  // namespace vorlix
