/*
 * Builds a plug-in instance in the order a host does, runs blocks through it and takes it apart
 * again. The constructor stops at the first failed step and leaves the remaining pointers null,
 * which `ok()` reports and `close()` allows for. The other methods use those pointers unchecked,
 * so they need a complete instance. Each pointer held here owns one reference, given back in
 * `close()`.
 */
#include "tests/vst3/instance.h"

#include <cstring>

namespace vst3_test {

Instance::Instance(v3_plugin_factory** factory, const v3_tuid class_id, ControllerMode controller_mode,
                   HostContext& host)
    : mode(controller_mode) {
    void* out = nullptr;
    v3_tuid cid;
    std::memcpy(cid, class_id, 16);
    v3_tuid iid = V3_ID_COPY(v3_component_iid);
    if (api(factory)->create_instance(factory, cid, iid, &out) != kOk || !out) return;
    component = static_cast<v3_component**>(out);
    if (v3_cpp_obj_initialize(component, host.context()) != kOk) return;
    processor = query<v3_audio_processor>(component, v3_audio_processor_iid);

    // One object plays both parts here, so the query only adds a reference: no second initialize,
    // and no connection to tie.
    if (mode == ControllerMode::SameObject) {
        controller = query<v3_edit_controller>(component, v3_edit_controller_iid);
    } else {
        v3_tuid controller_cid{};
        if (api(component)->get_controller_class_id(component, controller_cid) != kOk) return;
        v3_tuid controller_iid = V3_ID_COPY(v3_edit_controller_iid);
        out = nullptr;
        if (api(factory)->create_instance(factory, controller_cid, controller_iid, &out) != kOk || !out) return;
        controller = static_cast<v3_edit_controller**>(out);
        if (v3_cpp_obj_initialize(controller, host.context()) != kOk) return;
        component_point_ = query<v3_connection_point>(component, v3_connection_point_iid);
        controller_point_ = query<v3_connection_point>(controller, v3_connection_point_iid);
        if (!component_point_ || !controller_point_) return;
        connection_ = std::make_unique<Connection>(component_point_, controller_point_);
    }
    if (!controller) return;
    units = query<v3_unit_information>(controller, v3_unit_information_iid);
    midi = query<v3_midi_mapping>(controller, v3_midi_mapping_iid);
}

void Instance::activate(double rate, int32_t max_block) {
    v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, max_block, rate};
    api(processor)->setup_processing(processor, &setup);
    api(component)->set_active(component, true);
    api(processor)->set_processing(processor, true);
}

// The block keeps raw pointers to the arguments, which must outlive the call. All three are
// overwritten each time, null included, so a reused block never replays earlier changes or events.
v3_result Instance::process(Block& block, ParamChanges* changes, EventList* events, v3_process_context* context) {
    v3_process_data* data = block.data();
    data->input_params = changes ? changes->changes() : nullptr;
    data->input_events = events ? events->list() : nullptr;
    data->ctx = context;
    return api(processor)->process(processor, data);
}

std::string Instance::component_state() {
    MemoryStream stream;
    if (api(component)->get_state(component, stream.stream()) != kOk) return "<get_state failed>";
    return stream.bytes;
}

v3_param_id Instance::param_id(const std::string& title) {
    const int32_t count = api(controller)->get_parameter_count(controller);
    for (int32_t i = 0; i < count; ++i) {
        v3_param_info info{};
        api(controller)->get_parameter_info(controller, i, &info);
        if (utf8(info.title) == title) return info.param_id;
    }
    // No title matched. With duplicate titles, the lowest index wins.
    return 0xFFFFFFFFu;
}

bool Instance::close(bool disconnect) {
    // The destructor calls this again after an explicit close; that repeat returns true whatever
    // the first call found.
    if (closed_) return true;
    closed_ = true;
    bool deleted = true;
    // Must come before the reset, since destroying the connection unties whatever it still holds.
    if (connection_ && !disconnect) connection_->forget();
    connection_.reset();
    if (component_point_) release(component_point_);
    if (controller_point_) release(controller_point_);
    if (units) release(units);
    if (midi) release(midi);
    if (processor) {
        api(processor)->set_processing(processor, false);
        release(processor);
    }
    if (controller) {
        if (mode == ControllerMode::Separate) {
            v3_cpp_obj_terminate(controller);
            // The release stands left of `&&` so that it runs even when `deleted` is already
            // false.
            deleted = release(controller) == 0 && deleted;
        } else {
            release(controller);
        }
    }
    if (component) {
        api(component)->set_active(component, false);
        v3_cpp_obj_terminate(component);
        // Goes last, once every other reference is back. If one object answers all interfaces
        // under a single count, same-object mode holds five references, and this release takes the
        // count from 1 to 0; a leaked one leaves it above 0 and the result false.
        deleted = release(component) == 0 && deleted;
    }
    return deleted;
}

}  // namespace vst3_test
