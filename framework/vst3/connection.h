#pragma once
// The link a host makes between a component and its separate controller (IConnectionPoint), and
// the messages sent over it. Main thread.
#include <cstdint>
#include <functional>
#include <optional>

#include "framework/vst3/com.h"

namespace plug {
class Plugin;
}

namespace plug::vst3 {

class EditorChanges;
class ParamTable;

// Sent by the component when its latency changed; the controller tells the host.
inline constexpr const char* kLatencyMessage = "plug.latency-changed";
// Sent by the component when it is connected: the token of its processing instance
// (attribute kInstanceToken), which a controller in the same process finds in the registry below.
inline constexpr const char* kInstanceMessage = "plug.processing-instance";
inline constexpr const char* kInstanceToken = "token";

class ConnectionPoint {
public:
    // `on_connected` and `on_disconnected` run after the peer was taken or let go.
    explicit ConnectionPoint(std::function<void(v3_message**)> on_message, std::function<void()> on_connected = {},
                             std::function<void()> on_disconnected = {})
        : on_message_(std::move(on_message)),
          on_connected_(std::move(on_connected)),
          on_disconnected_(std::move(on_disconnected)) {}

    v3_result connect(v3_connection_point** other);
    v3_result disconnect(v3_connection_point** other);
    v3_result notify(v3_message** message);

    bool connected() const { return bool(peer_); }
    // Lets go of the peer, telling it to let go of `self` (our own interface), for hosts that
    // terminate without disconnecting.
    void drop(v3_connection_point** self);
    // Sends a message, with one integer attribute when `key` is given; asks the host to make it
    // when the host can.
    bool send(v3_funknown** host_context, const char* id, const char* key = nullptr, int64_t value = 0);

    static const v3_connection_point_cpp* vtable();

private:
    HostRef<v3_connection_point> peer_;
    std::function<void(v3_message**)> on_message_;
    std::function<void()> on_connected_;
    std::function<void()> on_disconnected_;
};

// The message id, or null.
const char* message_id(v3_message** message);
// An integer attribute of a message, or none.
std::optional<int64_t> message_int(v3_message** message, const char* key);

// The plug-in instances that process audio in this process, by token. A component registers its
// own; a separate controller that receives the token over the connection and finds it here lives
// in the same process and may work on that instance (tokens are random per process, so one that
// comes from another process finds nothing). Main thread.
struct ProcessingInstance {
    ComObject* object = nullptr;  // whose reference keeps the instance alive
    Plugin* plugin = nullptr;
    const ParamTable* table = nullptr;
    EditorChanges* changes = nullptr;  // how an editor's values reach its audio thread
};
int64_t register_processing_instance(const ProcessingInstance& instance);
void unregister_processing_instance(int64_t token);
// The instance with one more reference on its object, which the caller gives back with release().
std::optional<ProcessingInstance> acquire_processing_instance(int64_t token);

}  // namespace plug::vst3
