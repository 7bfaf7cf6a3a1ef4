/*
 * Sends each log line to the installed sink, or to stderr while none is set. Logging and swapping
 * the sink share one mutex, held while the sink runs, so a sink must not call back into either.
 */
#include "framework/params/log.h"

#include <cstdio>
#include <mutex>

namespace plug {
namespace {

std::mutex& sink_mutex() {
    static std::mutex m;
    return m;
}

LogSink& current_sink() {
    static LogSink sink;
    return sink;
}

const char* level_name(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "INFO";
        case LogLevel::Warning: return "WARN";
        case LogLevel::Error: return "ERROR";
    }
    return "";
}

}  // namespace

void log(LogLevel level, std::string_view target, std::string_view message) {
    std::lock_guard lock(sink_mutex());
    if (current_sink()) {
        current_sink()(level, target, message);
        return;
    }
    // A string_view need not be null-terminated, so its length is passed as the precision.
    std::fprintf(stderr, "[%s %.*s] %.*s\n", level_name(level), int(target.size()), target.data(),
                 int(message.size()), message.data());
}

LogSink set_log_sink(LogSink sink) {
    std::lock_guard lock(sink_mutex());
    std::swap(sink, current_sink());
    return sink;
}

}  // namespace plug
