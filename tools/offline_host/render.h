#pragma once
// Rendering a phrase of notes through a plug-in instance, and what the result measures.
#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/params/result.h"
#include "tools/offline_host/clap_host.h"

namespace offline_host {

struct Note {
    double start = 0.0;     // seconds
    int key = 60;           // MIDI note 0..127
    double velocity = 0.8;  // 0..1
    double duration = 0.5;  // seconds
};

// A short phrase of overlapping notes for demos.
std::vector<Note> default_phrase();

// "t_seconds:note:velocity:duration,..." with velocity 0..1, or above 1 as MIDI velocity 1..127.
plug::Result<std::vector<Note>> parse_notes(std::string_view notes_text);

struct RenderSettings {
    double sample_rate = 48000.0;
    uint32_t block = 256;
    uint64_t frames = 0;
};

struct Rendered {
    std::vector<float> left;
    std::vector<float> right;
    double seconds_taken = 0.0;  // wall-clock time spent in process
};

// Activates `instance` (unless it is active), starts processing and renders `settings.frames`
// frames in blocks, each note's on and off at its exact sample.
plug::Result<Rendered> render_notes(Instance& instance, const std::vector<Note>& notes, const RenderSettings& settings);

struct Levels {
    float peak = 0.0f;  // largest absolute sample of both channels
    double rms = 0.0;   // over both channels
};
Levels measure(const Rendered& rendered);
// 20·log10(gain); -inf for silence.
double to_dbfs(double gain);

}  // namespace offline_host
