/*
 * Presents one Plugin to a CLAP host as a table of C callbacks that find their instance through
 * plugin_data. create builds and checks the plug-in, init looks up the host's interfaces, activate
 * sizes the buffers and initializes the plug-in, and process then renders blocks. Within a block,
 * host events are queued, editor gestures are taken, and the scheduler calls the plug-in piece by
 * piece. busy_ keeps activation, reset, rendering and the taking of gestures apart; active_ lets
 * process render only after an activation that succeeded. A latency change goes from the audio
 * thread through a flag to the main thread, which asks for a restart so that activate can announce
 * it.
 */
#include "framework/clap/adapter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string_view>
#include <thread>

#include "framework/busy_guard.h"
#include "framework/clap/param_values.h"
#include "framework/params/log.h"
#include "framework/params/state.h"

namespace plug::clap_adapter {
namespace {

constexpr std::string_view kLogTarget = "plug::clap";

// Saved states are small; anything this large is not ours.
constexpr size_t kMaxStateBytes = size_t(64) << 20;

// Copies `text` into a fixed C buffer, cut at a character boundary, always terminated.
void copy_text(std::string_view text, char* out, size_t size) {
    // With no room even for the terminator, nothing is written; size - 1 below would wrap around
    // to a huge count.
    if (size == 0) return;
    size_t n = std::min(text.size(), size - 1);
    // text[n] is the first byte left out, so it may be read only when the text was cut. If it
    // continues a character, n moves back to that character's first byte. The four bytes of "abé"
    // in a buffer of 4 give n = 3, where the second byte of "é" stands; n drops to 2 and "ab" is
    // copied.
    if (n < text.size()) {
        while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80) --n;  // do not split a UTF-8 sequence
    }
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

// ---- creation

ClapPlugin* ClapPlugin::create(const clap_host_t* host, const clap_plugin_descriptor_t* descriptor,
                               const PluginDescriptor& plugin_descriptor) {
    // The caller is a C host, so no exception may leave this function; each failure ends as a log
    // line and a null pointer.
    try {
        std::unique_ptr<Plugin> plugin = plugin_descriptor.create ? plugin_descriptor.create() : nullptr;
        if (!plugin) {
            log(LogLevel::Error, kLogTarget, "the plug-in could not be created");
            return nullptr;
        }
        // Hosts address parameters by hash alone and find_index returns a single position per
        // hash, so a clash has to stop creation before an instance exists.
        if (const std::string clash = check_param_ids(plugin->param_map()); !clash.empty()) {
            log(LogLevel::Error, kLogTarget, "refusing to create the plug-in: " + clash);
            return nullptr;
        }
        // The host owns the instance from here on and gives it back through the destroy callback,
        // which deletes it.
        return new ClapPlugin(host, descriptor, std::move(plugin), plugin_descriptor.info.clap_id);
    } catch (const std::exception& error) {
        log(LogLevel::Error, kLogTarget, std::string("the plug-in could not be created: ") + error.what());
    } catch (...) {
        log(LogLevel::Error, kLogTarget, "the plug-in could not be created");
    }
    return nullptr;
}

// Members are initialized in the order the class declares them, so plugin_ is filled before map_
// refers into it, and gui_ comes last with both ready. Use plugin_ here, not the parameter plugin,
// which is empty after the move.
ClapPlugin::ClapPlugin(const clap_host_t* host, const clap_plugin_descriptor_t* descriptor,
                       std::unique_ptr<Plugin> plugin, std::string state_id)
    : host_(host),
      plugin_(std::move(plugin)),
      map_(plugin_->param_map()),
      state_id_(std::move(state_id)),
      gui_(host, *plugin_, map_) {
    // Pairs each hashed id with its map position and sorts by id, so that find_index can search by
    // halves without allocating. The map must keep its size and order afterwards, because these
    // positions are used as they are.
    id_index_.reserve(map_.size());
    for (uint32_t i = 0; i < map_.size(); ++i) id_index_.emplace_back(hash_param_id(map_[i].id), i);
    std::sort(id_index_.begin(), id_index_.end());

    // clap_ has no initializer, so each of its fields has to be set here. Lambdas without captures
    // convert to plain C function pointers, which is why the instance travels in plugin_data.
    clap_.desc = descriptor;
    clap_.plugin_data = this;
    clap_.init = [](const clap_plugin_t* p) { return self(p).init(); };
    // Runs the destructor and frees clap_ along with the instance, so the host's pointer is dead
    // once this returns.
    clap_.destroy = [](const clap_plugin_t* p) { delete &self(p); };
    clap_.activate = [](const clap_plugin_t* p, double rate, uint32_t min_frames, uint32_t max_frames) {
        return self(p).activate(rate, min_frames, max_frames);
    };
    clap_.deactivate = [](const clap_plugin_t* p) { self(p).deactivate(); };
    clap_.start_processing = [](const clap_plugin_t* p) { return self(p).start_processing(); };
    clap_.stop_processing = [](const clap_plugin_t* p) { self(p).stop_processing(); };
    clap_.reset = [](const clap_plugin_t* p) { self(p).reset(); };
    clap_.process = [](const clap_plugin_t* p, const clap_process_t* process) -> clap_process_status {
        return process ? self(p).process(*process) : CLAP_PROCESS_ERROR;
    };
    clap_.get_extension = [](const clap_plugin_t* p, const char* id) { return self(p).get_extension(id); };
    clap_.on_main_thread = [](const clap_plugin_t* p) { self(p).on_main_thread(); };
}

ClapPlugin::~ClapPlugin() = default;

// ---- lifecycle

bool ClapPlugin::init() {
    // Host extensions may be queried from here on, not during creation.
    if (host_ && host_->get_extension) {
        // Stays null when the host does not offer latency support; activate checks for that before
        // it calls.
        host_latency_ = static_cast<const clap_host_latency_t*>(host_->get_extension(host_, CLAP_EXT_LATENCY));
    }
    // Also finds out whether there is an editor, and get_extension relies on that answer for the
    // GUI and timer tables.
    gui_.init();
    return true;
}

// Prepares everything process needs and sets active_ only as the last step of the preparation. On
// each failure before that the flag stays false, so process keeps writing silence.
bool ClapPlugin::activate(double sample_rate, uint32_t min_frames, uint32_t max_frames) {
    if (active_.load()) return false;
    // The negated comparison also turns away NaN, for which every comparison is false. Finiteness
    // is tested on the float because that is the type the plug-in and its parameters receive.
    if (!(sample_rate > 0.0) || !std::isfinite(float(sample_rate))) {
        log(LogLevel::Error, kLogTarget, "refusing to activate at a sample rate that is not positive and finite");
        return false;
    }
    // Held to the end of the function, so a process call that arrives meanwhile fails to take it
    // and writes silence instead of using half-prepared buffers.
    BusyGuard guard(busy_, true);
    if (!guard) {
        log(LogLevel::Error, kLogTarget, "activation gave up: the plug-in stayed busy");
        return false;
    }
    try {
        // Longest piece the scheduler may hand to the plug-in, whatever block size the host names.
        // The minimum is then clamped against it, so min never exceeds max: a host giving 64 and 0
        // ends up with 1 and 1.
        segment_frames_ = std::clamp<uint32_t>(max_frames, 1, kMaxPieceFrames);
        BufferConfig config;
        config.sample_rate = float(sample_rate);
        config.max_frames = segment_frames_;
        config.min_frames = std::clamp<uint32_t>(min_frames, 1, segment_frames_);

        // The parameters get the rate before initialize runs, so the plug-in can already rely on
        // it there.
        for (const ParamEntry& entry : map_) {
            entry.param->set_sample_rate(config.sample_rate);
            entry.param->request_snap();
        }
        if (!plugin_->initialize(config)) return false;
        // Allocated here so that process never has to. Channel c starts at c * segment_frames_,
        // which means this size and segment_frames_ must change together.
        scratch_.assign(size_t(2) * segment_frames_, 0.0f);
    } catch (const std::exception& error) {
        log(LogLevel::Error, kLogTarget, std::string("activation failed: ") + error.what());
        return false;
    } catch (...) {
        log(LogLevel::Error, kLogTarget, "activation failed");
        return false;
    }
    // Events carried past the last block's end stay for the next one (block_scheduler.h).
    restart_requested_ = false;
    active_.store(true);

    // Being activated is when a host takes a new latency.
    if (const uint32_t now = latency_.get(); now != announced_latency_) {
        announced_latency_ = now;
        if (host_latency_ && host_latency_->changed) host_latency_->changed(host_);
    }
    return true;
}

// Only flips flags: the plug-in, its buffers and the announced latency stay as they are until the
// next activate. With processing off, new editor gestures ask the host for a flush instead of
// waiting for a block.
void ClapPlugin::deactivate() {
    active_.store(false);
    gui_.set_processing(false);
}

bool ClapPlugin::start_processing() {
    // Does not wait, as this is an audio-thread call. When the instance is busy the reset is
    // skipped, yet processing still counts as started.
    BusyGuard guard(busy_, false);
    if (guard) plugin_->reset();
    gui_.set_processing(true);
    return true;
}

void ClapPlugin::stop_processing() { gui_.set_processing(false); }

void ClapPlugin::reset() {
    BusyGuard guard(busy_, false);
    if (!guard) return;
    plugin_->reset();
}

// ---- process

void ClapPlugin::read_events(const clap_input_events_t& events) {
    // Runs inside process, after begin_block and before apply_block_start, so the queue is
    // complete when the first piece is cut. Each event is tried as a note first and as a parameter
    // change second; what is neither is ignored.
    if (!events.size || !events.get) return;
    const uint32_t count = events.size(&events);
    for (uint32_t i = 0; i < count; ++i) {
        const clap_event_header_t* header = events.get(&events, i);
        if (!header) continue;
        if (auto note = translate_note_event(*header)) {
            scheduler_.add_event(*note);
        } else if (auto param = translate_param_event(*header)) {
            // add_change returns false when it cannot keep the change. Applying it right away
            // means the change loses its offset in the block but not its effect.
            if (!scheduler_.add_change(header->time, *param)) apply_param_event(*param);
        }
    }
}

// Clears every port and channel the host passed, in whichever sample format has a buffer. Without
// this the host would play whatever the memory held before, since a block that is not rendered
// leaves it untouched.
void ClapPlugin::silence(const clap_process_t& process) const {
    for (uint32_t port = 0; port < process.audio_outputs_count && process.audio_outputs; ++port) {
        const clap_audio_buffer_t& buffer = process.audio_outputs[port];
        for (uint32_t c = 0; c < buffer.channel_count; ++c) {
            if (buffer.data32 && buffer.data32[c]) std::fill_n(buffer.data32[c], process.frames_count, 0.0f);
            if (buffer.data64 && buffer.data64[c]) std::fill_n(buffer.data64[c], process.frames_count, 0.0);
        }
    }
}

clap_process_status ClapPlugin::process(const clap_process_t& process) {
    BusyGuard guard(busy_, false);
    // Both tests lead to the same result: a silent block reported as CONTINUE rather than as an
    // error, so the host goes on calling.
    if (!guard || !active_.load(std::memory_order_relaxed)) {
        silence(process);
        return CLAP_PROCESS_CONTINUE;
    }
    const uint32_t frames = process.frames_count;

    const auto apply = [this](const ParamEvent& event) { apply_param_event(event); };
    // The order matters from here to the drain: open the block, queue the host's events, apply
    // those due at its start, then take the editor's changes.
    scheduler_.begin_block();
    if (process.in_events) read_events(*process.in_events);
    // The editor's changes come after the host's at the block's start, as the latest word.
    scheduler_.apply_block_start(apply);
    gui_.drain(process.out_events);

    Transport transport;
    // The tempo field means something only when its flag is set; otherwise transport keeps its
    // defaults.
    if (process.transport && (process.transport->flags & CLAP_TRANSPORT_HAS_TEMPO)) {
        transport.has_tempo = true;
        transport.tempo = process.transport->tempo;
    }

    // The main output; the plug-in writes at most two channels.
    const clap_audio_buffer_t* out =
        process.audio_outputs_count > 0 && process.audio_outputs ? &process.audio_outputs[0] : nullptr;
    uint32_t channels = out ? std::min<uint32_t>(out->channel_count, 2) : 0;
    // 32-bit buffers are preferred: the plug-in renders floats, so it can write straight into
    // them. The detour through scratch_ is taken only when data64 is all the host gave.
    const bool is_64 = out && !out->data32 && out->data64;
    if (out && !out->data32 && !out->data64) channels = 0;
    // Cuts the count at the first missing channel pointer, so the channels left are usable from 0
    // upward. With two channels and the second pointer null, c = 1 sets channels to 1 and the loop
    // ends; a null first pointer leaves 0.
    for (uint32_t c = 0; c < channels; ++c) {
        if (is_64 ? !out->data64[c] : !out->data32[c]) channels = c;
    }

    // The block in pieces cut at the parameter events' offsets (block_scheduler.h).
    ProcessStatus status = ProcessStatus::KeepAlive;
    // Called once per piece, with length at most segment_frames_, the bound scratch_ is sized for.
    // The callback gets offsets within the whole block and has to add start itself when it touches
    // host memory.
    scheduler_.run(frames, segment_frames_, apply, [&](uint32_t start, uint32_t length, EventQueue& queue) {
        float* pointers[2] = {nullptr, nullptr};
        for (uint32_t c = 0; c < channels; ++c) {
            // Float output goes directly to its place in the block, while scratch_ is reused from
            // its beginning for each piece. With segment_frames_ at 512, a piece of 100 frames at
            // start 512 is rendered to scratch_ 0..99 and 512..611, then copied to frames 512..611
            // of each data64 channel.
            pointers[c] = is_64 ? scratch_.data() + size_t(c) * segment_frames_ : out->data32[c] + start;
        }
        const AudioOutput output{length, channels, pointers};
        // An error sticks to the whole block, but the remaining pieces are still rendered so that
        // all queued events are used up and the output is filled.
        if (plugin_->process(output, transport, queue, *this) == ProcessStatus::Error) status = ProcessStatus::Error;
        if (is_64) {
            for (uint32_t c = 0; c < channels; ++c) std::copy_n(pointers[c], length, out->data64[c] + start);
        }
    });

    return status == ProcessStatus::Error ? CLAP_PROCESS_ERROR : CLAP_PROCESS_CONTINUE;
}

// exchange lets only the first request through until on_main_thread clears the flag, so a plug-in
// that changes its latency in every piece does not flood the host with callbacks.
void ClapPlugin::request_latency_announcement() {
    // Audio thread: only flags it; the main thread tells the host.
    if (!latency_dirty_.exchange(true) && host_ && host_->request_callback) host_->request_callback(host_);
}

void ClapPlugin::on_main_thread() {
    // The flag is cleared before the latency is read. A change that comes in after the read sets
    // it again and brings another callback, so none is lost.
    if (!latency_dirty_.exchange(false)) return;
    // The latency may have gone back to the announced value in the meantime; a restart would then
    // interrupt the audio for nothing.
    if (latency_.get() == announced_latency_) return;
    // A host takes a new latency only while the plug-in is being activated: ask for a restart.
    // When inactive, the next activation announces it.
    if (active_.load() && !restart_requested_ && host_ && host_->request_restart) {
        // Set before the call, and cleared only by the next successful activate, so further
        // latency changes do not pile up restart requests.
        restart_requested_ = true;
        host_->request_restart(host_);
    }
}

// ---- extensions

const void* ClapPlugin::get_extension(const char* id) const {
    // The tables returned are static and shared by all instances; each entry finds its own
    // instance from the plug-in pointer it is given.
    if (!id) return nullptr;
    const std::string_view name(id);
    if (name == CLAP_EXT_AUDIO_PORTS) return &audio_ports_ext;
    if (name == CLAP_EXT_NOTE_PORTS) return &note_ports_ext;
    if (name == CLAP_EXT_PARAMS) return &params_ext;
    if (name == CLAP_EXT_STATE) return &state_ext;
    if (name == CLAP_EXT_LATENCY) return &latency_ext;
    // Without an editor, or before init has looked for one, the host is told there is no GUI
    // support at all.
    if (gui_.has_editor() && name == CLAP_EXT_GUI) return &gui_ext;
    if (gui_.has_editor() && name == CLAP_EXT_TIMER_SUPPORT) return &timer_ext;
    return nullptr;
}

// No inputs and one stereo main output, in line with process, which renders to port 0 and writes
// at most two channels. With no input port there is nothing to pair for in-place processing.
const clap_plugin_audio_ports_t ClapPlugin::audio_ports_ext = {
    [](const clap_plugin_t*, bool is_input) -> uint32_t { return is_input ? 0 : 1; },
    [](const clap_plugin_t*, uint32_t index, bool is_input, clap_audio_port_info_t* info) {
        if (is_input || index != 0 || !info) return false;
        info->id = 0;
        copy_text("Output", info->name, sizeof info->name);
        info->flags = CLAP_AUDIO_PORT_IS_MAIN;
        info->channel_count = 2;
        info->port_type = CLAP_PORT_STEREO;
        info->in_place_pair = CLAP_INVALID_ID;
        return true;
    },
};

// One note input and no output. The port accepts both CLAP note events and raw MIDI, and asks for
// CLAP events where the host can choose.
const clap_plugin_note_ports_t ClapPlugin::note_ports_ext = {
    [](const clap_plugin_t*, bool is_input) -> uint32_t { return is_input ? 1 : 0; },
    [](const clap_plugin_t*, uint32_t index, bool is_input, clap_note_port_info_t* info) {
        if (!is_input || index != 0 || !info) return false;
        info->id = 0;
        info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
        info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
        copy_text("Note Input", info->name, sizeof info->name);
        return true;
    },
};

// Reports the current latency, which can be newer than announced_latency_ while a restart is still
// pending.
const clap_plugin_latency_t ClapPlugin::latency_ext = {
    [](const clap_plugin_t* p) { return self(p).latency_.get(); },
};

// ---- clap.params

const clap_plugin_params_t ClapPlugin::params_ext = {
    [](const clap_plugin_t* p) { return uint32_t(self(p).map_.size()); },
    [](const clap_plugin_t* p, uint32_t index, clap_param_info_t* info) {
        // The pointer checks stand here because the methods take references.
        return info && self(p).param_info(index, *info);
    },
    [](const clap_plugin_t* p, clap_id id, double* value) { return value && self(p).param_value(id, *value); },
    [](const clap_plugin_t* p, clap_id id, double value, char* display, uint32_t size) {
        return self(p).value_to_text(id, value, display, size);
    },
    [](const clap_plugin_t* p, clap_id id, const char* display, double* value) {
        return display && value && self(p).text_to_value(id, display, *value);
    },
    [](const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) {
        self(p).flush(in, out);
    },
};

int ClapPlugin::find_index(clap_id id) const {
    // Index 0 is the smallest second value, so the search lands on the first pair with this id if
    // there is one. In {(5,2), (9,0), (12,1)} id 9 finds (9,0) and returns 0; id 7 also stops at
    // (9,0), but the ids differ, so the result is -1.
    const auto it = std::lower_bound(id_index_.begin(), id_index_.end(), std::pair<clap_id, uint32_t>(id, 0));
    if (it == id_index_.end() || it->first != id) return -1;
    return int(it->second);
}

Param* ClapPlugin::find_param(clap_id id) const {
    const int index = find_index(id);
    return index < 0 ? nullptr : map_[size_t(index)].param;
}

bool ClapPlugin::param_info(uint32_t index, clap_param_info_t& info) const {
    // index is a map position, used only for listing. All other parameter calls use the hashed id
    // reported here, so it has to come from the same hash as id_index_.
    if (index >= map_.size()) return false;
    const ParamEntry& entry = map_[index];
    const Param& param = *entry.param;
    clap_param_info_flags flags = 0;
    if (param.kind() != ParamKind::Float) flags |= CLAP_PARAM_IS_STEPPED;
    if (param.kind() == ParamKind::Enum) flags |= kParamIsEnum;
    // Automation and modulation are offered together or not at all.
    if (param.automatable()) flags |= CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_MODULATABLE;
    // Hidden parameters belong to the editor: hosts neither show nor change them on their own.
    if (param.hidden()) flags |= CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_READONLY;

    info.id = hash_param_id(entry.id);
    info.flags = flags;
    // Events are matched by id, so the host has no pointer to hand back.
    info.cookie = nullptr;
    copy_text(param.name(), info.name, sizeof info.name);
    copy_text(entry.group, info.module, sizeof info.module);
    info.min_value = 0.0;
    // A continuous parameter runs from 0 to 1, a stepped one over its step indices: clap_steps of
    // 3 gives the range 0 to 3, which is four positions.
    info.max_value = clap_steps(param) == 0 ? 1.0 : double(clap_steps(param));
    info.default_value = to_clap_value(param, param.default_normalized());
    return true;
}

bool ClapPlugin::param_value(clap_id id, double& value) const {
    const int index = find_index(id);
    if (index < 0) return false;
    // An editor change that waits for the next block already counts.
    value = to_clap_value(*map_[size_t(index)].param, gui_.value(uint32_t(index)));
    return true;
}

// The host's value is converted to the normalized form the parameter's text function expects. A
// text longer than the host's buffer is shortened and still counts as success.
bool ClapPlugin::value_to_text(clap_id id, double value, char* display, uint32_t size) const {
    const Param* param = find_param(id);
    if (!param || !display || size == 0 || !std::isfinite(value)) return false;
    try {
        copy_text(param->normalized_to_text(from_clap_value(*param, value)), display, size);
        return true;
    } catch (...) {
        return false;
    }
}

// The reverse of value_to_text. value is written only when the text could be read, so the caller's
// number survives a failure.
bool ClapPlugin::text_to_value(clap_id id, const char* display, double& value) const {
    const Param* param = find_param(id);
    if (!param) return false;
    try {
        const auto normalized = param->text_to_normalized(display);
        if (!normalized) return false;
        value = to_clap_value(*param, *normalized);
        return true;
    } catch (...) {
        return false;
    }
}

// Shared by process and flush. Unknown ids are ignored. A modulation event carries an amount
// rather than a position, so it has its own conversion and goes to set_modulation instead of
// replacing the parameter's value.
void ClapPlugin::apply_param_event(const ParamEvent& event) {
    Param* param = find_param(event.param_id);
    if (!param) return;
    if (event.modulation) {
        param->set_modulation(clap_amount_to_normalized(*param, event.value));
    } else {
        param->set_normalized(from_clap_value(*param, event.value));
    }
}

// Stands in for process when no block is running, so changes apply at once, their time offsets are
// not used, and other events are skipped. If the instance is busy, the host's changes still apply
// and only the editor's gestures are left where they are.
void ClapPlugin::flush(const clap_input_events_t* in, const clap_output_events_t* out) {
    if (in && in->size && in->get) {
        const uint32_t count = in->size(in);
        for (uint32_t i = 0; i < count; ++i) {
            const clap_event_header_t* header = in->get(in, i);
            if (!header) continue;
            if (auto param = translate_param_event(*header)) apply_param_event(*param);
        }
    }
    // Only one side may take the editor's gestures at a time: a process running now keeps them.
    if (BusyGuard guard(busy_, false); guard) gui_.drain(out);
}

// ---- clap.state

const clap_plugin_state_t ClapPlugin::state_ext = {
    [](const clap_plugin_t* p, const clap_ostream_t* stream) { return stream && self(p).save_state(*stream); },
    [](const clap_plugin_t* p, const clap_istream_t* stream) { return stream && self(p).load_state(*stream); },
};

// The callback passes the editor's waiting values to write_state, so that an edit no block or
// flush has taken yet is not missing from the saved state.
bool ClapPlugin::save_state(const clap_ostream_t& stream) const {
    if (!stream.write) return false;
    try {
        const std::string bytes = write_state(state_id_, map_, plugin_->serialize_fields(),
                                              [this](size_t index) { return gui_.waiting_value(uint32_t(index)); });
        size_t written = 0;
        // A stream may accept fewer bytes than offered. If it takes 600 of 1000, the next call
        // offers the other 400 from offset 600. Zero counts as failure, because repeating it might
        // never end.
        while (written < bytes.size()) {
            const int64_t n = stream.write(&stream, bytes.data() + written, bytes.size() - written);
            if (n <= 0) return false;
            written += size_t(n);
        }
        return true;
    } catch (...) {
        log(LogLevel::Error, kLogTarget, "saving the state failed");
        return false;
    }
}

// Reads the whole stream and parses it before anything changes, so a broken, foreign or oversized
// state leaves the current values alone.
bool ClapPlugin::load_state(const clap_istream_t& stream) {
    if (!stream.read) return false;
    try {
        std::string bytes;
        char chunk[4096];
        for (;;) {
            const int64_t n = stream.read(&stream, chunk, sizeof chunk);
            if (n < 0) {
                log(LogLevel::Warning, kLogTarget, "state: the host's stream failed");
                return false;
            }
            if (n == 0) break;
            bytes.append(chunk, size_t(n));
            // Checked after each chunk, so an endless stream is stopped at most one chunk past the
            // limit.
            if (bytes.size() > kMaxStateBytes) {
                log(LogLevel::Warning, kLogTarget, "state: too large to be this plug-in's");
                return false;
            }
        }
        auto state = read_state(state_id_, bytes);
        if (!state) {
            log(LogLevel::Warning, kLogTarget, state.error());
            return false;
        }
        // The loaded values win over editor changes made before the load that still wait.
        gui_.discard_waiting_values();
        // Parameters come first, then the plug-in's own fields, so deserialize_fields runs with
        // the loaded parameter values in place.
        apply_state_values(map_, *state);
        plugin_->deserialize_fields(state->fields);
        return true;
    } catch (...) {
        log(LogLevel::Error, kLogTarget, "loading the state failed");
        return false;
    }
}

}  // namespace plug::clap_adapter
