#pragma once
// The component: buses, activation, the component's saved state and the audio processor. The
// same object answers as the edit controller for hosts that use one object for both.
//
// Threads: process runs on the audio thread; setProcessing may too; everything else is the main
// thread. Parameter changes are applied at their sample offsets: the block is cut at every offset
// where a parameter changes (and into pieces no longer than the host's maximum block) and the
// plug-in processes the pieces in order. An editor's values (its own or a connected controller's)
// apply at the start of a block, each editor action's in the same block.
#include <array>
#include <atomic>
#include <memory>

#include "framework/block_scheduler.h"
#include "framework/plugin.h"
#include "framework/vst3/com.h"
#include "framework/vst3/connection.h"
#include "framework/vst3/controller.h"
#include "framework/vst3/editor_changes.h"
#include "framework/vst3/param_table.h"
#include "framework/vst3/timer.h"

namespace plug::vst3 {

// The class ids: the component's from PluginInfo; the controller's is derived from it.
std::array<uint8_t, 16> component_class_id();
std::array<uint8_t, 16> controller_class_id();

class ComponentObject final : public ComObject {
public:
    // Null when the plug-in cannot be made or its parameters do not fit VST3.
    static ComponentObject* create();

    v3_result query(const v3_tuid iid, void** out) override;

private:
    ComponentObject(std::unique_ptr<Plugin> plugin, ParamTable table);
    ~ComponentObject() override;

    struct Change {
        Param* param = nullptr;
        float value = 0.0f;
    };

    class Context final : public ProcessContext {
    public:
        explicit Context(ComponentObject& owner) : owner_(owner) {}
        LatencyHolder& latency() override { return owner_.latency_; }
        void request_latency_announcement() override {
            owner_.latency_pending_.store(true, std::memory_order_release);
        }

    private:
        ComponentObject& owner_;
    };

    // IPluginBase
    v3_result initialize(v3_funknown** context);
    v3_result terminate();
    // IComponent
    v3_result get_controller_class_id(v3_tuid class_id) const;
    int32_t bus_count(int32_t type, int32_t direction) const;
    v3_result bus_info(int32_t type, int32_t direction, int32_t index, v3_bus_info* info) const;
    v3_result activate_bus(int32_t type, int32_t direction, int32_t index);
    v3_result set_active(bool active);
    v3_result set_state(v3_bstream** stream);
    v3_result get_state(v3_bstream** stream);
    // IAudioProcessor
    v3_result set_bus_arrangements(const v3_speaker_arrangement* inputs, int32_t input_count,
                                   const v3_speaker_arrangement* outputs, int32_t output_count) const;
    v3_result bus_arrangement(int32_t direction, int32_t index, v3_speaker_arrangement* arrangement) const;
    v3_result setup_processing(const v3_process_setup* setup);
    v3_result set_processing(bool processing);
    v3_result process(v3_process_data* data);

    // Audio thread helpers of process.
    void collect_param_changes(v3_param_changes** changes);
    void collect_note_events(v3_event_list** list);

    // Main thread: passes a latency change on to the host.
    void flush_latency();
    void on_message(v3_message** message);
    // Tells a newly connected controller which instance processes, so that its editor works on it.
    void announce_instance();

    static const v3_component_cpp* component_vtable();
    static const v3_audio_processor_cpp* processor_vtable();
    static const v3_process_context_requirements_cpp* requirements_vtable();

    std::unique_ptr<Plugin> plugin_;
    ParamTable table_;
    EditorChanges editor_changes_;  // an editor's values, on their way to the audio thread
    ControllerCore controller_;     // for hosts that use this object as its own controller
    ConnectionPoint connection_;
    MainThreadTimer timer_;
    HostRef<v3_funknown> host_context_;
    int64_t token_ = 0;  // in the registry of processing instances from initialize to terminate
    BufferConfig config_;
    std::atomic<bool> active_{false};
    std::atomic<bool> busy_{false};

    LatencyHolder latency_;
    std::atomic<bool> latency_pending_{false};
    Context context_{*this};

    // Cuts each block at its parameter changes' offsets and carries late events on. Events beyond
    // its capacity are lost; changes beyond it apply at the block's start.
    BlockScheduler<Change> scheduler_;

    Face component_face_;
    Face processor_face_;
    Face requirements_face_;
    Face connection_face_;
    Face controller_face_;
    Face unit_face_;
    Face midi_face_;
};

}  // namespace plug::vst3
