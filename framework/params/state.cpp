/*
 * Turns a plug-in's parameters and persisted fields into a JSON document and back. Reading and
 * applying are separate steps: `read_state` checks the whole document without touching a
 * parameter, and `apply_state_values` then writes the result to the live ones. A rejected document
 * therefore leaves the parameters as they were.
 */
#include "framework/params/state.h"

#include <cmath>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace plug {

namespace {
constexpr const char* kFormat = "plug-state";
}

std::string write_state(std::string_view plugin_id, const ParamMap& map, const PersistedFields& fields,
                        const WaitingValue& waiting) {
    // The ordered type keeps the map's order, where plain `json` would sort by key. Ids must be
    // unique, since a repeated one would overwrite the earlier value.
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (size_t i = 0; i < map.size(); ++i) {
        const Param& param = *map[i].param;
        // A value still on its way to the audio thread wins over the parameter's current one, so a
        // save just after an edit contains that edit.
        const std::optional<float> next = waiting ? waiting(i) : std::nullopt;
        // A float widened to double prints back to exactly the same float.
        values[map[i].id] = double(next ? param.normalized_to_plain(*next) : param.plain_value());
    }
    nlohmann::ordered_json persisted = nlohmann::ordered_json::object();
    // The field's JSON text is stored as a string, not as nested JSON, so it comes back unchanged.
    for (const auto& [key, text] : fields) persisted[key] = text;

    nlohmann::ordered_json doc;
    doc["format"] = kFormat;
    doc["version"] = kStateVersion;
    doc["plugin"] = std::string(plugin_id);
    doc["params"] = std::move(values);
    doc["fields"] = std::move(persisted);
    // `dump` throws on text that is not valid UTF-8, so ids and fields must be valid.
    return doc.dump();
}

Result<SavedState> read_state(std::string_view plugin_id, std::string_view bytes) {
    // The last argument turns parse exceptions off; bad input yields a discarded value instead.
    const auto doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return Error{"state: not a saved state of this format"};
    const auto format = doc.find("format");
    if (format == doc.end() || !format->is_string() || *format != kFormat) {
        return Error{"state: not a saved state of this format"};
    }
    const auto plugin = doc.find("plugin");
    if (plugin == doc.end() || !plugin->is_string() || plugin->get<std::string>() != plugin_id) {
        return Error{"state: saved by another plug-in"};
    }
    const auto version = doc.find("version");
    // The version must be an integer in the JSON: 1.0 is refused although it equals 1.
    if (version == doc.end() || !version->is_number_integer() || version->get<int64_t>() != kStateVersion) {
        return Error{"state: unknown version"};
    }
    const auto params = doc.find("params");
    const auto fields = doc.find("fields");
    if (params == doc.end() || !params->is_object() || fields == doc.end() || !fields->is_object()) {
        return Error{"state: missing parameters or fields"};
    }

    SavedState state;
    for (const auto& [id, value] : params->items()) {
        if (!value.is_number() || !std::isfinite(value.get<double>())) {
            return Error{"state: parameter " + id + " is not a number"};
        }
        state.values.emplace_back(id, float(value.get<double>()));
    }
    for (const auto& [key, value] : fields->items()) {
        if (!value.is_string()) return Error{"state: field " + key + " is not text"};
        state.fields.emplace(key, value.get<std::string>());
    }
    return state;
}

void apply_state_values(const ParamMap& map, const SavedState& state) {
    std::unordered_map<std::string_view, Param*> by_id;
    // The keys are views into the map's own id strings, so the map must stay unchanged while the
    // index is in use.
    for (const ParamEntry& entry : map) by_id.emplace(entry.id, entry.param);
    for (const auto& [id, value] : state.values) {
        if (auto it = by_id.find(id); it != by_id.end()) it->second->set_plain(value);
    }
    // The load supersedes every edit made before it, also of parameters it does not name.
    for (const ParamEntry& entry : map) {
        entry.param->request_snap();
        entry.param->mark_restored();
    }
}

}  // namespace plug
