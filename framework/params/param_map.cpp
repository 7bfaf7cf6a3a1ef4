/*
 * Flattens nested parameter groups into one ordered list and vets the ids of the result. The two
 * append functions copy each inner entry into `out` with a rewritten id and path but the same
 * Param pointer, so repeated nesting builds up ids and paths from the inside out.
 */
#include "framework/params/param_map.h"

#include <unordered_map>

namespace plug {

void append_group(ParamMap& out, const ParamMap& inner, std::string_view prefix, std::string_view group) {
    for (const ParamEntry& entry : inner) {
        std::string path(group);
        // A slash goes in only between two non-empty parts: "Effects" and "Filter" give
        // "Effects/Filter", while an empty `group` leaves "Filter" alone.
        if (!entry.group.empty()) path += path.empty() ? entry.group : "/" + entry.group;
        out.push_back({std::string(prefix) + entry.id, entry.param, std::move(path)});
    }
}

void append_array_element(ParamMap& out, const ParamMap& inner, int n, std::string_view array_group) {
    const std::string element_group = std::string(array_group) + " " + std::to_string(n);
    for (const ParamEntry& entry : inner) {
        std::string path = entry.group.empty() ? element_group : element_group + "/" + entry.group;
        out.push_back({entry.id + "_" + std::to_string(n), entry.param, std::move(path)});
    }
}

PersistedFields strip_key_prefix(const PersistedFields& fields, std::string_view prefix) {
    PersistedFields result;
    for (const auto& [key, value] : fields) {
        // A key equal to the prefix is kept under the empty key.
        if (key.size() >= prefix.size() && std::string_view(key).substr(0, prefix.size()) == prefix) {
            result.emplace(key.substr(prefix.size()), value);
        }
    }
    return result;
}

std::string check_param_ids(const ParamMap& map) {
    std::unordered_map<std::string_view, size_t> by_id;
    std::unordered_map<uint32_t, std::string_view> by_hash;
    for (size_t i = 0; i < map.size(); ++i) {
        const std::string& id = map[i].id;
        // Equal ids also hash alike, so this test comes first; a hash clash below then means two
        // different ids.
        if (!by_id.emplace(id, i).second) return "duplicate parameter id: " + id;
        const auto [it, fresh] = by_hash.emplace(hash_param_id(id), id);
        if (!fresh) return "parameter ids hash alike: " + std::string(it->second) + " and " + id;
    }
    return {};
}

}  // namespace plug
