#pragma once
// A small CLAP host for rendering and tests: loads a .clap module through `clap_entry`, creates
// the plug-in, activates it and runs blocks with timed events on the calling thread, which serves
// as both the main and the audio thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <clap/entry.h>
#include <clap/events.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <clap/host.h>
#include <clap/plugin-factory.h>
#include <clap/plugin.h>
#include <clap/process.h>

#include "framework/params/result.h"

namespace offline_host {

// A loaded module: init on load, deinit and unload on destruction.
class Module {
public:
    static plug::Result<std::unique_ptr<Module>> load(const std::string& path);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    const clap_plugin_entry_t& entry() const { return *entry_; }
    const clap_plugin_factory_t& factory() const { return *factory_; }
    const std::string& path() const { return path_; }
    // Another symbol the module exports, or null.
    void* symbol(const char* name) const;

private:
    Module() = default;

    std::string path_;
    void* handle_ = nullptr;
    const clap_plugin_entry_t* entry_ = nullptr;
    const clap_plugin_factory_t* factory_ = nullptr;
};

// The input event list of one block. Build it before processing; it does not allocate while the
// plug-in reads it.
class EventList {
public:
    explicit EventList(size_t capacity = 1024);

    void clear() { events_.clear(); }
    size_t size() const { return events_.size(); }

    void note_on(uint32_t time, int16_t key, double velocity, int16_t channel = 0);
    void note_off(uint32_t time, int16_t key, double velocity = 0.0, int16_t channel = 0);
    void choke(uint32_t time, int16_t key, int16_t channel = 0);
    void midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2);
    void param_value(uint32_t time, clap_id id, double value);
    void param_mod(uint32_t time, clap_id id, double amount);
    // Any event up to the size of the largest of the above; larger ones are ignored.
    void push(const clap_event_header_t& event);

    const clap_input_events_t* list() const { return &list_; }

private:
    union AnyEvent {
        clap_event_header_t header;
        clap_event_note_t note;
        clap_event_midi_t midi;
        clap_event_param_value_t param_value;
        clap_event_param_mod_t param_mod;
        clap_event_transport_t transport;
    };
    std::vector<AnyEvent> events_;
    clap_input_events_t list_;
};

// What the plug-in asked of the host, counted. Any thread may ask.
struct HostRequests {
    std::atomic<int> callback{0};
    std::atomic<int> restart{0};
    std::atomic<int> process{0};
    std::atomic<int> latency_changed{0};
    std::atomic<int> params_rescan{0};
    std::atomic<int> state_dirty{0};
    std::atomic<int> timers{0};  // registered
};

// Called right before and after the plug-in's process, e.g. to count allocations in between.
struct ProcessHooks {
    void (*before)() = nullptr;
    void (*after)() = nullptr;
};

class Instance {
public:
    // The plug-in with `plugin_id`, or the factory's first when empty; created and initialised.
    static plug::Result<std::unique_ptr<Instance>> create(const Module& module, std::string_view plugin_id = {});
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    const clap_plugin_t& plugin() const { return *plugin_; }
    const HostRequests& requests() const { return requests_; }
    template <class T>
    const T* extension(const char* id) const {
        return static_cast<const T*>(plugin_->get_extension(plugin_, id));
    }

    bool activate(double sample_rate, uint32_t min_frames, uint32_t max_frames);
    void deactivate();
    bool start_processing();
    void stop_processing();
    bool active() const { return active_; }
    bool processing() const { return processing_; }

    // One block into `channels` pointers of `frames` samples each (any count, including none).
    clap_process_status process(std::span<float* const> channels, uint32_t frames, const EventList* events = nullptr,
                                const clap_event_transport_t* transport = nullptr);
    void set_process_hooks(ProcessHooks hooks) { hooks_ = hooks; }
    // Runs the plug-in's main-thread callback if it asked for one; true if it ran.
    bool run_main_thread_callback();

    // Parameters through clap.params.
    uint32_t param_count() const;
    std::optional<clap_param_info_t> param_info(uint32_t index) const;
    std::optional<double> param_value(clap_id id) const;
    std::optional<std::string> value_to_text(clap_id id, double value) const;
    std::optional<double> text_to_value(clap_id id, const std::string& text) const;
    // Sets values the way a host does outside processing: through clap.params flush.
    void flush_params(const EventList& events);

    // State through clap.state.
    std::optional<std::string> save_state() const;
    bool load_state(std::string_view bytes);

    uint32_t latency() const;

private:
    Instance();

    clap_host_t host_{};
    HostRequests requests_;
    const clap_plugin_t* plugin_ = nullptr;
    bool active_ = false;
    bool processing_ = false;
    int callbacks_served_ = 0;
    int64_t steady_time_ = 0;
    ProcessHooks hooks_;
    clap_output_events_t out_events_{};
};

}  // namespace offline_host
