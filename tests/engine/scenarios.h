#pragma once
// Randomised playing scenarios rendered through the plug-in object: random parameter values
// (voice, matrix and effects), notes with pedal, bend, controllers and chokes, at three sample
// rates. A scenario is fixed by its number, so two builds or two render paths can be compared.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/engine/instrument_plugin.h"
#include "tests/support/process_context.h"

namespace scenarios {

// A small generator of its own, so that scenarios do not depend on the standard library's.
struct Random {
    uint64_t state;
    uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(state >> 32);
    }
    float unit() { return float(next() >> 8) * 0x1p-24f; }
    int below(int n) { return int(next() % uint32_t(n)); }
    bool chance(float p) { return unit() < p; }
};

inline constexpr float kRates[3] = {44100.0f, 48000.0f, 96000.0f};

struct Rendering {
    float sample_rate = 0.0f;
    std::vector<float> left;
    std::vector<float> right;
};

// Parameters that restart the engine or belong to the editor are left alone.
inline bool randomised(const std::string& id) { return id != "preset" && id.rfind("fx_kind_", 0) != 0; }

inline void randomise_params(vorlix::InstrumentPlugin& plugin, Random& rng, float share) {
    for (const auto& e : plugin.param_map()) {
        if (randomised(e.id) && rng.chance(share)) e.param->set_normalized(rng.unit());
    }
}

// Effects switched on at random, with audible mixes.
inline void randomise_effects(vorlix::InstrumentPlugin& plugin, Random& rng) {
    auto& fx = plugin.engine().params->fx;
    for (int k = 0; k < 8; ++k) {
        const auto kind = korvane::effects::FxKind(k);
        const_cast<plug::BoolParam&>(fx.on_switch(kind)).set_value(rng.chance(0.4f));
    }
    for (plug::FloatParam* mix : {fx.filter.mix.get(), fx.dist.mix.get(), fx.chorus.mix.get(), fx.flanger.mix.get(),
                                  fx.delay.mix.get(), fx.reverb.mix.get(), fx.eq.mix.get(), fx.rotary.mix.get()}) {
        mix->set_plain(rng.chance(0.3f) ? 0.0f : rng.unit());
    }
}

inline plug::NoteEvent random_event(Random& rng, uint32_t at) {
    using plug::EventType;
    const int16_t note = int16_t(36 + rng.below(48));
    switch (rng.below(10)) {
        case 0:
        case 1:
        case 2:
            return {at, EventType::NoteOn, 0, 0, note, 0.2f + 0.8f * rng.unit()};
        case 3:
        case 4:
            return {at, EventType::NoteOff, 0, 0, note, 0.0f};
        case 5:
            return {at, EventType::Controller, 0, 64, plug::kAnyNote, rng.chance(0.5f) ? 1.0f : 0.0f};
        case 6:
            return {at, EventType::PitchBend, 0, 0, plug::kAnyNote, rng.unit()};
        case 7:
            return {at, EventType::Controller, 0, uint8_t(rng.chance(0.5f) ? 1 : 11), plug::kAnyNote, rng.unit()};
        case 8:
            return {at, EventType::ChannelPressure, 0, 0, plug::kAnyNote, rng.unit()};
        default:
            return {at, rng.chance(0.8f) ? EventType::NoteOff : EventType::Choke, 0, 0, plug::kAnyNote, 0.0f};
    }
}

// How a scenario's blocks reach the plug-in.
struct Delivery {
    // Each block is processed in pieces of at most this many frames, its events in the piece they
    // fall in; 0 processes each block whole.
    uint32_t piece = 0;
    // Called right before each block is processed, after the scenario's own parameter changes.
    std::function<void(vorlix::InstrumentPlugin&)> before_block;
    // Called right before each piece is processed.
    std::function<void(vorlix::InstrumentPlugin&)> before_piece;
};

// Scenario `n`: about a quarter of a second in blocks of varying size, with parameter changes
// between blocks. Every block's process call is made as `around(call)`.
template <class Around>
Rendering render_scenario(int n, Around around, vorlix::VoiceLaneRenderer voices = nullptr,
                          const Delivery& delivery = {}) {
    Random rng{0x9E3779B97F4A7C15ull * uint64_t(n + 1)};
    Rendering out;
    out.sample_rate = kRates[n % 3];
    std::unique_ptr<vorlix::InstrumentPlugin> plugin = vorlix::create_plugin();
    if (voices) plugin->engine().render_voices = voices;
    plug::BufferConfig config;
    config.sample_rate = out.sample_rate;
    for (const auto& e : plugin->param_map()) e.param->set_sample_rate(out.sample_rate);
    plugin->initialize(config);
    // Scenario 0 plays the default sound.
    if (n > 0) {
        randomise_params(*plugin, rng, 0.35f);
        randomise_effects(*plugin, rng);
    }
    for (const auto& e : plugin->param_map()) e.param->request_snap();
    plugin->reset();

    test_support::ProcessContextStub context;
    const uint32_t total = uint32_t(out.sample_rate / 4.0f);
    out.left.reserve(total);
    out.right.reserve(total);
    std::vector<float> left(1024), right(1024);
    bool first = true;
    for (uint32_t done = 0; done < total;) {
        const uint32_t frames = std::min<uint32_t>(total - done, 32 + uint32_t(rng.below(992)));
        std::vector<plug::NoteEvent> events;
        if (first) {
            // A chord to start with, so that several voices sound together.
            const int count = 1 + rng.below(8);
            for (int i = 0; i < count; ++i) {
                events.push_back({0, plug::EventType::NoteOn, 0, 0, int16_t(40 + rng.below(40)), 0.3f + 0.7f * rng.unit()});
            }
            first = false;
        }
        uint32_t at = 0;
        while (rng.chance(0.6f)) {
            at = std::min(frames - 1, at + uint32_t(rng.below(int(frames))));
            events.push_back(random_event(rng, at));
        }
        if (n > 0 && rng.chance(0.2f)) randomise_params(*plugin, rng, 0.03f);
        if (delivery.before_block) delivery.before_block(*plugin);
        const plug::Transport transport{true, 90.0 + 60.0 * rng.unit()};
        // The block's pieces with their events, made before the processing that `around` wraps.
        const uint32_t piece = delivery.piece > 0 ? delivery.piece : frames;
        std::vector<std::vector<plug::NoteEvent>> piece_events((frames + piece - 1) / piece);
        for (plug::NoteEvent event : events) {
            const uint32_t k = event.timing / piece;
            event.timing -= k * piece;
            piece_events[k].push_back(event);
        }
        around([&] {
            for (size_t k = 0; k < piece_events.size(); ++k) {
                const uint32_t start = uint32_t(k) * piece;
                float* channels[2] = {left.data() + start, right.data() + start};
                plug::EventQueue queue(piece_events[k]);
                if (delivery.before_piece) delivery.before_piece(*plugin);
                plugin->process({std::min(piece, frames - start), 2, channels}, transport, queue, context);
            }
        });
        out.left.insert(out.left.end(), left.begin(), left.begin() + frames);
        out.right.insert(out.right.end(), right.begin(), right.begin() + frames);
        done += frames;
    }
    return out;
}

inline Rendering render_scenario(int n, vorlix::VoiceLaneRenderer voices = nullptr) {
    return render_scenario(n, [](auto&& call) { call(); }, voices);
}

}  // namespace scenarios
