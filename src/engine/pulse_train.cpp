#include "pulse_train.h"

#include <cmath>

#include "dsp_math.h"
#include "random.h"

namespace vorlix {
namespace {

constexpr float kMinRate = 0.001f;
constexpr float kWalkSegmentSeconds = 0.05f;

// A pulsaret never outlasts its period: a formant below the period rate plays at that rate.
// A formant frequency that is not a number is ignored.
float effective_formant_hz(float formant_hz, float period_rate) {
    return formant_hz > period_rate ? formant_hz : period_rate;
}

// The rate, at least kMinRate; not a number counts as kMinRate.
float bounded_rate(float rate_hz) { return rate_hz > kMinRate ? rate_hz : kMinRate; }

}  // namespace

void reset_train(PulseTrain& train, uint32_t seed) {
    train = PulseTrain{};
    train.walk_rng = (seed & ~1u) ^ 0x5851F42Du;
    train.mask_rng = seed | 1u;
}

void begin_pulse(PulseTrain& train, const TrainSettings& settings) {
    train.burst_step = (train.burst_step + 1) % 16;

    // The draw is taken in both modes, so switching modes does not shift the sequence.
    const float mask_draw = unit_draw(train.mask_rng);
    const bool sounds = settings.mask_mode == params::MaskMode::Random
                            ? settings.mask_probability > mask_draw
                            : ((settings.burst_pattern >> train.burst_step) & 1u) != 0;

    const float jitter_draw = unit_draw(train.mask_rng);
    train.period_scale = 1.0f / ((jitter_draw - 0.5f) * clamp_finite(settings.jitter, 0.0f, 1.0f) + 1.0f);

    train.mask_rng = xorshift32(train.mask_rng);

    // The walk moves one segment per 50 ms of pulse time, counted in whole periods.
    train.walk_phase += 1.0f / (bounded_rate(settings.rate_hz) * train.period_scale) / kWalkSegmentSeconds;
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

TrainOutput tick_train(PulseTrain& train, const TrainSettings& settings, float sample_rate) {
    const float rate = bounded_rate(settings.rate_hz);

    if (!train.started) {
        train.started = true;
        train.phase = 0.0;
        begin_pulse(train, settings);
        train.formant_phase = {0.0f, 0.0f, 0.0f};
    } else {
        const double increment = double(rate * train.period_scale) / double(sample_rate);
        train.phase += increment;
        if (train.phase < 1.0) {
            const float period_rate = rate * train.period_scale;
            for (int k = 0; k < kFormantCount; ++k) {
                train.formant_phase[k] += effective_formant_hz(settings.formant_hz[k], period_rate) / sample_rate;
            }
        } else {
            // Start the new pulse's formants at the boundary's exact sub-sample position.
            train.phase -= std::floor(train.phase);
            const float past = float(train.phase / increment);
            begin_pulse(train, settings);
            const float period_rate = rate * train.period_scale;
            for (int k = 0; k < kFormantCount; ++k) {
                train.formant_phase[k] = past * effective_formant_hz(settings.formant_hz[k], period_rate) / sample_rate;
            }
        }
    }

    TrainOutput out;
    out.walk = train.walk_value;
    if (train.sounding) {
        PulsaretShape shape = settings.shape;
        shape.wave = train.wave;
        shape.window = train.window;
        const float period_rate = rate * train.period_scale;
        for (int k = 0; k < kFormantCount; ++k) {
            if (train.formant_phase[k] < 1.0f && ((settings.formant_mask >> k) & 1u) != 0) {
                out.samples[k] = evaluate_pulsaret(shape, train.formant_phase[k],
                                                   effective_formant_hz(settings.formant_hz[k], period_rate),
                                                   sample_rate, train.pulse_seed ^ uint32_t(k));
            }
        }
    }
    return out;
}

}  // namespace vorlix
