// The voices' lanes for every x86-64 processor (SSE2).
#define VORLIX_LANES_ISA lanes_baseline
#include "src/engine/voice_lanes_kernel.h"

namespace vorlix::lanes_baseline {

LaneOutput render_poly(VoiceLanes& lanes, Voices& voices, const VoiceFrame& frame, const VoiceFrameSteps& steps,
                       VoicePublish& publish) {
    return render<PolyMaths>(lanes, voices, frame, steps, publish);
}

}  // namespace vorlix::lanes_baseline
