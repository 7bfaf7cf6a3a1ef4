#pragma once
// What the test fixture plug-in saw, read by the tests through the fixture's exported
// `fixture_log`. One instance at a time; written on the audio thread without allocating.
#include <cstdint>

#include "plugin.h"

namespace fixture {

inline constexpr uint32_t kMaxLoggedEvents = 2048;

struct LoggedEvent {
    plug::NoteEvent event;
    uint32_t process_call = 0;    // which process call delivered it, from 0
    uint64_t absolute_frame = 0;  // frames processed before that call + the event's offset
};

struct Log {
    uint32_t initialize_calls = 0;
    uint32_t reset_calls = 0;
    uint32_t process_calls = 0;
    float sample_rate = 0.0f;
    uint32_t min_frames = 0;
    uint32_t max_frames = 0;
    uint32_t largest_block = 0;  // the most frames one process call was given
    uint32_t last_frames = 0;
    uint32_t last_channels = 0;
    bool last_has_tempo = false;
    double last_tempo = 0.0;
    float gain_at_block_start = 0.0f;  // the smoothed "gain" before its first step in the last block
    uint64_t frames_processed = 0;
    uint32_t event_count = 0;
    LoggedEvent events[kMaxLoggedEvents];
    bool overlapped = false;  // initialize, reset and process ran at the same time
};

// Set (through the environment variable VORLIX_FIXTURE_CLASH=1) to build a map whose ids hash alike.
inline constexpr const char* kClashVariable = "VORLIX_FIXTURE_CLASH";

// The fixture writes these to its two channels on every frame.
inline constexpr float kLeftValue = 0.25f;
inline constexpr float kRightValue = -0.5f;

}  // namespace fixture

extern "C" fixture::Log* fixture_log();
