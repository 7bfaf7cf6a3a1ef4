// Cost of each effect per stereo frame, of the whole rack with all eight on, and of a long silent
// tail with and without denormals flushed to zero, at 48 kHz.
// Counters: "per_frame" (time per stereo frame), "x_realtime" (seconds of audio per second of
// processing) and "frames" (frames processed in the measured loops; `bench/instructions_per_frame`
// divides callgrind's count of the measured_* functions by it); the silent tails add "mode_held".
#include <benchmark/benchmark.h>

#include <random>
#include <span>
#include <vector>

#include "korvane/effects/chain.h"
#include "korvane/effects/denormals.h"
#include "korvane/effects/frame_values.h"
#include "korvane/params/fx.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

using namespace korvane::effects;
namespace fxp = korvane::params::fx;

constexpr float kRate = 48000.0f;
constexpr size_t kFrames = 4096;
constexpr size_t kBlock = 256;  // frames per engine block

std::vector<float> noise_buffer(uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> x(kFrames);
    for (float& v : x) v = d(rng);
    return x;
}

// Every effect audible at mix 0.5, with settings that exercise its whole path.
FxFrameValues busy_values() {
    fxp::FxParams fx = fxp::default_fx_params();
    FxFrameValues v = next_fx_frame_values(fx, 120.0f);
    v.filter.mix = 0.5f;
    v.dist = {6.0f, 0.6f, 0.5f, 0.1f, 60.0f, 3.0f, 150.0f, 0.3f, DistShape::Soft};
    v.chorus.mix = 0.5f;
    v.chorus.voices = 4;
    v.chorus.tone = 8000.0f;
    v.chorus.drift = 0.5f;
    v.flanger.mix = 0.5f;
    v.flanger.damping = 6000.0f;
    v.delay.mix = 0.5f;
    v.delay.low_cut = 100.0f;
    v.delay.high_cut = 8000.0f;
    v.reverb.mix = 0.5f;
    v.eq.mix = 0.5f;
    v.eq.values = {60.0f, 120.0f, 3.0f, 1000.0f, -4.0f, 1.0f, 6000.0f, 2.0f, 15000.0f};
    v.rotary.mix = 0.5f;
    v.rotary.speed = RotarySpeed::Fast;
    return v;
}

void report(benchmark::State& state, size_t frames_per_iteration) {
    const double frames = double(state.iterations()) * double(frames_per_iteration);
    state.counters["per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
    state.counters["frames"] = frames;
}

// The measured loops are kept out of line so that callgrind can count them alone.
[[gnu::noinline]] void measured_effect(FxChain& chain, FxKind kind, const std::vector<float>& in,
                                       const FxFrameValues& v) {
    for (size_t i = 0; i < kFrames; ++i) {
        const Stereo out = process_fx_slot(chain, kind, {in[i], in[kFrames - 1 - i]}, v);
        benchmark::DoNotOptimize(out);
    }
}

void rack_frames(fxp::FxParams& fx, FxChain& chain, const std::vector<float>& in, std::span<const float> sums) {
    for (size_t i = 0; i < kFrames; ++i) {
        if (i % kBlock == 0) sync_fx_chain(fx, chain);
        const FxFrameValues& values = next_fx_frame_values(fx, chain, 120.0f);
        float l = in[i], r = in[kFrames - 1 - i];
        if (sums.empty()) {
            run_fx_rack(chain, l, r, values);
        } else {
            // As the engine: the values are copied only to be modulated.
            FxFrameValues modulated = values;
            apply_fx_modulation(fx, modulated, sums);
            run_fx_rack(chain, l, r, modulated);
        }
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
}

[[gnu::noinline]] void measured_rack(fxp::FxParams& fx, FxChain& chain, const std::vector<float>& in,
                                     std::span<const float> sums) {
    rack_frames(fx, chain, in, sums);
}

void BM_Effect(benchmark::State& state) {
    const auto kind = FxKind(state.range(0));
    const int variant = int(state.range(1));
    FxChain chain = create_fx_chain(kRate);
    FxFrameValues v = busy_values();
    v.delay.type = DelayType(variant % 4);
    v.reverb.type = ReverbType(variant % 3);
    v.dist.shape = DistShape(variant % 3);
    const auto in = noise_buffer(1);
    ScopedFlushDenormals ftz;
    for (auto _ : state) measured_effect(chain, kind, in, v);
    state.SetLabel(std::string(fxp::fx_kind_name(kind)) +
                   (kind == FxKind::Delay ? std::string(" type ") + std::to_string(variant) :
                    kind == FxKind::Reverb ? std::string(" type ") + std::to_string(variant) :
                    kind == FxKind::Distortion ? std::string(" shape ") + std::to_string(variant) : std::string()));
    report(state, kFrames);
}
BENCHMARK(BM_Effect)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Args({4, 2})
    ->Args({4, 3})
    ->Args({5, 0})
    ->Args({5, 1})
    ->Args({5, 2})
    ->Args({6, 0})
    ->Args({7, 0});

// The rack as the engine runs it: parameters gathered and modulated per frame, all eight on.
void BM_WholeRack(benchmark::State& state) {
    fxp::FxParams fx = fxp::default_fx_params();
    for (const auto& e : fx.param_map()) e.param->set_sample_rate(kRate);
    for (int k = 0; k < 8; ++k) const_cast<plug::BoolParam&>(fx.on_switch(FxKind(k))).set_value(true);
    for (plug::FloatParam* mix : {fx.filter.mix.get(), fx.dist.mix.get(), fx.chorus.mix.get(), fx.flanger.mix.get(),
                                  fx.delay.mix.get(), fx.reverb.mix.get(), fx.eq.mix.get(), fx.rotary.mix.get()}) {
        mix->set_plain(0.5f);
    }
    fx.eq.mgain->set_plain(-4.0f);
    fx.eq.lcut->set_plain(60.0f);
    fx.rotary.speed->set_index(2);
    const bool modulated = state.range(0) != 0;
    std::array<float, 23> sums{};
    sums[0] = 0.1f;
    sums[18] = -0.1f;
    FxChain chain = create_fx_chain(kRate);
    const auto in = noise_buffer(2);
    ScopedFlushDenormals ftz;
    const auto routed = modulated ? std::span<const float>(sums) : std::span<const float>();
    rack_frames(fx, chain, in, routed);  // past the effects' start, which clears their lines
    for (auto _ : state) measured_rack(fx, chain, in, routed);
    state.SetLabel(modulated ? "all eight on, two effect destinations modulated" : "all eight on");
    report(state, kFrames);
}
BENCHMARK(BM_WholeRack)->Arg(0)->Arg(1);

// The per-frame gathering of effect values alone (what every frame pays even with the rack off).
// Argument 0: every smoother stepped in every frame; 1: as the engine gathers, in blocks, where
// effects whose smoothers are at rest keep the values of the block's first frame.
void BM_FrameValues(benchmark::State& state) {
    fxp::FxParams fx = fxp::default_fx_params();
    FxChain chain = create_fx_chain(kRate);
    const bool blocks = state.range(0) != 0;
    for (auto _ : state) {
        for (size_t i = 0; i < kFrames; ++i) {
            if (!blocks) {
                benchmark::DoNotOptimize(next_fx_frame_values(fx, 120.0f));
                continue;
            }
            if (i % kBlock == 0) sync_fx_chain(fx, chain);
            benchmark::DoNotOptimize(next_fx_frame_values(fx, chain, 120.0f));
        }
    }
    state.SetLabel(blocks ? "in blocks, at rest" : "every smoother stepped");
    report(state, kFrames);
}
BENCHMARK(BM_FrameValues)->Arg(0)->Arg(1);

void set_flush_to_zero(bool on) {
#if defined(__SSE__) || defined(__x86_64__)
    const unsigned bits = 0x8040;
    _mm_setcsr(on ? (_mm_getcsr() | bits) : (_mm_getcsr() & ~bits));
#else
    (void)on;
#endif
}

bool flush_to_zero_is_on() {
#if defined(__SSE__) || defined(__x86_64__)
    return (_mm_getcsr() & 0x8040) == 0x8040;
#else
    return true;
#endif
}

[[gnu::noinline]] void measured_silence(FxChain& chain, const FxFrameValues& v, size_t frames) {
    for (size_t i = 0; i < frames; ++i) {
        float l = 0.0f, r = 0.0f;
        run_fx_rack(chain, l, r, v);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
}

// Ten seconds of silence after a burst of noise: the tails decay through the denormal range.
// Argument 0: the whole rack, 1: the reverb (Room, small), 2: the delay; second argument: flush.
void BM_SilentTail(benchmark::State& state) {
    const int which = int(state.range(0));
    const bool flush = state.range(1) != 0;
    FxFrameValues v = busy_values();
    v.reverb.size = 0.0f;
    v.delay.feedback = 0.5f;
    v.delay.time = 0.05f;
    FxChain start = create_fx_chain(kRate);
    std::array<bool, 8> on{};
    if (which == 0) on.fill(true);
    on[size_t(which == 2 ? FxKind::Delay : FxKind::Reverb)] = true;
    set_fx_enables_and_order(start, on, start.order);
    const auto in = noise_buffer(3);
    for (size_t i = 0; i < kFrames; ++i) {
        float l = in[i], r = in[i];
        run_fx_rack(start, l, r, v);
    }
    const size_t frames = size_t(kRate) * 10;
    bool held = true;
    for (auto _ : state) {
        state.PauseTiming();
        FxChain chain = start;
        set_flush_to_zero(flush);
        state.ResumeTiming();
        measured_silence(chain, v, frames);
        state.PauseTiming();
        held = held && flush_to_zero_is_on() == flush;
        set_flush_to_zero(false);
        state.ResumeTiming();
    }
    // 1 when the measured loop ran in the floating-point mode asked for (valgrind does not
    // emulate flush-to-zero, so it reads 0 under callgrind).
    state.counters["mode_held"] = held ? 1.0 : 0.0;
    const char* names[] = {"whole rack", "reverb", "delay"};
    state.SetLabel(std::string(names[which]) + (flush ? ", denormals flushed" : ", denormals kept"));
    report(state, frames);
}
BENCHMARK(BM_SilentTail)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Args({2, 0})->Args({2, 1})
    ->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
