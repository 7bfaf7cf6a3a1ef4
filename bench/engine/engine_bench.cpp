// How many times faster than real time at 48 kHz the engine renders held voices.
// Counters: "x_realtime" (seconds of audio per second of processing) and "frames" (frames
// rendered in the measured loop; `bench/instructions_per_frame` divides callgrind's count of the
// measured_* functions by it).
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "src/engine/instrument_plugin.h"
#include "tests/support/process_context.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 256;

struct Engine {
    Engine() {
        plug::BufferConfig config;
        config.sample_rate = kRate;
        for (const auto& e : plugin->param_map()) e.param->set_sample_rate(kRate);
        plugin->initialize(config);
        plugin->reset();
    }

    void block(std::vector<plug::NoteEvent> events = {}) {
        float* channels[2] = {left.data(), right.data()};
        plug::EventQueue queue(events);
        plugin->process({kBlock, 2, channels}, {true, 120.0}, queue, context);
    }

    std::unique_ptr<vorlix::InstrumentPlugin> plugin = vorlix::create_plugin();
    test_support::ProcessContextStub context;
    std::vector<float> left = std::vector<float>(kBlock);
    std::vector<float> right = std::vector<float>(kBlock);
};

void hold_notes(Engine& e, int count) {
    // A spread chord around middle C, held past the attack.
    const int keys[8] = {48, 55, 60, 64, 67, 71, 74, 79};
    std::vector<plug::NoteEvent> events;
    for (int i = 0; i < count; ++i) events.push_back({0, plug::EventType::NoteOn, 0, 0, int16_t(keys[i]), 0.8f});
    e.block(events);
    for (int i = 0; i < 40; ++i) e.block();
}

// The measured work of one iteration, kept out of line so that callgrind can count it alone.
[[gnu::noinline]] void measured_block(Engine& e) {
    e.block();
    benchmark::DoNotOptimize(e.left.data());
}

// `before_block` runs before each measured block, as a host's automation would between blocks.
void run(benchmark::State& state, Engine& e, const std::function<void()>& before_block = {}) {
    for (auto _ : state) {
        if (before_block) before_block();
        measured_block(e);
    }
    const double frames = double(state.iterations()) * kBlock;
    state.counters["x_realtime"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
    state.counters["frames"] = frames;
}

// None, 1, 4 and 8 held voices with the kernel this processor runs best, then each kernel with 8
// voices; none shows what a frame costs besides the voices. Kernel 0: SSE2 lanes, 1: AVX2 + FMA
// lanes, 2: the best this processor runs.
constexpr int kBestKernel = 2;

void BM_DefaultSound(benchmark::State& state) {
    Engine e;
    const auto kernel = vorlix::LaneKernel(state.range(1));
    if (state.range(1) != kBestKernel) {
        if (!vorlix::lane_kernel_available(kernel)) {
            state.SkipWithError("this processor does not run the kernel");
            return;
        }
        e.plugin->engine().render_voices = vorlix::voice_lane_renderer(kernel);
    }
    hold_notes(e, int(state.range(0)));
    run(state, e);
}
BENCHMARK(BM_DefaultSound)
    ->ArgNames({"voices", "kernel"})
    ->Args({0, kBestKernel})
    ->Args({1, kBestKernel})
    ->Args({4, kBestKernel})
    ->Args({8, kBestKernel})
    ->Args({8, int(vorlix::LaneKernel::Baseline)})
    ->Args({8, int(vorlix::LaneKernel::Avx2)});

// One voice through the whole effects rack: all eight effects on at mix 0.5 (the difference to
// BM_DefaultSound/voices:1 is what the rack costs inside the plug-in).
void BM_DefaultSoundOneVoiceAllEffects(benchmark::State& state) {
    Engine e;
    auto& fx = e.plugin->engine().params->fx;
    for (plug::BoolParam* on : {fx.filter.on.get(), fx.dist.on.get(), fx.chorus.on.get(), fx.flanger.on.get(),
                                fx.delay.on.get(), fx.reverb.on.get(), fx.eq.on.get(), fx.rotary.on.get()}) {
        on->set_value(true);
    }
    for (plug::FloatParam* mix : {fx.filter.mix.get(), fx.dist.mix.get(), fx.chorus.mix.get(), fx.flanger.mix.get(),
                                  fx.delay.mix.get(), fx.reverb.mix.get(), fx.eq.mix.get(), fx.rotary.mix.get()}) {
        mix->set_plain(0.5f);
    }
    hold_notes(e, 1);
    run(state, e);
}
BENCHMARK(BM_DefaultSoundOneVoiceAllEffects);

// One voice while the host moves the filter cutoff every block, so that its smoother never rests.
void BM_DefaultSoundOneVoiceCutoffAutomated(benchmark::State& state) {
    Engine e;
    hold_notes(e, 1);
    plug::FloatParam& cutoff = e.plugin->engine().params->f_cut;
    bool up = false;
    run(state, e, [&] { cutoff.set_normalized((up = !up) ? 0.6f : 0.5f); });
}
BENCHMARK(BM_DefaultSoundOneVoiceCutoffAutomated);

void BM_EightVoicesThreeFormantsRandomMaskingAllSlots(benchmark::State& state) {
    using korvane::params::ModDest;
    using korvane::params::ModSource;
    Engine e;
    auto& p = *e.plugin->engine().params;
    p.f3_on.set_value(true);
    p.mask.set_index(1);
    const ModSource sources[3] = {ModSource::Lfo1, ModSource::Lfo2, ModSource::Random};
    const ModDest dests[3] = {ModDest::Pitch, ModDest::Pan, ModDest::Skew};
    for (int n = 5; n < 8; ++n) {
        auto& slot = p.mod.slots[size_t(n)];
        slot.src->set_index(int(sources[n - 5]));
        slot.dst->set_index(int(dests[n - 5]));
        slot.amt->set_plain(0.1f);
        slot.via->set_index(int(ModSource::Env2) + 1);
    }
    e.block({{0, plug::EventType::Controller, 0, 1, plug::kAnyNote, 0.5f},
             {0, plug::EventType::ChannelPressure, 0, 0, plug::kAnyNote, 0.3f}});
    hold_notes(e, 8);
    run(state, e);
}
BENCHMARK(BM_EightVoicesThreeFormantsRandomMaskingAllSlots);

}  // namespace
