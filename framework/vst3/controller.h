#pragma once
// The edit controller: parameters, texts, units, MIDI mapping and the controller's view of the
// saved state. It works on a plug-in instance's parameter map: its own instance when the host
// makes a separate controller object, the component's when the host uses one object. A separate
// controller connected to a component in the same process opens its editors on the component's
// instance. Main thread.
#include <array>
#include <memory>
#include <string>

#include "framework/plugin.h"
#include "framework/vst3/com.h"
#include "framework/vst3/connection.h"
#include "framework/vst3/editor_changes.h"
#include "framework/vst3/param_table.h"

namespace plug::vst3 {

class ControllerCore {
public:
    // `owner` is the object whose interfaces lead here; views keep it alive. `changes` is given
    // when `plugin` is the instance that processes (the host uses one object for both).
    ControllerCore(ComObject& owner, Plugin& plugin, const ParamTable& table, std::string state_id,
                   EditorChanges* changes = nullptr);
    ~ControllerCore() { unlink_processing(); }
    ControllerCore(const ControllerCore&) = delete;
    ControllerCore& operator=(const ControllerCore&) = delete;
    // The separate controller's connection point, dropped on terminate.
    void set_connection(ConnectionPoint* connection, v3_connection_point** self) {
        connection_ = connection;
        connection_self_ = self;
    }

    // The component's instance, when one in this process announced itself: editors open on it, so
    // that what the audio side publishes reaches them and their notes are played. Takes over the
    // reference that acquiring it added.
    void link_processing(const ProcessingInstance& instance);
    void unlink_processing();

    // IEditController
    v3_result set_component_state(v3_bstream** stream);
    v3_result set_state(v3_bstream** stream);
    v3_result get_state(v3_bstream** stream);
    int32_t parameter_count() const { return int32_t(table_.params().size()); }
    v3_result parameter_info(int32_t index, v3_param_info* info) const;
    v3_result string_for_value(v3_param_id id, double normalized, int16_t* text) const;
    v3_result value_for_string(v3_param_id id, const int16_t* text, double* normalized) const;
    double normalized_to_plain(v3_param_id id, double normalized) const;
    double plain_to_normalized(v3_param_id id, double plain) const;
    double normalized(v3_param_id id) const;
    v3_result set_normalized(v3_param_id id, double normalized);
    v3_result set_component_handler(v3_component_handler** handler);
    v3_result initialize(v3_funknown** context);
    v3_result terminate();
    v3_plugin_view** create_view(const char* name);
    v3_funknown** host_context() const { return host_context_.get(); }

    // An editor's gesture, passed to the host: the controller's value follows at once, the
    // processing instance's at its next block (at once while it does not process).
    void begin_edit(v3_param_id id);
    void perform_edit(v3_param_id id, double normalized);
    void end_edit(v3_param_id id);
    // The edits between these two are one editor action: the processing instance's audio thread
    // takes them in one block.
    void begin_edit_batch();
    void end_edit_batch();
    // From the editor's timer: edits that wait while nothing processes apply now.
    void apply_waiting_edits();

    // IUnitInfo
    int32_t unit_count() const { return int32_t(table_.units().size()); }
    v3_result unit_info(int32_t index, v3_unit_info* info) const;

    // IMidiMapping
    v3_result midi_assignment(int32_t bus, int16_t channel, int16_t number, v3_param_id* id) const;

    // Tells the host to fetch the latency again, now or as soon as it sets its handler.
    void announce_latency_change();
    bool has_handler() const { return bool(handler_); }

    static const v3_edit_controller_cpp* controller_vtable();
    static const v3_unit_information_cpp* unit_vtable();
    static const v3_midi_mapping_cpp* midi_vtable();

private:
    // Where the editor's values for the processing instance go: the linked component's, else our
    // own instance's when it processes, else nowhere.
    EditorChanges* processing_changes() const { return linked_.changes ? linked_.changes : own_changes_; }

    ComObject& owner_;
    Plugin& plugin_;
    const ParamTable& table_;
    std::string state_id_;
    EditorChanges* own_changes_;
    std::array<double, kMidiParams.size()> midi_values_{};
    HostRef<v3_component_handler> handler_;
    HostRef<v3_funknown> host_context_;
    bool latency_pending_ = false;
    ConnectionPoint* connection_ = nullptr;
    v3_connection_point** connection_self_ = nullptr;
    ProcessingInstance linked_;
};

// The controller as its own object, for hosts that create it from the factory.
class ControllerObject final : public ComObject {
public:
    // Null when the plug-in cannot be made or its parameters do not fit VST3.
    static ControllerObject* create();

    v3_result query(const v3_tuid iid, void** out) override;

private:
    ControllerObject(std::unique_ptr<Plugin> plugin, ParamTable table);
    ~ControllerObject() override;

    void on_message(v3_message** message);

    std::unique_ptr<Plugin> plugin_;
    ParamTable table_;
    ControllerCore core_;
    ConnectionPoint connection_;

    Face controller_face_;
    Face unit_face_;
    Face midi_face_;
    Face connection_face_;
};

}  // namespace plug::vst3
