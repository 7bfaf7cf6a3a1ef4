/*
 * Carries small messages between a component and its controller, and lets code in the same process
 * find a running instance by number. send takes a message from the host, or makes one here, fills
 * it in and passes it to the connected peer; message_id and message_int read such a message on
 * arrival. The registry maps tokens to instances under a mutex. A token fits in a message as an
 * integer, and acquire_processing_instance turns it back into an instance with a counted
 * reference.
 */
#include "framework/vst3/connection.h"

#include <map>
#include <mutex>
#include <random>
#include <string>

namespace plug::vst3 {
namespace {

// A message of our own, for hosts that make none: an id and integer attributes.
class Message final : public ComObject {
public:
    v3_result query(const v3_tuid iid, void** out) override {
        if (same_iid(iid, v3_funknown_iid) || same_iid(iid, v3_message_iid)) return hand_out(message_face_, out);
        if (same_iid(iid, v3_attribute_list_iid)) return hand_out(attributes_face_, out);
        return kNoInterface;
    }

private:
    static const v3_message_cpp* message_vtable() {
        static const v3_message_cpp table = [] {
            v3_message_cpp t{};
            fill_unknown(t);
            // The pointer leads into id_, so it holds only until the id is set again or the
            // message is deleted.
            t.msg.get_message_id = [](void* self) -> const char* { return impl_of<Message>(self).id_.c_str(); };
            t.msg.set_message_id = [](void* self, const char* id) {
                try {
                    impl_of<Message>(self).id_ = id ? id : "";
                } catch (...) {
                }
            };
            t.msg.get_attributes = [](void* self) -> v3_attribute_list** {
                // Borrowed, as the interface defines it: no reference is added.
                return reinterpret_cast<v3_attribute_list**>(&impl_of<Message>(self).attributes_face_);
            };
            return t;
        }();
        return &table;
    }

    static const v3_attribute_list_cpp* attributes_vtable() {
        static const v3_attribute_list_cpp table = [] {
            v3_attribute_list_cpp t{};
            fill_unknown(t);
            t.attrlist.set_int = [](void* self, const char* id, int64_t value) -> v3_result {
                if (!id) return kInvalidArgument;
                try {
                    impl_of<Message>(self).ints_[id] = value;
                    return kOk;
                } catch (...) {
                    return kOutOfMemory;
                }
            };
            t.attrlist.get_int = [](void* self, const char* id, int64_t* value) -> v3_result {
                auto& ints = impl_of<Message>(self).ints_;
                // A null id goes straight to the not-found answer, because a std::string key
                // cannot be built from null.
                const auto it = id ? ints.find(id) : ints.end();
                if (it == ints.end() || !value) return kFalse;
                *value = it->second;
                return kOk;
            };
            // Only integers are stored. For the other types the setters report kNotImplemented and
            // the getters answer as for a missing key.
            t.attrlist.set_float = [](void*, const char*, double) -> v3_result { return kNotImplemented; };
            t.attrlist.get_float = [](void*, const char*, double*) -> v3_result { return kFalse; };
            t.attrlist.set_string = [](void*, const char*, const int16_t*) -> v3_result { return kNotImplemented; };
            t.attrlist.get_string = [](void*, const char*, int16_t*, uint32_t) -> v3_result { return kFalse; };
            t.attrlist.set_binary = [](void*, const char*, const void*, uint32_t) -> v3_result {
                return kNotImplemented;
            };
            t.attrlist.get_binary = [](void*, const char*, const void**, uint32_t*) -> v3_result { return kFalse; };
            return t;
        }();
        return &table;
    }

    Face message_face_{message_vtable(), this, this};
    Face attributes_face_{attributes_vtable(), this, this};
    std::string id_;
    std::map<std::string, int64_t> ints_;
};

// The caller owns one reference to the result and must release it. The fallback allocates and may
// throw, which send catches.
v3_message** make_message(v3_funknown** host_context) {
    if (auto host = query_host<v3_host_application>(host_context, v3_host_application_iid)) {
        HostRef<v3_host_application> app;
        // The query has already counted this reference. adopt takes it over, while reset would add
        // another that nobody releases.
        app.adopt(host);
        v3_tuid cid = V3_ID_COPY(v3_message_iid);
        v3_tuid iid = V3_ID_COPY(v3_message_iid);
        void* out = nullptr;
        if (app->create_instance(host, cid, iid, &out) == kOk && out) return static_cast<v3_message**>(out);
    }
    // The count is 1 after new, 2 after query and 1 after release, which leaves exactly the
    // caller's reference.
    auto* message = new Message();
    void* out = nullptr;
    message->query(v3_message_iid, &out);
    message->release();
    return static_cast<v3_message**>(out);
}

}  // namespace

const char* message_id(v3_message** message) {
    if (!message || !*message) return nullptr;
    return v3_cpp_obj(message)->get_message_id(message);
}

// An empty result means no readable value, so a stored 0 can be told from a missing key. The
// attribute list is borrowed from the message and is not released.
std::optional<int64_t> message_int(v3_message** message, const char* key) {
    if (!message || !*message || !key) return std::nullopt;
    v3_attribute_list** attributes = v3_cpp_obj(message)->get_attributes(message);
    int64_t value = 0;
    if (!attributes || !*attributes || v3_cpp_obj(attributes)->get_int(attributes, key, &value) != kOk) {
        return std::nullopt;
    }
    return value;
}

// Holds one peer at a time; another is refused until the first is gone. peer_ is set before the
// callback because the callback may send at once, as the component does with its token.
v3_result ConnectionPoint::connect(v3_connection_point** other) {
    if (!other) return kInvalidArgument;
    if (peer_) return kFalse;
    peer_.reset(other);
    if (on_connected_) on_connected_();
    return kOk;
}

v3_result ConnectionPoint::disconnect(v3_connection_point** other) {
    if (!peer_ || other != peer_.get()) return kFalse;
    peer_.reset();
    if (on_disconnected_) on_disconnected_();
    return kOk;
}

void ConnectionPoint::drop(v3_connection_point** self) {
    if (!peer_) return;
    // This second reference keeps the peer alive for the last call. peer_ is cleared before that
    // call, so if the peer answers by calling our disconnect, it finds no peer and the callback
    // does not run twice.
    HostRef<v3_connection_point> peer;
    peer.reset(peer_.get());
    peer_.reset();
    if (on_disconnected_) on_disconnected_();
    peer->disconnect(peer.get(), self);
}

v3_result ConnectionPoint::notify(v3_message** message) {
    if (!message) return kInvalidArgument;
    if (on_message_) on_message_(message);
    return kOk;
}

// True only if the peer's notify returned kOk. Without a key the message carries just its id. Once
// the message exists, each way out releases it.
bool ConnectionPoint::send(v3_funknown** host_context, const char* id, const char* key, int64_t value) {
    if (!peer_) return false;
    v3_message** message = nullptr;
    try {
        message = make_message(host_context);
    } catch (...) {
        return false;
    }
    if (!message) return false;
    v3_cpp_obj(message)->set_message_id(message, id);
    if (key) {
        v3_attribute_list** attributes = v3_cpp_obj(message)->get_attributes(message);
        if (!attributes || !*attributes || v3_cpp_obj(attributes)->set_int(attributes, key, value) != kOk) {
            v3_cpp_obj_unref(message);
            return false;
        }
    }
    const bool delivered = peer_->notify(peer_.get(), message) == kOk;
    v3_cpp_obj_unref(message);
    return delivered;
}

// ---- processing instances

namespace {

// The table adds no references of its own, so an instance must be unregistered before it is
// deleted. A next of 0 means that no start has been drawn yet.
struct Registry {
    std::mutex mutex;
    std::map<int64_t, ProcessingInstance> instances;
    int64_t next = 0;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

int64_t register_processing_instance(const ProcessingInstance& instance) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (r.next == 0) {
        // A random start: a token from another process does not name one of ours.
        std::random_device random;
        // Two 32-bit draws fill 64 bits. The shift clears the sign bit, and the | 1 rules out 0,
        // which callers use for no token. A shifted value of 6 gives 7 as the first token, then 8.
        r.next = int64_t((uint64_t(random()) << 32 | random()) >> 1) | 1;
    }
    const int64_t token = r.next++;
    r.instances[token] = instance;
    return token;
}

void unregister_processing_instance(int64_t token) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.instances.erase(token);
}

std::optional<ProcessingInstance> acquire_processing_instance(int64_t token) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.instances.find(token);
    if (it == r.instances.end()) return std::nullopt;
    // The reference is added under the lock that unregistering also needs, so the entry cannot be
    // removed between lookup and count. The caller must release it.
    it->second.object->add_ref();
    return it->second;
}

const v3_connection_point_cpp* ConnectionPoint::vtable() {
    static const v3_connection_point_cpp table = [] {
        v3_connection_point_cpp t{};
        fill_unknown(t);
        t.point.connect = [](void* self, v3_connection_point** other) {
            return impl_of<ConnectionPoint>(self).connect(other);
        };
        t.point.disconnect = [](void* self, v3_connection_point** other) {
            return impl_of<ConnectionPoint>(self).disconnect(other);
        };
        t.point.notify = [](void* self, v3_message** message) { return impl_of<ConnectionPoint>(self).notify(message); };
        return t;
    }();
    return &table;
}

}  // namespace plug::vst3
