/*
 * Moves saved state between the plug-in and a host's stream, whose reads and writes may each
 * handle fewer bytes than asked. Saving builds the complete state in memory and then writes it;
 * loading reads the stream to its end and parses it before a parameter is touched. Exceptions end
 * here as result codes, because the callers answer to a host.
 */
#include "framework/vst3/stream.h"

#include <algorithm>

namespace plug::vst3 {

bool read_stream(v3_bstream** stream, std::string& out) {
    out.clear();
    if (!stream || !*stream) return false;
    v3_bstream* s = v3_cpp_obj(stream);
    char chunk[16384];
    for (;;) {
        int32_t got = 0;
        if (s->read(stream, chunk, int32_t(sizeof chunk), &got) != kOk) return false;
        if (got <= 0) return true;
        // The first test guards the append against a count larger than the buffer, the second
        // keeps the total within the limit; exactly kMaxStateBytes still passes. On failure `out`
        // may hold the part read so far.
        if (size_t(got) > sizeof chunk || out.size() + size_t(got) > kMaxStateBytes) return false;
        out.append(chunk, size_t(got));
        // Some streams stop short before their end; an empty read is the only sure end.
    }
}

bool write_stream(v3_bstream** stream, std::string_view bytes) {
    if (!stream || !*stream) return false;
    v3_bstream* s = v3_cpp_obj(stream);
    size_t done = 0;
    while (done < bytes.size()) {
        // Pieces of at most 1 MiB keep the length well inside the stream's 32-bit count.
        const int32_t want = int32_t(std::min<size_t>(bytes.size() - done, 1u << 20));
        int32_t wrote = 0;
        if (s->write(stream, const_cast<char*>(bytes.data() + done), want, &wrote) != kOk) return false;
        // A stream that reports success but takes nothing would keep this loop going for ever.
        if (wrote <= 0 || wrote > want) return false;
        done += size_t(wrote);
    }
    return true;
}

}  // namespace plug::vst3

#include "framework/params/log.h"
#include "framework/params/state.h"
#include "framework/plugin.h"

namespace plug::vst3 {

v3_result save_plugin_state(const Plugin& plugin, std::string_view state_id, v3_bstream** stream,
                            const WaitingValue& waiting) {
    try {
        const std::string bytes = write_state(state_id, plugin.param_map(), plugin.serialize_fields(), waiting);
        return write_stream(stream, bytes) ? kOk : kFalse;
    } catch (...) {
        return kOutOfMemory;
    }
}

v3_result load_plugin_state(Plugin& plugin, std::string_view state_id, v3_bstream** stream,
                            const std::function<void()>& before_apply) {
    try {
        std::string bytes;
        if (!read_stream(stream, bytes)) {
            log_warning("vst3", "state: the host's stream could not be read");
            return kFalse;
        }
        auto state = read_state(state_id, bytes);
        if (!state) {
            log_warning("vst3", state.error());
            return kFalse;
        }
        // Runs after parsing and before the first change, so a refused state never triggers it.
        if (before_apply) before_apply();
        apply_state_values(plugin.param_map(), *state);
        plugin.deserialize_fields(state->fields);
        return kOk;
    } catch (...) {
        return kOutOfMemory;
    }
}

}  // namespace plug::vst3
