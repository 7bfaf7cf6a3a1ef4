#pragma once
// The ordered parameter map that hosts see, its group paths, stable numeric ids and the
// persisted non-parameter fields. Main thread.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/params/param.h"

namespace plug {

struct ParamEntry {
    std::string id;
    Param* param = nullptr;
    std::string group;  // "Effects/Filter"; empty at the top level
};

using ParamMap = std::vector<ParamEntry>;

// Field key -> the field's value as JSON text.
using PersistedFields = std::map<std::string, std::string>;

// Appends a nested group's map: ids gain `prefix`, groups gain `group` in front.
void append_group(ParamMap& out, const ParamMap& inner, std::string_view prefix, std::string_view group);

// Appends element `n` (from 1) of an array of groups: ids gain "_n", groups become "`array_group` n[/...]".
void append_array_element(ParamMap& out, const ParamMap& inner, int n, std::string_view array_group);

// The entries of `fields` whose key starts with `prefix`, with the prefix removed.
PersistedFields strip_key_prefix(const PersistedFields& fields, std::string_view prefix);

// The numeric id hosts see: a stable 32-bit hash (FNV-1a) of the string id.
constexpr uint32_t hash_param_id(std::string_view id) {
    uint32_t hash = 2166136261u;
    for (char c : id) {
        hash ^= uint8_t(c);
        hash *= 16777619u;
    }
    // Reserve 0xFFFFFFFF, which both plug-in interfaces treat as "no parameter".
    return hash == 0xFFFFFFFFu ? 0x7FFFFFFFu : hash;
}

// Empty when every id is unique and hashes to a unique number; else a message naming the clash.
std::string check_param_ids(const ParamMap& map);

// Where each parameter object stands in a map, for the editor's calls that name a parameter by
// its object. Any thread once made.
class MapPositions {
public:
    explicit MapPositions(const ParamMap& map) {
        sorted_.reserve(map.size());
        for (uint32_t i = 0; i < map.size(); ++i) sorted_.emplace_back(map[i].param, i);
        std::sort(sorted_.begin(), sorted_.end());
    }
    // -1 for a parameter of another map.
    int index_of(const Param& param) const {
        const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), std::pair<const Param*, uint32_t>(&param, 0));
        return it == sorted_.end() || it->first != &param ? -1 : int(it->second);
    }

private:
    std::vector<std::pair<const Param*, uint32_t>> sorted_;  // by address
};

}  // namespace plug
