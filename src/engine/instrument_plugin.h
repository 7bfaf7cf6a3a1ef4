#pragma once
// The plug-in object: engine state plus the shared handles that connect the audio thread with the
// editor. One per plug-in instance, for CLAP and VST3 hosts alike.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "frame_cache.h"
#include "framework/plugin.h"
#include "korvane/effects/chain.h"
#include "korvane/osc_buffer.h"
#include "korvane/params/matrix.h"
#include "live_values.h"
#include "note_input.h"
#include "note_tracker.h"
#include "src/params/instrument_params.h"
#include "voice_allocation.h"
#include "voice_lanes.h"

namespace plug {
struct EditorWindowState;
struct RedrawFlag;
}  // namespace plug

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

    std::shared_ptr<params::InstrumentParams> params() const { return params_; }

    // Engine state.
    korvane::effects::FxChain fx_chain = korvane::effects::create_fx_chain(44100.0f);
    bool has_prev_note = false;
    float prev_note_hz = 0.0f;  // glide memory: the most recently started note
    Voices voice_states{};
    // The voices in lanes while a block plays between note events; voice_states hold them otherwise.
    VoiceLanes voice_lanes{};
    VoiceLaneRenderer render_voices = voice_lane_renderer(best_lane_kernel());
    NoteTracker note_tracker = create_note_tracker();
    std::shared_ptr<params::InstrumentParams> params_;
    std::shared_ptr<plug::EditorWindowState> window_state;  // its user scale is the ui_zoom cell
    std::shared_ptr<plug::RedrawFlag> redraw_flag;
    std::shared_ptr<NoteInput> note_input;
    std::shared_ptr<korvane::OscBuffer> scope;
    std::shared_ptr<LiveValues> train_display;  // rate, burst step, mask history
    std::shared_ptr<LiveValues> source_levels;  // by ModSource
    std::shared_ptr<LiveValues> mod_offsets;    // by ModDest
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

private:
    plug::ParamMap map_;
};

std::unique_ptr<InstrumentPlugin> create_plugin();
bool initialize_plugin(InstrumentPlugin& plugin, const plug::BufferConfig& config);
void reset_plugin(InstrumentPlugin& plugin);
plug::ProcessStatus process_block(InstrumentPlugin& plugin, const plug::AudioOutput& output,
                                  const plug::Transport& transport, plug::EventQueue& events,
                                  plug::ProcessContext& context);
BlockContext prepare_block(InstrumentPlugin& plugin, float tempo);
// The sources every voice shares (controllers, bend, pedals) into `sources`; the others stay.
inline void write_shared_sources(const InstrumentPlugin& plugin, ModSources& sources) {
    using korvane::params::ModSource;
    const NoteTracker& t = plugin.note_tracker;
    sources[size_t(ModSource::ModWheel)] = t.mod_wheel;
    sources[size_t(ModSource::PitchBend)] = t.pitch_bend;
    sources[size_t(ModSource::Aftertouch)] = t.aftertouch;
    sources[size_t(ModSource::Breath)] = t.breath;
    sources[size_t(ModSource::Pedal)] = plugin.pedal_value;
    sources[size_t(ModSource::PedalLatch)] = plugin.latch_value;
}
void publish_train_display(InstrumentPlugin& plugin, float tempo);

// One stereo output frame: voices, mix, DC blocker, effects, output stage and scope feed.
StereoSample render_frame(InstrumentPlugin& plugin, BlockContext& context);

// Note handling on the plug-in object (audio thread). Editor notes call these directly.
void gui_note_on(InstrumentPlugin& plugin, uint8_t note, float velocity);
void release_note(InstrumentPlugin& plugin, int note);
void choke_note(InstrumentPlugin& plugin, int note);
// Carries out every action of one host event.
void apply_note_event(InstrumentPlugin& plugin, const plug::NoteEvent& event);
// Plays the editor's queued notes, if the queue is free.
void drain_gui_note_queue(InstrumentPlugin& plugin);

// The plug-in's identity towards hosts.
const plug::PluginInfo& vorlix_info();

}  // namespace vorlix
