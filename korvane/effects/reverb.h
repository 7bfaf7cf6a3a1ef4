// The Reverb: three complete reverberators behind a shared stereo pre-delay. Room is a
// parallel-comb network, Hall an eight-line feedback delay network with a Hadamard mix and
// modulated lines, Plate a two-half plate tank designed at 29761 Hz. Switching the type
// crossfades the input while the old network rings out.
//
// Every value written into a line and every lowpass state is flushed (zero, subnormal,
// infinite and NaN become 0), so nothing of the kind persists in the networks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "korvane/effects/delay_line.h"
#include "korvane/effects/stereo.h"
#include "korvane/lanes.h"
#include "korvane/params/fx_types.h"

namespace korvane::effects {

using params::fx::ReverbType;

// A line read at a fixed delay of `delay` samples.
struct FixedLine {
    DelayLine line;
    uint32_t delay = 2;
};

// The networks read (and the Room and Hall write) their lines this many frames at a time; no read
// reaches back fewer frames.
inline constexpr uint32_t kReverbBlock = 4;

inline constexpr size_t kRoomCombCount = 16;     // 8 for the left output, then 8 for the right
inline constexpr size_t kRoomAllpassCount = 8;  // 4 stages of a left and a right allpass

struct RoomNetwork {
    // Every comb and allpass line is a column of `stride` floats: a ring of a power-of-two length,
    // indexed by one running position masked to it, then kReverbBlock slots repeating the ring's
    // first ones, so that a block of successive samples always lies side by side. Column i of the
    // combs starts at comb_lines[i * comb_stride]; the allpasses' column 2 * stage + side likewise.
    std::vector<float> comb_lines, allpass_lines;
    uint32_t comb_mask = 0, allpass_mask = 0;      // slots of a ring - 1
    uint32_t comb_stride = 0, allpass_stride = 0;  // ring slots + kReverbBlock
    uint32_t position = 0;                         // this frame's slot, before masking
    std::array<uint32_t, kRoomCombCount> comb_delay{};
    std::array<uint32_t, kRoomAllpassCount> allpass_delay{};
    float output_gain = 0.0f;
    // Each comb's damping lowpass and its feedback: state' = (1 - pole) y + pole state, fed back
    // g ((1 - blend) state' + blend y). The weights 1 - pole and 1 - blend are kept beside them.
    alignas(16) std::array<float, kRoomCombCount> comb_state{};
    alignas(16) std::array<float, kRoomCombCount> comb_g{}, comb_blend{}, comb_pole{};
    alignas(16) std::array<float, kRoomCombCount> comb_unblend{}, comb_unpole{};
    // The block's comb reads (taken at its first frame) and writes (put into the lines at its
    // last), frame after frame. The allpasses read only the combs' lines, so the block's first frame
    // also runs them for the whole block, leaving each frame's left and right output before the
    // gain in `outputs`.
    alignas(16) std::array<float, kReverbBlock * kRoomCombCount> comb_read{}, comb_written{};
    alignas(16) std::array<float, kReverbBlock * 2> outputs{};
};

inline constexpr size_t kHallLineCount = 8;

// The eight lines' modulation and damping run side by side in vector lanes: lane k of each array
// belongs to line k. The input allpasses' lines (column 2 * stage + side) and the eight delay lines
// are columns of two rings laid out as the Room's, indexed by one running position; as there, their
// writes wait for a block's last frame, and no read reaches back fewer than a block's frames.
struct HallNetwork {
    std::vector<float> input_lines, lines;
    uint32_t input_mask = 0, line_mask = 0;      // slots of a ring - 1
    uint32_t input_stride = 0, line_stride = 0;  // ring slots + kReverbBlock
    uint32_t position = 0;                       // this frame's slot, before masking
    std::array<uint32_t, kHallLineCount> input_delay{};
    std::array<uint32_t, kHallLineCount> line_base{};  // prime base delays in samples
    alignas(16) std::array<float, 8> base{};           // the base delays as floats
    alignas(16) std::array<float, 8> longest{};        // the longest fractional read of each line
    alignas(16) std::array<float, 8> x{}, y{};         // modulation phasors
    alignas(16) std::array<float, 8> rot_cos{}, rot_sin{};  // their steps
    uint32_t renorm = 0;
    alignas(16) std::array<float, 8> state{};  // damping lowpass states
    alignas(16) std::array<float, 8> g{}, blend{}, pole{};
    float depth = 0.0f;  // samples
    float output_gain = 0.0f;
    // The block's writes, frame after frame.
    alignas(16) std::array<float, kReverbBlock * kHallLineCount> input_written{}, line_written{};
};

struct PlateTankHalf {
    DelayLine ap1;  // modulated allpass
    uint32_t d1 = 2;
    FixedLine line2;
    float damp = 0.0f;
    FixedLine ap3;
    float dd2 = 0.5f;  // decay diffusion 2
    FixedLine line4;
    float output = 0.0f;
};

struct PlateTap {
    uint8_t line;       // 0..2: half A's lines 2, 3, 4; 3..5 the same of half B
    uint32_t position;  // age
    float weight;
};
using PlateTaps = std::array<PlateTap, 7>;

struct PlateCoefficients {
    float decay = 0.0f;
    float blend = 0.0f;
    float pole = 0.0f;
};

struct PlateNetwork {
    std::array<FixedLine, 4> input;
    PlateTankHalf a, b;
    PlateTaps left{}, right{};
    float x = 0.0f, y = 1.0f;
    float rot_cos = 1.0f, rot_sin = 0.0f;
    uint32_t renorm = 0;
    float depth = 0.0f;
    PlateCoefficients coefs;
    float output_gain = 0.0f;
    // The taps are summed a block of frames at a time, at its first frame: this frame's place in
    // the count, and each frame's left and right sum.
    uint32_t position = 0;
    alignas(16) std::array<float, kReverbBlock * 2> outputs{};
};

struct Reverb {
    RoomNetwork room;
    HallNetwork hall;
    PlateNetwork plate;
    // The pre-delay lines of both channels in one ring of a power-of-two length: slot s holds the
    // left and the right sample side by side. It holds `predelay_slots` frames as far as reads go.
    std::vector<float> predelay_ring;
    uint32_t predelay_mask = 0;      // slots of the ring - 1
    uint32_t predelay_position = 0;  // the slot of the next write, before masking
    uint32_t predelay_slots = 8;
    uint32_t predelay = 0;  // target pre-delay in samples
    uint32_t tap_a = 0, tap_b = 0;
    float tap_fade = 1.0f;
    float last_size = 0.5f, last_damp = 0.5f;
    float sample_rate = 44100.0f;
    std::array<float, 3> gains{};
    std::array<uint32_t, 3> idle_count{};
    float size = 0.5f, damp = 0.5f;
    float smooth_coef = 0.0f;
    uint32_t update_count = 0;
    float fade_step = 0.0f, tap_fade_step = 0.0f;
    uint32_t idle_limit = 1;
    std::array<bool, 3> active{true, true, true};
    bool first_run = true;
};

struct ReverbFrame {
    float size;  // 0..1
    float damping;
    float width;
    float mix;
    ReverbType type;
};

// Decay time in seconds of a network type at a size 0..1.
float reverb_decay_time(ReverbType type, float size);

// Main thread (allocates).
Reverb create_reverb(float sample_rate);
PlateTaps scale_plate_taps(const PlateTaps& template_taps, float sample_rate);
PlateTankHalf build_plate_tank_half(const std::array<uint32_t, 4>& template_lengths, float sample_rate,
                                    uint32_t extra_slots);

void update_reverb(Reverb& reverb, ReverbType type);
void set_reverb_predelay(Reverb& reverb, float seconds);
void clear_room_reverb(RoomNetwork& room);
void clear_hall_reverb(HallNetwork& hall);
void clear_plate_reverb(PlateNetwork& plate);
// Clears the three networks and the pre-delay lines and starts the modulation again from its
// first phase: the next frame sounds as a new reverb's first would.
void reset_reverb(Reverb& reverb);

// One sample through both halves of the tank; each half's input and modulation in samples.
void process_plate_tank(PlateNetwork& plate, float input_a, float input_b, float modulation_a, float modulation_b);

// One frame through one network: the left and right input in lanes 0 and 1 (lanes 2 and 3 zero),
// the left and right output in the same lanes of the result.
lanes::F4 process_room(RoomNetwork& room, lanes::F4 in);
lanes::F4 process_hall(HallNetwork& hall, lanes::F4 in);
lanes::F4 process_plate(PlateNetwork& plate, lanes::F4 in);

// One stereo frame including the wet/dry mix.
Stereo process_reverb(Reverb& reverb, Stereo in, const ReverbFrame& frame);

}  // namespace korvane::effects
