/*
 * Answers the host's edit-controller, unit and MIDI-mapping calls from one parameter table, and
 * carries an editor's gestures to the host and to the instance that processes audio. The function
 * tables at the end turn C calls into ControllerCore methods. An id found in the table is either a
 * plug-in parameter or a MIDI controller, whose value lives in midi_values_. ControllerObject
 * wraps a core around a plug-in instance of its own and, when a token arrives over the connection,
 * links the core to the component's instance. That link holds a reference, so replacing it,
 * disconnecting, terminating and destruction all go through unlink_processing.
 */
#include "framework/vst3/controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "framework/params/log.h"
#include "framework/vst3/stream.h"
#include "framework/vst3/text.h"
#include "framework/vst3/view.h"

namespace plug::vst3 {

// The owner, plug-in and table are kept by reference and must outlive the core. A null `changes`
// means this plug-in instance does not process, so edits to it are written straight to its
// parameters.
ControllerCore::ControllerCore(ComObject& owner, Plugin& plugin, const ParamTable& table, std::string state_id,
                               EditorChanges* changes)
    : owner_(owner), plugin_(plugin), table_(table), state_id_(std::move(state_id)), own_changes_(changes) {
    // The same defaults that parameter_info reports, so a host reading both before any change sees
    // them agree.
    for (size_t i = 0; i < kMidiParams.size(); ++i) midi_values_[i] = kMidiParams[i].default_value;
}

v3_result ControllerCore::initialize(v3_funknown** context) {
    host_context_.reset(context);
    return kOk;
}

// Releasing the old link first lets a repeated announcement replace it without leaking a
// reference. Linking the same instance again is fine too, because the caller has already acquired
// a second reference.
void ControllerCore::link_processing(const ProcessingInstance& instance) {
    unlink_processing();
    linked_ = instance;
}

// linked_ is emptied before the release, so a call that comes back here during it, or a later one,
// finds nothing to give back.
void ControllerCore::unlink_processing() {
    ComObject* object = std::exchange(linked_, {}).object;
    if (object) object->release();
}

// The peer goes first, while connection_self_ is still a live interface to name to it. Dropping it
// may already unlink the instance through the disconnect callback; the call below then does
// nothing.
v3_result ControllerCore::terminate() {
    if (connection_) connection_->drop(connection_self_);
    unlink_processing();
    handler_.reset();
    host_context_.reset();
    return kOk;
}

v3_result ControllerCore::set_component_state(v3_bstream** stream) {
    return load_plugin_state(plugin_, state_id_, stream, [this] {
        // An edit still waiting in a slot would otherwise overwrite the loaded value at the next
        // block.
        if (own_changes_) own_changes_->discard();
    });
}

// Everything the controller knows lives in the component's state.
v3_result ControllerCore::set_state(v3_bstream**) { return kOk; }
v3_result ControllerCore::get_state(v3_bstream**) { return kOk; }

// `index` is a position in the table, not a parameter id. The struct is cleared first, so what a
// branch leaves out reads as zero or empty, such as the units and step count of a MIDI controller.
v3_result ControllerCore::parameter_info(int32_t index, v3_param_info* info) const {
    if (!info || index < 0 || index >= parameter_count()) return kInvalidArgument;
    const HostParam& host = table_.params()[size_t(index)];
    *info = v3_param_info{};
    info->param_id = host.id;
    info->unit_id = host.unit;
    if (host.param) {
        const Param& param = *host.param;
        copy_utf16(info->title, 128, param.name());
        copy_utf16(info->short_title, 128, param.name());
        copy_utf16(info->units, 128, param.unit());
        // Stepped kinds have at least one step, as in every other interface.
        info->step_count = param.kind() == ParamKind::Float ? 0 : std::max(1, param.step_count());
        info->default_normalised_value = param.default_normalized();
        int32_t flags = 0;
        if (param.automatable()) flags |= V3_PARAM_CAN_AUTOMATE;
        if (param.kind() == ParamKind::Enum) flags |= V3_PARAM_IS_LIST;
        if (param.hidden()) flags |= V3_PARAM_IS_HIDDEN;
        info->flags = flags;
    } else {
        const MidiParam& midi = kMidiParams[size_t(host.midi)];
        copy_utf16(info->title, 128, midi.title);
        copy_utf16(info->short_title, 128, midi.title);
        info->default_normalised_value = midi.default_value;
        // Hidden and not automatable: these entries exist to give midi_assignment an id to hand
        // out, through which the host delivers controller moves as parameter changes.
        info->flags = V3_PARAM_IS_HIDDEN;
    }
    return kOk;
}

// `text` must have room for 128 UTF-16 units. Exceptions are caught here because they must not
// cross the C function table into the host; whatever was thrown is reported as out of memory.
v3_result ControllerCore::string_for_value(v3_param_id id, double normalized, int16_t* text) const {
    const HostParam* host = table_.find(id);
    if (!host || !text || !std::isfinite(normalized)) return kInvalidArgument;
    try {
        const float n = float(std::clamp(normalized, 0.0, 1.0));
        if (host->param) {
            copy_utf16(text, 128, host->param->normalized_to_text(n));
        } else {
            // n lies in 0 to 1, so the longest result is five characters, such as "1.000", plus
            // the terminator.
            char number[32];
            std::snprintf(number, sizeof number, "%.3f", double(n));
            copy_utf16(text, 128, number);
        }
        return kOk;
    } catch (...) {
        return kOutOfMemory;
    }
}

// Text that does not parse gives kFalse and leaves `*normalized` untouched, so the caller can keep
// its old value.
v3_result ControllerCore::value_for_string(v3_param_id id, const int16_t* text, double* normalized) const {
    const HostParam* host = table_.find(id);
    if (!host || !text || !normalized) return kInvalidArgument;
    try {
        const std::string utf8 = from_utf16(text, 4096);
        if (host->param) {
            const auto value = host->param->text_to_normalized(utf8);
            if (!value) return kFalse;
            *normalized = *value;
        } else {
            // A MIDI controller has no plain range of its own: the number typed is the normalized
            // value, and a parsed 1.5 is held to 1.0.
            const auto value = parse_default_number(utf8, "");
            if (!value) return kFalse;
            *normalized = std::clamp(double(*value), 0.0, 1.0);
        }
        return kOk;
    } catch (...) {
        return kOutOfMemory;
    }
}

// The interface returns a bare double and has no way to report an error, so an unknown id or a
// value that is not finite gives 0.0.
double ControllerCore::normalized_to_plain(v3_param_id id, double normalized) const {
    const HostParam* host = table_.find(id);
    if (!host || !std::isfinite(normalized)) return 0.0;
    if (!host->param) return std::clamp(normalized, 0.0, 1.0);
    return host->param->normalized_to_plain(float(normalized));
}

double ControllerCore::plain_to_normalized(v3_param_id id, double plain) const {
    const HostParam* host = table_.find(id);
    // Only NaN is refused, since std::clamp would not bring it into range. An infinite value for a
    // MIDI controller clamps to 0 or 1.
    if (!host || std::isnan(plain)) return 0.0;
    if (!host->param) return std::clamp(plain, 0.0, 1.0);
    return host->param->plain_to_normalized(float(plain));
}

// Reads the waiting edit before the parameter, because perform_edit may only have queued it:
// without this, a host asking straight after the edit would get the old value until the next
// block.
double ControllerCore::normalized(v3_param_id id) const {
    const HostParam* host = table_.find(id);
    if (!host) return 0.0;
    if (!host->param) return midi_values_[size_t(host->midi)];
    // When this instance processes, an edit waiting for its next block already counts.
    if (own_changes_) {
        if (const std::optional<float> waiting = own_changes_->waiting(*host->param)) {
            return host->param->settled_normalized(*waiting);
        }
    }
    return host->param->normalized_value();
}

// Writes the value directly, without the slots and without telling the host's handler.
// perform_edit also uses it for MIDI controllers and for an instance that does not process.
v3_result ControllerCore::set_normalized(v3_param_id id, double normalized) {
    const HostParam* host = table_.find(id);
    if (!host || !std::isfinite(normalized)) return kInvalidArgument;
    normalized = std::clamp(normalized, 0.0, 1.0);
    if (host->param) {
        host->param->set_normalized(float(normalized));
    } else {
        midi_values_[size_t(host->midi)] = normalized;
    }
    return kOk;
}

// A latency change announced while there was no handler is delivered here, once: announcing it
// clears the pending flag.
v3_result ControllerCore::set_component_handler(v3_component_handler** handler) {
    handler_.reset(handler);
    if (handler_ && latency_pending_) announce_latency_change();
    return kOk;
}

v3_plugin_view** ControllerCore::create_view(const char* name) {
    if (!name || std::strcmp(name, "editor") != 0) return nullptr;
    // With a link, the editor shows the component's plug-in and table, but its gestures still come
    // to this controller, which holds the host's handler.
    PlugView* view = linked_.object ? PlugView::create(owner_, *this, *linked_.plugin, *linked_.table, linked_.object)
                                    : PlugView::create(owner_, *this, plugin_, table_);
    if (!view) return nullptr;
    void* out = nullptr;
    // The query adds the reference the host will own, and the release gives back the one from
    // creation. If the query fails, `out` stays null and that release lets the view go.
    view->query(v3_plugin_view_iid, &out);
    view->release();
    return static_cast<v3_plugin_view**>(out);
}

// Without a handler the host is not told of the gesture, though perform_edit still changes the
// values.
void ControllerCore::begin_edit(v3_param_id id) {
    if (handler_) handler_->begin_edit(handler_.get(), id);
}

// The value is clamped once, so every receiver gets the same number: 1.2 becomes 1.0 everywhere.
// In a linked separate controller, own_changes_ is null, so our own parameter is set directly,
// then the component's slot, then the host is told. With one object for both roles, the edit goes
// into own_changes_ and then to the host.
void ControllerCore::perform_edit(v3_param_id id, double normalized) {
    const HostParam* host = table_.find(id);
    if (!host || !std::isfinite(normalized)) return;
    normalized = std::clamp(normalized, 0.0, 1.0);
    if (host->param && own_changes_) {
        own_changes_->set(*host->param, float(normalized));
    } else {
        set_normalized(id, normalized);
    }
    // The editor's instance follows too, as it does when one object is both.
    if (const HostParam* linked = linked_.table ? linked_.table->find(id) : nullptr;
        linked && linked->param && linked_.changes) {
        // The slot is found by the linked instance's own Param, looked up by id in its table.
        // EditorChanges ignores a parameter of another instance, so passing host->param would lose
        // the edit.
        linked_.changes->set(*linked->param, float(normalized));
    }
    // Told last, so a host that reads the value back during this call already gets the new one.
    if (handler_) handler_->perform_edit(handler_.get(), id, normalized);
}

void ControllerCore::end_edit(v3_param_id id) {
    if (handler_) handler_->end_edit(handler_.get(), id);
}

// Without a processing instance there is nothing to group: each edit applies as it is made.
void ControllerCore::begin_edit_batch() {
    if (EditorChanges* changes = processing_changes()) changes->begin_batch();
}

void ControllerCore::end_edit_batch() {
    if (EditorChanges* changes = processing_changes()) changes->end_batch();
}

// A retry: applying can be put off while another thread is emptying the slots, and with no blocks
// running nothing else would pick the change up.
void ControllerCore::apply_waiting_edits() {
    if (EditorChanges* changes = processing_changes()) changes->apply_if_idle();
}

void ControllerCore::announce_latency_change() {
    if (!handler_) {
        latency_pending_ = true;
        return;
    }
    // Cleared before the call, as the host may call back into the controller from it. Several
    // changes before a handler is set end in a single restart.
    latency_pending_ = false;
    handler_->restart_component(handler_.get(), V3_RESTART_LATENCY_CHANGED);
}

v3_result ControllerCore::unit_info(int32_t index, v3_unit_info* info) const {
    if (!info || index < 0 || index >= unit_count()) return kInvalidArgument;
    const Unit& unit = table_.units()[size_t(index)];
    *info = v3_unit_info{};
    info->id = unit.id;
    info->parent_unit_id = unit.parent;
    copy_utf16(info->name, 128, unit.name);
    // -1 is VST3's value for no program list; the zero left by clearing would name a list with id
    // 0.
    info->program_list_id = -1;
    return kOk;
}

// All sixteen channels of bus 0 share one parameter per controller number, so a move on channel 3
// and one on channel 9 reach the same id. kFalse tells the host that there is no mapping.
v3_result ControllerCore::midi_assignment(int32_t bus, int16_t channel, int16_t number, v3_param_id* id) const {
    if (!id || bus != 0 || channel < 0 || channel > 15) return kFalse;
    const HostParam* host = table_.find_midi(number);
    if (!host) return kFalse;
    *id = host->id;
    return kOk;
}

// ---- function tables

const v3_edit_controller_cpp* ControllerCore::controller_vtable() {
    // Built once, on first use, and kept for the life of the module, since each interface handed
    // out points to it. `self` is the address of a Face, not of the core; impl_of follows the Face
    // to the implementation it holds.
    static const v3_edit_controller_cpp table = [] {
        using C = ControllerCore;
        v3_edit_controller_cpp t{};
        fill_unknown(t);
        t.base.initialize = [](void* self, v3_funknown** context) { return impl_of<C>(self).initialize(context); };
        t.base.terminate = [](void* self) { return impl_of<C>(self).terminate(); };
        t.ctrl.set_component_state = [](void* self, v3_bstream** s) { return impl_of<C>(self).set_component_state(s); };
        t.ctrl.set_state = [](void* self, v3_bstream** s) { return impl_of<C>(self).set_state(s); };
        t.ctrl.get_state = [](void* self, v3_bstream** s) { return impl_of<C>(self).get_state(s); };
        t.ctrl.get_parameter_count = [](void* self) { return impl_of<C>(self).parameter_count(); };
        t.ctrl.get_parameter_info = [](void* self, int32_t index, v3_param_info* info) {
            return impl_of<C>(self).parameter_info(index, info);
        };
        t.ctrl.get_parameter_string_for_value = [](void* self, v3_param_id id, double n, v3_str_128 out) {
            return impl_of<C>(self).string_for_value(id, n, out);
        };
        t.ctrl.get_parameter_value_for_string = [](void* self, v3_param_id id, int16_t* text, double* out) {
            return impl_of<C>(self).value_for_string(id, text, out);
        };
        t.ctrl.normalised_parameter_to_plain = [](void* self, v3_param_id id, double n) {
            return impl_of<C>(self).normalized_to_plain(id, n);
        };
        t.ctrl.plain_parameter_to_normalised = [](void* self, v3_param_id id, double plain) {
            return impl_of<C>(self).plain_to_normalized(id, plain);
        };
        t.ctrl.get_parameter_normalised = [](void* self, v3_param_id id) { return impl_of<C>(self).normalized(id); };
        t.ctrl.set_parameter_normalised = [](void* self, v3_param_id id, double n) {
            return impl_of<C>(self).set_normalized(id, n);
        };
        t.ctrl.set_component_handler = [](void* self, v3_component_handler** handler) {
            return impl_of<C>(self).set_component_handler(handler);
        };
        t.ctrl.create_view = [](void* self, const char* name) { return impl_of<C>(self).create_view(name); };
        return t;
    }();
    return &table;
}

const v3_unit_information_cpp* ControllerCore::unit_vtable() {
    static const v3_unit_information_cpp table = [] {
        using C = ControllerCore;
        v3_unit_information_cpp t{};
        fill_unknown(t);
        t.unit.get_unit_count = [](void* self) { return impl_of<C>(self).unit_count(); };
        t.unit.get_unit_info = [](void* self, int32_t index, v3_unit_info* info) {
            return impl_of<C>(self).unit_info(index, info);
        };
        // No program lists.
        t.unit.get_program_list_count = [](void*) -> int32_t { return 0; };
        // These refusals match the list count of zero and the -1 in unit_info; they need to change
        // together if program lists are added.
        t.unit.get_program_list_info = [](void*, int32_t, v3_program_list_info*) -> v3_result { return kFalse; };
        t.unit.get_program_name = [](void*, int32_t, int32_t, v3_str_128) -> v3_result { return kFalse; };
        t.unit.get_program_info = [](void*, int32_t, int32_t, const char*, v3_str_128) -> v3_result { return kFalse; };
        t.unit.has_program_pitch_names = [](void*, int32_t, int32_t) -> v3_result { return kFalse; };
        t.unit.get_program_pitch_name = [](void*, int32_t, int32_t, int16_t, v3_str_128) -> v3_result {
            return kFalse;
        };
        t.unit.get_selected_unit = [](void*) -> int32_t { return kRootUnit; };
        t.unit.select_unit = [](void*, int32_t) -> v3_result { return kFalse; };
        // Buses are not tied to units, so whatever bus or channel is asked about, the answer is
        // the root unit.
        t.unit.get_unit_by_bus = [](void*, int32_t, int32_t, int32_t, int32_t, int32_t* unit) -> v3_result {
            if (!unit) return kInvalidArgument;
            *unit = kRootUnit;
            return kOk;
        };
        t.unit.set_unit_program_data = [](void*, int32_t, int32_t, v3_bstream**) -> v3_result { return kFalse; };
        return t;
    }();
    return &table;
}

const v3_midi_mapping_cpp* ControllerCore::midi_vtable() {
    static const v3_midi_mapping_cpp table = [] {
        v3_midi_mapping_cpp t{};
        fill_unknown(t);
        t.map.get_midi_controller_assignment = [](void* self, int32_t bus, int16_t channel, int16_t number,
                                                  v3_param_id* id) {
            return impl_of<ControllerCore>(self).midi_assignment(bus, channel, number, id);
        };
        return t;
    }();
    return &table;
}

// ---- the separate controller object

ControllerObject* ControllerObject::create() {
    // Called on behalf of the host, so failures end as null, not as an exception. Only an error
    // that is returned gets logged; a thrown one does not.
    try {
        auto made = create_plugin_with_table();
        if (!made) {
            log(LogLevel::Error, "vst3", made.error());
            return nullptr;
        }
        return new ControllerObject(std::move(made->plugin), std::move(made->table));
    } catch (...) {
        return nullptr;
    }
}

// The declaration order of the members matters: core_ keeps references to the plug-in and the
// table, so both must be built before it. The core gets no EditorChanges, because this instance
// never processes.
ControllerObject::ControllerObject(std::unique_ptr<Plugin> plugin, ParamTable table)
    : plugin_(std::move(plugin)),
      table_(std::move(table)),
      core_(*this, *plugin_, table_, plugin_descriptor().info.clap_id),
      connection_([this](v3_message** message) { on_message(message); }, {}, [this] { core_.unlink_processing(); }),
      controller_face_{ControllerCore::controller_vtable(), this, &core_},
      unit_face_{ControllerCore::unit_vtable(), this, &core_},
      midi_face_{ControllerCore::midi_vtable(), this, &core_},
      connection_face_{ConnectionPoint::vtable(), this, &connection_} {
    // A VST3 interface pointer points to a pointer to a function table, and a Face begins with
    // that pointer, so its address can serve as the interface.
    core_.set_connection(&connection_, reinterpret_cast<v3_connection_point**>(&connection_face_));
}

// Members go in reverse order: the connection and then the core, which releases any link, before
// the table and plug-in that the core refers to.
ControllerObject::~ControllerObject() = default;

// The three ids share one face because an interface's table starts with the entries of its bases.
// FUnknown must give the same pointer each time, since hosts compare it to tell objects apart.
v3_result ControllerObject::query(const v3_tuid iid, void** out) {
    if (same_iid(iid, v3_funknown_iid) || same_iid(iid, v3_plugin_base_iid) || same_iid(iid, v3_edit_controller_iid)) {
        return hand_out(controller_face_, out);
    }
    if (same_iid(iid, v3_unit_information_iid)) return hand_out(unit_face_, out);
    if (same_iid(iid, v3_midi_mapping_iid)) return hand_out(midi_face_, out);
    if (same_iid(iid, v3_connection_point_iid)) return hand_out(connection_face_, out);
    return kNoInterface;
}

void ControllerObject::on_message(v3_message** message) {
    const char* id = message_id(message);
    if (id && std::strcmp(id, kLatencyMessage) == 0) core_.announce_latency_change();
    if (id && std::strcmp(id, kInstanceMessage) == 0) {
        const auto token = message_int(message, kInstanceToken);
        // Acquiring adds a reference that link_processing takes over. A missing or unknown token
        // links nothing, and editors keep opening on this controller's own instance unless an
        // earlier link stands.
        if (const auto instance = token ? acquire_processing_instance(*token) : std::nullopt) {
            core_.link_processing(*instance);
        }
    }
}

}  // namespace plug::vst3
