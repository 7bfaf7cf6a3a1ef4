/*
 * Runs a delay made of two engines: a plain pair of lines that serves the normal, tape and
 * ping-pong modes, and a bucket-brigade engine with its own lines, noise and filters. Each frame
 * limits and glides the delay time, moves three mode shares towards the chosen type, then runs
 * whichever engines are still audible and blends them. Both engines use the same gliding time,
 * feedback and cut coefficients. An engine that has stopped is cleared when it starts again, so no
 * old echoes return. Coefficients are computed again only when their settings change.
 */
#include "korvane/effects/delay.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

#include "korvane/effects/dsp_util.h"

namespace korvane::effects {
namespace {

// Equal to nothing, itself included, so a cache key set to it makes the next comparison fail and
// forces the values to be computed.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr uint32_t kBbdNoiseSeedLeft = 0x1234abcdu;
constexpr uint32_t kBbdNoiseSeedRight = 0x9e3779b9u;

// A state other than 0 never reaches 0, and 0 would never leave it, so the seeds must not be 0.
uint32_t xorshift(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Moves `share` towards 1 when `up`, else towards 0, by `step`.
float move_share(float share, bool up, float step) {
    // Stops exactly at 0 or 1, which the tests for a stopped engine rely on. With a step of 1/960
    // a full change takes 960 samples, or 20 ms at 48000 Hz.
    return up ? std::min(share + step, 1.0f) : std::max(share - step, 0.0f);
}

}  // namespace

// The line length covers the longest time plus four samples: 2.5 s at 48000 Hz gives 120004. Clock
// and filter coefficients are left to the first processed frame, which the NaN time makes compute
// them.
BbdEngine create_bbd_engine(float sample_rate, float t_max) {
    BbdEngine bbd;
    const uint32_t length = uint32_t(std::ceil(double(sample_rate) * double(t_max))) + 4;
    bbd.line_l = make_delay_line(length);
    bbd.line_r = make_delay_line(length);
    bbd.sample_rate = sample_rate;
    bbd.t_max = t_max;
    bbd.dc_pole = std::exp(-kTwoPi * 38.0f / sample_rate);
    bbd.noise_l = kBbdNoiseSeedLeft;
    bbd.noise_r = kBbdNoiseSeedRight;
    bbd.cached_time = kNaN;
    return bbd;
}

// The added 0.00165 s is the furthest that tape wow and flutter can push a read, 0.0015 + 0.00015.
// With 2.5 s at 48000 Hz the lines get 120084 samples. The glide is in seconds of delay per
// sample; the other steps set fades of 20 ms, 200 ms and 10 ms.
DelayEffect create_delay(float sample_rate, float t_max) {
    DelayEffect delay;
    const uint32_t length = uint32_t(std::ceil((double(t_max) + 0.00165) * double(sample_rate))) + 4;
    delay.line_l = make_delay_line(length);
    delay.line_r = make_delay_line(length);
    delay.bbd = create_bbd_engine(sample_rate, t_max);
    delay.cached_low_cut = kNaN;
    delay.cached_high_cut = kNaN;
    delay.sample_rate = sample_rate;
    delay.t_max = t_max;
    delay.glide = 0.5f / sample_rate;
    delay.bbd_step = 1.0f / (0.02f * sample_rate);
    delay.tape_step = 1.0f / (0.2f * sample_rate);
    delay.pingpong_step = 1.0f / (0.01f * sample_rate);
    return delay;
}

// The noise generators run on, so the hiss does not repeat after each restart. The NaN time makes
// the next frame set the clock again.
void clear_bbd_engine(BbdEngine& bbd) {
    clear_delay_line(bbd.line_l);
    clear_delay_line(bbd.line_r);
    bbd.loop_hc = bbd.loop_lc = lanes::F4{};
    bbd.dc_x = bbd.dc_y = lanes::F4{};
    bbd.xi = bbd.y1 = bbd.y2 = bbd.y3 = lanes::F4{};
    bbd.clock_phase = 0.0f;
    bbd.cached_time = kNaN;
}

// Both engines count as running because their lines have just been cleared, which saves the next
// frame from clearing them a second time. The first-run flag makes that frame set delay time and
// shares directly, so their old values need no reset here.
void reset_delay(DelayEffect& delay) {
    clear_delay_line(delay.line_l);
    clear_delay_line(delay.line_r);
    clear_bbd_engine(delay.bbd);
    delay.hc_l = delay.lc_l = delay.hc_r = delay.lc_r = 0.0f;
    delay.wow_phase = delay.flutter_phase = 0.0f;
    delay.buffer_running = true;
    delay.bbd_running = true;
    delay.first_run = true;
}

// At 20 Hz or below, and at 20000 Hz or above, a cut is off: a high-cut coefficient of 1 passes
// the input through and a low-cut coefficient of 0 subtracts nothing.
CutCoefficients compute_cut_coefficients(float low_cut_hz, float high_cut_hz, float sample_rate) {
    CutCoefficients c{1.0f, 0.0f};
    if (!(low_cut_hz <= 20.0f)) c.lc_coef = one_pole_coef(low_cut_hz, sample_rate);
    if (!(high_cut_hz >= 20000.0f)) c.hc_coef = one_pole_coef(high_cut_hz, sample_rate);
    return c;
}

// Mirrors the filters in the loop: a lowpass for the high cut, then that signal minus its own
// lowpass for the low cut. A coefficient of 0 returns early since at 0 Hz the formula would divide
// 0 by 0.
float compute_cut_response(CutCoefficients coefs, float freq_hz, float sample_rate) {
    const double w = 2.0 * std::numbers::pi * double(freq_hz) / double(sample_rate);
    const std::complex<double> z1 = std::polar(1.0, -w);
    auto lowpass = [&](double c) -> std::complex<double> {
        if (c == 0.0) return 0.0;
        return c / (1.0 - (1.0 - c) * z1);
    };
    return float(std::abs(lowpass(coefs.hc_coef)) * std::abs(1.0 - lowpass(coefs.lc_coef)));
}

namespace {

// The clock that makes a 1024-stage line hold `t` seconds, and the filters that follow from it.
void set_bbd_clock(BbdEngine& bbd, float t) {
    // At 0.5 s the clock is 2048 Hz. At 2 s it would be 512 and is raised to 1000; at 1 ms it is
    // held to 0.45 of the sample rate. The filters follow the clock, so longer delays sound
    // darker: 0.05 s gives a cutoff of about 3686 Hz, 0.5 s the minimum of 800.
    const float sr = bbd.sample_rate;
    bbd.clock = std::min(std::max(1024.0f / t, 1000.0f), 0.45f * sr);
    const float fc = std::min(std::max(0.18f * bbd.clock, 800.0f), 7500.0f);
    // Four one-poles set slightly apart: k4 smooths the input, k1 and k2 the tap, and k3 only the
    // signal going back into the loop.
    bbd.k1 = one_pole_coef(fc * 1.2f, sr);
    bbd.k2 = one_pole_coef(fc * 0.7f, sr);
    bbd.k3 = one_pole_coef(fc * 0.85f, sr);
    bbd.k4 = one_pole_coef(fc * 1.0f, sr);
    bbd.cached_time = t;
}

// Uniform noise of at most 0.002 times a. Each call advances the generator, so each channel needs
// a state of its own.
float bbd_hiss(uint32_t& noise, float a) {
    return (2.0f * float(double(xorshift(noise)) * 0x1p-32) - 1.0f) * 0.002f * a;
}

}  // namespace

// The tap gains noise, passes two lowpasses and the DC blocker, and from there goes both to the
// output and through k3 and the cuts back to the lines. A time that is not finite is taken as 1
// ms.
Stereo process_bbd_engine(BbdEngine& bbd, Stereo x, float time_s, float feedback, float hc_coef, float lc_coef) {
    using lanes::F4;
    const float sr = bbd.sample_rate;
    const float t = std::isfinite(time_s) ? std::clamp(time_s, 0.001f, bbd.t_max) : 0.001f;
    if (!(t == bbd.cached_time)) set_bbd_clock(bbd, t);
    // Both taps in one read (lanes 2 and 3 repeat them).
    const float top = float(std::max<int64_t>(int64_t(delay_line_size(bbd.line_l)) - 3, 1));
    // The read comes before this frame's write, hence the minus one: 1 s at 48000 Hz reads at
    // 47999. The upper limit keeps the read within the line.
    const float age = std::clamp(t * sr - 1.0f, 1.0f, top);
    const DelayLine* const lines[4] = {&bbd.line_l, &bbd.line_r, &bbd.line_l, &bbd.line_r};
    const F4 taps = read_delay_lines(lines, lanes::splat4(age));

    // Noise and clock tone grow with the delay time and reach full level at 1.5 s; at 0.75 s the
    // hiss stays within 0.001.
    const float a = std::clamp(t / 1.5f, 0.0f, 1.0f);
    // The clock is at most 0.45 of the sample rate, so the phase needs no more than one
    // subtraction per frame.
    bbd.clock_phase += bbd.clock / sr;
    while (bbd.clock_phase >= 1.0f) bbd.clock_phase -= 1.0f;
    const float tone = std::sin(kTwoPi * bbd.clock_phase) * 0.001f * a;
    const float hiss_l = bbd_hiss(bbd.noise_l, a);
    const float hiss_r = bbd_hiss(bbd.noise_r, a);
    const F4 hiss = {hiss_l, hiss_r, 0.0f, 0.0f};
    // Index 4 picks a zero, which drops the repeated reads. Only lanes 0 and 1 leave the engine.
    const F4 tap = __builtin_shufflevector(taps, F4{}, 0, 1, 4, 4);

    bbd.y1 = flush(bbd.y1 + bbd.k1 * (tap + hiss + tone - bbd.y1));
    bbd.y2 = flush(bbd.y2 + bbd.k2 * (bbd.y1 - bbd.y2));
    // A channel whose DC blocker holds anything not finite starts it again from 0 (v - v is NaN then).
    const lanes::I4 finite = ((bbd.dc_x - bbd.dc_x) + (bbd.dc_y - bbd.dc_y)) == 0.0f;
    // The mask is all ones or all zeros per lane, so the bitwise AND keeps a value or turns it
    // into 0. Without this restart a single NaN would stay in the blocker, which feeds on its own
    // output.
    const F4 dc_x = (F4)(finite & (lanes::I4)bbd.dc_x);
    const F4 dc_y = (F4)(finite & (lanes::I4)bbd.dc_y);
    const F4 d = bbd.y2 - dc_x + bbd.dc_pole * dc_y;
    bbd.dc_x = bbd.y2;
    bbd.dc_y = d;
    bbd.y3 = flush(bbd.y3 + bbd.k3 * (d - bbd.y3));
    bbd.loop_hc = flush(bbd.loop_hc + hc_coef * (bbd.y3 - bbd.loop_hc));
    bbd.loop_lc = flush(bbd.loop_lc + lc_coef * (bbd.loop_hc - bbd.loop_lc));
    const F4 loop = bbd.loop_hc - bbd.loop_lc;
    bbd.xi = flush(bbd.xi + bbd.k4 * (F4{x.left, x.right, 0.0f, 0.0f} - bbd.xi));
    // The soft limit on the write bounds what circulates: quiet signals pass almost unchanged,
    // while a drive of 2 is stored as about 0.66.
    const F4 drive = std::clamp(feedback, -0.95f, 0.95f) * loop + bbd.xi;
    push_delay_line(bbd.line_l, flush(fast_tanh(1.5f * drive[0]) / 1.5f));
    push_delay_line(bbd.line_r, flush(fast_tanh(1.5f * drive[1]) / 1.5f));
    return {d[0], d[1]};
}

Stereo process_delay(DelayEffect& delay, Stereo in, const DelayFrame& frame) {
    const float sr = delay.sample_rate;
    const float in_l = in.left;
    const float in_r = in.right;
    const DelayType type = frame.type;

    // A time that is not finite holds the current one. Otherwise the delay glides towards the
    // target: from 0.3 to 0.5 s takes 0.4 s.
    const float target = std::isfinite(frame.time) ? std::clamp(frame.time, 0.001f, delay.t_max) : delay.current_time;
    // The first frame after creation or a reset starts on its settings, with no glide from an old
    // time and no fade from another mode.
    if (delay.first_run) {
        delay.first_run = false;
        delay.current_time = target;
        delay.bbd_share = type == DelayType::Bbd ? 1.0f : 0.0f;
        delay.tape_share = type == DelayType::Tape ? 1.0f : 0.0f;
        delay.pingpong_share = type == DelayType::PingPong ? 1.0f : 0.0f;
    }
    // Remembers which mode the plain lines had, so choosing the bucket-brigade type does not move
    // the ping-pong share while those lines fade out.
    if (type != DelayType::Bbd) delay.last_non_bbd = type;
    const float fb = std::isfinite(frame.feedback) ? std::clamp(frame.feedback, 0.0f, 0.95f) : 0.0f;

    // The cached cuts are finite, so unchanged cuts need no further test.
    if (!(frame.low_cut == delay.cached_low_cut && frame.high_cut == delay.cached_high_cut) &&
        std::isfinite(frame.low_cut) && std::isfinite(frame.high_cut)) {
        delay.cached_low_cut = frame.low_cut;
        delay.cached_high_cut = frame.high_cut;
        const CutCoefficients c = compute_cut_coefficients(frame.low_cut, frame.high_cut, sr);
        delay.hc_coef = c.hc_coef;
        delay.lc_coef = c.lc_coef;
    }

    // Half a second of delay change per second.
    delay.current_time += std::clamp(target - delay.current_time, -delay.glide, delay.glide);

    delay.bbd_share = move_share(delay.bbd_share, type == DelayType::Bbd, delay.bbd_step);
    delay.tape_share = move_share(delay.tape_share, type == DelayType::Tape, delay.tape_step);
    delay.pingpong_share =
        move_share(delay.pingpong_share, delay.last_non_bbd == DelayType::PingPong, delay.pingpong_step);

    // The engine keeps running after another type is chosen until its share is 0. Clearing happens
    // only on a restart, so switching back during the fade keeps its echoes.
    const bool bbd_runs = type == DelayType::Bbd || delay.bbd_share > 0.0f;
    if (bbd_runs && !delay.bbd_running) {
        clear_bbd_engine(delay.bbd);
    }
    delay.bbd_running = bbd_runs;

    float buf_l = 0.0f;
    float buf_r = 0.0f;
    // At a full bucket-brigade share the plain lines are inaudible and stop. Their contents are
    // then out of date, so they and their filters are cleared before the next use.
    if (delay.bbd_share < 1.0f) {
        if (!delay.buffer_running) {
            clear_delay_line(delay.line_l);
            clear_delay_line(delay.line_r);
            delay.hc_l = delay.lc_l = delay.hc_r = delay.lc_r = 0.0f;
        }
        delay.buffer_running = true;

        float mod_l = 0.0f;
        float mod_r = 0.0f;
        const float tape = delay.tape_share;
        if (tape > 0.0f) {
            delay.wow_phase += 0.6f / sr;
            delay.wow_phase = wrap_turns(delay.wow_phase);
            delay.flutter_phase += 7.0f / sr;
            delay.flutter_phase = wrap_turns(delay.flutter_phase);
            // Wow and flutter together reach half of 0.0033 s, so this scaling limits the shift to
            // half the delay time. At 1 ms the read moves by at most 0.5 ms and stays behind the
            // write.
            const float depth = std::min(delay.current_time / 0.0033f, 1.0f) * tape;
            mod_l = depth * (0.0015f * std::sin(kTwoPi * delay.wow_phase) +
                             0.00015f * std::sin(kTwoPi * delay.flutter_phase));
            // The right side runs a quarter turn ahead, so the pitch of the two channels wavers at
            // different moments.
            mod_r = depth * (0.0015f * std::sin(kTwoPi * (delay.wow_phase + 0.25f)) +
                             0.00015f * std::sin(kTwoPi * (delay.flutter_phase + 0.25f)));
        }
        // Both channels side by side: left in lane 0, right in lane 1 (lanes 2 and 3 repeat them).
        using lanes::F4;
        // Read before this sample's write: (t * sr - 1) is t seconds behind the input.
        const float read_l = (delay.current_time + mod_l) * sr - 1.0f;
        const float read_r = (delay.current_time + mod_r) * sr - 1.0f;
        const DelayLine* const lines[4] = {&delay.line_l, &delay.line_r, &delay.line_l, &delay.line_r};
        const F4 read = read_delay_lines(lines, F4{read_l, read_r, read_l, read_r});
        const float rl = read[0];
        const float rr = read[1];

        const F4 normal = F4{in_l, in_r, in_l, in_r} + fb * read;
        // The mono input enters only on the left and each line feeds the other. Without the cuts,
        // an impulse sounds left after one delay time, right after two at gain fb, and left after
        // three at fb squared.
        const F4 pingpong = {0.5f * (in_l + in_r) + fb * rr, fb * rl, 0.0f, 0.0f};
        const F4 w = normal + delay.pingpong_share * (pingpong - normal);

        const F4 hc_before = {delay.hc_l, delay.hc_r, 0.0f, 0.0f};
        const F4 hc = flush(hc_before + delay.hc_coef * (w - hc_before));
        const F4 lc_before = {delay.lc_l, delay.lc_r, 0.0f, 0.0f};
        const F4 lc = flush(lc_before + delay.lc_coef * (hc - lc_before));
        delay.hc_l = hc[0];
        delay.hc_r = hc[1];
        delay.lc_l = lc[0];
        delay.lc_r = lc[1];
        // Cuts and saturation come before the write, so even the first echo has passed them once
        // and each repeat passes them again.
        F4 v = hc - lc;
        if (tape > 0.0f) {
            // The tape share blends from clean to saturated: at full share a value of 1 is stored
            // as about 0.69.
            for (int k = 0; k < 2; ++k) v[k] += tape * (fast_tanh(1.2f * v[k]) / 1.2f - v[k]);
        }
        v = flush(v);
        push_delay_line(delay.line_l, v[0]);
        push_delay_line(delay.line_r, v[1]);
        buf_l = rl;
        buf_r = rr;
    } else {
        delay.buffer_running = false;
    }

    float wet_l = buf_l;
    float wet_r = buf_r;
    // While the bucket-brigade engine is stopped its share is 0, and the blend would only add zeros to
    // reads that are never -0.
    if (bbd_runs) {
        // The engine gets the unprocessed input, not the plain lines' output, so the two run side
        // by side. A share of 0.25 gives a quarter of this engine and three quarters of the plain
        // taps.
        const Stereo bbd = process_bbd_engine(delay.bbd, in, delay.current_time, fb, delay.hc_coef, delay.lc_coef);
        wet_l = buf_l + delay.bbd_share * (bbd.left - buf_l);
        wet_r = buf_r + delay.bbd_share * (bbd.right - buf_r);
    }
    return {in_l + frame.mix * (wet_l - in_l), in_r + frame.mix * (wet_r - in_r)};
}

}  // namespace korvane::effects
