#pragma once
// The pulsaret: a few cycles of a waveform under a window, the grain that a pulse train emits at
// the start of each period. Pure; the voices and the editor's displays call the same function.
#include <cstdint>

#include "src/params/enums.h"

namespace vorlix {

struct PulsaretShape {
    float cycles = 3.0f;  // waveform cycles inside one pulsaret, 0.5..16
    float skew = 0.0f;    // the window's centre, -1..1; 0 is centred
    params::Wave wave = params::Wave::Sine;
    params::Window window = params::Window::Gauss;
};

// What the editor's displays pass, so that they draw what the voices play.
inline constexpr float kDisplaySampleRate = 1e9f;
inline constexpr uint32_t kDisplaySeed = 0x5EED1234u;

// One cell of the Noise wave's value noise, within [-1, 1).
float noise_cell(uint32_t n, uint32_t seed);

// One sample at `phase` (0 at the start of the pulsaret, 1 at its end) of a pulsaret played at
// `formant_hz`; 0 outside [0, 1). `seed` selects the Noise wave's pattern.
float evaluate_pulsaret(const PulsaretShape& shape, float phase, float formant_hz, float sample_rate, uint32_t seed);

}  // namespace vorlix
