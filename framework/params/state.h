#pragma once
// The saved-state format shared by both plug-in interfaces: a versioned JSON document holding every
// parameter's plain value by string id and the persisted fields. Main thread.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/params/param_map.h"
#include "framework/params/result.h"

namespace plug {

inline constexpr int kStateVersion = 1;

struct SavedState {
    std::vector<std::pair<std::string, float>> values;  // in the order written
    PersistedFields fields;
};

std::string write_state(std::string_view plugin_id, const ParamMap& map, const PersistedFields& fields);

// Rejects truncated text, another plug-in's state and unknown versions with a message.
Result<SavedState> read_state(std::string_view plugin_id, std::string_view bytes);

// Sets every known parameter (unknown ids are ignored, missing ones keep their values) and
// asks the smoothers to jump to the restored values.
void apply_state_values(const ParamMap& map, const SavedState& state);

}  // namespace plug
