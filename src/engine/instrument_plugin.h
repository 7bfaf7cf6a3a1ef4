#pragma once
// The plug-in object: engine state plus the shared handles that connect the audio thread with the
// editor. One per plug-in instance, for CLAP and VST3 hosts alike.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/plugin.h"
#include "live_values.h"
#include "src/params/instrument_params.h"

namespace vorlix {

inline constexpr int kModSourceCount = 13;
inline constexpr int kModDestSlots = 64;

// Built at the start of each block; the frame render reads and fills it.
struct BlockContext {
    uint64_t has_newest = 0;
    uint64_t newest_stamp = 0;
    std::array<float, kModDestSlots> mod_sums{};
    float tempo = 120.0f;
    float smooth_5ms = 0.0f;
    uint32_t fx_latency = 0;
    std::array<float, kModSourceCount> sources{};
};

struct EditorWindowState {
    std::atomic<uint32_t> width{1120};
    std::atomic<uint32_t> height{800};
};

class InstrumentPlugin final : public plug::Plugin {
public:
    InstrumentPlugin();

    const plug::ParamMap& param_map() const override { return map_; }
    plug::PersistedFields serialize_fields() const override;
    void deserialize_fields(const plug::PersistedFields& fields) override;
    bool initialize(const plug::BufferConfig& config) override;
    void reset() override;
    plug::ProcessStatus process(const plug::AudioOutput& output, const plug::Transport& transport,
                                plug::EventQueue& events, plug::ProcessContext& context) override;

    std::shared_ptr<params::InstrumentParams> params() const { return params_; }

    // Engine state, in the order of construction.
    bool has_prev_note = false;
    float prev_note_hz = 0.0f;
    std::shared_ptr<params::InstrumentParams> params_;
    std::shared_ptr<EditorWindowState> window_state;
    std::shared_ptr<std::atomic<bool>> redraw_flag;
    std::shared_ptr<LiveValues> train_display;
    std::shared_ptr<LiveValues> source_levels;
    std::shared_ptr<LiveValues> mod_offsets;
    uint64_t note_counter = 0;
    float sample_rate = 44100.0f;
    float pedal_coef = 0.0045248866f;
    float pedal_value = 0.0f;
    float latch_value = 0.0f;
    std::array<float, 4> dc_state{};
    float dc_pole = 0.99786514f;
    float expression_gain = 1.0f;
    uint8_t cached_preset = 255;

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
void publish_train_display(InstrumentPlugin& plugin, float tempo);

// The plug-in's identity towards hosts.
const plug::PluginInfo& vorlix_info();

}  // namespace vorlix
