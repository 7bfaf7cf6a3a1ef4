/*
 * Feeds arbitrary bytes to the readers of preset text, saved state and typed parameter text, and
 * returns a message for the first property that fails. The state and text checks reach the
 * parameters through a CLAP plug-in object built around a plug-in that has parameters but renders
 * no audio. That object is made on first use and kept in function-local statics, so values survive
 * from one input to the next and the state check has to put them back before it loads. Accepted
 * input is tested by a round trip: what was read is written out, read again and written once more,
 * and the two written texts must match.
 */
#include "fuzz/checks.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/clap/adapter.h"
#include "framework/params/log.h"
#include "framework/plugin.h"
#include "framework/vst3/text.h"
#include "src/params/instrument_params.h"
#include "src/presets/apply_sound.h"
#include "src/presets/preset_format.h"

namespace vorlix::fuzz {
namespace {

// The view shares the caller's memory and has no terminator, so it must not outlive the bytes or
// be passed on as a C string.
std::string_view as_text(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Readers warn through the log about what they skip; thousands of inputs a second need silence.
void silence_log() {
    // The initialiser of a local static runs once, so the sink is installed by the first check and
    // later calls pass straight through.
    static const bool silenced = [] {
        plug::set_log_sink([](plug::LogLevel, std::string_view, std::string_view) {});
        return true;
    }();
    (void)silenced;
}

// Stricter than ==: 0.0f and -0.0f count as different, while a NaN equals a copy of itself. Checks
// that a value was left alone need both.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---- an instance with the instrument's parameters, through the CLAP adapter

// The parameter set and its state, without the engine: what the saved state and the parameter
// texts reach.
class ParamsPlugin final : public plug::Plugin {
public:
    ParamsPlugin() : map_(params::param_map(params_)) {}

    const plug::ParamMap& param_map() const override { return map_; }
    plug::PersistedFields serialize_fields() const override { return params::serialize_fields(params_); }
    void deserialize_fields(const plug::PersistedFields& fields) override { params::deserialize_fields(params_, fields); }
    bool initialize(const plug::BufferConfig&) override { return true; }
    void reset() override {}
    plug::ProcessStatus process(const plug::AudioOutput&, const plug::Transport&, plug::EventQueue&,
                                plug::ProcessContext&) override {
        return plug::ProcessStatus::KeepAlive;
    }

    params::InstrumentParams& params() { return params_; }

private:
    // Must stay declared before map_: members are initialised in declaration order, and the
    // constructor builds the map from these parameters.
    params::InstrumentParams params_;
    plug::ParamMap map_;
};

// The strings live in a static because the CLAP descriptor in make_clap keeps raw pointers into
// them.
const plug::PluginInfo& plugin_info() {
    static const plug::PluginInfo info = [] {
        plug::PluginInfo i;
        i.name = "Vorlix";
        i.clap_id = "com.molvaneth.vorlix";  // the instrument's, so that its saved states read here
        return i;
    }();
    return info;
}

// A minimal host: it offers no extension, whichever one is asked for, and ignores requests to
// restart, process or call back.
const clap_host_t kHost = {
    CLAP_VERSION, nullptr, "fuzz", "", "", "1",
    [](const clap_host_t*, const char*) -> const void* { return nullptr; },
    [](const clap_host_t*) {},
    [](const clap_host_t*) {},
    [](const clap_host_t*) {},
};

// Borrowed pointers into one CLAP plug-in, filled by make_clap and usable only while the handle it
// returns is alive. The extension pointers stay null when creation fails, so callers test them
// before use.
struct Instance {
    ParamsPlugin* plugin = nullptr;  // owned by the CLAP instance
    const clap_plugin_t* clap = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
};

// An instance at the parameters' defaults, destroyed with the returned handle.
std::unique_ptr<const clap_plugin_t, void (*)(const clap_plugin_t*)> make_clap(Instance& out) {
    // The factory below hands ownership of the plug-in away, so it leaves the raw pointer here for
    // make_clap to copy into the Instance. The factory is a static without captures and can reach
    // this variable only because it is static too.
    static ParamsPlugin* made = nullptr;
    static const plug::PluginDescriptor descriptor{plugin_info(), [] {
        auto plugin = std::make_unique<ParamsPlugin>();
        made = plugin.get();
        return std::unique_ptr<plug::Plugin>(std::move(plugin));
    }};
    static clap_plugin_descriptor_t clap_descriptor = [] {
        clap_plugin_descriptor_t d{};
        d.clap_version = CLAP_VERSION;
        d.id = plugin_info().clap_id.c_str();
        d.name = plugin_info().name.c_str();
        return d;
    }();
    auto* adapter = plug::clap_adapter::ClapPlugin::create(&kHost, &clap_descriptor, descriptor);
    const clap_plugin_t* clap = adapter ? adapter->clap_plugin() : nullptr;
    // CLAP requires init before get_extension, so the extensions are fetched after this call.
    if (clap) clap->init(clap);
    out.plugin = made;
    out.clap = clap;
    if (clap) {
        out.params = static_cast<const clap_plugin_params_t*>(clap->get_extension(clap, CLAP_EXT_PARAMS));
        out.state = static_cast<const clap_plugin_state_t*>(clap->get_extension(clap, CLAP_EXT_STATE));
    }
    return {clap, [](const clap_plugin_t* p) {
                if (p) p->destroy(p);
            }};
}

// `position` counts the bytes already handed out and never passes bytes.size(), which keeps the
// subtraction in the read callback from wrapping.
struct ReadStream {
    std::string_view bytes;
    size_t position = 0;
};

bool load_state(const Instance& instance, std::string_view bytes) {
    ReadStream source{bytes};
    clap_istream_t stream{&source, [](const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
                              auto& from = *static_cast<ReadStream*>(s->ctx);
                              // Hands out what is left, up to the size asked for. With 10 bytes,
                              // position 8 and a request for 4, it gives 2; the next call gives 0,
                              // which CLAP defines as the end of the stream.
                              const size_t n = std::min<size_t>(size_t(size), from.bytes.size() - from.position);
                              std::memcpy(buffer, from.bytes.data() + from.position, n);
                              from.position += n;
                              return int64_t(n);
                          }};
    return instance.state->load(instance.clap, &stream);
}

std::string save_state(const Instance& instance) {
    std::string bytes;
    clap_ostream_t stream{&bytes, [](const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t {
                              static_cast<std::string*>(s->ctx)->append(static_cast<const char*>(buffer), size_t(size));
                              // Reports the whole block as written, so a writer has no remainder
                              // to send again.
                              return int64_t(size);
                          }};
    instance.state->save(instance.clap, &stream);
    return bytes;
}

// Values come in map order, so element i belongs to map[i]; check_saved_state pairs them by index.
std::vector<float> plain_values(const plug::ParamMap& map) {
    std::vector<float> values;
    for (const plug::ParamEntry& entry : map) values.push_back(entry.param->plain_value());
    return values;
}

// A plain value a parameter may hold: finite, inside its range (stepped kinds on a step).
Failure check_in_range(const plug::Param& param, float plain, std::string_view what) {
    const float normalized = param.plain_to_normalized(plain);
    // The range test is negated so that a NaN, for which both comparisons are false, fails as
    // well.
    if (!std::isfinite(plain) || !(normalized >= 0.0f && normalized <= 1.0f)) {
        return std::string(what) + ": " + param.name() + " holds " + std::to_string(plain) + ", outside its range";
    }
    // Stepped parameters have whole plain values: 2.0 passes, while 2.5 rounds to 3 and is
    // reported.
    if (param.step_count() > 0 && plain != std::round(plain)) {
        return std::string(what) + ": " + param.name() + " holds " + std::to_string(plain) + " between steps";
    }
    return std::nullopt;
}

// The text of an accepted value reads back to the same text.
Failure check_reads_back(const plug::Param& param, float plain, std::string_view what) {
    const std::string text = param.plain_to_text(plain);
    const auto again = param.text_to_plain(text);
    if (!again) return std::string(what) + ": " + param.name() + " refuses its own text \"" + text + "\"";
    // Texts are compared, not values, because a display may round. If 0.1234 is shown as "0.12",
    // it reads back as 0.12, which differs as a number but shows the same text.
    if (const std::string text_again = param.plain_to_text(*again); text_again != text) {
        return std::string(what) + ": " + param.name() + " reads its text \"" + text + "\" back as \"" + text_again +
               "\"";
    }
    return std::nullopt;
}

}  // namespace

// A refusal is a valid outcome as long as it carries a message.
Failure check_preset_text(std::span<const uint8_t> bytes) {
    silence_log();
    const auto sound = presets::parse_preset_text(as_text(bytes));
    if (!sound) {
        if (sound.error().empty()) return "a refused preset text gave no message";
        return std::nullopt;
    }
    const std::string written = presets::write_preset_text(*sound);
    const auto again = presets::parse_preset_text(written);
    if (!again) return "the written text of an accepted sound is refused: " + again.error();
    // The comparison is with the first written text, not with the input, whose spacing or number
    // format may differ from the writer's.
    if (presets::write_preset_text(*again) != written) return "an accepted sound does not read back the same";

    // Kept between inputs, since the loop only inspects the updates and never applies them.
    static params::InstrumentParams instrument;
    for (const presets::ParamUpdate& update : presets::sound_param_updates(instrument, *sound, 255)) {
        if (!(update.normalized >= 0.0f && update.normalized <= 1.0f)) {
            return "the update of " + update.target->name() + " is " + std::to_string(update.normalized) +
                   ", outside 0..1";
        }
    }
    return std::nullopt;
}

Failure check_saved_state(std::span<const uint8_t> bytes) {
    silence_log();
    // Filled once by make_clap when `owner` is initialised. `owner` is static as well, so the
    // plug-in behind these pointers lives until the program exits.
    static Instance instance;
    static const auto owner = make_clap(instance);
    if (!instance.state || !instance.plugin) return "no instance to load the state into";
    // Every input starts from the defaults, whatever the one before loaded.
    const plug::ParamMap& map = instance.plugin->param_map();
    for (const plug::ParamEntry& entry : map) entry.param->set_plain(entry.param->default_plain());
    // The zoom is not reset through the parameter map, so it needs its own line.
    instance.plugin->params().ui_zoom->store(1.0f);
    const std::vector<float> before = plain_values(map);
    // Taken on the first input, after the reset, and compared with on every later refusal. That
    // holds only if the reset restores everything a load can change and a save writes; a new
    // persisted field needs a reset here too.
    static const std::string saved_before = save_state(instance);

    if (!load_state(instance, as_text(bytes))) {
        const std::vector<float> after = plain_values(map);
        for (size_t i = 0; i < map.size(); ++i) {
            if (!same_bits(before[i], after[i])) return "a refused state changed " + map[i].id;
        }
        // The saved bytes can also reveal a change outside the parameter map, which the loop above
        // cannot see.
        if (save_state(instance) != saved_before) return "a refused state changed the saved bytes";
        return std::nullopt;
    }

    // What the state names, read the way the format is defined: the last value of each id counts.
    const auto doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    // With exceptions turned off, the parser returns a discarded value for malformed text.
    // contains() is false for anything but an object, so the lookup of "params" below is reached
    // only when the key exists.
    if (doc.is_discarded() || !doc.contains("params")) return "a state that is no document was accepted";
    const auto& named = doc["params"];
    // A second parameter set, free of the CLAP adapter, that works out the expected values. Its
    // map is built the same way, so index i names the same parameter in both.
    static ParamsPlugin reference;
    for (size_t i = 0; i < map.size(); ++i) {
        const plug::Param& param = *map[i].param;
        const float value = param.plain_value();
        if (auto failure = check_in_range(param, value, "loaded state")) return failure;
        const auto found = named.find(map[i].id);
        // If "params" is not an object, find() also returns end(), and all parameters must then
        // still hold their defaults.
        if (found == named.end()) {
            if (!same_bits(value, before[i])) return "a state that does not name " + map[i].id + " changed it";
            continue;
        }
        if (!found->is_number()) return "a state with a parameter that is no number was accepted: " + map[i].id;
        plug::Param& expected = *reference.param_map()[i].param;
        // The loaded value is compared with what set_plain makes of the number, not with the
        // number itself. A JSON 0.1 is read as a double that no float equals, so it is narrowed
        // first.
        expected.set_plain(float(found->get<double>()));
        if (!same_bits(value, expected.plain_value())) {
            return "the state named " + map[i].id + " = " + found->dump() + " but it holds " + std::to_string(value);
        }
    }
    if (!std::isfinite(instance.plugin->params().ui_zoom->load())) return "a loaded state left the zoom not finite";
    return std::nullopt;
}

Failure check_param_text(std::span<const uint8_t> bytes) {
    silence_log();
    // Three bytes select the parameter and the road; exactly three leave an empty text, which is
    // still tested.
    if (bytes.size() < 3) return std::nullopt;
    static Instance instance;
    static const auto owner = make_clap(instance);
    if (!instance.params || !instance.plugin) return "no instance to read parameter texts";
    const plug::ParamMap& map = instance.plugin->param_map();
    // Low byte first: bytes 5 and 1 give 261, which in a map of 100 parameters would pick position
    // 61.
    const size_t index = (size_t(bytes[0]) | size_t(bytes[1]) << 8) % map.size();
    const plug::Param& param = *map[index].param;
    const std::span<const uint8_t> rest = bytes.subspan(3);

    switch (bytes[2] % 3) {
        case 0: {
            const auto plain = param.text_to_plain(as_text(rest));
            if (!plain) return std::nullopt;
            if (auto failure = check_in_range(param, *plain, "typed text")) return failure;
            return check_reads_back(param, *plain, "typed text");
        }
        case 1: {
            // A host passes a terminated C string.
            const std::string text(as_text(rest).substr(0, as_text(rest).find('\0')));
            // CLAP addresses a parameter by a numeric id, hashed here from the map's text id,
            // while get_info below takes a position and is given the map index.
            const clap_id id = plug::hash_param_id(map[index].id);
            double value = 0.0;
            if (!instance.params->text_to_value(instance.clap, id, text.c_str(), &value)) return std::nullopt;
            clap_param_info_t info{};
            if (!instance.params->get_info(instance.clap, uint32_t(index), &info)) return "no info for " + map[index].id;
            // The limits come from the adapter's own info, so the value is judged in the units
            // CLAP reports.
            if (!std::isfinite(value) || value < info.min_value || value > info.max_value) {
                return "CLAP text: " + param.name() + " gives " + std::to_string(value) + ", outside its range";
            }
            char display[256] = {};
            if (!instance.params->value_to_text(instance.clap, id, value, display, sizeof display)) {
                return "CLAP text: " + param.name() + " has no text for " + std::to_string(value);
            }
            double again = 0.0;
            if (!instance.params->text_to_value(instance.clap, id, display, &again)) {
                return "CLAP text: " + param.name() + " refuses its own text \"" + display + "\"";
            }
            // Zeroed first, so if the call below writes nothing, the comparison sees an empty text
            // and reports the mismatch.
            char display_again[256] = {};
            instance.params->value_to_text(instance.clap, id, again, display_again, sizeof display_again);
            if (std::strcmp(display, display_again) != 0) {
                return "CLAP text: " + param.name() + " reads its text \"" + display + "\" back as \"" + display_again +
                       "\"";
            }
            return std::nullopt;
        }
        default: {
            // The extra unit stays 0 and ends the text. Five bytes give three units: two from the
            // first four bytes and the zero, with the odd fifth byte dropped.
            std::vector<int16_t> units(rest.size() / 2 + 1, 0);
            for (size_t i = 0; i + 1 < rest.size(); i += 2) units[i / 2] = int16_t(uint16_t(rest[i] | rest[i + 1] << 8));
            const std::string text = plug::vst3::from_utf16(units.data(), units.size());
            const auto normalized = param.text_to_normalized(text);
            if (!normalized) return std::nullopt;
            if (!(*normalized >= 0.0f && *normalized <= 1.0f)) {
                return "VST3 text: " + param.name() + " gives " + std::to_string(*normalized) + ", outside 0..1";
            }
            // VST3 exchanges normalized values, so the result is converted to plain before the
            // shared checks, which expect plain values.
            const float plain = param.normalized_to_plain(*normalized);
            if (auto failure = check_in_range(param, plain, "VST3 text")) return failure;
            return check_reads_back(param, plain, "VST3 text");
        }
    }
}

}  // namespace vorlix::fuzz
