#pragma once
// What the LFO views plot: the shapes as the preview draws them, the icons of the shape selector,
// and how many cycles the preview shows for a rate.
#include <cstdint>

namespace lumbrel {

// One cycle of `shape` (LfoShape 0..5; other values draw as Sine) at phase f in 0..1; `cycle`
// seeds the sample-and-hold step, so the preview is the same on every redraw.
float lfo_shape_value(uint8_t shape, float f, int64_t cycle);

// The selector's icon of `shape` at t in 0..1.
float lfo_shape_icon(uint8_t shape, float t);

// 2 cycles at 0.25 Hz and below, 3 at 1 Hz, up to 8 at 32 Hz and above.
float lfo_cycles_shown(float rate_hz);

}  // namespace lumbrel
