#pragma once
// One plug-in instance as a host sets it up: the component, its processor, and the controller,
// either asked from the component (hosts that use one object) or made from the factory and
// connected (hosts that use a separate controller).
#include <memory>
#include <string>

#include "tests/vst3/host.h"

namespace vst3_test {

// The classes of the modules the tests load: the test plug-in of tests/fixture and the instrument.
inline constexpr uint8_t kFixtureClassId[16] = {'f', 'i', 'x', 't', 'u', 'r', 'e', '_', 'c', 'l', 'a', 's', 's', '_', 'i', 'd'};
inline constexpr uint8_t kVorlixClassId[16] = {'z', 'u', 'v', 'i', 'm', 'd', 'a', 'r', 'o', '_', 'v', 'o', 'r', 'l', 'i', 'x'};

enum class ControllerMode { SameObject, Separate };

inline const char* mode_name(ControllerMode mode) {
    return mode == ControllerMode::SameObject ? "same object" : "separate controller";
}

class Instance {
public:
    Instance(v3_plugin_factory** factory, const v3_tuid class_id, ControllerMode mode, HostContext& host);
    ~Instance() { close(); }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool ok() const { return component && processor && controller && units && midi; }

    // Sets up 32-bit processing at `rate`, activates and starts processing.
    void activate(double rate = 44100.0, int32_t max_block = 1024);
    v3_result process(Block& block, ParamChanges* changes = nullptr, EventList* events = nullptr,
                      v3_process_context* context = nullptr);

    std::string component_state();
    v3_param_id param_id(const std::string& title);
    double value(const std::string& title) { return api(controller)->get_parameter_normalised(controller, param_id(title)); }

    // Terminates and releases everything; true when each object's last release deleted it.
    // Without `disconnect`, terminates without first disconnecting, as some hosts do.
    bool close(bool disconnect = true);

    ControllerMode mode;
    v3_component** component = nullptr;
    v3_audio_processor** processor = nullptr;
    v3_edit_controller** controller = nullptr;
    v3_unit_information** units = nullptr;
    v3_midi_mapping** midi = nullptr;

private:
    std::unique_ptr<Connection> connection_;
    v3_connection_point** component_point_ = nullptr;
    v3_connection_point** controller_point_ = nullptr;
    bool closed_ = false;
};

}  // namespace vst3_test
