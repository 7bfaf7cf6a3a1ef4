#pragma once
// The link a host makes between a component and its separate controller (IConnectionPoint), and
// the messages sent over it. Main thread.
#include <cstdint>
#include <functional>

#include "com.h"

namespace plug::vst3 {

// Sent by the component when its latency changed; the controller tells the host.
inline constexpr const char* kLatencyMessage = "plug.latency-changed";

class ConnectionPoint {
public:
    explicit ConnectionPoint(std::function<void(v3_message**)> on_message) : on_message_(std::move(on_message)) {}

    v3_result connect(v3_connection_point** other);
    v3_result disconnect(v3_connection_point** other);
    v3_result notify(v3_message** message);

    bool connected() const { return bool(peer_); }
    // Lets go of the peer, telling it to let go of `self` (our own interface), for hosts that
    // terminate without disconnecting.
    void drop(v3_connection_point** self);
    // Sends a message without attributes; asks the host to make it when the host can.
    bool send(v3_funknown** host_context, const char* id);

    static const v3_connection_point_cpp* vtable();

private:
    HostRef<v3_connection_point> peer_;
    std::function<void(v3_message**)> on_message_;
};

// The message id, or null.
const char* message_id(v3_message** message);

}  // namespace plug::vst3
