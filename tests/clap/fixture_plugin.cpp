// A small plug-in built only for the adapter's tests: every parameter kind, nested group paths,
// one persisted field, a latency that follows a parameter, and a log of what it received.
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <clap/private/macros.h>

#include "fixture_log.h"
#include "params/log.h"
#include "params/param_map.h"
#include "plugin.h"

namespace {

// One log serves the whole module. It is assigned over but never moved, so a pointer obtained from
// fixture_log() stays valid when a later instance clears the contents.
fixture::Log g_log;

std::vector<plug::EnumVariant> mode_variants() {
    return {{"Saw", "Saw", "saw"}, {"Square", "Square", "square"}, {"Noise", "Noise", "noise"}};
}

// The parameter map holds the addresses of this object's own members, so the object must stay
// where it was built. The atomic member already rules out copying and moving, and the factory
// hands it out by pointer.
class FixturePlugin final : public plug::Plugin {
public:
    FixturePlugin()
        : gain_("Gain", 1.0f, plug::FloatRange::skewed(0.0f, 4.0f, 0.5f)),
          mode_("Mode", 1, mode_variants()),
          steps_("Steps", 4, plug::IntRange{1, 16}),
          on_("On", true),
          cutoff_("Cutoff", 1000.0f, plug::FloatRange::skewed(20.0f, 20000.0f, 0.25f)),
          amount_1_("Amount", 0.0f, plug::FloatRange::linear(-1.0f, 1.0f)),
          amount_2_("Amount", 0.5f, plug::FloatRange::linear(-1.0f, 1.0f)),
          latency_("Latency", 0, plug::IntRange{0, 64}),
          preset_("Preset", 0, plug::IntRange{0, 9}) {
        gain_.with_smoothing(plug::Smoothing::linear(10.0f)).with_unit(" x");
        cutoff_.with_value_to_text([](float hz) {
                   char text[32];
                   // 1500 reads "1.5 kHz" and 440 reads "440 Hz". The choice is made before
                   // rounding, so 999.6 reads "1000 Hz".
                   if (hz >= 1000.0f) {
                       std::snprintf(text, sizeof text, "%.1f kHz", double(hz) / 1000.0);
                   } else {
                       std::snprintf(text, sizeof text, "%.0f Hz", double(hz));
                   }
                   return std::string(text);
               })
            .with_text_to_value([](std::string_view text) -> std::optional<float> {
                float scale = 1.0f;
                // "kHz" is tested first because it also ends in "Hz": the other order would strip
                // two letters from "1.5 kHz" and leave a stray "k" with a scale of 1. The length
                // tests ask for at least one character before the unit.
                if (text.size() > 3 && text.substr(text.size() - 3) == "kHz") {
                    scale = 1000.0f;
                    text.remove_suffix(3);
                } else if (text.size() > 2 && text.substr(text.size() - 2) == "Hz") {
                    text.remove_suffix(2);
                }
                auto value = plug::parse_default_number(text, "");
                if (!value) return std::nullopt;
                return *value * scale;
            });
        latency_.with_flags(plug::kParamHidden | plug::kParamNotAutomatable);
        preset_.with_flags(plug::kParamNotAutomatable);

        const char* clash_setting = std::getenv(fixture::kClashVariable);
        // Any non-empty setting turns the clash on, even "0"; unset or empty leaves it off. It is
        // read again for each new instance.
        const bool clash = clash_setting && *clash_setting;
        map_.push_back({"gain", &gain_, ""});
        map_.push_back({"mode", &mode_, ""});
        map_.push_back({"steps", &steps_, ""});
        map_.push_back({"on", &on_, ""});
        plug::append_group(map_, {{"cutoff", &cutoff_, ""}}, "filt_", "Filter");
        // Both elements are gathered in a map of their own first, so that one append_group call
        // wraps them together and the group paths nest. They share the id "amt" and the name
        // "Amount", and differ by their element numbers 1 and 2.
        plug::ParamMap slots;
        plug::append_array_element(slots, {{"amt", &amount_1_, ""}}, 1, "Slot");
        plug::append_array_element(slots, {{"amt", &amount_2_, ""}}, 2, "Slot");
        plug::append_group(map_, slots, "mod_", "Mod");
        // "p_dgxao" and "p_d_jia" have the same 32-bit hash.
        map_.push_back({clash ? "p_dgxao" : "latency", &latency_, ""});
        map_.push_back({clash ? "p_d_jia" : "preset", &preset_, ""});
    }

    const plug::ParamMap& param_map() const override { return map_; }

    plug::PersistedFields serialize_fields() const override {
        char text[32];
        // Without a precision, to_chars writes the shortest text that reads back to the same
        // float. It adds no terminating zero, so the string is built from the two pointers.
        const auto end = std::to_chars(text, text + sizeof text, zoom_).ptr;
        return {{"zoom", std::string(text, end)}};
    }

    void deserialize_fields(const plug::PersistedFields& fields) override {
        for (const auto& [key, text] : fields) {
            if (key != "zoom") {
                plug::log_warning("fixture", "Unknown serialized field name: " + key);
                continue;
            }
            float value = 0.0f;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            // The whole text must be a number: "1.5x" parses as 1.5 but stops before the "x", so
            // zoom_ keeps its old value. Empty text fails with an error and changes nothing
            // either.
            if (error == std::errc() && end == text.data() + text.size()) zoom_ = value;
        }
    }

    bool initialize(const plug::BufferConfig& config) override {
        // The guard needs a name to live until the method returns; an unnamed temporary would
        // clear the flag at once.
        Enter enter(busy_);
        ++g_log.initialize_calls;
        g_log.sample_rate = config.sample_rate;
        g_log.min_frames = config.min_frames;
        g_log.max_frames = config.max_frames;
        return true;
    }

    void reset() override {
        Enter enter(busy_);
        ++g_log.reset_calls;
    }

    plug::ProcessStatus process(const plug::AudioOutput& output, const plug::Transport& transport,
                                plug::EventQueue& events, plug::ProcessContext& context) override {
        Enter enter(busy_);
        const uint32_t call = g_log.process_calls++;
        g_log.last_frames = output.frames;
        g_log.last_channels = output.channels;
        g_log.largest_block = std::max(g_log.largest_block, output.frames);
        g_log.last_has_tempo = transport.has_tempo;
        g_log.last_tempo = transport.tempo;
        // Read before the loop below takes the smoother's first step for this block.
        g_log.gain_at_block_start = gain_.smoothed_current();

        const auto latency = uint32_t(latency_.value());
        // exchange stores the new latency and returns the old one, so an announcement is requested
        // only on a change: for 5, 5, 7 in successive blocks, the second 5 requests nothing.
        if (context.latency().exchange(latency) != latency) context.request_latency_announcement();

        for (uint32_t i = 0; i < output.frames; ++i) {
            while (const plug::NoteEvent* event = events.peek()) {
                if (event->timing > i) break;
                if (g_log.event_count < fixture::kMaxLoggedEvents) {
                    // frames_processed grows only after both loops, so here it still counts the
                    // frames before this block: with 256 done and an offset of 10, the event is
                    // logged at frame 266.
                    g_log.events[g_log.event_count++] = {*event, call, g_log.frames_processed + event->timing};
                }
                // Popped even when the log is full, otherwise peek would return the same event
                // forever.
                events.pop();
            }
            // Steps once a frame whatever the channel count, so the smoother keeps time even in a
            // block without channels.
            gain_.smoothed_next();
            if (output.channels > 0) output.data[0][i] = fixture::kLeftValue;
            if (output.channels > 1) output.data[1][i] = fixture::kRightValue;
        }
        // Events at or past the end are not this block's to apply; log them so the test sees any.
        while (const plug::NoteEvent* event = events.peek()) {
            if (g_log.event_count < fixture::kMaxLoggedEvents) {
                g_log.events[g_log.event_count++] = {*event, call, g_log.frames_processed + event->timing};
            }
            events.pop();
        }
        g_log.frames_processed += output.frames;
        return plug::ProcessStatus::KeepAlive;
    }

private:
    // Notes any overlap of initialize, reset and process.
    struct Enter {
        explicit Enter(std::atomic<bool>& busy) : busy_(busy) {
            // exchange returns the previous state: true means another guarded call had not yet
            // left when this one entered.
            if (busy_.exchange(true)) g_log.overlapped = true;
        }
        ~Enter() { busy_.store(false); }
        std::atomic<bool>& busy_;
    };

    plug::FloatParam gain_;
    plug::EnumParam mode_;
    plug::IntParam steps_;
    plug::BoolParam on_;
    plug::FloatParam cutoff_;
    plug::FloatParam amount_1_;
    plug::FloatParam amount_2_;
    plug::IntParam latency_;
    plug::IntParam preset_;
    plug::ParamMap map_;
    // Not in the parameter map; it is saved and restored only through the two field methods.
    float zoom_ = 1.0f;
    std::atomic<bool> busy_{false};
};

const plug::PluginInfo& fixture_info() {
    static const plug::PluginInfo info = [] {
        plug::PluginInfo i;
        i.name = "Fixture";
        i.vendor = "Molvaneth";
        i.version = "0.0.1";
        i.description = "Adapter test fixture";
        i.clap_id = "com.molvaneth.test-fixture";
        i.clap_features = {"instrument", "stereo"};
        return i;
    }();
    return info;
}

}  // namespace

namespace plug {

const PluginDescriptor& plugin_descriptor() {
    static const PluginDescriptor descriptor{fixture_info(), [] {
        // Clears the log before the constructor runs, so the counts start from zero with each
        // instance created.
        g_log = fixture::Log{};
        return std::unique_ptr<Plugin>(new FixturePlugin());
    }};
    return descriptor;
}

}  // namespace plug

extern "C" CLAP_EXPORT fixture::Log* fixture_log() { return &g_log; }
