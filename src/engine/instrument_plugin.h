#pragma once
// The plug-in object, one per plug-in instance for CLAP and VST3 hosts alike, and the engine it runs:
// the block, the frame and the note handling.
#include <array>
#include <cstdint>
#include <memory>

#include "framework/plugin.h"
#include "korvane/effects/chain.h"
#include "korvane/params/matrix.h"
#include "src/engine/editor_link.h"
#include "src/engine/frame_cache.h"
#include "src/engine/note_tracker.h"
#include "src/engine/voice_allocation.h"
#include "src/engine/voice_lanes.h"
#include "src/params/instrument_params.h"

namespace vorlix {

// Built at the start of each block; the frame render reads and fills it.
struct BlockContext {
    uint64_t has_newest = 0;    // 1 when a voice was active at the block's start
    uint64_t newest_stamp = 0;  // the highest stamp among those voices
    ModSums mod_sums{};         // the newest voice's sums, by ModDest
    float tempo = 120.0f;
    float smooth_5ms = 0.0f;    // one-pole coefficient of a 5 ms time constant
    uint32_t fx_latency = 0;
    ModSources sources{};       // the newest voice's sources, by ModSource
};

// The engine: everything the audio thread works with. Its state is its own; the editor reaches none
// of it, only the objects of the link, whose engine end it keeps. Audio thread, except where a
// function says otherwise.
struct InstrumentEngine {
    std::shared_ptr<params::InstrumentParams> params;
    EditorLink link;
    korvane::effects::FxChain fx_chain = korvane::effects::create_fx_chain(44100.0f);
    bool has_prev_note = false;
    float prev_note_hz = 0.0f;  // glide memory: the most recently started note
    Voices voice_states{};
    // The voices in lanes while a block plays between note events; voice_states hold them otherwise.
    VoiceLanes voice_lanes{};
    VoiceLaneRenderer render_voices = voice_lane_renderer(best_lane_kernel());
    NoteTracker note_tracker = create_note_tracker();
    uint64_t note_counter = 0;
    float sample_rate = 44100.0f;
    float pedal_coef = 0.0045248866f;
    float pedal_value = 0.0f;
    float latch_value = 0.0f;
    std::array<float, 4> dc_state{};  // previous input and output, left then right
    float dc_pole = 0.99786514f;
    float expression_gain = 1.0f;
    uint8_t cached_preset = 255;  // 255: no block has run yet
    FrameCache frame_cache;
};

// The plug-in object: the engine, and the parameter map hosts see. The editor it opens gets the
// parameters and the link, never the plug-in.
class InstrumentPlugin final : public plug::Plugin {
public:
    InstrumentPlugin();

    std::unique_ptr<plug::Editor> create_editor(plug::EditorHost& host) override;
    const plug::ParamMap& param_map() const override { return map_; }
    plug::PersistedFields serialize_fields() const override;
    void deserialize_fields(const plug::PersistedFields& fields) override;
    bool initialize(const plug::BufferConfig& config) override;
    void reset() override;
    plug::ProcessStatus process(const plug::AudioOutput& output, const plug::Transport& transport,
                                plug::EventQueue& events, plug::ProcessContext& context) override;

    std::shared_ptr<params::InstrumentParams> params() const { return engine_.params; }
    // What an editor of this plug-in is given (tests and tools open editors on it too).
    const EditorLink& editor_link() const { return engine_.link; }
    // For tests that look inside the engine between blocks.
    InstrumentEngine& engine() { return engine_; }
    const InstrumentEngine& engine() const { return engine_; }

private:
    InstrumentEngine engine_;
    plug::ParamMap map_;
};

std::unique_ptr<InstrumentPlugin> create_plugin();
// As the plug-in contract's initialize (main thread, may allocate) and reset; never during a block.
bool initialize_engine(InstrumentEngine& engine, const plug::BufferConfig& config);
void reset_engine(InstrumentEngine& engine);
plug::ProcessStatus process_block(InstrumentEngine& engine, const plug::AudioOutput& output,
                                  const plug::Transport& transport, plug::EventQueue& events,
                                  plug::ProcessContext& context);
BlockContext prepare_block(InstrumentEngine& engine, float tempo);
// The sources every voice shares (controllers, bend, pedals) into `sources`; the others stay.
inline void write_shared_sources(const InstrumentEngine& engine, ModSources& sources) {
    using korvane::params::ModSource;
    const NoteTracker& t = engine.note_tracker;
    sources[size_t(ModSource::ModWheel)] = t.mod_wheel;
    sources[size_t(ModSource::PitchBend)] = t.pitch_bend;
    sources[size_t(ModSource::Aftertouch)] = t.aftertouch;
    sources[size_t(ModSource::Breath)] = t.breath;
    sources[size_t(ModSource::Pedal)] = engine.pedal_value;
    sources[size_t(ModSource::PedalLatch)] = engine.latch_value;
}
void publish_train_display(InstrumentEngine& engine, float tempo);

// One stereo output frame: voices, mix, DC blocker, effects, output stage and scope feed.
StereoSample render_frame(InstrumentEngine& engine, BlockContext& context);

// Note handling in the engine. Editor notes call these directly.
void gui_note_on(InstrumentEngine& engine, uint8_t note, float velocity);
void release_note(InstrumentEngine& engine, int note);
void choke_note(InstrumentEngine& engine, int note);
// Carries out every action of one host event.
void apply_note_event(InstrumentEngine& engine, const plug::NoteEvent& event);
// Plays the editor's queued notes, if the queue is free.
void drain_gui_note_queue(InstrumentEngine& engine);

// The plug-in's identity towards hosts.
const plug::PluginInfo& vorlix_info();

}  // namespace vorlix
