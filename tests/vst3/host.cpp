/*
 * Plays the host's part towards a VST3 plug-in through plain C function tables, so tests can drive
 * it and look at what it did. A loaded module yields the plug-in's factory, and small host objects
 * answer the calls the plug-in makes back. Each such object carries one or more faces, a face
 * being a table pointer plus its owner; the plug-in holds a face's address, and the table
 * functions get back to the object from it. Reference counts are kept but free nothing, so the
 * test owns these objects and must keep them alive while the plug-in may use them. Calls are
 * recorded or served from ordinary fields that tests set and read.
 */
#include "tests/vst3/host.h"

#include <algorithm>
#include <cstring>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace vst3_test {

// Stops at the terminator or after max_units, whichever comes first, so a full fixed-size array
// without a terminator is read within its bounds.
std::string utf8(const int16_t* text, size_t max_units) {
    std::string out;
    for (size_t i = 0; i < max_units && text[i] != 0; ++i) {
        // The detour through uint16_t avoids sign extension: 0xD83D is stored as -10179 and would
        // otherwise become a huge value.
        uint32_t c = uint16_t(text[i]);
        // The bound keeps the second half of a pair inside the array; a high surrogate in the last
        // unit is written as a three-byte sequence.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < max_units) {
            // Joins a surrogate pair and skips its second unit. D83D DE00 gives 0x10000 + (0x3D <<
            // 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (uint16_t(text[++i]) - 0xDC00);
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // Two bytes: 0xE9 becomes C3 A9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The input must be well-formed UTF-8, since the lead byte alone decides how many bytes are read.
// The result ends with a 0 unit, so an empty string gives one element.
std::vector<int16_t> utf16(const std::string& text) {
    std::vector<int16_t> out;
    for (size_t i = 0; i < text.size();) {
        // char may be signed, so bytes go through uint8_t before the comparisons with 0xC0 and
        // above.
        const auto b = [&](size_t k) { return uint32_t(uint8_t(text[k])); };
        uint32_t c = b(i);
        size_t length = 1;
        if (c >= 0xF0) {
            // The lead byte gives three bits and each following byte six: F0 9F 98 80 becomes
            // 0x1F600.
            c = ((c & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F);
            length = 4;
        } else if (c >= 0xE0) {
            c = ((c & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
            length = 3;
        } else if (c >= 0xC0) {
            c = ((c & 0x1F) << 6) | (b(i + 1) & 0x3F);
            length = 2;
        }
        i += length;
        if (c >= 0x10000) {
            // Values past 16 bits are split in two: 0x1F600 leaves 0xF600, whose upper bits 0x3D
            // give D83D and whose lower ten bits 0x200 give DE00.
            out.push_back(int16_t(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(int16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(int16_t(c));
        }
    }
    out.push_back(0);
    return out;
}

// Interface ids are 16 raw bytes without a terminator, so they are compared by length and not as
// strings.
bool same_iid(const v3_tuid a, const v3_tuid b) { return std::memcmp(a, b, 16) == 0; }

// Finds a file next to the test program, whatever the current directory is.
std::filesystem::path beside_program(const std::string& name) {
#ifdef _WIN32
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path() / name;
#else
    // The path is a symbolic link; without resolving it the parent would be /proc/self.
    // canonical() throws if it cannot be resolved.
    return std::filesystem::canonical("/proc/self/exe").parent_path() / name;
#endif
}

// ---- Module

Module::Module(const std::filesystem::path& path) {
#ifdef _WIN32
    handle_ = LoadLibraryW(path.wstring().c_str());
    // With handle_ left null, symbol() and factory() return null and the destructor does nothing.
    if (!handle_) {
        error_ = "LoadLibrary failed for " + path.string();
        return;
    }
    auto init = reinterpret_cast<bool (*)()>(symbol("InitDll"));
    // A missing export counts as a failure just like one that returns false. The handle is kept,
    // so the destructor still unloads the module.
    if (!init || !init()) error_ = "InitDll failed";
#else
    // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a test, and
    // RTLD_LOCAL keeps the plug-in's symbols out of later lookups by other libraries.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        error_ = dlerror();
        return;
    }
    // Unlike InitDll, this entry takes the library handle as its argument.
    auto entry = reinterpret_cast<bool (*)(void*)>(symbol("ModuleEntry"));
    if (!entry || !entry(handle_)) error_ = "ModuleEntry failed";
#endif
}

// The exit function has to run while the code is still mapped. Anything obtained from the module
// must be released earlier, as its code is gone afterwards.
Module::~Module() {
    if (!handle_) return;
#ifdef _WIN32
    if (auto exit = reinterpret_cast<bool (*)()>(symbol("ExitDll"))) exit();
    FreeLibrary(static_cast<HMODULE>(handle_));
#else
    if (auto exit = reinterpret_cast<bool (*)()>(symbol("ModuleExit"))) exit();
    dlclose(handle_);
#endif
}

void* Module::symbol(const char* name) const {
    if (!handle_) return nullptr;
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
    return dlsym(handle_, name);
#endif
}

// Null if the module did not load or lacks the export. The caller takes over the returned
// reference and releases it.
v3_plugin_factory** Module::factory() const {
    auto get = reinterpret_cast<void* (*)()>(symbol("GetPluginFactory"));
    return get ? static_cast<v3_plugin_factory**>(get()) : nullptr;
}

// ---- HostObject

void HostObject::add_face(const void* vtable, const uint8_t* iid) {
    // query() hands out addresses of these entries, so every face has to be added, as the
    // constructors here do, before the first one is given away.
    faces_.push_back({vtable, this});
    // Kept in step with faces_: the same index names a face and its id.
    iids_.push_back(iid);
}

v3_result V3_API HostObject::query(void* self, const v3_tuid iid, void** out) {
    // Works from whichever face the caller holds, since each one leads to the same owner.
    HostObject& object = owner(self);
    *out = nullptr;
    for (size_t i = 0; i < object.iids_.size(); ++i) {
        // Only face 0 answers for v3_funknown, so asking any face for it gives the same address,
        // which is how COM-style code tells whether two pointers mean one object.
        if (same_iid(iid, object.iids_[i]) || (i == 0 && same_iid(iid, v3_funknown_iid))) {
            // One count serves all faces of the object.
            ++object.refs_;
            *out = &object.faces_[i];
            return V3_OK;
        }
    }
    return V3_NO_INTERFACE;
}

// Reaching zero deletes nothing. The count is there to be inspected, as all_messages_released()
// does.
uint32_t V3_API HostObject::ref(void* self) { return uint32_t(++owner(self).refs_); }
uint32_t V3_API HostObject::unref(void* self) { return uint32_t(--owner(self).refs_); }

#define HOST_UNKNOWN {HostObject::query, HostObject::ref, HostObject::unref}

// ---- MemoryStream

struct StreamTable : v3_funknown {
    // Follows the three inherited v3_funknown entries directly, which gives the single run of
    // function pointers a COM-style caller expects. The other table structs are laid out the same
    // way.
    v3_bstream stream;
};

MemoryStream::MemoryStream() { add_face(vtable(), v3_bstream_iid); }
// Delegates so that the stream's face is registered before the data is put in.
MemoryStream::MemoryStream(std::string data) : MemoryStream() { bytes = std::move(data); }

const v3_bstream* MemoryStream::vtable() {
    // One table serves all streams; it holds no object data, and the functions find their stream
    // through `self`.
    static const StreamTable table{
        HOST_UNKNOWN,
        {
            [](void* self, void* buffer, int32_t want, int32_t* got) -> v3_result {
                auto& s = self_as<MemoryStream>(self);
                if (s.fail_reads || want < 0) return V3_FALSE;
                // The subtraction cannot wrap while pos stays within the data, which reading,
                // writing and seeking all keep to. At the end n is 0 and the read still succeeds
                // with a count of 0.
                size_t n = std::min(size_t(want), s.bytes.size() - s.pos);
                // A non-zero limit forces short transfers, so the caller has to loop: asked for
                // 100 with 40 bytes left and a limit of 16, it gets 16.
                if (s.chunk_limit) n = std::min(n, s.chunk_limit);
                std::memcpy(buffer, s.bytes.data() + s.pos, n);
                s.pos += n;
                if (got) *got = int32_t(n);
                return V3_OK;
            },
            [](void* self, void* buffer, int32_t want, int32_t* wrote) -> v3_result {
                auto& s = self_as<MemoryStream>(self);
                if (want < 0) return V3_FALSE;
                size_t n = size_t(want);
                if (s.chunk_limit) n = std::min(n, s.chunk_limit);
                // Overwrites what is there and grows only for the rest: 4 bytes written at 8 into
                // a stream of 10 make it 12 long.
                if (s.pos + n > s.bytes.size()) s.bytes.resize(s.pos + n);
                std::memcpy(s.bytes.data() + s.pos, buffer, n);
                s.pos += n;
                if (wrote) *wrote = int32_t(n);
                return V3_OK;
            },
            [](void* self, int64_t pos, int32_t mode, int64_t* result) -> v3_result {
                auto& s = self_as<MemoryStream>(self);
                // Any mode other than set and current counts from the end.
                const int64_t base = mode == V3_SEEK_SET ? 0 : mode == V3_SEEK_CUR ? int64_t(s.pos) : int64_t(s.bytes.size());
                // Out-of-range targets are clamped and still succeed: in a stream of 10, moving by
                // -6 from 4 lands on 0, and 5 past the end lands on 10. So a later write can never
                // leave a gap.
                s.pos = size_t(std::clamp<int64_t>(base + pos, 0, int64_t(s.bytes.size())));
                if (result) *result = int64_t(s.pos);
                return V3_OK;
            },
            [](void* self, int64_t* pos) -> v3_result {
                if (pos) *pos = int64_t(self_as<MemoryStream>(self).pos);
                return V3_OK;
            },
        }};
    // The type is only a label: the pointer addresses the start of the whole table, where the
    // v3_funknown entries are.
    return reinterpret_cast<const v3_bstream*>(&table);
}

// ---- ComponentHandler

struct HandlerTable : v3_funknown {
    v3_component_handler handler;
};

ComponentHandler::ComponentHandler() { add_face(vtable(), v3_component_handler_iid); }

const v3_component_handler* ComponentHandler::vtable() {
    static const HandlerTable table{
        HOST_UNKNOWN,
        {
            [](void* self, v3_param_id id) -> v3_result {
                // Begin, perform and end go into one list under 'b', 'p' and 'e', so a test can
                // check their order as well as their values. Only 'p' carries a real value.
                self_as<ComponentHandler>(self).edits.push_back({'b', id, 0.0});
                return V3_OK;
            },
            [](void* self, v3_param_id id, double value) -> v3_result {
                self_as<ComponentHandler>(self).edits.push_back({'p', id, value});
                return V3_OK;
            },
            [](void* self, v3_param_id id) -> v3_result {
                self_as<ComponentHandler>(self).edits.push_back({'e', id, 0.0});
                return V3_OK;
            },
            [](void* self, int32_t flags) -> v3_result {
                // The flags are noted and accepted, but no restart is carried out; that is left to
                // the test.
                self_as<ComponentHandler>(self).restarts.push_back(flags);
                return V3_OK;
            },
        }};
    return reinterpret_cast<const v3_component_handler*>(&table);
}

// ---- HostMessage

struct MessageTable : v3_funknown {
    v3_message message;
};
struct AttributesTable : v3_funknown {
    v3_attribute_list attributes;
};

// The order is relied on: the message is face 0, and the message table hands out the attribute
// list as face 1. The list is part of the message and lives as long as it does.
HostMessage::HostMessage() {
    add_face(message_vtable(), v3_message_iid);
    add_face(attributes_vtable(), v3_attribute_list_iid);
}

const v3_message* HostMessage::message_vtable() {
    // The id is returned as a pointer into the message's own string, so setting a new id can
    // invalidate it. A null id is stored as an empty one, and the attribute list is returned
    // without adding a reference.
    static const MessageTable table{
        HOST_UNKNOWN,
        {
            [](void* self) -> const char* { return self_as<HostMessage>(self).id.c_str(); },
            [](void* self, const char* id) { self_as<HostMessage>(self).id = id ? id : ""; },
            [](void* self) -> v3_attribute_list** { return self_as<HostMessage>(self).face<v3_attribute_list>(1); },
        }};
    return reinterpret_cast<const v3_message*>(&table);
}

const v3_attribute_list* HostMessage::attributes_vtable() {
    // Only integers are stored. The setters for the other kinds answer V3_OK and drop the value,
    // and their getters answer V3_FALSE.
    static const AttributesTable table{
        HOST_UNKNOWN,
        {
            [](void* self, const char* id, int64_t value) -> v3_result {
                if (!id) return V3_INVALID_ARG;
                // Setting an id again replaces its value.
                self_as<HostMessage>(self).ints[id] = value;
                return V3_OK;
            },
            [](void* self, const char* id, int64_t* value) -> v3_result {
                const auto& ints = self_as<HostMessage>(self).ints;
                // A null id is treated like an unknown one: V3_FALSE, with the caller's value
                // untouched.
                const auto it = id ? ints.find(id) : ints.end();
                if (it == ints.end() || !value) return V3_FALSE;
                *value = it->second;
                return V3_OK;
            },
            [](void*, const char*, double) -> v3_result { return V3_OK; },
            [](void*, const char*, double*) -> v3_result { return V3_FALSE; },
            [](void*, const char*, const int16_t*) -> v3_result { return V3_OK; },
            [](void*, const char*, int16_t*, uint32_t) -> v3_result { return V3_FALSE; },
            [](void*, const char*, const void*, uint32_t) -> v3_result { return V3_OK; },
            [](void*, const char*, const void**, uint32_t*) -> v3_result { return V3_FALSE; },
        }};
    return reinterpret_cast<const v3_attribute_list*>(&table);
}

// ---- HostContext

struct AppTable : v3_funknown {
    v3_host_application app;
};
struct LoopTable : v3_funknown {
    v3_run_loop loop;
};

HostContext::HostContext(bool with_run_loop, bool makes_messages) : makes_messages_(makes_messages) {
    add_face(app_vtable(), v3_host_application_iid);
    // Without this face a query for the run loop gets V3_NO_INTERFACE, as from a host that has
    // none.
    if (with_run_loop) add_face(loop_vtable(), v3_run_loop_iid);
}

RunLoopHost::~RunLoopHost() {
    // Gives back the references taken at registration for timers that were not unregistered.
    for (v3_timer_handler** timer : timers_) release(timer);
}

void RunLoopHost::run_timers() {
    // Works on a copy because a callback may register or unregister timers, which would upset a
    // loop over timers_ itself. Timers fire once per call here, not by the clock.
    const auto timers = timers_;
    for (v3_timer_handler** timer : timers) api(timer)->on_timer(timer);
}

// Also true when no message was ever made. It can look at released messages because the host keeps
// them all.
bool HostContext::all_messages_released() const {
    return std::all_of(messages_.begin(), messages_.end(), [](const auto& m) { return m->refs() == 0; });
}

const v3_host_application* HostContext::app_vtable() {
    static const AppTable table{
        HOST_UNKNOWN,
        {
            [](void*, v3_str_128 name) -> v3_result {
                // The text includes its terminator, 10 units in all, well inside the 128 of
                // v3_str_128.
                const auto text = utf16("Test Host");
                std::copy(text.begin(), text.end(), name);
                return V3_OK;
            },
            [](void* self, v3_tuid cid, v3_tuid iid, void** out) -> v3_result {
                auto& host = self_as<HostContext>(self);
                *out = nullptr;
                // Messages are the only thing this host creates, and both ids must ask for one.
                // With makes_messages_ off it acts as a host that offers none.
                if (!host.makes_messages_ || !same_iid(cid, v3_message_iid) || !same_iid(iid, v3_message_iid)) {
                    return V3_NO_INTERFACE;
                }
                // Stays in the list after the plug-in has released it, until the host context is
                // destroyed, so its count can still be read.
                host.messages_.push_back(std::make_unique<HostMessage>());
                void* message = nullptr;
                // Going through query() both finds the message face and counts the plug-in's
                // reference to it.
                HostObject::query(host.messages_.back()->unknown(), v3_message_iid, &message);
                *out = message;
                return V3_OK;
            },
        }};
    return reinterpret_cast<const v3_host_application*>(&table);
}

const v3_run_loop* RunLoopHost::loop_vtable() {
    static const LoopTable table{
        HOST_UNKNOWN,
        {
            [](void*, v3_event_handler**, int) -> v3_result { return V3_NOT_IMPLEMENTED; },
            [](void*, v3_event_handler**) -> v3_result { return V3_NOT_IMPLEMENTED; },
            [](void* self, v3_timer_handler** handler, uint64_t) -> v3_result {
                // The host holds its own reference while the timer is registered. The cast works
                // because the handler's table starts with the v3_funknown entries.
                static_cast<v3_funknown*>(static_cast<void*>(*handler))->ref(handler);
                self_as<RunLoopHost>(self).timers_.push_back(handler);
                return V3_OK;
            },
            [](void* self, v3_timer_handler** handler) -> v3_result {
                auto& timers = self_as<RunLoopHost>(self).timers_;
                // Removes one entry per call, so a handler registered twice must be unregistered
                // twice. One that is not in the list gets V3_INVALID_ARG.
                const auto it = std::find(timers.begin(), timers.end(), handler);
                if (it == timers.end()) return V3_INVALID_ARG;
                // Taken out before the release, which may destroy the handler.
                timers.erase(it);
                release(handler);
                return V3_OK;
            },
        }};
    return reinterpret_cast<const v3_run_loop*>(&table);
}

// ---- PlugFrame

struct FrameTable : v3_funknown {
    v3_plugin_frame frame;
};

PlugFrame::PlugFrame(bool with_run_loop) {
    add_face(vtable(), v3_plugin_frame_iid);
    // Lets a view find the run loop through its frame too, using the same table as HostContext but
    // a timer list of its own.
    if (with_run_loop) add_face(loop_vtable(), v3_run_loop_iid);
}

const v3_plugin_frame* PlugFrame::vtable() {
    static const FrameTable table{
        HOST_UNKNOWN,
        {
            [](void* self, v3_plugin_view** view, v3_view_rect* rect) -> v3_result {
                auto& frame = self_as<PlugFrame>(self);
                // Recorded before on_size is called, so the list keeps the order of requests even
                // if that call leads to another one.
                frame.resizes.push_back(*rect);
                // When set, the view gets on_size from within its own resize request; otherwise
                // the request is accepted and only noted.
                if (frame.answers_with_on_size) api(view)->on_size(view, rect);
                return V3_OK;
            },
        }};
    return reinterpret_cast<const v3_plugin_frame*>(&table);
}

// ---- Connection

Connection::Connection(v3_connection_point** component, v3_connection_point** controller)
    : component_(component), controller_(controller) {
    // Each side is told about the other, so messages can go both ways. Both objects must outlive
    // this connection, whose destructor calls them again.
    api(component_)->connect(component_, controller_);
    api(controller_)->connect(controller_, component_);
}

Connection::~Connection() {
    // A null component_ marks a connection with nothing to undo.
    if (!component_) return;
    api(component_)->disconnect(component_, controller_);
    api(controller_)->disconnect(controller_, component_);
}

// ---- ParamChanges

struct QueueTable : v3_funknown {
    v3_param_value_queue queue;
};
struct ChangesTable : v3_funknown {
    v3_param_changes changes;
};

ParamValueQueue::ParamValueQueue(v3_param_id param, std::vector<std::pair<int32_t, double>> values)
    : id(param), points(std::move(values)) {
    add_face(vtable(), v3_param_value_queue_iid);
}

const v3_param_value_queue* ParamValueQueue::vtable() {
    // Read-only for the plug-in: the entry that would add a point answers V3_FALSE.
    static const QueueTable table{
        HOST_UNKNOWN,
        {
            [](void* self) -> v3_param_id { return self_as<ParamValueQueue>(self).id; },
            [](void* self) -> int32_t { return int32_t(self_as<ParamValueQueue>(self).points.size()); },
            [](void* self, int32_t index, int32_t* offset, double* value) -> v3_result {
                auto& q = self_as<ParamValueQueue>(self);
                // Covers negative indices before the conversion to size_t, which would turn them
                // into large ones.
                if (index < 0 || size_t(index) >= q.points.size()) return V3_INVALID_ARG;
                *offset = q.points[size_t(index)].first;
                *value = q.points[size_t(index)].second;
                return V3_OK;
            },
            [](void*, int32_t, double, int32_t*) -> v3_result { return V3_FALSE; },
        }};
    return reinterpret_cast<const v3_param_value_queue*>(&table);
}

ParamChanges::ParamChanges() { add_face(vtable(), v3_param_changes_iid); }

// Makes a new queue on every call, even for an id already present, and keeps the points in the
// order given. To send several points for one parameter, pass them in a single call, sorted by
// offset.
void ParamChanges::add(v3_param_id id, std::vector<std::pair<int32_t, double>> points) {
    queues.push_back(std::make_unique<ParamValueQueue>(id, std::move(points)));
}

const v3_param_changes* ParamChanges::vtable() {
    static const ChangesTable table{
        HOST_UNKNOWN,
        {
            [](void* self) -> int32_t { return int32_t(self_as<ParamChanges>(self).queues.size()); },
            [](void* self, int32_t index) -> v3_param_value_queue** {
                auto& c = self_as<ParamChanges>(self);
                // An index out of range gives null, there being no result code to return.
                if (index < 0 || size_t(index) >= c.queues.size()) return nullptr;
                // The queues are allocated one by one, so a pointer handed out stays good when
                // more are added.
                return c.queues[size_t(index)]->queue();
            },
            [](void*, v3_param_id*, int32_t*) -> v3_param_value_queue** { return nullptr; },
        }};
    return reinterpret_cast<const v3_param_changes*>(&table);
}

// ---- EventList

struct EventTable : v3_funknown {
    v3_event_list list;
};

EventList::EventList() { add_face(vtable(), v3_event_list_iid); }

void EventList::note_on(int32_t offset, int16_t pitch, float velocity, int16_t channel) {
    v3_event e{};
    e.sample_offset = offset;
    e.type = V3_EVENT_NOTE_ON;
    e.note_on.channel = channel;
    e.note_on.pitch = pitch;
    e.note_on.velocity = velocity;
    // -1 means the note has no id, so the plug-in has to match its note-off by channel and pitch.
    e.note_on.note_id = -1;
    events.push_back(e);
}

void EventList::note_off(int32_t offset, int16_t pitch, float velocity, int16_t channel) {
    v3_event e{};
    e.sample_offset = offset;
    e.type = V3_EVENT_NOTE_OFF;
    e.note_off.channel = channel;
    e.note_off.pitch = pitch;
    e.note_off.velocity = velocity;
    // Has to be -1 like the note-on, or the two would not describe the same note.
    e.note_off.note_id = -1;
    events.push_back(e);
}

const v3_event_list* EventList::vtable() {
    // The plug-in can only read: it gets a copy of each event in the order they were added, and
    // its own additions are refused with V3_FALSE.
    static const EventTable table{
        HOST_UNKNOWN,
        {
            [](void* self) -> uint32_t { return uint32_t(self_as<EventList>(self).events.size()); },
            [](void* self, int32_t index, v3_event* out) -> v3_result {
                auto& l = self_as<EventList>(self);
                if (index < 0 || size_t(index) >= l.events.size()) return V3_INVALID_ARG;
                *out = l.events[size_t(index)];
                return V3_OK;
            },
            [](void*, v3_event*) -> v3_result { return V3_FALSE; },
        }};
    return reinterpret_cast<const v3_event_list*>(&table);
}

// ---- Block

Block::Block(int32_t frames, int32_t channels)
    : samples(size_t(channels), std::vector<float>(size_t(std::max(frames, 0)), -7.0f)) {
    // The channels were filled with -7 above, a value far from normal audio, so samples the
    // plug-in did not write stand out. A negative frame count gives empty channels.
    for (auto& channel : samples) pointers.push_back(channel.data());
    bus.num_channels = channels;
    // All silence bits start set, so one found clear afterwards was cleared by the plug-in.
    bus.channel_silence_bitset = ~uint64_t(0);
    // Taken only after the last push_back, since growth could move the array.
    bus.channel_buffers_32 = pointers.data();
    data_.process_mode = V3_REALTIME;
    data_.symbolic_sample_size = V3_SAMPLE_32;
    // Passed on as given, even when zero or negative, so tests can try such block sizes.
    data_.nframes = frames;
    data_.num_output_buses = 1;
    // Points into this object, so the block must stay in place while the plug-in processes it.
    data_.outputs = &bus;
}

}  // namespace vst3_test
