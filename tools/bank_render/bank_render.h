#pragma once
// Rendering factory sounds through the built plug-in binary, the way a host loads them, and the
// figures that describe each render. Used by the bank-render tool and the bank's level test.
#include <string>
#include <vector>

#include "clap_host.h"
#include "params/result.h"
#include "render.h"
#include "src/presets/factory_bank.h"

namespace bank_render {

// A held C4 sounds for 2 s; percussion and plucks are struck (released after a short hit).
inline constexpr int kNote = 60;
inline constexpr double kVelocity = 0.8;
inline constexpr double kHeldSeconds = 2.0;
inline constexpr double kStruckSeconds = 0.25;
// The note starts a moment after the sound is loaded, as a player's would, so that no parameter is
// still gliding from its previous value; the render runs on after it so that tails can be timed.
inline constexpr double kLeadInSeconds = 0.25;
inline constexpr double kRenderSeconds = 6.25;

struct Figures {
    bool finite = true;
    double peak_dbfs = 0.0;  // largest sample of either channel, whole render
    double rms_dbfs = 0.0;   // both channels over the body: the 10 ms windows within 20 dB of the loudest
    double decay_s = 0.0;    // from the note's start until the level stays 40 dB below its loudest 10 ms
};

struct SoundRender {
    int number = 0;
    std::string name;
    vorlix::presets::PresetCategory type{};
    bool struck = false;
    offline_host::Rendered audio;
    Figures figures;
};

bool is_struck(vorlix::presets::PresetCategory type);

// A fresh instance of the plug-in, loaded with factory sound `number` through its parameters, then
// played. The sound reaches the plug-in as the editor would send it: every update of
// sound_param_updates, as host parameter values.
plug::Result<SoundRender> render_factory_sound(const offline_host::Module& module, int number, double sample_rate);

// The figures of a render whose note starts at `note_start` seconds.
// Renders factory sounds `numbers` on up to `threads` threads, each with its own instance; the
// results come back in the order asked, without their audio unless `keep_audio`.
plug::Result<std::vector<SoundRender>> render_factory_sounds(const offline_host::Module& module,
                                                             const std::vector<int>& numbers, double sample_rate,
                                                             int threads, bool keep_audio);

Figures measure_figures(const offline_host::Rendered& audio, double sample_rate, double note_start);

// One line: number, name, type, peak, RMS and decay.
std::string figures_line(const SoundRender& render);

// The median of the RMS figures (dBFS).
double median_rms_dbfs(const std::vector<SoundRender>& renders);

}  // namespace bank_render
