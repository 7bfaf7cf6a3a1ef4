#pragma once
// The process context a host hands the plug-in with each block, for tests and benchmarks that
// call the plug-in directly: it holds the latency and counts the plug-in's requests to announce it.
#include "framework/plugin.h"

namespace test_support {

class ProcessContextStub final : public plug::ProcessContext {
public:
    plug::LatencyHolder& latency() override { return latency_; }
    void request_latency_announcement() override { ++announcements; }
    int announcements = 0;

private:
    plug::LatencyHolder latency_;
};

}  // namespace test_support
