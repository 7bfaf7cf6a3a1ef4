#pragma once
// A pulse train: the oscillator of pulsar synthesis. Each period starts a pulse in which three
// formants each play one pulsaret; masking silences chosen periods, jitter varies the period
// length and a slow random walk gives the stereo offset that the voice adds to its pans.
#include <array>
#include <cstdint>

#include "pulsaret.h"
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

void reset_train(PulseTrain& train, uint32_t seed);
// Starts a new period; `tick_train` calls it at every period boundary.
void begin_pulse(PulseTrain& train, const TrainSettings& settings);
TrainOutput tick_train(PulseTrain& train, const TrainSettings& settings, float sample_rate);

}  // namespace vorlix
