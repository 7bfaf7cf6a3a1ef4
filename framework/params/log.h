#pragma once
// The framework's logger. Main and GUI threads only: never called from the audio thread.
#include <functional>
#include <string_view>

namespace plug {

enum class LogLevel { Info, Warning, Error };

using LogSink = std::function<void(LogLevel, std::string_view target, std::string_view message)>;

void log(LogLevel level, std::string_view target, std::string_view message);
inline void log_warning(std::string_view target, std::string_view message) {
    log(LogLevel::Warning, target, message);
}

// Replaces where log lines go (stderr by default); returns the previous sink. For tests and hosts.
LogSink set_log_sink(LogSink sink);

}  // namespace plug
