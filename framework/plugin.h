#pragma once
// The whole contract between an instrument and the plug-in interfaces (CLAP, VST3).
// Each adapter only translates its interface onto this; no instrument knowledge lives there.
//
// Threads: "main" is the host's main thread, "audio" its audio thread. The adapters guarantee
// that initialize, reset and process never overlap.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/params/param_map.h"

namespace plug {

struct PluginInfo {
    std::string name;         // VST3: at most 63 bytes
    std::string vendor;       // VST3: at most 63 bytes
    std::string version;
    std::string description;  // CLAP only
    std::string clap_id;      // reverse-domain identifier
    std::string url;
    std::string manual_url;
    std::string support_url;
    std::string email;
    std::vector<std::string> clap_features;
    std::array<uint8_t, 16> vst3_class_id{};
    std::vector<std::string> vst3_subcategories;  // joined with '|' for the host
};

struct BufferConfig {
    float sample_rate = 44100.0f;  // positive and finite: the adapters refuse anything else
    uint32_t min_frames = 1;
    uint32_t max_frames = 4096;
};

enum class EventType : uint8_t {
    NoteOn,
    NoteOff,
    Choke,
    ChannelPressure,  // value 0..1
    PitchBend,        // value 0..1, centre 0.5
    Controller,       // MIDI controller `controller`, value 0..1
};

inline constexpr int16_t kAnyNote = -1;

// A 14-bit MIDI pitch bend (0..16383) as a PitchBend value: the centre 8192 is exactly 0.5 (no
// bend), 0 and 16383 are exactly 0 and 1. The two halves have different step counts.
inline float midi_pitch_bend_value(uint32_t bend) {
    const int32_t offset = int32_t(bend > 16383 ? 16383 : bend) - 8192;
    return 0.5f + 0.5f * (offset < 0 ? float(offset) / 8192.0f : float(offset) / 8191.0f);
}

struct NoteEvent {
    uint32_t timing = 0;  // sample offset within the block
    EventType type = EventType::NoteOn;
    uint8_t channel = 0;
    uint8_t controller = 0;
    int16_t note = kAnyNote;  // kAnyNote: every note (note off, choke) or none (note on)
    float value = 0.0f;       // velocity 0..1 for notes, else as the type says
};

// The block's events in time order. Events at or past the block's end are not the plug-in's to
// apply: the adapter carries them into the next block.
class EventQueue {
public:
    explicit EventQueue(std::span<const NoteEvent> events) : events_(events) {}
    const NoteEvent* peek() const { return next_ < events_.size() ? &events_[next_] : nullptr; }
    void pop() { ++next_; }

private:
    std::span<const NoteEvent> events_;
    size_t next_ = 0;
};

struct Transport {
    bool has_tempo = false;
    double tempo = 120.0;  // BPM
};

struct AudioOutput {
    uint32_t frames = 0;
    uint32_t channels = 0;
    float* const* data = nullptr;  // `channels` pointers to `frames` samples
};

enum class ProcessStatus { KeepAlive, Error };

// The latency that the adapter currently reports for one instance. Any thread.
class LatencyHolder {
public:
    uint32_t get() const { return samples_.load(std::memory_order_acquire); }
    uint32_t exchange(uint32_t samples) { return samples_.exchange(samples, std::memory_order_acq_rel); }

private:
    std::atomic<uint32_t> samples_{0};
};

// What process may ask of its adapter. Audio thread.
class ProcessContext {
public:
    virtual ~ProcessContext() = default;
    virtual LatencyHolder& latency() = 0;
    // Tells the host, later and from the main thread, that the latency changed.
    virtual void request_latency_announcement() = 0;
};

// Parameter gestures from an editor to the host. GUI thread.
class GuiContext {
public:
    virtual ~GuiContext() = default;
    virtual void begin_gesture(const Param& param) = 0;
    virtual void set_normalized(const Param& param, float normalized) = 0;
    virtual void end_gesture(const Param& param) = 0;
    // The gestures between `begin_batch` and the matching `end_batch` are one editor action (a
    // chain reorder, a loaded sound): the audio thread takes their values in one block, never half
    // of them. Brackets nest; the outermost counts. A context without an audio side ignores them.
    virtual void begin_batch() {}
    virtual void end_batch() {}
};

// Holds a batch of gestures open for its scope, on a GuiContext or anything with the same brackets.
template <class Context>
class GestureBatch {
public:
    explicit GestureBatch(Context& context) : context_(context) { context_.begin_batch(); }
    ~GestureBatch() { context_.end_batch(); }
    GestureBatch(const GestureBatch&) = delete;
    GestureBatch& operator=(const GestureBatch&) = delete;

private:
    Context& context_;
};

// Which interface hosts the plug-in (the numbers are the editor's to compare).
enum class PluginApi : uint8_t { Clap = 0, Standalone = 1, Vst3 = 2 };

// Editor sizes are physical pixels.
struct EditorSize {
    uint32_t width = 0;
    uint32_t height = 0;
    friend bool operator==(const EditorSize&, const EditorSize&) = default;
};

// The bounds of every editor window. The window library takes no side under 2 pixels; X11 sizes
// are 16-bit, and a side past 8,192 pixels costs memory (a frame of 256 MB at most) that no
// screen needs.
inline constexpr uint32_t kEditorMinSide = 2;
inline constexpr uint32_t kEditorMaxSide = 8192;
// The content scales (the host's, and the user's zoom) an editor takes.
inline constexpr double kEditorMinScale = 0.25;
inline constexpr double kEditorMaxScale = 4.0;
inline bool editor_scale_supported(double scale) { return scale >= kEditorMinScale && scale <= kEditorMaxScale; }

// The adapter's side of an open editor. GUI (main) thread; lives until the editor is destroyed.
class EditorHost {
public:
    virtual ~EditorHost() = default;
    virtual PluginApi api() const = 0;
    virtual GuiContext& gui_context() = 0;
    // Asks the host to resize the editor's window; false when it refuses. On success the host
    // (or the adapter) calls Editor::set_size with the new size.
    virtual bool request_resize(EditorSize size) = 0;
};

// An editor as the adapters drive it. GUI (main) thread only; destroying it closes its window.
class Editor {
public:
    virtual ~Editor() = default;
    // Opens the window inside the host's window: an X11 window id, or an HWND on Windows.
    virtual bool attach(uintptr_t parent) = 0;
    virtual EditorSize size() const = 0;
    virtual bool can_resize() const = 0;
    // The nearest size the editor accepts: each side within kEditorMinSide..kEditorMaxSide.
    virtual EditorSize adjust_size(EditorSize proposed) const = 0;
    // False, changing nothing, for a size other than its own adjustment.
    virtual bool set_size(EditorSize size) = 0;
    // The host's content scale (physical pixels per logical pixel); false, changing nothing, for
    // a scale editor_scale_supported refuses. The logical size shrinks where the physical one
    // would pass kEditorMaxSide.
    virtual bool set_scale(double scale) = 0;
    virtual void set_visible(bool visible) = 0;
    // The host's timer, about 60 times a second: input, ticks and drawing.
    virtual void idle() = 0;
    // Linux: the descriptor of the window's X11 connection, -1 when there is none. It becomes
    // readable when input arrives; hosts that watch it (VST3's run loop) then call idle early.
    virtual int input_fd() const { return -1; }
};

class Plugin {
public:
    virtual ~Plugin() = default;

    // GUI thread. A new editor each time the host opens one, or nullptr when there is none.
    virtual std::unique_ptr<Editor> create_editor(EditorHost&) { return nullptr; }

    // Main thread. The map and the parameters it points at live as long as the plug-in.
    virtual const ParamMap& param_map() const = 0;
    virtual PersistedFields serialize_fields() const = 0;
    virtual void deserialize_fields(const PersistedFields& fields) = 0;

    // Main thread, never during process. Memory may be allocated here.
    virtual bool initialize(const BufferConfig& config) = 0;
    // When processing starts and on the host's request; never during process.
    virtual void reset() = 0;
    // Audio thread: no allocation, no lock wait, no logging. Never with zero frames: the adapters
    // take such a block's values and keep its events for the next block.
    virtual ProcessStatus process(const AudioOutput& output, const Transport& transport, EventQueue& events,
                                  ProcessContext& context) = 0;
};

// Supplied by the instrument: its identity and how to make an instance.
struct PluginDescriptor {
    const PluginInfo& info;
    std::unique_ptr<Plugin> (*create)();
};
const PluginDescriptor& plugin_descriptor();

}  // namespace plug
