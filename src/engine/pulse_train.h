#pragma once
// A pulse train: the oscillator of pulsar synthesis. Each period starts a pulse in which three
// formants each play one pulsaret; masking silences chosen periods, jitter varies the period
// length and a slow random walk gives the stereo offset that the voice adds to its pans.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "src/engine/pulsaret.h"
#include "src/params/enums.h"

namespace vorlix {

inline constexpr int kFormantCount = 3;

struct PulseTrain {
    double phase = 0.0;        // in periods, 0 <= phase < 1
    uint32_t burst_step = 15;  // step of the current period in the 16-step pattern
    float period_scale = 1.0f;
    std::array<float, kFormantCount> formant_phase{1.0f, 1.0f, 1.0f};  // a formant sounds while below 1
    float walk_value = 0.0f;  // already scaled by the spread
    float walk_phase = 2.0f;  // in segments
    float walk_from = 0.0f;
    float walk_to = 0.0f;
    uint32_t walk_rng = 0;
    uint32_t pulse_seed = 0;
    uint32_t mask_rng = 1;
    uint16_t mask_history = 0;  // newest decision in bit 0, 1 = sounded
    params::Wave wave = params::Wave::Sine;        // latched per pulse
    params::Window window = params::Window::Gauss;  // latched per pulse
    bool sounding = false;
    bool started = false;
};

// The per-sample inputs that the voice builds.
struct TrainSettings {
    params::MaskMode mask_mode = params::MaskMode::Burst;
    uint16_t burst_pattern = 0xFFFF;  // bit k set: step k sounds
    float mask_probability = 1.0f;
    PulsaretShape shape;              // its wave and window are latched per pulse
    float rate_hz = 100.0f;           // before jitter
    std::array<float, kFormantCount> formant_hz{};
    float jitter = 0.0f;
    float spread = 0.0f;
    // The formants whose samples are wanted (bit k: formant k); the others read 0 but keep time.
    uint8_t formant_mask = 0b111;
};

struct TrainOutput {
    std::array<float, kFormantCount> samples{};  // 0 for a silent formant
    float walk = 0.0f;
};

// What a train derives from its inputs by division, kept so that it is recomputed only when those
// inputs change (within a period they rarely do). Not part of the train's state: a fresh cache
// gives the same results.
struct TrainCache {
    static constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
    float sample_rate = kNone;  // the rate everything below was derived at
    float period_rate = kNone;  // rate × period scale
    double increment = 0.0;     // period_rate / sample_rate, in periods per sample
    std::array<float, kFormantCount> wave_hz{kNone, kNone, kNone};     // effective formant × cycles
    std::array<PulsaretFade, kFormantCount> fade{};                     // pulsaret_fade of wave_hz
};

void reset_train(PulseTrain& train, uint32_t seed);
// Starts a new period; `tick_train` calls it at every period boundary.
void begin_pulse(PulseTrain& train, const TrainSettings& settings);

namespace train_detail {

inline constexpr float kMinRate = 0.001f;

// A pulsaret never outlasts its period: a formant below the period rate plays at that rate.
// A formant frequency that is not a number is ignored.
inline float effective_formant_hz(float formant_hz, float period_rate) {
    return formant_hz > period_rate ? formant_hz : period_rate;
}

// The rate, at least kMinRate; not a number counts as kMinRate.
inline float bounded_rate(float rate_hz) { return rate_hz > kMinRate ? rate_hz : kMinRate; }

}  // namespace train_detail

// Advances the train by one sample and evaluates its sounding formants; `cache` belongs to this
// train and is kept between calls.
inline TrainOutput tick_train(PulseTrain& train, TrainCache& cache, const TrainSettings& settings,
                              float sample_rate) {
    using namespace train_detail;
    if (!(sample_rate == cache.sample_rate)) {
        cache = TrainCache{};
        cache.sample_rate = sample_rate;
    }
    const float rate = bounded_rate(settings.rate_hz);

    if (!train.started) {
        train.started = true;
        train.phase = 0.0;
        begin_pulse(train, settings);
        train.formant_phase = {0.0f, 0.0f, 0.0f};
    } else {
        const float period_rate = rate * train.period_scale;
        if (!(period_rate == cache.period_rate)) {
            cache.period_rate = period_rate;
            cache.increment = double(period_rate) / double(sample_rate);
        }
        const double increment = cache.increment;
        train.phase += increment;
        if (train.phase < 1.0) {
            for (int k = 0; k < kFormantCount; ++k) {
                const float formant_hz = effective_formant_hz(settings.formant_hz[k], period_rate);
                train.formant_phase[k] += formant_hz / sample_rate;
            }
        } else {
            // Start the new pulse's formants at the boundary's exact sub-sample position.
            train.phase -= std::floor(train.phase);
            const float past = float(train.phase / increment);
            begin_pulse(train, settings);
            const float new_period_rate = rate * train.period_scale;
            for (int k = 0; k < kFormantCount; ++k) {
                train.formant_phase[k] =
                    past * effective_formant_hz(settings.formant_hz[k], new_period_rate) / sample_rate;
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
                const float formant_hz = effective_formant_hz(settings.formant_hz[k], period_rate);
                const float wave_hz = formant_hz * shape.cycles;
                if (!(wave_hz == cache.wave_hz[k])) {
                    cache.wave_hz[k] = wave_hz;
                    cache.fade[k] = pulsaret_fade(wave_hz, sample_rate);
                }
                out.samples[k] = evaluate_pulsaret(shape, train.formant_phase[k], formant_hz, cache.fade[k],
                                                   train.pulse_seed ^ uint32_t(k));
            }
        }
    }
    return out;
}

}  // namespace vorlix
