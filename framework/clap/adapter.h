#pragma once
// One CLAP plug-in instance around one plug::Plugin. Translation only: parameters, state, events
// and lifecycle all go through the contract in plugin.h.
//
// Threads, as CLAP defines them: create, init, destroy, activate, deactivate, the parameter info
// and text calls, state and latency are main-thread calls; start_processing, stop_processing, reset
// and process are audio-thread calls; parameter flush is either, never during process.
// Initialize, reset and process never overlap: the audio-thread calls skip their work when they find
// the instance busy (only a host breaking the threading rules can make that happen), activation
// waits up to 200 ms for it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/block_scheduler.h"
#include "framework/clap/clap_api.h"
#include "framework/clap/clap_gui.h"
#include "framework/clap/event_translation.h"
#include "framework/plugin.h"

namespace plug::clap_adapter {

class ClapPlugin final : private ProcessContext {
public:
    // Main thread. Logs and returns nothing when the plug-in cannot be made or its parameter ids
    // are not unique (as strings or as hashes).
    static ClapPlugin* create(const clap_host_t* host, const clap_plugin_descriptor_t* descriptor,
                              const PluginDescriptor& plugin_descriptor);

    const clap_plugin_t* clap_plugin() const { return &clap_; }

private:
    ClapPlugin(const clap_host_t* host, const clap_plugin_descriptor_t* descriptor, std::unique_ptr<Plugin> plugin,
               std::string state_id);
    ~ClapPlugin() override;

    static ClapPlugin& self(const clap_plugin_t* plugin) { return *static_cast<ClapPlugin*>(plugin->plugin_data); }

    // clap_plugin
    bool init();
    bool activate(double sample_rate, uint32_t min_frames, uint32_t max_frames);
    void deactivate();
    bool start_processing();
    void stop_processing();
    void reset();
    clap_process_status process(const clap_process_t& process);
    const void* get_extension(const char* id) const;
    void on_main_thread();

    // clap.params
    int find_index(clap_id id) const;  // map position, -1 when unknown
    Param* find_param(clap_id id) const;
    bool param_info(uint32_t index, clap_param_info_t& info) const;
    bool param_value(clap_id id, double& value) const;
    bool value_to_text(clap_id id, double value, char* display, uint32_t size) const;
    bool text_to_value(clap_id id, const char* display, double& value) const;
    void flush(const clap_input_events_t* in, const clap_output_events_t* out);
    void apply_param_event(const ParamEvent& event);

    // clap.state
    bool save_state(const clap_ostream_t& stream) const;
    bool load_state(const clap_istream_t& stream);

    // ProcessContext
    LatencyHolder& latency() override { return latency_; }
    void request_latency_announcement() override;

    void read_events(const clap_input_events_t& events);
    void silence(const clap_process_t& process) const;

    static const clap_plugin_audio_ports_t audio_ports_ext;
    static const clap_plugin_note_ports_t note_ports_ext;
    static const clap_plugin_params_t params_ext;
    static const clap_plugin_state_t state_ext;
    static const clap_plugin_latency_t latency_ext;
    static const clap_plugin_gui_t gui_ext;             // in clap_gui.cpp
    static const clap_plugin_timer_support_t timer_ext;  // in clap_gui.cpp

    clap_plugin_t clap_;
    const clap_host_t* host_;
    const clap_host_latency_t* host_latency_ = nullptr;
    std::unique_ptr<Plugin> plugin_;
    const ParamMap& map_;
    std::string state_id_;
    std::vector<std::pair<clap_id, uint32_t>> id_index_;  // sorted by id: audio-thread lookups

    std::atomic<bool> busy_{false};
    std::atomic<bool> active_{false};
    // Cuts each block at its parameter events' offsets and carries late note events on. Note events
    // beyond its capacity are dropped; parameter events beyond it apply at the block's start.
    BlockScheduler<ParamEvent> scheduler_;
    uint32_t segment_frames_ = kMaxPieceFrames;
    std::vector<float> scratch_;  // two channels of `segment_frames_` for hosts that give 64-bit buffers

    LatencyHolder latency_;
    std::atomic<bool> latency_dirty_{false};
    uint32_t announced_latency_ = 0;
    bool restart_requested_ = false;

    // Last, so an open editor closes before the plug-in goes.
    ClapGui gui_;
};

}  // namespace plug::clap_adapter
