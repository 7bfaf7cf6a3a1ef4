#pragma once
// The magnitude response drawn by the filter response display: an analogue second-order
// prototype over the logarithmic axis, +12 dB at the plot's top and -48 dB at its bottom.
#include <cstdint>

#include "lumbrel/fx_displays/fx_display.h"

namespace lumbrel {

// Modes as FilterMode: 0 Lowpass, 1 Highpass, 2 Bandpass, 3 Notch; anything else is Lowpass.
// Resonance 0..1 (clamped) gives Q 0.5 .. 20; cutoffs below 20 Hz count as 20 Hz.
float filter_response_magnitude(uint8_t mode, float cutoff_hz, float resonance, float freq_hz);

// The y of a magnitude on the plot, not clamped: 0 dB lies at 0.2 of the height.
float filter_level_y(float magnitude, float top, float height);

// The handle: at the cutoff on the axis and at the response's level there, kept inside the plot.
ui::Point filter_handle_point(const PlotArea& plot, uint8_t mode, float cutoff_hz, float resonance);

}  // namespace lumbrel
