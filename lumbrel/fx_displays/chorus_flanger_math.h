#pragma once
// What the animated chorus and flanger displays plot: each chorus voice's delay over the last
// three seconds, and the flanger's comb response at its current delays. Pure functions.
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/ui/geometry.h"

namespace lumbrel {

struct ChorusValues {
    float rate = 0.0f;    // Hz
    float depth = 0.0f;   // ms
    float delay = 0.0f;   // ms
    float spread = 0.0f;
    float phase = 0.0f;   // per-voice offset, cycles
    float tone = 20000.0f;  // Hz of the wet-tone low-pass
    float drift = 0.0f;
    uint8_t voices = 1;
    bool triangle = false;
};

struct FlangerValues {
    float rate = 0.0f;      // Hz
    float depth = 0.0f;     // ms
    float delay = 0.0f;     // ms
    float feedback = 0.0f;
    float mix = 0.0f;
    float phase = 0.0f;     // right channel's offset, cycles
    float damp = 20000.0f;  // Hz of the loop's damping low-pass
    bool triangle = false;
};

// The modulation oscillator at a phase in cycles: sine, or a triangle that starts at 0 and peaks
// at a quarter cycle.
float mod_oscillator(bool triangle, float phase);

// The graph inside the plot area: left, top, width and height.
struct GraphArea {
    float gl, gt, w, h;
    float bottom() const { return gt + h; }
};
GraphArea chorus_graph(float left, float top, float width, float height);
GraphArea flanger_graph(float left, float top, float width, float height);

// Swept depth limited so that the delay never falls below 1 ms.
float chorus_depth_limit(const ChorusValues& v);
// Voice i's delay over the last three seconds at time t (the right edge is now).
std::vector<ui::Point> chorus_voice_trace(const ChorusValues& v, uint32_t voice, const GraphArea& g, float depth,
                                          float t);
// The y of a delay in ms on the chorus graph (0 ms at the bottom, 40 ms at the top).
float chorus_delay_y(const GraphArea& g, float ms);

// Comb response in dB (floored at -60 dB) for a delay of `delay_samples` at 48 kHz.
float flanger_comb_db(const FlangerValues& v, float freq_hz, float delay_samples);
std::vector<ui::Point> flanger_comb_points(const FlangerValues& v, const GraphArea& g, float delay_samples);

// The left and right delays in samples at time t.
struct FlangerDelays {
    float left, right;
};
FlangerDelays flanger_delays(const FlangerValues& v, float t);
// "notches every 480 Hz", or "mix 0: dry, no comb".
std::string flanger_notch_text(const FlangerValues& v, float left_delay_samples);

}  // namespace lumbrel
