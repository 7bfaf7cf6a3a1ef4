// A test-only instrument that exercises the adapter: a parameter of each kind in nested groups,
// a persisted field, a latency that follows a parameter, and a record of what reached it.
// Channel 0 carries the "Gain" value at each sample, channel 1 the number of held notes.
#include <algorithm>
#include <cstring>
#include <string>

#include "fixture.h"
#include "plugin.h"

namespace {

using namespace plug;

// Implements a plug-in and an editor that write down what they are asked to do in one static
// record, which an exported function hands to the tests. Processing puts the gain on one channel
// and the held-note count on the other, so the output shows at which sample a change took effect,
// and it logs events with their absolute sample positions. The editor refers to the plug-in's own
// parameters and sends gestures through its host. The other exported functions reach it through a
// static pointer that its constructor sets and its destructor clears. The record is shared by the
// module's instances, and nothing here resets it.
vst3_fixture::Record record{};

// Records what the adapter asks of an editor; the window is the adapter's to give, not ours.
class FixtureEditor final : public Editor {
public:
    // The parameters are references into the plug-in that made the editor, so the editor must not
    // outlive it. The frame count tells a test which instance that was.
    FixtureEditor(EditorHost& host, FloatParam& gain, IntParam& voices, IntParam& order, uint64_t instance_frames)
        : host_(host), gain_(gain), voices_(voices), order_(order) {
        ++record.editors_made;
        record.editor_instance_frames = instance_frames;
        ++record.editors_alive;
        record.editor_api = uint8_t(host.api());
        current = this;
    }
    ~FixtureEditor() override {
        --record.editors_alive;
        // If a newer editor has taken the pointer over, closing the older one leaves it in place.
        if (current == this) current = nullptr;
    }

    bool attach(uintptr_t parent) override {
        record.editor_parent = parent;
        return true;
    }
    EditorSize size() const override { return size_; }
    bool can_resize() const override { return true; }
    // Enforces a minimum of 200 by 100 on each side separately: 50 by 300 becomes 200 by 300.
    EditorSize adjust_size(EditorSize proposed) const override {
        return {std::max<uint32_t>(proposed.width, 200), std::max<uint32_t>(proposed.height, 100)};
    }
    bool set_size(EditorSize size) override {
        // Adjusts again by itself, so the record shows the size in force and not the one asked
        // for.
        size_ = adjust_size(size);
        record.editor_width = size_.width;
        record.editor_height = size_.height;
        return true;
    }
    bool set_scale(double scale) override {
        // Written as a negation so that NaN is refused along with zero and negative scales.
        if (!(scale > 0.0)) return false;
        record.editor_scale = scale;
        return true;
    }
    void set_visible(bool visible) override { record.editor_visible = visible; }
    void idle() override { ++record.editor_idles; }

    void gesture(float normalized) {
        GuiContext& context = host_.gui_context();
        context.begin_gesture(gain_);
        context.set_normalized(gain_, normalized);
        context.end_gesture(gain_);
    }
    void action(int order) {
        GuiContext& context = host_.gui_context();
        // Lives to the end of the function, so both gestures fall inside one batch.
        const GestureBatch batch(context);
        for (IntParam* param : {&order_, &voices_}) {
            context.begin_gesture(*param);
            // The same fraction serves both ranges: for order 3 it is 3/7, which is 3 in Order's 0
            // to 7 and 4 in Voices' 1 to 8.
            context.set_normalized(*param, float(order) / 7.0f);
            context.end_gesture(*param);
        }
    }
    bool resize(uint32_t width, uint32_t height) { return host_.request_resize({width, height}); }

    static inline FixtureEditor* current = nullptr;

private:
    EditorHost& host_;
    FloatParam& gain_;
    IntParam& voices_;
    IntParam& order_;
    EditorSize size_{640, 480};
};

class FixturePlugin final : public Plugin {
public:
    FixturePlugin()
        : gain_("Gain", 0.5f, FloatRange::linear(0.0f, 1.0f)),
          cutoff_("Cutoff", 1000.0f, FloatRange::skewed(20.0f, 20000.0f, 0.25f)),
          voices_("Voices", 4, IntRange{1, 8}),
          drive_("Drive", false),
          mode_("Mode", 1, {{"a", "Alpha", "alpha"}, {"b", "Beta", "beta"}, {"c", "Gamma", "gamma"}}),
          order_("Order", 0, IntRange{0, 7}) {
        cutoff_.with_unit(" Hz");
        order_.with_flags(kParamHidden | kParamNotAutomatable);
        // The map points at members of this object. Its third column is the group path, where a
        // slash nests one group in another.
        map_ = {
            {"gain", &gain_, ""},
            {"cutoff", &cutoff_, "Filter"},
            {"voices", &voices_, "Engine"},
            {"drive", &drive_, "Effects/Distortion"},
            {"mode", &mode_, "Effects/Distortion"},
            {"order", &order_, "Effects"},
        };
    }

    std::unique_ptr<Editor> create_editor(EditorHost& host) override {
        return std::make_unique<FixtureEditor>(host, gain_, voices_, order_, position_);
    }
    const ParamMap& param_map() const override { return map_; }
    PersistedFields serialize_fields() const override { return {{"ui-zoom", zoom_}}; }
    void deserialize_fields(const PersistedFields& fields) override {
        // A state without this field leaves the current zoom as it is.
        if (auto it = fields.find("ui-zoom"); it != fields.end()) zoom_ = it->second;
    }

    bool initialize(const BufferConfig& config) override {
        ++record.initializes;
        record.sample_rate = config.sample_rate;
        return true;
    }
    void reset() override { ++record.resets; }

    ProcessStatus process(const AudioOutput& output, const Transport& transport, EventQueue& events,
                          ProcessContext& context) override {
        ++record.process_calls;
        record.has_tempo = transport.has_tempo;
        record.tempo = transport.tempo;
        record.last_channels = output.channels;
        record.block_voices = voices_.value();
        record.block_order = order_.value();
        const uint32_t latency = drive_.value() ? 31 : 0;
        // exchange() returns the previous latency, so an announcement is requested in the call
        // where the value changes. With Drive held on, the next call gets 31 back and asks for
        // nothing.
        if (context.latency().exchange(latency) != latency) context.request_latency_announcement();

        // Read once per call, so a change in the middle of a host block shows at its sample only
        // if the adapter splits the block there.
        const float gain = gain_.value();
        for (uint32_t i = 0; i < output.frames; ++i) {
            while (const NoteEvent* event = events.peek()) {
                // Looks at the front of the queue alone and so relies on events in time order. One
                // that is due later stays queued for a later sample.
                if (event->timing > i) break;
                // A full log stops recording, but the event still counts towards the held notes
                // and is still removed.
                if (record.event_count < vst3_fixture::Record::kMaxEvents) {
                    record.events[record.event_count++] = {position_ + i, uint8_t(event->type), event->controller,
                                                           event->note, event->value};
                }
                // A note-on of value 0 is logged but not counted as held.
                if (event->type == EventType::NoteOn && event->value > 0.0f) ++held_;
                if (event->type == EventType::NoteOff && held_ > 0) --held_;
                events.pop();
            }
            // The two checks let the loop run with no channels or just one, and events are still
            // consumed.
            if (output.channels > 0) output.data[0][i] = gain;
            // Written after the events due at this sample, so the count changes on the note's own
            // sample.
            if (output.channels > 1) output.data[1][i] = float(held_);
        }
        position_ += output.frames;
        return ProcessStatus::KeepAlive;
    }

private:
    FloatParam gain_;
    FloatParam cutoff_;
    IntParam voices_;
    BoolParam drive_;
    EnumParam mode_;
    IntParam order_;
    ParamMap map_;
    std::string zoom_ = "1.0";
    uint64_t position_ = 0;
    int held_ = 0;
};

const PluginInfo& fixture_info() {
    // Built once on first use, so the reference handed out stays valid.
    static const PluginInfo info = [] {
        PluginInfo i;
        i.name = "Fixture Synth";
        i.vendor = "Test Vendor";
        i.version = "1.2.3";
        i.clap_id = "org.example.fixture";
        i.url = "https://example.org/fixture";
        i.email = "fixture@example.org";
        // Copies the 16 characters without the terminating zero, which fills the class id exactly.
        std::memcpy(i.vst3_class_id.data(), "fixture_class_id", 16);
        i.vst3_subcategories = {"Instrument", "Synth"};
        return i;
    }();
    return info;
}

}  // namespace

namespace plug {

const PluginDescriptor& plugin_descriptor() {
    static const PluginDescriptor descriptor{fixture_info(), [] { return std::unique_ptr<Plugin>(new FixturePlugin()); }};
    return descriptor;
}

}  // namespace plug

#ifdef _WIN32
#define FIXTURE_EXPORT extern "C" __declspec(dllexport)
#else
// C linkage keeps the name unmangled, so a test can look the symbol up by its plain name, and
// default visibility exports it even from a build that hides symbols.
#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

FIXTURE_EXPORT vst3_fixture::Record* fixture_record() { return &record; }

FIXTURE_EXPORT void fixture_editor_gesture(float normalized) {
    if (FixtureEditor::current) FixtureEditor::current->gesture(normalized);
}

FIXTURE_EXPORT void fixture_editor_action(int order) {
    if (FixtureEditor::current) FixtureEditor::current->action(order);
}

FIXTURE_EXPORT bool fixture_editor_resize(uint32_t width, uint32_t height) {
    // Without an open editor the answer is false, and the request is not attempted.
    return FixtureEditor::current && FixtureEditor::current->resize(width, height);
}
