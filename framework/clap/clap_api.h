#pragma once
// The CLAP declarations the adapter builds on. The headers are an older copy without clap.h,
// so the parts used are included one by one; what that copy lacks is declared here with the
// values of the published interface.
#include <clap/entry.h>
#include <clap/events.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <clap/host.h>
#include <clap/plugin-factory.h>
#include <clap/plugin.h>
#include <clap/process.h>
#include <clap/stream.h>

namespace plug::clap_adapter {

// The interface version the plug-in declares to hosts.
inline constexpr clap_version_t kClapVersion = {1, 2, 2};

// Parameter flag of later interface versions: the stepped values are an enumeration.
inline constexpr clap_param_info_flags kParamIsEnum = 1u << 16;

}  // namespace plug::clap_adapter
