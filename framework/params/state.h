#pragma once
// The saved-state format shared by both plug-in interfaces: a versioned JSON document holding every
// parameter's plain value by string id and the persisted fields. Main thread.
#include <functional>
#include <optional>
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

// The normalised value that the parameter at a map position is about to take (an editor change
// that waits for the audio thread), if any.
using WaitingValue = std::function<std::optional<float>(size_t index)>;

// Every parameter's value, or the value it is about to take where `waiting` gives one.
std::string write_state(std::string_view plugin_id, const ParamMap& map, const PersistedFields& fields,
                        const WaitingValue& waiting = {});

// Rejects truncated text, another plug-in's state and unknown versions with a message.
Result<SavedState> read_state(std::string_view plugin_id, std::string_view bytes);

// Sets every known parameter (unknown ids are ignored, missing ones keep their values) and
// asks the smoothers to jump to the restored values; every parameter counts the restore.
void apply_state_values(const ParamMap& map, const SavedState& state);

}  // namespace plug
