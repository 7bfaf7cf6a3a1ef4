// The voices' lanes for processors with AVX2 and FMA (built with those instructions enabled).
#define VORLIX_LANES_ISA lanes_avx2
#include "src/engine/voice_lanes_kernel.h"

namespace vorlix::lanes_avx2 {

LaneOutput render_poly(VoiceLanes& lanes, Voices& voices, const VoiceFrame& frame, const VoiceFrameSteps& steps,
                       VoicePublish& publish) {
    return render<PolyMaths>(lanes, voices, frame, steps, publish);
}

}  // namespace vorlix::lanes_avx2
