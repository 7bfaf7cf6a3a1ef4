/*
 * Seeds a pulse train and fixes, once per period, what the coming pulse will be. begin_pulse steps
 * mask_rng three times per pulse whatever the settings, for masking, jitter and the pulse seed,
 * while the stereo walk draws from its own walk_rng. tick_train uses the results until the next
 * period boundary.
 */
#include "src/engine/pulse_train.h"

#include <cmath>

#include "src/engine/dsp_math.h"
#include "src/engine/random.h"

namespace vorlix {
namespace {

using train_detail::bounded_rate;

constexpr float kWalkSegmentSeconds = 0.05f;

}  // namespace

void reset_train(PulseTrain& train, uint32_t seed) {
    train = PulseTrain{};
    // Both states come out odd, because xorshift can never leave a state of 0.
    train.walk_rng = (seed & ~1u) ^ 0x5851F42Du;
    train.mask_rng = seed | 1u;
}

void begin_pulse(PulseTrain& train, const TrainSettings& settings) {
    train.burst_step = (train.burst_step + 1) % 16;

    // The draw is taken in both modes, so switching modes does not shift the sequence.
    const float mask_draw = unit_draw(train.mask_rng);
    // Draws stay below 1, so probability 1 sounds every pulse and 0 sounds none.
    const bool sounds = settings.mask_mode == params::MaskMode::Random
                            ? settings.mask_probability > mask_draw
                            : ((settings.burst_pattern >> train.burst_step) & 1u) != 0;

    const float jitter_draw = unit_draw(train.mask_rng);
    // At jitter 1 the divisor runs from 0.5 to just under 1.5, scaling the rate by 2 down to about
    // 0.67.
    train.period_scale = 1.0f / ((jitter_draw - 0.5f) * clamp_finite(settings.jitter, 0.0f, 1.0f) + 1.0f);

    train.mask_rng = xorshift32(train.mask_rng);

    // The walk moves one segment per 50 ms of pulse time, counted in whole periods.
    train.walk_phase += 1.0f / (bounded_rate(settings.rate_hz) * train.period_scale) / kWalkSegmentSeconds;
    // A reset train has phase 2, so its first pulse lands here and draws both ends.
    if (train.walk_phase >= 2.0f) {
        train.walk_from = signed_draw(train.walk_rng);
        train.walk_to = signed_draw(train.walk_rng);
        train.walk_phase -= std::floor(train.walk_phase);
    } else if (train.walk_phase >= 1.0f) {
        train.walk_from = train.walk_to;
        train.walk_to = signed_draw(train.walk_rng);
        train.walk_phase -= 1.0f;
    }
    train.walk_value = clamp_finite(settings.spread, 0.0f, 1.0f) *
                       (train.walk_from + (train.walk_to - train.walk_from) * raised_cosine_step(train.walk_phase));

    train.sounding = sounds;
    train.wave = settings.shape.wave;
    train.window = settings.shape.window;
    train.pulse_seed = train.mask_rng;
    train.mask_history = uint16_t((train.mask_history << 1) | (sounds ? 1u : 0u));
}

}  // namespace vorlix
