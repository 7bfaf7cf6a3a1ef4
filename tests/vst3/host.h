#pragma once
// A small VST3 host for tests: loads a module as hosts do and provides the host-side objects a
// plug-in talks to (streams, component handler, host context with run loop, parameter changes,
// event lists). Host objects live on the test's stack and count the references the plug-in holds,
// so a test can check that every reference was given back.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "travesty/audio_processor.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/factory.h"
#include "travesty/host.h"
#include "travesty/message.h"
#include "travesty/unit.h"
#include "travesty/view.h"

namespace vst3_test {

// Result codes as v3_result: on Windows the declarations' enum is unsigned.
inline constexpr v3_result kOk = V3_OK;
inline constexpr v3_result kTrue = V3_TRUE;
inline constexpr v3_result kFalse = V3_FALSE;
inline constexpr v3_result kNoInterface = v3_result(V3_NO_INTERFACE);

std::string utf8(const int16_t* text, size_t max_units = 128);
std::vector<int16_t> utf16(const std::string& text);
bool same_iid(const v3_tuid a, const v3_tuid b);

// The path of a file next to the test program.
std::filesystem::path beside_program(const std::string& name);

// A loaded module: entry called on load, exit on unload.
class Module {
public:
    explicit Module(const std::filesystem::path& path);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    const std::string& error() const { return error_; }
    void* symbol(const char* name) const;
    // A new reference to the module's factory.
    v3_plugin_factory** factory() const;

private:
    void* handle_ = nullptr;
    std::string error_;
};

// Base of the host-side objects: every interface of one object shares one reference count.
class HostObject {
public:
    struct Face {
        const void* vtable;
        HostObject* owner;
    };

    virtual ~HostObject() = default;
    int refs() const { return refs_.load(); }
    v3_funknown** unknown() { return reinterpret_cast<v3_funknown**>(&faces_[0]); }

protected:
    // The first face answers FUnknown.
    void add_face(const void* vtable, const uint8_t* iid);
    static HostObject& owner(void* self) { return *static_cast<Face*>(self)->owner; }
    template <class T>
    static T& self_as(void* self) {
        return static_cast<T&>(owner(self));
    }
    template <class I>
    I** face(size_t index) {
        return reinterpret_cast<I**>(&faces_[index]);
    }

    static v3_result V3_API query(void* self, const v3_tuid iid, void** out);
    static uint32_t V3_API ref(void* self);
    static uint32_t V3_API unref(void* self);

private:
    std::atomic<int> refs_{0};
    std::vector<Face> faces_;
    std::vector<const uint8_t*> iids_;
};

class MemoryStream : public HostObject {
public:
    MemoryStream();
    explicit MemoryStream(std::string bytes);
    v3_bstream** stream() { return face<v3_bstream>(0); }

    std::string bytes;
    size_t pos = 0;
    bool fail_reads = false;
    size_t chunk_limit = 0;  // when set, at most this many bytes per read or write

private:
    static const v3_bstream* vtable();
};

class ComponentHandler : public HostObject {
public:
    struct Edit {
        char kind;  // 'b'egin, 'p'erform, 'e'nd
        v3_param_id id;
        double value;
        friend bool operator==(const Edit&, const Edit&) = default;
    };

    ComponentHandler();
    v3_component_handler** handler() { return face<v3_component_handler>(0); }
    std::vector<int32_t> restarts;
    std::vector<Edit> edits;

private:
    static const v3_component_handler* vtable();
};

// The message hosts make for plug-ins, with integer attributes.
class HostMessage : public HostObject {
public:
    HostMessage();
    std::string id;
    std::map<std::string, int64_t> ints;

private:
    static const v3_message* message_vtable();
    static const v3_attribute_list* attributes_vtable();
};

// A host object that offers IRunLoop (timers only).
class RunLoopHost : public HostObject {
public:
    ~RunLoopHost() override;
    // Fires every registered timer once, as the host's run loop would.
    void run_timers();
    size_t timer_count() const { return timers_.size(); }

protected:
    static const v3_run_loop* loop_vtable();

private:
    std::vector<v3_timer_handler**> timers_;
};

// The host context handed to initialize: IHostApplication, optionally IRunLoop.
class HostContext : public RunLoopHost {
public:
    explicit HostContext(bool with_run_loop, bool makes_messages = true);
    v3_funknown** context() { return unknown(); }

    int messages_made() const { return int(messages_.size()); }
    bool all_messages_released() const;

private:
    static const v3_host_application* app_vtable();

    bool makes_messages_;
    std::vector<std::unique_ptr<HostMessage>> messages_;
};

// The frame a host gives a view: IPlugFrame with IRunLoop. A resize request is granted and, as
// hosts do, answered with the view's onSize unless `answers_with_on_size` is off.
class PlugFrame : public RunLoopHost {
public:
    explicit PlugFrame(bool with_run_loop = true);
    v3_plugin_frame** frame() { return face<v3_plugin_frame>(0); }
    std::vector<v3_view_rect> resizes;
    bool answers_with_on_size = true;

private:
    static const v3_plugin_frame* vtable();
};

// Ties a component's and a controller's connection points, as hosts do; unties on destruction.
class Connection {
public:
    Connection(v3_connection_point** component, v3_connection_point** controller);
    ~Connection();
    // Leaves the two connected, as a careless host does.
    void forget() { component_ = controller_ = nullptr; }

private:
    v3_connection_point** component_;
    v3_connection_point** controller_;
};

class ParamValueQueue : public HostObject {
public:
    ParamValueQueue(v3_param_id id, std::vector<std::pair<int32_t, double>> points);
    v3_param_value_queue** queue() { return face<v3_param_value_queue>(0); }
    v3_param_id id;
    std::vector<std::pair<int32_t, double>> points;

private:
    static const v3_param_value_queue* vtable();
};

class ParamChanges : public HostObject {
public:
    ParamChanges();
    v3_param_changes** changes() { return face<v3_param_changes>(0); }
    void add(v3_param_id id, std::vector<std::pair<int32_t, double>> points);
    std::vector<std::unique_ptr<ParamValueQueue>> queues;

private:
    static const v3_param_changes* vtable();
};

class EventList : public HostObject {
public:
    EventList();
    v3_event_list** list() { return face<v3_event_list>(0); }
    void note_on(int32_t offset, int16_t pitch, float velocity, int16_t channel = 0);
    void note_off(int32_t offset, int16_t pitch, float velocity = 0.0f, int16_t channel = 0);
    std::vector<v3_event> events;

private:
    static const v3_event_list* vtable();
};

// Calls on plug-in interfaces.
template <class I>
I* api(I** object) {
    return v3_cpp_obj(object);
}

template <class I, class J>
I** query(J** object, const v3_tuid iid) {
    void* out = nullptr;
    if (static_cast<v3_funknown*>(static_cast<void*>(*object))->query_interface(object, iid, &out) != V3_OK) {
        return nullptr;
    }
    return static_cast<I**>(out);
}

template <class I>
uint32_t release(I** object) {
    return static_cast<v3_funknown*>(static_cast<void*>(*object))->unref(object);
}

// One audio block's buffers and process data, 32-bit stereo.
struct Block {
    explicit Block(int32_t frames, int32_t channels = 2);
    v3_process_data* data() { return &data_; }
    const std::vector<float>& channel(size_t c) const { return samples[c]; }

    std::vector<std::vector<float>> samples;
    std::vector<float*> pointers;
    v3_audio_bus_buffers bus{};
    v3_process_context context{};
    v3_process_data data_{};
};

}  // namespace vst3_test
