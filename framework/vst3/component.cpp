/*
 * Turns the host's calls into work on one plug-in instance and its parameters. The host enters
 * through static function tables whose entries recover the object from the Face they are called
 * on. setup_processing stores the rate and block size, set_active hands them to the plug-in, and
 * process then gathers changes and notes into the scheduler, which calls the plug-in piece by
 * piece. busy_ keeps activation, reset and rendering apart, and process writes silence until
 * active_ is set. A latency change waits in a flag until a main-thread call or the timer passes it
 * on.
 */
#include "framework/vst3/component.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>

#include "framework/busy_guard.h"
#include "framework/params/log.h"
#include "framework/vst3/stream.h"
#include "framework/vst3/text.h"

namespace plug::vst3 {
namespace {

constexpr v3_speaker_arrangement kStereo = V3_SPEAKER_L | V3_SPEAKER_R;
// Tells the host that the sound has no known end, so it has no tail length after which it could
// stop calling process.
constexpr uint32_t kInfiniteTail = 0xFFFFFFFFu;
// A latency request from the plug-in only sets a flag; the timer looks at that flag at this
// interval.
constexpr uint32_t kLatencyPollMs = 50;
constexpr int32_t kMidiChannels = 16;
// The output channels a block hands to the plug-in; one stereo bus needs two.
constexpr int32_t kMaxChannels = 8;

// The host's buffers may hold old data, so a block the plug-in does not render has to be zeroed.
// Buffers are read as 32-bit floats, which process has checked before it calls this.
void silence(v3_process_data& data, uint32_t frames) {
    if (data.num_output_buses <= 0 || !data.outputs) return;
    for (int32_t b = 0; b < data.num_output_buses; ++b) {
        v3_audio_bus_buffers& bus = data.outputs[b];
        if (!bus.channel_buffers_32) continue;
        for (int32_t c = 0; c < bus.num_channels; ++c) {
            if (bus.channel_buffers_32[c]) std::fill_n(bus.channel_buffers_32[c], frames, 0.0f);
        }
        // One bit per channel: 2 channels give (1 << 2) - 1 = 3. From 64 channels on, all bits are
        // set directly, because shifting a 64-bit value by 64 or more is undefined.
        bus.channel_silence_bitset = bus.num_channels >= 64 ? ~uint64_t(0) : (uint64_t(1) << bus.num_channels) - 1;
    }
}

// Together with is_event_input this decides which buses exist. bus_count, bus_info and
// activate_bus all ask these two, so their answers agree.
bool is_audio_output(int32_t type, int32_t direction, int32_t index) {
    return type == V3_AUDIO && direction == V3_OUTPUT && index == 0;
}

bool is_event_input(int32_t type, int32_t direction, int32_t index) {
    return type == V3_EVENT && direction == V3_INPUT && index == 0;
}

}  // namespace

std::array<uint8_t, 16> component_class_id() { return plugin_descriptor().info.vst3_class_id; }

std::array<uint8_t, 16> controller_class_id() {
    // The top bit of every byte flipped: never equal to the component's id.
    std::array<uint8_t, 16> id = component_class_id();
    // For example 0x12 becomes 0x92. The flip can be undone, so different component ids also give
    // different controller ids, and the same component id gives the same controller id each time.
    for (uint8_t& byte : id) byte ^= 0x80;
    return id;
}

// The new object starts with one reference, which belongs to the caller. A refused creation and an
// exception both come back as null.
ComponentObject* ComponentObject::create() {
    try {
        auto made = create_plugin_with_table();
        if (!made) {
            log(LogLevel::Error, "vst3", made.error());
            return nullptr;
        }
        return new ComponentObject(std::move(made->plugin), std::move(made->table));
    } catch (...) {
        return nullptr;
    }
}

// Members are built in the order the class declares them, so editor_changes_ can use plugin_, and
// controller_ can use plugin_, table_ and editor_changes_; keep that order. In each Face the third
// pointer passes through void*, so it must have exactly the type that the table's entries cast it
// back to.
ComponentObject::ComponentObject(std::unique_ptr<Plugin> plugin, ParamTable table)
    : plugin_(std::move(plugin)),
      table_(std::move(table)),
      editor_changes_(plugin_->param_map()),
      controller_(*this, *plugin_, table_, plugin_descriptor().info.clap_id, &editor_changes_),
      connection_([this](v3_message** message) { on_message(message); }, [this] { announce_instance(); }),
      timer_([this] { flush_latency(); }),
      component_face_{component_vtable(), this, this},
      processor_face_{processor_vtable(), this, this},
      requirements_face_{requirements_vtable(), this, this},
      connection_face_{ConnectionPoint::vtable(), this, &connection_},
      controller_face_{ControllerCore::controller_vtable(), this, &controller_},
      unit_face_{ControllerCore::unit_vtable(), this, &controller_},
      midi_face_{ControllerCore::midi_vtable(), this, &controller_} {}

// Repeats what matters when the host skipped terminate: the timer's callback uses this object, and
// the registry holds a plain pointer to it.
ComponentObject::~ComponentObject() {
    timer_.stop();
    if (token_ != 0) unregister_processing_instance(token_);
}

// Each Face has its own address but shares the object's one count. FUnknown, the plug-in base and
// the component all answer with component_face_, since COM identifies an object by its FUnknown
// pointer and that must stay the same. On a miss *out is not touched here: face_query has already
// cleared it.
v3_result ComponentObject::query(const v3_tuid iid, void** out) {
    if (same_iid(iid, v3_funknown_iid) || same_iid(iid, v3_plugin_base_iid) || same_iid(iid, v3_component_iid)) {
        return hand_out(component_face_, out);
    }
    if (same_iid(iid, v3_audio_processor_iid)) return hand_out(processor_face_, out);
    if (same_iid(iid, v3_process_context_requirements_iid)) return hand_out(requirements_face_, out);
    if (same_iid(iid, v3_connection_point_iid)) return hand_out(connection_face_, out);
    if (same_iid(iid, v3_edit_controller_iid)) return hand_out(controller_face_, out);
    if (same_iid(iid, v3_unit_information_iid)) return hand_out(unit_face_, out);
    if (same_iid(iid, v3_midi_mapping_iid)) return hand_out(midi_face_, out);
    return kNoInterface;
}

// ---- IPluginBase, IComponent

v3_result ComponentObject::initialize(v3_funknown** context) {
    // The held context marks an initialized object, so a repeated call does not start things
    // twice. terminate clears it, after which initialize can run again.
    if (host_context_) return kOk;
    // Zero means not registered. If registration throws, token_ stays 0, and announce_instance,
    // terminate and the destructor skip their registry work.
    if (token_ == 0) {
        try {
            token_ = register_processing_instance({this, plugin_.get(), &table_, &editor_changes_});
        } catch (...) {
            // Without it a separate controller's editor works on an instance of its own.
        }
    }
    host_context_.reset(context);
    controller_.initialize(context);
    timer_.start({context}, kLatencyPollMs);
    return kOk;
}

// The timer stops first, so that flush_latency does not run while the parts it uses are taken
// down. The token goes before the connection, and exchange zeroes it so that the destructor does
// not unregister a second time.
v3_result ComponentObject::terminate() {
    timer_.stop();
    if (token_ != 0) unregister_processing_instance(std::exchange(token_, 0));
    // This face is the address by which a peer knows us, so drop hands it to the peer's
    // disconnect.
    connection_.drop(reinterpret_cast<v3_connection_point**>(&connection_face_));
    controller_.terminate();
    host_context_.reset();
    return kOk;
}

v3_result ComponentObject::get_controller_class_id(v3_tuid class_id) const {
    if (!class_id) return kInvalidArgument;
    const auto id = controller_class_id();
    // The size comes from the array because class_id, as a function parameter, is only a pointer
    // and sizeof would give the pointer's size.
    std::memcpy(class_id, id.data(), id.size());
    return kOk;
}

// Asking about index 0 is enough, since no bus has a higher index. Audio inputs and event outputs
// give 0.
int32_t ComponentObject::bus_count(int32_t type, int32_t direction) const {
    return is_audio_output(type, direction, 0) || is_event_input(type, direction, 0) ? 1 : 0;
}

v3_result ComponentObject::bus_info(int32_t type, int32_t direction, int32_t index, v3_bus_info* info) const {
    if (!info) return kInvalidArgument;
    *info = v3_bus_info{};
    if (is_audio_output(type, direction, index)) {
        info->channel_count = 2;
        copy_utf16(info->bus_name, 128, "Output");
    } else if (is_event_input(type, direction, index)) {
        info->channel_count = kMidiChannels;
        copy_utf16(info->bus_name, 128, "Note Input");
    } else {
        return kInvalidArgument;
    }
    info->media_type = type;
    info->direction = direction;
    info->bus_type = V3_MAIN;
    info->flags = V3_DEFAULT_ACTIVE;
    return kOk;
}

// Only checks that the bus exists. The on or off state is not kept: process works from the buffers
// and events that each block brings.
v3_result ComponentObject::activate_bus(int32_t type, int32_t direction, int32_t index) {
    flush_latency();
    return is_audio_output(type, direction, index) || is_event_input(type, direction, index) ? kOk : kInvalidArgument;
}

// Expects setup_processing to have stored config_ first, because this is where the plug-in
// receives it. active_ is set last, after the parameters have their sample rate and the plug-in
// has accepted the configuration.
v3_result ComponentObject::set_active(bool active) {
    flush_latency();
    if (!active) {
        active_.store(false);
        editor_changes_.set_processing(false);
        return kOk;
    }
    // While this guard is held, a process call fails to get its own and writes silence, so it does
    // not render during initialize. The main thread can afford to wait here; process passes false
    // because the audio thread cannot.
    BusyGuard guard(busy_, true);
    if (!guard) {
        log(LogLevel::Error, "vst3", "activation gave up: the plug-in stayed busy");
        return kFalse;
    }
    try {
        for (const ParamEntry& entry : plugin_->param_map()) {
            entry.param->set_sample_rate(config_.sample_rate);
            entry.param->request_snap();
        }
        if (!plugin_->initialize(config_)) return kFalse;
    } catch (...) {
        // The host calls through a C function table, which an exception must not cross, so it ends
        // here as a refused activation.
        log(LogLevel::Error, "vst3", "activation failed");
        return kFalse;
    }
    // Events carried past the last block's end stay for the next one (block_scheduler.h).
    active_.store(true);
    // Hosts that never call setProcessing process once active.
    editor_changes_.set_processing(true);
    return kOk;
}

v3_result ComponentObject::set_state(v3_bstream** stream) {
    // The loaded values win over editor changes made before the load that still wait.
    const v3_result result =
        load_plugin_state(*plugin_, plugin_descriptor().info.clap_id, stream, [this] { editor_changes_.discard(); });
    flush_latency();
    return result;
}

// A value from the editor may still be waiting for the next block, when the parameter itself does
// not hold it yet. The callback lets the saver ask for such values by parameter index.
v3_result ComponentObject::get_state(v3_bstream** stream) {
    flush_latency();
    return save_plugin_state(*plugin_, plugin_descriptor().info.clap_id, stream,
                             [this](size_t index) { return editor_changes_.waiting(index); });
}

// ---- IAudioProcessor

v3_result ComponentObject::set_bus_arrangements(const v3_speaker_arrangement*, int32_t input_count,
                                                const v3_speaker_arrangement* outputs, int32_t output_count) const {
    // The input pointer can be ignored because the input count must be 0. After kFalse a host can
    // ask bus_arrangement for the layout that does work.
    const bool ours = input_count == 0 && output_count == 1 && outputs && outputs[0] == kStereo;
    return ours ? kOk : kFalse;
}

v3_result ComponentObject::bus_arrangement(int32_t direction, int32_t index,
                                           v3_speaker_arrangement* arrangement) const {
    if (!arrangement || direction != V3_OUTPUT || index != 0) return kInvalidArgument;
    *arrangement = kStereo;
    return kOk;
}

// Only stores the values: set_active passes them to the plug-in, and process takes max_frames as
// the longest piece.
v3_result ComponentObject::setup_processing(const v3_process_setup* setup) {
    if (!setup) return kInvalidArgument;
    if (setup->symbolic_sample_size != V3_SAMPLE_32) return kFalse;
    // Written as a negated comparison so that NaN is refused too. The second test looks at the
    // narrowed value, since a double such as 1e300 is finite but becomes infinite as a float.
    if (!(setup->sample_rate > 0.0) || !std::isfinite(float(setup->sample_rate))) return kFalse;
    config_.sample_rate = float(setup->sample_rate);
    config_.min_frames = 1;
    // A size of 0 becomes 1, and one above kMaxPieceFrames is cut down to it. Longer blocks still
    // play, because process hands them over in pieces of at most this length.
    config_.max_frames = uint32_t(std::clamp<int32_t>(setup->max_block_size, 1, int32_t(kMaxPieceFrames)));
    return kOk;
}

v3_result ComponentObject::set_processing(bool processing) {
    // A start counts only while the component is active; a stop counts at once.
    editor_changes_.set_processing(processing && active_.load(std::memory_order_relaxed));
    if (!processing) return kOk;
    // Events carried past the last block's end stay: a note-off among them must still end its note.
    BusyGuard guard(busy_, false);
    // This may be the audio thread, so the guard does not wait. If the plug-in is busy, the reset
    // is skipped and the call still succeeds.
    if (guard) plugin_->reset();
    return kOk;
}

// The host sends one queue per parameter, each a list of points with an offset and a normalized
// value. Ids missing from the table and points that cannot be read are skipped.
void ComponentObject::collect_param_changes(v3_param_changes** changes) {
    if (!changes || !*changes) return;
    v3_param_changes* list = v3_cpp_obj(changes);
    const int32_t queue_count = list->get_param_count(changes);
    for (int32_t q = 0; q < queue_count; ++q) {
        v3_param_value_queue** queue = list->get_param_data(changes, q);
        if (!queue || !*queue) continue;
        v3_param_value_queue* points = v3_cpp_obj(queue);
        const HostParam* host = table_.find(points->get_param_id(queue));
        if (!host) continue;
        const int32_t point_count = points->get_point_count(queue);
        for (int32_t p = 0; p < point_count; ++p) {
            int32_t offset = 0;
            double value = 0.0;
            // NaN has to be caught before the clamp, whose comparisons would all be false and let
            // it through.
            if (points->get_point(queue, p, &offset, &value) != kOk || !std::isfinite(value)) continue;
            const float normalized = float(std::clamp(value, 0.0, 1.0));
            // At or past the block's end: a value taken after it, a controller in the next block.
            const uint32_t at = uint32_t(std::max(offset, 0));
            // Entries without a Param stand for MIDI controllers, which VST3 hosts deliver as
            // parameter changes. They are turned back into events here.
            if (!host->param) {
                scheduler_.add_event(midi_param_event(kMidiParams[size_t(host->midi)], at, normalized));
            } else if (!scheduler_.add_change(at, {host->param, normalized})) {
                // The scheduler took no more changes, so this value is set at once, ahead of its
                // offset.
                host->param->set_normalized(normalized);
            }
        }
    }
}

void ComponentObject::collect_note_events(v3_event_list** list) {
    if (!list || !*list) return;
    v3_event_list* events = v3_cpp_obj(list);
    const uint32_t count = events->get_event_count(list);
    // The count is unsigned but get_event takes a signed index, so the second test stops the loop
    // before the index would turn negative.
    for (uint32_t i = 0; i < count && i <= uint32_t(INT32_MAX); ++i) {
        v3_event event{};
        if (events->get_event(list, int32_t(i), &event) != kOk) continue;
        NoteEvent note;
        // At or past the block's end: carried into the next block, at its time there.
        note.timing = uint32_t(std::max(event.sample_offset, 0));
        int16_t pitch = 0;
        int16_t channel = 0;
        float velocity = 0.0f;
        if (event.type == V3_EVENT_NOTE_ON) {
            note.type = EventType::NoteOn;
            pitch = event.note_on.pitch;
            channel = event.note_on.channel;
            velocity = event.note_on.velocity;
        } else if (event.type == V3_EVENT_NOTE_OFF) {
            note.type = EventType::NoteOff;
            pitch = event.note_off.pitch;
            channel = event.note_off.channel;
            velocity = event.note_off.velocity;
        } else {
            continue;
        }
        if (pitch < 0 || pitch > 127) continue;
        note.note = pitch;
        // A bad channel or velocity does not cost the event, as a bad pitch does: channel 20
        // becomes 0, a velocity of 1.5 becomes 1 and NaN becomes 0.
        note.channel = channel >= 0 && channel < 16 ? uint8_t(channel) : 0;
        note.value = std::isfinite(velocity) ? std::clamp(velocity, 0.0f, 1.0f) : 0.0f;
        scheduler_.add_event(note);
    }
}

v3_result ComponentObject::process(v3_process_data* data) {
    if (!data) return kInvalidArgument;
    if (data->symbolic_sample_size != V3_SAMPLE_32) return kFalse;
    // Hosts may send a block without frames just to deliver parameter changes. A negative count is
    // treated as 0.
    const uint32_t frames = uint32_t(std::max(data->nframes, 0));
    BusyGuard guard(busy_, false);
    // The audio thread must not wait for an activation or reset, so the block is answered with
    // silence and kOk.
    if (!guard || !active_.load(std::memory_order_relaxed)) {
        silence(*data, frames);
        return kOk;
    }

    // Carried events first, then controllers, then notes: at equal times, in that order (the
    // scheduler's time order is stable), each in the host's order.
    scheduler_.begin_block();
    collect_param_changes(data->input_params);
    collect_note_events(data->input_events);
    // At the block's start the host's changes apply first, then the editor's, whole editor actions
    // only: the latest word is the user's.
    const auto apply = [](const Change& change) { change.param->set_normalized(change.value); };
    scheduler_.apply_block_start(apply);
    editor_changes_.apply_pending();

    float* channels[kMaxChannels] = {};
    uint32_t channel_count = 0;
    if (data->num_output_buses > 0 && data->outputs && data->outputs[0].channel_buffers_32) {
        v3_audio_bus_buffers& bus = data->outputs[0];
        const int32_t available = std::clamp(bus.num_channels, 0, kMaxChannels);
        // Stops at the first null pointer, so the plug-in gets channels without gaps: left, null,
        // right counts as one channel.
        while (channel_count < uint32_t(available) && bus.channel_buffers_32[channel_count]) {
            channels[channel_count] = bus.channel_buffers_32[channel_count];
            ++channel_count;
        }
        // A set bit tells the host that a channel is silent. The output is not examined for
        // silence, so no channel is marked.
        bus.channel_silence_bitset = 0;
    }

    Transport transport;
    // A tempo that is not finite or lacks its valid flag is left out, and Transport keeps its
    // defaults.
    if (data->ctx && (data->ctx->state & V3_PROCESS_CTX_TEMPO_VALID) && std::isfinite(data->ctx->bpm)) {
        transport.has_tempo = true;
        transport.tempo = data->ctx->bpm;
    }

    // The block in pieces cut at the changes' offsets (block_scheduler.h).
    bool failed = false;
    // With 256 frames, a maximum piece of 512 and one change at offset 100, the callback runs with
    // start 0 and length 100, then with start 100 and length 156, and the change is applied in
    // between.
    scheduler_.run(frames, config_.max_frames, apply, [&](uint32_t start, uint32_t length, EventQueue& queue) {
        float* piece[kMaxChannels] = {};
        // Each pointer moves to the piece's start, so the plug-in writes from index 0 in every
        // piece.
        for (uint32_t c = 0; c < channel_count; ++c) piece[c] = channels[c] + start;
        const AudioOutput output{length, channel_count, piece};
        // An error is remembered rather than ending the run, so later pieces still get their
        // events and changes.
        if (plugin_->process(output, transport, queue, context_) == ProcessStatus::Error) failed = true;
    });
    return failed ? kFalse : kOk;
}

// ---- main thread

void ComponentObject::flush_latency() {
    // exchange reads and clears the flag in one step, so a request that arrives during the
    // announcement sets it again and is handled next time. Its acquire side pairs with the release
    // store in request_latency_announcement.
    if (!latency_pending_.exchange(false, std::memory_order_acq_rel)) return;
    if (!controller_.has_handler() && connection_.connected()) {
        // The separate controller holds the host's handler; try again later if it is not reached.
        if (!connection_.send(host_context_.get(), kLatencyMessage)) latency_pending_.store(true);
        return;
    }
    controller_.announce_latency_change();
}

// The controller sends nothing the component needs.
void ComponentObject::on_message(v3_message**) {}

// Runs when a peer connects. A number is sent instead of a pointer, because the peer may live in
// another process; only this process's registry can turn it into an instance.
void ComponentObject::announce_instance() {
    if (token_ != 0) connection_.send(host_context_.get(), kInstanceMessage, kInstanceToken, token_);
}

// ---- function tables

const v3_component_cpp* ComponentObject::component_vtable() {
    // Built on first use and shared by all instances. Lambdas without captures convert to the
    // plain function pointers the ABI needs. The table starts zeroed, so an entry left out would
    // be a null pointer that the host might call.
    static const v3_component_cpp table = [] {
        using C = ComponentObject;
        v3_component_cpp t{};
        fill_unknown(t);
        t.base.initialize = [](void* self, v3_funknown** context) { return impl_of<C>(self).initialize(context); };
        t.base.terminate = [](void* self) { return impl_of<C>(self).terminate(); };
        t.comp.get_controller_class_id = [](void* self, v3_tuid id) {
            return impl_of<C>(self).get_controller_class_id(id);
        };
        t.comp.set_io_mode = [](void*, int32_t) -> v3_result { return kNotImplemented; };
        t.comp.get_bus_count = [](void* self, int32_t type, int32_t direction) {
            return impl_of<C>(self).bus_count(type, direction);
        };
        t.comp.get_bus_info = [](void* self, int32_t type, int32_t direction, int32_t index, v3_bus_info* info) {
            return impl_of<C>(self).bus_info(type, direction, index, info);
        };
        t.comp.get_routing_info = [](void*, v3_routing_info*, v3_routing_info*) -> v3_result {
            return kNotImplemented;
        };
        t.comp.activate_bus = [](void* self, int32_t type, int32_t direction, int32_t index, v3_bool) {
            return impl_of<C>(self).activate_bus(type, direction, index);
        };
        t.comp.set_active = [](void* self, v3_bool state) { return impl_of<C>(self).set_active(state != 0); };
        t.comp.set_state = [](void* self, v3_bstream** stream) { return impl_of<C>(self).set_state(stream); };
        t.comp.get_state = [](void* self, v3_bstream** stream) { return impl_of<C>(self).get_state(stream); };
        return t;
    }();
    return &table;
}

const v3_audio_processor_cpp* ComponentObject::processor_vtable() {
    static const v3_audio_processor_cpp table = [] {
        using C = ComponentObject;
        v3_audio_processor_cpp t{};
        fill_unknown(t);
        t.proc.set_bus_arrangements = [](void* self, v3_speaker_arrangement* inputs, int32_t input_count,
                                         v3_speaker_arrangement* outputs, int32_t output_count) {
            return impl_of<C>(self).set_bus_arrangements(inputs, input_count, outputs, output_count);
        };
        t.proc.get_bus_arrangement = [](void* self, int32_t direction, int32_t index, v3_speaker_arrangement* out) {
            return impl_of<C>(self).bus_arrangement(direction, index, out);
        };
        // Must agree with setup_processing and process, which refuse other sample sizes.
        t.proc.can_process_sample_size = [](void*, int32_t size) -> v3_result {
            return size == V3_SAMPLE_32 ? kTrue : kFalse;
        };
        // Reads the same holder the plug-in reaches through its context, so a host that asks again
        // after an announcement gets the current value.
        t.proc.get_latency_samples = [](void* self) { return impl_of<C>(self).latency_.get(); };
        t.proc.setup_processing = [](void* self, v3_process_setup* setup) {
            return impl_of<C>(self).setup_processing(setup);
        };
        t.proc.set_processing = [](void* self, v3_bool state) { return impl_of<C>(self).set_processing(state != 0); };
        t.proc.process = [](void* self, v3_process_data* data) { return impl_of<C>(self).process(data); };
        t.proc.get_tail_samples = [](void*) { return kInfiniteTail; };
        return t;
    }();
    return &table;
}

const v3_process_context_requirements_cpp* ComponentObject::requirements_vtable() {
    static const v3_process_context_requirements_cpp table = [] {
        v3_process_context_requirements_cpp t{};
        fill_unknown(t);
        // Tempo is all that process reads from the context. Using another field there means adding
        // its flag here, or the host may leave the field unset.
        t.req.get_process_context_requirements = [](void*) -> uint32_t { return V3_PROCESS_CTX_NEED_TEMPO; };
        return t;
    }();
    return &table;
}

}  // namespace plug::vst3
