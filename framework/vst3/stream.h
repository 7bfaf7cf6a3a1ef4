#pragma once
// Whole-stream reads and writes over a host's IBStream. Main thread.
#include <functional>
#include <string>
#include <string_view>

#include "framework/params/state.h"
#include "framework/vst3/com.h"

namespace plug::vst3 {

// Saved states larger than this are not ours.
inline constexpr size_t kMaxStateBytes = size_t(64) << 20;

// Reads from the stream's position to its end; false on a read error or an oversized stream.
bool read_stream(v3_bstream** stream, std::string& out);

// Writes all of `bytes`; false when the stream takes fewer.
bool write_stream(v3_bstream** stream, std::string_view bytes);

}  // namespace plug::vst3

namespace plug {
class Plugin;
}

namespace plug::vst3 {

// The plug-in's saved state, the same bytes as every other plug-in interface saves; a parameter
// with an editor change waiting (`waiting`) is saved with that change.
v3_result save_plugin_state(const Plugin& plugin, std::string_view state_id, v3_bstream** stream,
                            const WaitingValue& waiting = {});

// Restores a saved state; a short, corrupt or foreign stream is refused with kFalse and changes
// nothing. `before_apply` runs once the state is known to be good.
v3_result load_plugin_state(Plugin& plugin, std::string_view state_id, v3_bstream** stream,
                            const std::function<void()>& before_apply = {});

}  // namespace plug::vst3
