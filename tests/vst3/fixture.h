#pragma once
// What the test plug-in records, read by the tests through the module's `fixture_record` export.
#include <cstdint>

namespace vst3_fixture {

struct LoggedEvent {
    uint64_t at;  // sample position since the instance was created
    uint8_t type;  // plug::EventType
    uint8_t controller;
    int16_t note;
    float value;
};

struct Record {
    static constexpr int kMaxEvents = 256;
    LoggedEvent events[kMaxEvents];
    int event_count;
    int process_calls;
    int resets;
    int initializes;
    float sample_rate;
    bool has_tempo;
    double tempo;
    uint32_t last_channels;

    // The test editor.
    int editors_made;
    int editors_alive;
    uint8_t editor_api;  // plug::PluginApi
    uintptr_t editor_parent;
    uint32_t editor_width;
    uint32_t editor_height;
    double editor_scale;
    bool editor_visible;
    int editor_idles;
    uint64_t editor_instance_frames;  // what the editor's instance had processed when it was made

    // "Voices" and "Order" as the plug-in's last piece of a block began.
    int block_voices;
    int block_order;
};

using RecordFn = Record* (*)();
// Make the open editor send a gesture of the "Gain" parameter, or ask the host for a new size.
using GestureFn = void (*)(float normalized);
using ResizeFn = bool (*)(uint32_t width, uint32_t height);
// Make the open editor send one action of two changes: "Order" to `order` (0..7) and "Voices"
// to order + 1.
using ActionFn = void (*)(int order);

}  // namespace vst3_fixture
