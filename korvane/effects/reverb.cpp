#include "korvane/effects/reverb.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstring>
#include <limits>

#include "korvane/effects/dsp_util.h"
#include "korvane/lanes.h"

namespace korvane::effects {
namespace {

constexpr float kRoomRate = 44100.0f;
constexpr float kPlateRate = 29761.0f;
constexpr uint32_t kRenormInterval = 4096;
constexpr float kQuiet = 1e-5f;
// 1 / sqrt(8): keeps the Hadamard mix energy-preserving.
constexpr float kInvSqrt8 = 0.35355339f;

constexpr std::array<uint32_t, 16> kRoomCombs = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617,
                                                 1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640};
constexpr std::array<uint32_t, 8> kRoomAllpasses = {556, 441, 341, 225, 579, 464, 364, 248};
constexpr std::array<uint32_t, 8> kHallAllpasses = {210, 159, 562, 410, 233, 173, 541, 389};
constexpr std::array<uint32_t, 8> kHallLines = {1201, 1361, 1559, 1693, 1873, 2027, 2251, 2399};
constexpr std::array<float, 8> kHallRates = {0.31f, 0.37f, 0.43f, 0.53f, 0.59f, 0.67f, 0.71f, 0.79f};
constexpr std::array<uint32_t, 4> kPlateInput = {142, 107, 379, 277};
constexpr std::array<float, 4> kPlateInputGains = {0.75f, 0.75f, 0.625f, 0.625f};
constexpr std::array<uint32_t, 4> kPlateHalfA = {672, 4453, 1800, 3720};
constexpr std::array<uint32_t, 4> kPlateHalfB = {908, 4217, 2656, 3163};
constexpr PlateTaps kPlateLeftTaps = {{{3, 266, 1.0f},
                                       {3, 2974, 1.0f},
                                       {4, 1913, -1.0f},
                                       {5, 1996, 1.0f},
                                       {0, 1990, -1.0f},
                                       {1, 187, -1.0f},
                                       {2, 1066, -1.0f}}};
constexpr PlateTaps kPlateRightTaps = {{{0, 353, 1.0f},
                                        {0, 3627, 1.0f},
                                        {1, 1228, -1.0f},
                                        {2, 2673, 1.0f},
                                        {3, 2111, -1.0f},
                                        {4, 335, -1.0f},
                                        {5, 121, -1.0f}}};

uint32_t scale_length(uint32_t length, float sample_rate, float reference_rate) {
    const double scaled = std::round(double(length) * double(sample_rate) / double(reference_rate));
    return uint32_t(std::max(scaled, 2.0));
}

bool is_prime(uint32_t n) {
    if (n < 2) return false;
    for (uint32_t d = 2; d * d <= n; ++d) {
        if (n % d == 0) return false;
    }
    return true;
}

uint32_t next_prime(uint32_t n) {
    while (!is_prime(n)) ++n;
    return n;
}

// The mask of the shortest power-of-two ring that holds every one of the delays.
template <size_t N>
uint32_t ring_mask(const std::array<uint32_t, N>& delays) {
    const uint32_t longest = *std::max_element(delays.begin(), delays.end());
    uint32_t slots = 1;
    while (slots <= longest) slots <<= 1;
    return slots - 1;
}

FixedLine make_fixed(uint32_t delay) { return {make_delay_line(delay + 4), delay}; }

// The sample written `delay` writes ago, read before this sample's write.
inline float read_fixed(const FixedLine& f) { return delay_line_at(f.line, f.delay - 1); }

void rotate(float& x, float& y, float c, float s, uint32_t& counter) {
    const float nx = x * c + y * s;
    const float ny = y * c - x * s;
    x = nx;
    y = ny;
    if (++counter >= kRenormInterval) {
        counter = 0;
        const float len = std::sqrt(x * x + y * y);
        if (len > 0.0f && std::isfinite(len)) {
            x /= len;
            y /= len;
        } else {
            x = 0.0f;
            y = 1.0f;
        }
    }
}

float damping_pole(float damp, float sample_rate) {
    const float fc = 20000.0f * std::pow(20.0f, -damp);
    return std::exp(-kTwoPi * fc / sample_rate);
}

struct FeedbackMeans {
    float g = 0.0f, blend = 0.0f, pole = 0.0f;
};

// Mean of |H|^2 g^2 terms over octaves from 31.25 Hz to 8 kHz, as `term` shapes it.
template <class Term>
float mean_loop_term(const FeedbackMeans& m, float sample_rate, Term term) {
    const float k = (1.0f - m.pole) * (1.0f - m.blend);
    float acc = 0.0f;
    int n = 0;
    for (float f = 31.25f; f < 0.45f * sample_rate && f <= 8000.0f; f *= 2.0f) {
        const float w = kTwoPi * f / sample_rate;
        const std::complex<float> h = m.blend + k / (1.0f - m.pole * std::polar(1.0f, -w));
        acc += term(std::norm(h) * m.g * m.g);
        ++n;
    }
    return n > 0 ? acc / float(n) : 1.0f;
}

// The unnormalised 8-point Hadamard transform of lo (elements 0..3) and hi (4..7): butterflies of
// span 1, 2 and 4, each element pair giving (a + b, a - b).
void hadamard8(lanes::F4& lo, lanes::F4& hi) {
    using lanes::F4;
    for (F4* half : {&lo, &hi}) {
        F4 a = __builtin_shufflevector(*half, *half, 0, 0, 2, 2);
        F4 b = __builtin_shufflevector(*half, *half, 1, 1, 3, 3);
        *half = __builtin_shufflevector(a + b, a - b, 0, 5, 2, 7);
        a = __builtin_shufflevector(*half, *half, 0, 1, 0, 1);
        b = __builtin_shufflevector(*half, *half, 2, 3, 2, 3);
        *half = __builtin_shufflevector(a + b, a - b, 0, 1, 6, 7);
    }
    const F4 a = lo;
    lo = a + hi;
    hi = a - hi;
}

float run_allpass(FixedLine& ap, float v, float gain) {
    const float b = read_fixed(ap);
    const float w = v + gain * b;
    push_delay_line(ap.line, flush(w));
    return b - gain * w;
}

// The lines the taps read, by tap line index: half A's lines 2, 3, 4, then half B's.
using PlateTapLines = std::array<const DelayLine*, 6>;

PlateTapLines plate_tap_lines(const PlateNetwork& p) {
    return {&p.a.line2.line, &p.a.ap3.line, &p.a.line4.line, &p.b.line2.line, &p.b.ap3.line, &p.b.line4.line};
}

// A network's taps read no further back than their lines hold, and no nearer than a block's frames.
void clamp_plate_taps(const PlateTapLines& lines, PlateTaps& taps) {
    for (PlateTap& tap : taps) {
        tap.position = std::clamp(tap.position, kReverbBlock - 1, delay_line_size(*lines[tap.line]) - 1);
    }
}

// The taps' weighted sum for the block's frames from its first, lane f for frame f: a tap at age a
// reads in frame f what is now at age a - f, and the four lie side by side.
lanes::F4 sum_block_taps(const PlateTapLines& lines, const PlateTaps& taps) {
    lanes::F4 sum{};
    for (const PlateTap& tap : taps) {
        sum += tap.weight * lanes::load4(delay_line_window(*lines[tap.line], tap.position - (kReverbBlock - 2)));
    }
    return sum;
}

// The modulation phasors at their first phase: line k of the Hall at k * 45 degrees, the Plate's
// at (0, 1).
void start_hall_modulation(HallNetwork& hall) {
    for (size_t k = 0; k < kHallLineCount; ++k) {
        const float start = float(k) * kPi / 4.0f;
        hall.x[k] = std::sin(start);
        hall.y[k] = std::cos(start);
    }
    hall.renorm = 0;
}

void start_plate_modulation(PlateNetwork& plate) {
    plate.x = 0.0f;
    plate.y = 1.0f;
    plate.renorm = 0;
}

}  // namespace

float reverb_decay_time(ReverbType type, float size) {
    switch (type) {
        case ReverbType::Room: return -4134.0f / (44100.0f * std::log10(0.28f * size + 0.7f));
        case ReverbType::Hall: return std::pow(12.0f, size);
        default: return 0.8f * std::pow(10.0f, size);
    }
}

PlateTaps scale_plate_taps(const PlateTaps& template_taps, float sample_rate) {
    PlateTaps taps = template_taps;
    for (PlateTap& tap : taps) tap.position = scale_length(tap.position, sample_rate, kPlateRate);
    return taps;
}

PlateTankHalf build_plate_tank_half(const std::array<uint32_t, 4>& lengths, float sample_rate, uint32_t extra_slots) {
    PlateTankHalf half;
    half.d1 = scale_length(lengths[0], sample_rate, kPlateRate);
    half.ap1 = make_delay_line(half.d1 + 4 + extra_slots);
    half.line2 = make_fixed(scale_length(lengths[1], sample_rate, kPlateRate));
    half.ap3 = make_fixed(scale_length(lengths[2], sample_rate, kPlateRate));
    half.line4 = make_fixed(scale_length(lengths[3], sample_rate, kPlateRate));
    return half;
}

Reverb create_reverb(float sr) {
    Reverb r;
    r.sample_rate = sr;
    // The lines move a block at a time, so none may be shorter than a block.
    const auto room_length = [sr](uint32_t length) {
        return std::max(scale_length(length, sr, kRoomRate), kReverbBlock);
    };
    for (size_t i = 0; i < kRoomCombCount; ++i) r.room.comb_delay[i] = room_length(kRoomCombs[i]);
    for (size_t stage = 0; stage < 4; ++stage) {
        for (size_t side = 0; side < 2; ++side) {
            r.room.allpass_delay[2 * stage + side] = room_length(kRoomAllpasses[4 * side + stage]);
        }
    }
    r.room.comb_mask = ring_mask(r.room.comb_delay);
    r.room.allpass_mask = ring_mask(r.room.allpass_delay);
    r.room.comb_stride = r.room.comb_mask + 1 + kReverbBlock;
    r.room.allpass_stride = r.room.allpass_mask + 1 + kReverbBlock;
    r.room.comb_lines.assign(size_t(r.room.comb_stride) * kRoomCombCount, 0.0f);
    r.room.allpass_lines.assign(size_t(r.room.allpass_stride) * kRoomAllpassCount, 0.0f);

    const uint32_t mod_slots = uint32_t(std::ceil(0.00025f * sr));
    r.hall.depth = 0.00025f * sr;
    std::array<uint32_t, kHallLineCount> line_slots{};
    for (size_t stage = 0; stage < 4; ++stage) {
        for (size_t side = 0; side < 2; ++side) {
            r.hall.input_delay[2 * stage + side] = room_length(kHallAllpasses[4 * side + stage]);
        }
    }
    for (size_t i = 0; i < kHallLineCount; ++i) {
        // No read reaches back fewer than a block's frames, whatever the modulation.
        const uint32_t base = next_prime(scale_length(kHallLines[i], sr, kRoomRate));
        r.hall.line_base[i] = std::max(base, kReverbBlock + mod_slots + 2);
        line_slots[i] = r.hall.line_base[i] + mod_slots + 4;
        r.hall.base[i] = float(r.hall.line_base[i]);
        r.hall.longest[i] = float(line_slots[i] - 3);
        const float step = kTwoPi * kHallRates[i] / sr;
        r.hall.rot_cos[i] = std::cos(step);
        r.hall.rot_sin[i] = std::sin(step);
    }
    start_hall_modulation(r.hall);
    r.hall.input_mask = ring_mask(r.hall.input_delay);
    r.hall.line_mask = ring_mask(line_slots);
    r.hall.input_stride = r.hall.input_mask + 1 + kReverbBlock;
    r.hall.line_stride = r.hall.line_mask + 1 + kReverbBlock;
    r.hall.input_lines.assign(size_t(r.hall.input_stride) * kHallLineCount, 0.0f);
    r.hall.lines.assign(size_t(r.hall.line_stride) * kHallLineCount, 0.0f);

    for (size_t i = 0; i < 4; ++i) r.plate.input[i] = make_fixed(scale_length(kPlateInput[i], sr, kPlateRate));
    const uint32_t extra = uint32_t(std::ceil(16.0f * sr / kPlateRate)) + 2;
    r.plate.a = build_plate_tank_half(kPlateHalfA, sr, extra);
    r.plate.b = build_plate_tank_half(kPlateHalfB, sr, extra);
    r.plate.left = scale_plate_taps(kPlateLeftTaps, sr);
    r.plate.right = scale_plate_taps(kPlateRightTaps, sr);
    clamp_plate_taps(plate_tap_lines(r.plate), r.plate.left);
    clamp_plate_taps(plate_tap_lines(r.plate), r.plate.right);
    start_plate_modulation(r.plate);
    r.plate.rot_cos = std::cos(kTwoPi / sr);
    r.plate.rot_sin = std::sin(kTwoPi / sr);
    r.plate.depth = 16.0f * sr / kPlateRate;

    r.predelay_slots = uint32_t(0.25f * sr) + 8;
    uint32_t ring = 1;
    while (ring < r.predelay_slots) ring <<= 1;
    r.predelay_mask = ring - 1;
    r.predelay_ring.assign(2 * size_t(ring), 0.0f);
    r.smooth_coef = 1.0f - std::exp(-1.0f / (0.05f * sr));
    r.fade_step = 1.0f / (0.02f * sr);
    r.tap_fade_step = r.fade_step;
    r.idle_limit = std::max<uint32_t>(uint32_t(0.1f * sr), 1);
    return r;
}

void update_reverb(Reverb& r, ReverbType type) {
    const float sr = r.sample_rate;
    const float t = reverb_decay_time(type, r.size);
    const float pole = damping_pole(r.damp, sr);
    switch (type) {
        case ReverbType::Room: {
            FeedbackMeans m;
            RoomNetwork& room = r.room;
            for (size_t i = 0; i < kRoomCombCount; ++i) {
                room.comb_g[i] = std::pow(10.0f, -3.0f * float(room.comb_delay[i]) / (t * sr));
                room.comb_blend[i] = std::pow(room.comb_g[i], 4.0f);
                room.comb_pole[i] = pole;
                room.comb_unblend[i] = 1.0f - room.comb_blend[i];
                room.comb_unpole[i] = 1.0f - pole;
                if (i < 8) {
                    m.g += room.comb_g[i] / 8.0f;
                    m.blend += room.comb_blend[i] / 8.0f;
                    m.pole += room.comb_pole[i] / 8.0f;
                }
            }
            const float mean = mean_loop_term(m, sr, [](float x) { return 1.0f / (1.0f - x); });
            r.room.output_gain = 0.0637f / std::sqrt(mean);
            break;
        }
        case ReverbType::Hall: {
            FeedbackMeans m;
            HallNetwork& hall = r.hall;
            for (size_t k = 0; k < 8; ++k) {
                hall.g[k] = std::pow(10.0f, -3.0f * float(hall.line_base[k]) / (t * sr));
                hall.blend[k] = std::pow(hall.g[k], 4.0f);
                hall.pole[k] = pole;
                m.g += hall.g[k] / 8.0f;
                m.blend += hall.blend[k] / 8.0f;
                m.pole += hall.pole[k] / 8.0f;
            }
            const float mean = mean_loop_term(m, sr, [](float x) { return x / (1.0f - x); });
            r.hall.output_gain = 1.95f / std::sqrt(mean);
            break;
        }
        default: {
            PlateCoefficients& c = r.plate.coefs;
            c.decay = std::pow(10.0f, -0.60390586f / t);
            c.blend = std::pow(c.decay * c.decay, 4.0f);
            c.pole = pole;
            const float dd2 = std::clamp(c.decay + 0.15f, 0.25f, 0.5f);
            r.plate.a.dd2 = dd2;
            r.plate.b.dd2 = dd2;
            r.plate.output_gain = 1.0f / std::sqrt(0.354f * t + 0.82f);
            break;
        }
    }
}

void set_reverb_predelay(Reverb& r, float seconds) {
    if (!std::isfinite(seconds)) return;
    const uint32_t samples = uint32_t(std::round(std::clamp(seconds, 0.0f, 0.25f) * r.sample_rate));
    r.predelay = std::min(samples, r.predelay_slots - 4);
}

void clear_room_reverb(RoomNetwork& room) {
    std::fill(room.comb_lines.begin(), room.comb_lines.end(), 0.0f);
    std::fill(room.allpass_lines.begin(), room.allpass_lines.end(), 0.0f);
    room.position = 0;
    room.comb_state.fill(0.0f);
    room.comb_read.fill(0.0f);
    room.comb_written.fill(0.0f);
    room.outputs.fill(0.0f);
}

void clear_hall_reverb(HallNetwork& hall) {
    std::fill(hall.input_lines.begin(), hall.input_lines.end(), 0.0f);
    std::fill(hall.lines.begin(), hall.lines.end(), 0.0f);
    hall.position = 0;
    hall.input_written.fill(0.0f);
    hall.line_written.fill(0.0f);
    hall.state.fill(0.0f);
}

void clear_plate_reverb(PlateNetwork& plate) {
    plate.position = 0;
    plate.outputs.fill(0.0f);
    for (FixedLine& ap : plate.input) clear_delay_line(ap.line);
    for (PlateTankHalf* half : {&plate.a, &plate.b}) {
        clear_delay_line(half->ap1);
        clear_delay_line(half->line2.line);
        clear_delay_line(half->ap3.line);
        clear_delay_line(half->line4.line);
        half->damp = 0.0f;
        half->output = 0.0f;
    }
}

void reset_reverb(Reverb& r) {
    clear_room_reverb(r.room);
    clear_hall_reverb(r.hall);
    clear_plate_reverb(r.plate);
    // The modulation starts again too, so that a reset reverb sounds exactly like a new one.
    start_hall_modulation(r.hall);
    start_plate_modulation(r.plate);
    std::fill(r.predelay_ring.begin(), r.predelay_ring.end(), 0.0f);
    r.predelay_position = 0;
    r.first_run = true;
}

void process_plate_tank(PlateNetwork& p, float input_a, float input_b, float modulation_a, float modulation_b) {
    // Half A in lane 0, half B in lane 1 (lanes 2 and 3 repeat them for the fractional read).
    using lanes::F4;
    PlateTankHalf& a = p.a;
    PlateTankHalf& b = p.b;
    const PlateCoefficients& c = p.coefs;
    const auto pair = [](float x, float y) { return F4{x, y, 0.0f, 0.0f}; };
    const auto push_pair = [](DelayLine& x, DelayLine& y, F4 values) {
        push_delay_line(x, values[0]);
        push_delay_line(y, values[1]);
    };

    const DelayLine* const ap1[4] = {&a.ap1, &b.ap1, &a.ap1, &b.ap1};
    const float base_a = float(a.d1);
    const float base_b = float(b.d1);
    const F4 r1 = read_delay_lines(ap1, F4{base_a, base_b, base_a, base_b} +
                                            F4{modulation_a, modulation_b, modulation_a, modulation_b} - 1.0f);
    const F4 w = pair(input_a, input_b) - 0.7f * r1;
    push_pair(a.ap1, b.ap1, flush(w));
    const F4 a1 = r1 + 0.7f * w;

    const F4 r2 = pair(read_fixed(a.line2), read_fixed(b.line2));
    push_pair(a.line2.line, b.line2.line, flush(a1));

    const F4 damp = flush((1.0f - c.pole) * r2 + c.pole * pair(a.damp, b.damp));
    a.damp = damp[0];
    b.damp = damp[1];
    const F4 x3 = ((1.0f - c.blend) * damp + c.blend * r2) * c.decay;

    const F4 b3 = pair(read_fixed(a.ap3), read_fixed(b.ap3));
    const F4 dd2 = pair(a.dd2, b.dd2);
    const F4 w3 = x3 + dd2 * b3;
    push_pair(a.ap3.line, b.ap3.line, flush(w3));
    const F4 a3 = b3 - dd2 * w3;

    a.output = read_fixed(a.line4);
    b.output = read_fixed(b.line4);
    push_pair(a.line4.line, b.line4.line, flush(a3));
}

namespace {

// One ring of lines as columns (see RoomNetwork), copied out of the network: stores into the
// lines would otherwise make the compiler load these again after each.
struct LineColumns {
    float* lines;
    uint32_t stride;
    uint32_t mask;
};

LineColumns comb_columns(RoomNetwork& room) { return {room.comb_lines.data(), room.comb_stride, room.comb_mask}; }
LineColumns allpass_columns(RoomNetwork& room) {
    return {room.allpass_lines.data(), room.allpass_stride, room.allpass_mask};
}

// The block's samples of column i, read `delay` slots before the block's first slot `position`:
// lane f holds frame f's.
lanes::F4 read_column(LineColumns c, size_t i, uint32_t delay, uint32_t position) {
    return lanes::load4(c.lines + i * c.stride + ((position - delay) & c.mask));
}

// The block's samples of column i, lane f for frame f, put in at the block's first slot.
void write_column(LineColumns c, size_t i, uint32_t position, lanes::F4 frames) {
    lanes::store(c.lines + i * c.stride + (position & c.mask), frames);
}

// After a block written at the ring's slot 0: the ring's first slots repeated after its end.
void repeat_ring_start(LineColumns c, size_t columns, uint32_t position) {
    if ((position & c.mask) != 0) return;
    for (size_t i = 0; i < columns; ++i) {
        float* const column = c.lines + i * c.stride;
        lanes::store(column + c.stride - kReverbBlock, lanes::load4(column));
    }
}

// The first frame of a block. The combs' reads for the block's frames, turned from columns into
// frames for the combs' per-frame work; and everything after the combs, which depends on their
// reads only: the sums of the reads, the allpass chains (four frames side by side, lane f for
// frame f) with their writes, and the network's output before its gain. Out of line, as is the
// block's end: the frames between need few registers.
[[gnu::noinline]] void start_room_block(RoomNetwork& room, uint32_t position) {
    using namespace lanes;
    static_assert(kReverbBlock == kWidth4);
    const LineColumns combs = comb_columns(room);
    float* const comb_read = room.comb_read.data();
    F4 chains[2];  // left, right
    for (size_t first = 0; first < kRoomCombCount; first += kWidth4) {
        F4 columns[4];
        for (size_t k = 0; k < 4; ++k) columns[k] = read_column(combs, first + k, room.comb_delay[first + k], position);
        // Added in comb order, as one comb after the other would; a side's first read stands for
        // 0 + itself, which it equals (the lines hold no -0).
        for (size_t k = 0; k < 4; ++k) {
            const size_t comb = first + k;
            F4& sum = chains[comb / (kRoomCombCount / 2)];
            sum = comb % (kRoomCombCount / 2) == 0 ? columns[k] : sum + columns[k];
        }
        transpose(columns);
        for (size_t f = 0; f < kReverbBlock; ++f) store(comb_read + kRoomCombCount * f + first, columns[f]);
    }

    const LineColumns allpasses = allpass_columns(room);
    F4 read[kRoomAllpassCount];
    for (size_t i = 0; i < kRoomAllpassCount; ++i) read[i] = read_column(allpasses, i, room.allpass_delay[i], position);
    for (size_t i = 0; i < kRoomAllpassCount; ++i) {
        // Column 2 * stage + side.
        F4& chain = chains[i % 2];
        write_column(allpasses, i, position, flush(chain + 0.5f * read[i]));
        chain = read[i] - chain;
    }
    repeat_ring_start(allpasses, kRoomAllpassCount, position);
    store(room.outputs.data(), __builtin_shufflevector(chains[0], chains[1], 0, 4, 1, 5));  // frames 0 and 1
    store(room.outputs.data() + 4, __builtin_shufflevector(chains[0], chains[1], 2, 6, 3, 7));
}

// At a block's last frame `position`: the block's writes to N columns, N floats a frame from
// `written`, turned from frames into columns.
template <size_t N>
void write_block(LineColumns c, const float* written, uint32_t position) {
    using namespace lanes;
    const uint32_t first_position = position - (kReverbBlock - 1);
    for (size_t first = 0; first < N; first += kWidth4) {
        F4 frames[4];
        for (size_t f = 0; f < kReverbBlock; ++f) frames[f] = load4(written + N * f + first);
        transpose(frames);
        for (size_t k = 0; k < 4; ++k) write_column(c, first + k, first_position, frames[k]);
    }
    repeat_ring_start(c, N, first_position);
}

// The last frame of a block: the combs' writes.
[[gnu::noinline]] void end_room_block(RoomNetwork& room, uint32_t position) {
    write_block<kRoomCombCount>(comb_columns(room), room.comb_written.data(), position);
}

LineColumns input_columns(HallNetwork& hall) { return {hall.input_lines.data(), hall.input_stride, hall.input_mask}; }
LineColumns line_columns(HallNetwork& hall) { return {hall.lines.data(), hall.line_stride, hall.line_mask}; }

// The last frame of a Hall block: the block's writes.
[[gnu::noinline]] void end_hall_block(HallNetwork& hall, uint32_t position) {
    write_block<kHallLineCount>(input_columns(hall), hall.input_written.data(), position);
    write_block<kHallLineCount>(line_columns(hall), hall.line_written.data(), position);
}

}  // namespace

lanes::F4 process_room(RoomNetwork& room, lanes::F4 in) {
    using namespace lanes;
    const float x = 0.5f * (in[0] + in[1]);
    const uint32_t position = room.position;
    room.position = position + 1;
    const uint32_t frame = position % kReverbBlock;
    if (frame == 0) start_room_block(room, position);

    const float* const read = room.comb_read.data() + kRoomCombCount * frame;
    float* const written = room.comb_written.data() + kRoomCombCount * frame;
    for (size_t first = 0; first < kRoomCombCount; first += kWidth4) {
        const F4 y = load4(read + first);
        const F4 state = flush(load4(room.comb_unpole.data() + first) * y +
                               load4(room.comb_pole.data() + first) * load4(room.comb_state.data() + first));
        store(room.comb_state.data() + first, state);
        const F4 fed_back = load4(room.comb_unblend.data() + first) * state + load4(room.comb_blend.data() + first) * y;
        store(written + first, flush(x + load4(room.comb_g.data() + first) * fed_back));
    }
    if (frame == kReverbBlock - 1) end_room_block(room, position);
    return load2(room.outputs.data() + 2 * frame) * room.output_gain;
}

lanes::F4 process_hall(HallNetwork& hall, lanes::F4 in) {
    using namespace lanes;
    const uint32_t position = hall.position;
    hall.position = position + 1;
    const uint32_t frame = position % kReverbBlock;

    // The left and right input allpass chains side by side in lanes 0 and 1.
    const LineColumns inputs = input_columns(hall);
    const auto read = [&](size_t i) {
        return inputs.lines[i * inputs.stride + ((position - hall.input_delay[i]) & inputs.mask)];
    };
    F4 diffused = in;
    F4 w[4];
    for (size_t stage = 0; stage < 4; ++stage) {
        const F4 b = {read(2 * stage), read(2 * stage + 1), 0.0f, 0.0f};
        w[stage] = flush(diffused + 0.6f * b);
        diffused = b - 0.6f * w[stage];
    }
    float* const input_written = hall.input_written.data() + kHallLineCount * frame;
    store(input_written, __builtin_shufflevector(w[0], w[1], 0, 1, 4, 5));
    store(input_written + 4, __builtin_shufflevector(w[2], w[3], 0, 1, 4, 5));

    F4 x[2], y[2];
    for (size_t half = 0; half < 2; ++half) {
        const size_t first = kWidth4 * half;
        const F4 x0 = load4(hall.x.data() + first);
        const F4 y0 = load4(hall.y.data() + first);
        const F4 c = load4(hall.rot_cos.data() + first);
        const F4 s = load4(hall.rot_sin.data() + first);
        x[half] = x0 * c + y0 * s;
        y[half] = y0 * c - x0 * s;
    }
    if (++hall.renorm >= kRenormInterval) {
        hall.renorm = 0;
        for (size_t half = 0; half < 2; ++half) {
            const F4 len = sqrt(x[half] * x[half] + y[half] * y[half]);
            const I4 usable = (len > 0.0f) & (len <= std::numeric_limits<float>::max());
            x[half] = select(usable, x[half] / len, F4{});
            y[half] = select(usable, y[half] / len, splat4(1.0f));
        }
    }

    const LineColumns lines = line_columns(hall);
    F4 t[2];
    for (size_t half = 0; half < 2; ++half) {
        const size_t first = kWidth4 * half;
        store(hall.x.data() + first, x[half]);
        store(hall.y.data() + first, y[half]);
        // Four fractional reads at once, as read_delay_lines() does them.
        const F4 delay = load4(hall.base.data() + first) + hall.depth * x[half] - 1.0f;
        const F4 d = min(max(delay, splat4(1.0f)), load4(hall.longest.data() + first));
        const I4 whole = to_int(d);
        F4 window[4];  // from age whole + 2 to whole - 1
        for (size_t k = 0; k < 4; ++k) {
            const uint32_t oldest = (position - uint32_t(whole[k]) - 3) & lines.mask;
            window[k] = load4(lines.lines + (first + k) * lines.stride + oldest);
        }
        transpose(window);
        const F4 r = lagrange_cubic(window[3], window[2], window[1], window[0], d - to_float(whole));
        const F4 pole = load4(hall.pole.data() + first);
        const F4 blend = load4(hall.blend.data() + first);
        const F4 state = flush((1.0f - pole) * r + pole * load4(hall.state.data() + first));
        store(hall.state.data() + first, state);
        t[half] = ((1.0f - blend) * state + blend * r) * load4(hall.g.data() + first);
    }
    hadamard8(t[0], t[1]);
    float* const line_written = hall.line_written.data() + kHallLineCount * frame;
    for (size_t half = 0; half < 2; ++half) {
        store(line_written + kWidth4 * half, flush(t[half] * kInvSqrt8 + 0.5f * diffused[half]));
    }
    if (frame == kReverbBlock - 1) end_hall_block(hall, position);
    return __builtin_shufflevector(t[0], F4{}, 1, 2, 4, 5) * kInvSqrt8 * hall.output_gain;
}

lanes::F4 process_plate(PlateNetwork& p, lanes::F4 in) {
    float x = 0.5f * (in[0] + in[1]);
    for (size_t i = 0; i < 4; ++i) x = run_allpass(p.input[i], x, kPlateInputGains[i]);

    const uint32_t frame = p.position++ % kReverbBlock;
    if (frame == 0) {
        // The taps read only what earlier frames wrote: the block's sums at once.
        const PlateTapLines lines = plate_tap_lines(p);
        const lanes::F4 left = sum_block_taps(lines, p.left);
        const lanes::F4 right = sum_block_taps(lines, p.right);
        lanes::store(p.outputs.data(), __builtin_shufflevector(left, right, 0, 4, 1, 5));  // frames 0 and 1
        lanes::store(p.outputs.data() + 4, __builtin_shufflevector(left, right, 2, 6, 3, 7));
    }

    rotate(p.x, p.y, p.rot_cos, p.rot_sin, p.renorm);
    const float ma = p.x * p.depth;
    const float mb = p.y * p.depth;
    const float a_out = p.a.output;
    const float b_out = p.b.output;
    process_plate_tank(p, x + p.coefs.decay * b_out, x + p.coefs.decay * a_out, ma, mb);

    return lanes::load2(p.outputs.data() + 2 * frame) * (0.6f * p.output_gain);
}

namespace {

lanes::F4 process_network(Reverb& r, size_t network, lanes::F4 in) {
    switch (network) {
        case 0: return process_room(r.room, in);
        case 1: return process_hall(r.hall, in);
        default: return process_plate(r.plate, in);
    }
}

// Lanes holding a finite value.
lanes::I4 is_finite(lanes::F4 x) { return lanes::abs(x) <= std::numeric_limits<float>::max(); }

lanes::F4 finite_or_zero(lanes::F4 x) { return (lanes::F4)(is_finite(x) & (lanes::I4)x); }

// std::clamp(x, 0, 1) of every lane not NaN (-0 stays -0): max and min give their second operand
// on a tie.
lanes::F4 clamp_unit(lanes::F4 x) { return lanes::min(lanes::splat4(1.0f), lanes::max(lanes::F4{}, x)); }

// Whether network n runs alone at full gain (a network stops only at gain 0): no fade moves and
// no other network needs watching.
bool runs_alone(const Reverb& r, size_t n) {
    return r.gains[n] == 1.0f && r.active[0] == (n == 0) && r.active[1] == (n == 1) && r.active[2] == (n == 2);
}

// What happens now and then is kept out of line, so that the per-frame path stays short.

// The first frame after creation or a reset: the selected network alone, at the frame's settings.
[[gnu::noinline]] void start_reverb(Reverb& r, size_t selected, float size, float damp) {
    r.first_run = false;
    r.size = size;
    r.damp = damp;
    r.gains = {0.0f, 0.0f, 0.0f};
    r.gains[selected] = 1.0f;
    r.active = {false, false, false};
    r.active[selected] = true;
    r.tap_fade = 1.0f;
    r.idle_count = {0, 0, 0};
    r.tap_a = r.tap_b = r.predelay;
    for (ReverbType type : {ReverbType::Room, ReverbType::Hall, ReverbType::Plate}) update_reverb(r, type);
    r.last_size = r.size;
    r.last_damp = r.damp;
    r.update_count = 0;
}

// One step of the crossfade towards the selected network.
[[gnu::noinline]] void step_fades(Reverb& r, size_t selected) {
    for (size_t n = 0; n < 3; ++n) {
        const float gain = r.gains[n];
        r.gains[n] = n == selected ? std::min(gain + r.fade_step, 1.0f) : std::max(gain - r.fade_step, 0.0f);
    }
}

// A stopped network selected again starts from silence.
[[gnu::noinline]] void restart_network(Reverb& r, size_t n) {
    switch (n) {
        case 0: clear_room_reverb(r.room); break;
        case 1: clear_hall_reverb(r.hall); break;
        default: clear_plate_reverb(r.plate); break;
    }
    r.active[n] = true;
    r.idle_count[n] = 0;
    update_reverb(r, ReverbType(n));
}

// Every 32 frames: the running networks follow a size or damping that moved.
[[gnu::noinline]] void follow_settings(Reverb& r) {
    r.update_count = 0;
    if (std::fabs(r.size - r.last_size) > 0.0001f || std::fabs(r.damp - r.last_damp) > 0.0001f) {
        r.last_size = r.size;
        r.last_damp = r.damp;
        for (size_t n = 0; n < 3; ++n) {
            if (r.active[n]) update_reverb(r, ReverbType(n));
        }
    }
}

// Every running network at its gain, their outputs added; a faded-out network that stays quiet stops.
[[gnu::noinline]] lanes::F4 mix_networks(Reverb& r, size_t selected, lanes::F4 pre) {
    lanes::F4 wet{};
    for (size_t n = 0; n < 3; ++n) {
        if (!r.active[n]) continue;
        const float g = r.gains[n];
        const lanes::F4 out = process_network(r, n, pre * g);
        wet += out;
        if (n == selected) {
            r.idle_count[n] = 0;
        } else if (g == 0.0f && std::fabs(out[0]) + std::fabs(out[1]) < kQuiet) {
            if (++r.idle_count[n] >= r.idle_limit) r.active[n] = false;
        } else {
            r.idle_count[n] = 0;
        }
    }
    return wet;
}

}  // namespace

Stereo process_reverb(Reverb& r, Stereo pair, const ReverbFrame& frame) {
    using namespace lanes;
    // Both channels side by side in lanes 0 and 1; one that is not finite reads as silence.
    const F4 in = finite_or_zero(F4{pair.left, pair.right, 0.0f, 0.0f});
    const size_t selected = std::min<size_t>(size_t(frame.type), 2);

    // Size, damping and width clamped to 0..1 side by side; one that is not finite keeps the
    // value so far (the width: 1).
    F4 settings;
    static_assert(offsetof(ReverbFrame, size) == 0 && offsetof(ReverbFrame, damping) == sizeof(float) &&
                  offsetof(ReverbFrame, width) == 2 * sizeof(float) && offsetof(ReverbFrame, mix) == 3 * sizeof(float));
    std::memcpy(&settings, &frame, sizeof settings);
    const F4 targets = select(is_finite(settings), clamp_unit(settings), F4{r.size, r.damp, 1.0f, 0.0f});
    const float size_target = targets[0];
    const float damp_target = targets[1];
    const float width = targets[2];

    if (r.first_run) {
        start_reverb(r, selected, size_target, damp_target);
    } else {
        r.size += r.smooth_coef * (size_target - r.size);
        r.damp += r.smooth_coef * (damp_target - r.damp);
    }
    const bool alone = runs_alone(r, selected);
    if (!alone) step_fades(r, selected);
    if (!r.active[selected]) restart_network(r, selected);
    if (++r.update_count > 31) follow_settings(r);

    float* const ring = r.predelay_ring.data();
    const uint32_t newest = r.predelay_position++;
    store2(ring + 2 * size_t(newest & r.predelay_mask), flush(in));
    if (r.tap_b != r.predelay && r.tap_fade >= 1.0f) {
        r.tap_a = r.tap_b;
        r.tap_b = r.predelay;
        r.tap_fade = 0.0f;
    }
    const uint32_t last_age = r.predelay_slots - 1;
    const auto at_age = [&](uint32_t age) {
        return load2(ring + 2 * size_t((newest - std::min(age, last_age)) & r.predelay_mask));
    };
    F4 pre = at_age(r.tap_b);
    if (r.tap_fade < 1.0f) {
        r.tap_fade = std::min(r.tap_fade + r.tap_fade_step, 1.0f);
        const float f = r.tap_fade;
        pre = pre * f + at_age(r.tap_a) * (1.0f - f);
    }
    F4 wet{};
    if (alone) {
        wet += process_network(r, selected, pre);
        r.idle_count[selected] = 0;
    } else {
        wet = mix_networks(r, selected, pre);
    }

    // Mid and side of both channels at once: the right lane's side is the left's negated.
    const F4 swapped = __builtin_shufflevector(wet, wet, 1, 0, 2, 3);
    const F4 mid = 0.5f * (wet + swapped);
    const F4 side = 0.5f * (wet - swapped) * width;
    // Narrowing loses the side energy; a little gain makes up for it.
    const float g = 1.0f + 0.2f * (1.0f - width);
    const F4 out = in + frame.mix * ((mid + side) * g - in);
    return {out[0], out[1]};
}

}  // namespace korvane::effects
