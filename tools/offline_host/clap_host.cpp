/*
 * Loads a CLAP library and drives a plug-in from it as a small host without an event loop. Module
 * opens the library, runs its entry point and holds the factory; Instance creates a plug-in from
 * that factory and keeps its calls in the order activate, start, process, stop, deactivate,
 * destroy. EventList supplies the input events, and two stream types carry saved state. What the
 * plug-in asks of the host is mostly just counted in the instance's requests, for the caller to
 * act on. A Module must outlive its instances, because their code lives in its library.
 */
#include "tools/offline_host/clap_host.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace offline_host {
namespace {

// Returns null on failure, with the reason in `error`; on success `error` is left alone.
void* open_library(const std::string& path, std::string& error) {
#ifdef _WIN32
    void* handle = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
    if (!handle) error = "cannot load the library (error " + std::to_string(GetLastError()) + ")";
    return handle;
#else
    // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a render.
    // RTLD_LOCAL keeps the library's symbols from being used to resolve those of libraries loaded
    // later.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) error = dlerror();
    return handle;
#endif
}

void* find_symbol(void* handle, const char* name) {
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
#else
    return dlsym(handle, name);
#endif
}

void close_library(void* handle) {
#ifdef _WIN32
    FreeLibrary(static_cast<HMODULE>(handle));
#else
    dlclose(handle);
#endif
}

// The host callbacks are plain function pointers and can capture nothing, so they find their
// instance's counters through host_data, which the Instance constructor sets.
HostRequests& requests_of(const clap_host_t* host) { return *static_cast<HostRequests*>(host->host_data); }

const clap_host_latency_t host_latency = {
    [](const clap_host_t* host) { ++requests_of(host).latency_changed; },
};

// Only rescans are counted. Clear and flush requests are ignored; parameter events go in when the
// caller uses flush_params or process.
const clap_host_params_t host_params = {
    [](const clap_host_t* host, clap_param_rescan_flags) { ++requests_of(host).params_rescan; },
    [](const clap_host_t*, clap_id, clap_param_clear_flags) {},
    [](const clap_host_t*) {},
};

const clap_host_state_t host_state = {
    [](const clap_host_t* host) { ++requests_of(host).state_dirty; },
};

// Timers are registered, never fired: an offline render has no event loop. It lets a plug-in
// make its editor, whose changes the tests then follow to the audio thread.
const clap_host_timer_support_t host_timer_support = {
    [](const clap_host_t* host, uint32_t, clap_id* id) {
        // A null id is refused before anything is counted. Otherwise the new count serves as the
        // id, so two timers of one instance never share one.
        if (!id) return false;
        *id = clap_id(++requests_of(host).timers);
        return true;
    },
    [](const clap_host_t*, clap_id) { return true; },
};

// The tables returned are static, so the plug-in may keep the pointers. Null tells it that the
// host lacks the extension.
const void* host_extension(const clap_host_t*, const char* id) {
    if (!id) return nullptr;
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &host_timer_support;
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &host_latency;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &host_params;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &host_state;
    return nullptr;
}

// Collects what the plug-in writes. The stream's ctx points at this object, so it must stay where
// it was made: a copy would still write to the original.
struct OutputStream {
    std::string bytes;
    clap_ostream_t stream{this, [](const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t {
                              static_cast<OutputStream*>(s->ctx)->bytes.append(static_cast<const char*>(data),
                                                                              size_t(size));
                              // The whole piece is taken, so the plug-in never sees a short write.
                              return int64_t(size);
                          }};
};

// Hands out the bytes in small pieces, as hosts' streams may.
struct InputStream {
    // A view, so the caller's bytes must last as long as the stream is read.
    std::string_view bytes;
    size_t offset = 0;
    clap_istream_t stream{this, [](const clap_istream_t* s, void* data, uint64_t size) -> int64_t {
                              auto& self = *static_cast<InputStream*>(s->ctx);
                              // At most 1000 bytes a call: 2500 bytes arrive as 1000, 1000 and
                              // 500, and then 0 marks the end. A plug-in that expects everything
                              // from one read fails here.
                              const size_t n = std::min<size_t>({size_t(size), self.bytes.size() - self.offset, 1000});
                              std::memcpy(data, self.bytes.data() + self.offset, n);
                              self.offset += n;
                              return int64_t(n);
                          }};
};

}  // namespace

// ---- Module

plug::Result<std::unique_ptr<Module>> Module::load(const std::string& path) {
    // Owned from the start, so that each error return below runs the destructor and closes
    // whatever was opened.
    std::unique_ptr<Module> module(new Module());
    module->path_ = path;
    std::string error;
    // An absolute path: the loader would search its library path for a bare file name.
    std::error_code ignored;
    const std::string absolute = std::filesystem::absolute(path, ignored).string();
    // If the absolute path cannot be made, the string is empty and the path is tried as given.
    module->handle_ = open_library(absolute.empty() ? path : absolute, error);
    if (!module->handle_) return plug::Error{"cannot load " + path + ": " + error};
    module->entry_ = static_cast<const clap_plugin_entry_t*>(find_symbol(module->handle_, "clap_entry"));
    if (!module->entry_) return plug::Error{path + " exports no clap_entry"};
    if (!clap_version_is_compatible(module->entry_->clap_version)) {
        // Cleared so that the destructor does not call deinit on an entry whose init never ran;
        // the library is still closed. The failed init below does the same.
        module->entry_ = nullptr;
        return plug::Error{path + " declares an incompatible CLAP version"};
    }
    if (!module->entry_->init(path.c_str())) {
        module->entry_ = nullptr;
        return plug::Error{path + ": clap_entry init failed"};
    }
    module->factory_ =
        static_cast<const clap_plugin_factory_t*>(module->entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
    // Here the entry stays set, because its init succeeded and the destructor has to balance it
    // with deinit.
    if (!module->factory_) return plug::Error{path + " has no plug-in factory"};
    return module;
}

void* Module::symbol(const char* name) const { return find_symbol(handle_, name); }

Module::~Module() {
    // deinit is code inside the library, so it has to run before the library is closed.
    if (entry_) entry_->deinit();
    if (handle_) close_library(handle_);
}

// ---- EventList

EventList::EventList(size_t capacity) {
    // Only a reservation: pushing more events than this grows the vector.
    events_.reserve(capacity);
    // The callbacks reach the events through this pointer, so a list that was copied or moved
    // would still refer to the old object.
    list_.ctx = this;
    list_.size = [](const clap_input_events_t* list) {
        return uint32_t(static_cast<const EventList*>(list->ctx)->events_.size());
    };
    list_.get = [](const clap_input_events_t* list, uint32_t index) -> const clap_event_header_t* {
        const auto& events = static_cast<const EventList*>(list->ctx)->events_;
        return index < events.size() ? &events[index].header : nullptr;
    };
}

// Copies `event.size` bytes, so the header must be the start of a complete event of that size; one
// larger than AnyEvent is silently left out. Events keep the order they are pushed in, and CLAP
// wants them sorted by time, so push them that way.
void EventList::push(const clap_event_header_t& event) {
    if (event.size > sizeof(AnyEvent)) return;
    AnyEvent any;
    // Events differ in length; zeroing leaves no stray bytes behind the shorter ones.
    std::memset(&any, 0, sizeof any);
    std::memcpy(&any, &event, event.size);
    events_.push_back(any);
}

void EventList::note_on(uint32_t time, int16_t key, double velocity, int16_t channel) {
    // The -1 means no note id, so a later note-off or choke finds the note by port 0, channel and
    // key.
    clap_event_note_t e{{sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0}, -1, 0, channel, key, velocity};
    push(e.header);
}

void EventList::note_off(uint32_t time, int16_t key, double velocity, int16_t channel) {
    clap_event_note_t e{{sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_OFF, 0}, -1, 0, channel, key, velocity};
    push(e.header);
}

void EventList::choke(uint32_t time, int16_t key, int16_t channel) {
    // CLAP ignores the velocity of a choke.
    clap_event_note_t e{{sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_CHOKE, 0}, -1, 0, channel, key, 0.0};
    push(e.header);
}

void EventList::midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2) {
    clap_event_midi_t e{{sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0}, 0, {status, data1, data2}};
    push(e.header);
}

// The value is in the parameter's own CLAP range, not normalized. The four -1 fields stand for any
// note id, port, channel and key, so it applies to the whole plug-in; with no cookie the plug-in
// looks the parameter up by id.
void EventList::param_value(uint32_t time, clap_id id, double value) {
    clap_event_param_value_t e{
        {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0}, id, nullptr, -1, -1, -1, -1, value};
    push(e.header);
}

// The amount is an offset on top of the parameter's value and does not replace it.
void EventList::param_mod(uint32_t time, clap_id id, double amount) {
    clap_event_param_mod_t e{
        {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_MOD, 0}, id, nullptr, -1, -1, -1, -1, amount};
    push(e.header);
}

// ---- Instance

Instance::Instance() {
    host_.clap_version = CLAP_VERSION;
    // The plug-in is given the address of host_, which in turn points at requests_, so an Instance
    // has to stay at one address for its whole life.
    host_.host_data = &requests_;
    host_.name = "vorlix offline host";
    host_.vendor = "Molvaneth";
    host_.url = "";
    host_.version = "0.1.0";
    host_.get_extension = host_extension;
    // Nothing is restarted or called from here. The counts tell the caller what was asked, and
    // run_main_thread_callback serves the last of the three.
    host_.request_restart = [](const clap_host_t* host) { ++requests_of(host).restart; };
    host_.request_process = [](const clap_host_t* host) { ++requests_of(host).process; };
    host_.request_callback = [](const clap_host_t* host) { ++requests_of(host).callback; };
    out_events_.ctx = nullptr;
    // Claims to accept each output event and drops it, so the plug-in never meets a full queue.
    out_events_.try_push = [](const clap_output_events_t*, const clap_event_header_t*) { return true; };
}

plug::Result<std::unique_ptr<Instance>> Instance::create(const Module& module, std::string_view plugin_id) {
    const clap_plugin_factory_t& factory = module.factory();
    std::string id(plugin_id);
    // Without an id, the factory's first plug-in is used.
    if (id.empty()) {
        if (factory.get_plugin_count(&factory) == 0) return plug::Error{module.path() + " holds no plug-in"};
        const clap_plugin_descriptor_t* descriptor = factory.get_plugin_descriptor(&factory, 0);
        if (!descriptor || !descriptor->id) return plug::Error{module.path() + ": no descriptor"};
        id = descriptor->id;
    }
    // Made before the plug-in, because create_plugin needs the address of its host_.
    std::unique_ptr<Instance> instance(new Instance());
    instance->plugin_ = factory.create_plugin(&factory, &instance->host_, id.c_str());
    if (!instance->plugin_) return plug::Error{"the factory could not create " + id};
    if (!instance->plugin_->init(instance->plugin_)) {
        instance->plugin_->destroy(instance->plugin_);
        // Already destroyed, so cleared to keep the destructor from destroying it a second time.
        instance->plugin_ = nullptr;
        return plug::Error{"init of " + id + " failed"};
    }
    return instance;
}

Instance::~Instance() {
    if (!plugin_) return;
    // CLAP requires this order: processing stops first, then the plug-in is deactivated, and only
    // then destroyed.
    if (processing_) stop_processing();
    if (active_) deactivate();
    plugin_->destroy(plugin_);
}

bool Instance::activate(double sample_rate, uint32_t min_frames, uint32_t max_frames) {
    // Already active: the plug-in is not called and keeps its current rate and block sizes.
    // Deactivate first to change them.
    if (active_) return false;
    active_ = plugin_->activate(plugin_, sample_rate, min_frames, max_frames);
    return active_;
}

void Instance::deactivate() {
    if (processing_) stop_processing();
    if (!active_) return;
    plugin_->deactivate(plugin_);
    active_ = false;
}

bool Instance::start_processing() {
    if (!active_ || processing_) return false;
    processing_ = plugin_->start_processing(plugin_);
    return processing_;
}

void Instance::stop_processing() {
    if (!processing_) return;
    plugin_->stop_processing(plugin_);
    processing_ = false;
}

// Runs one block into a single output port, with no audio input. Each channel needs room for
// `frames` samples, `frames` must lie within the limits given to activate, and processing must
// have been started.
clap_process_status Instance::process(std::span<float* const> channels, uint32_t frames, const EventList* events,
                                      const clap_event_transport_t* transport) {
    // Stands in for null `events`, so the plug-in always gets a valid list. It is never changed,
    // so instances on several threads can share it.
    static const EventList no_events(0);
    clap_audio_buffer_t output{};
    output.data32 = const_cast<float**>(channels.data());
    output.channel_count = uint32_t(channels.size());

    clap_process_t process{};
    process.steady_time = steady_time_;
    process.frames_count = frames;
    process.transport = transport;
    process.audio_outputs = &output;
    process.audio_outputs_count = 1;
    process.in_events = (events ? events : &no_events)->list();
    process.out_events = &out_events_;

    // The hooks enclose only the plug-in's own call, so the setup above stays outside whatever
    // they measure or check.
    if (hooks_.before) hooks_.before();
    const clap_process_status status = plugin_->process(plugin_, &process);
    if (hooks_.after) hooks_.after();
    // Carries on over blocks, so each one starts where the last ended: after 256 frames the next
    // is 256 later. Deactivating does not set it back.
    steady_time_ += frames;
    return status;
}

// One call serves all requests made since the last: with 3 made and 1 served, on_main_thread runs
// once. Returns false when nothing was waiting.
bool Instance::run_main_thread_callback() {
    if (requests_.callback == callbacks_served_) return false;
    // Noted before the call, so that a request made inside on_main_thread still counts as new and
    // is served next time.
    callbacks_served_ = requests_.callback;
    plugin_->on_main_thread(plugin_);
    return true;
}

uint32_t Instance::param_count() const {
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    return params ? params->count(plugin_) : 0;
}

std::optional<clap_param_info_t> Instance::param_info(uint32_t index) const {
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    clap_param_info_t info{};
    // Empty when the plug-in has no parameter extension or refuses the index; the lookups below
    // handle a missing extension and a refusal alike.
    if (!params || !params->get_info(plugin_, index, &info)) return std::nullopt;
    return info;
}

std::optional<double> Instance::param_value(clap_id id) const {
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    double value = 0.0;
    if (!params || !params->get_value(plugin_, id, &value)) return std::nullopt;
    return value;
}

std::optional<std::string> Instance::value_to_text(clap_id id, double value) const {
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    char text[CLAP_NAME_SIZE] = {};
    if (!params || !params->value_to_text(plugin_, id, value, text, sizeof text)) return std::nullopt;
    return std::string(text);
}

std::optional<double> Instance::text_to_value(clap_id id, const std::string& text) const {
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    double value = 0.0;
    if (!params || !params->text_to_value(plugin_, id, text.c_str(), &value)) return std::nullopt;
    return value;
}

// Sends parameter events without rendering audio. CLAP forbids a flush while process is running,
// so do not call the two at once. Without the extension the events are dropped.
void Instance::flush_params(const EventList& events) {
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    if (params) params->flush(plugin_, events.list(), &out_events_);
}

std::optional<std::string> Instance::save_state() const {
    const auto* state = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    OutputStream out;
    if (!state || !state->save(plugin_, &out.stream)) return std::nullopt;
    // A member of a local is not moved on its own when returned; std::move saves copying the
    // state.
    return std::move(out.bytes);
}

// False when the plug-in lacks the state extension or rejects the bytes, which are read only
// during this call.
bool Instance::load_state(std::string_view bytes) {
    const auto* state = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    InputStream in;
    in.bytes = bytes;
    return state && state->load(plugin_, &in.stream);
}

// In frames; a plug-in without the extension counts as having none.
uint32_t Instance::latency() const {
    const auto* latency = extension<clap_plugin_latency_t>(CLAP_EXT_LATENCY);
    return latency ? latency->get(plugin_) : 0;
}

}  // namespace offline_host
