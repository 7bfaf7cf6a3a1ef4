#pragma once
// Rendering factory sounds through the built plug-in binary, the way a host loads them, and the
// figures that describe each render. Used by the bank-render tool and the bank's level test.
#include <optional>
#include <string>
#include <vector>

#include "framework/params/result.h"
#include "src/presets/factory_bank.h"
#include "tools/offline_host/clap_host.h"
#include "tools/offline_host/render.h"

namespace bank_render {

// How a sound is played for one set of figures: keys struck together and held for a while.
struct Playing {
    std::vector<int> keys;
    double velocity = 0.8;
    double seconds = 2.0;  // how long the keys are held
};

// The bank's level: a C4 at velocity 0.8 held for 2 s; percussion and plucks struck (released
// after 0.25 s), as they are mostly played.
Playing level_playing(vorlix::presets::PresetCategory type);
// The loudest a single note gets: a C4 at full velocity held for 4.5 s, whatever the type.
Playing full_velocity_playing();
// A C major triad (C4, E4, G4) at velocity 0.8, held for 2 s.
Playing chord_playing();

// The notes start a moment after the sound is loaded, as a player's would, so that no parameter is
// still gliding from its previous value; each render runs on after the release so that tails can
// be timed, until the tail has stayed 40 dB down for half a second or this long after the release.
inline constexpr double kLeadInSeconds = 0.25;
inline constexpr double kTailSeconds = 4.0;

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
    offline_host::Rendered audio;  // the level render
    Figures figures;               // of the level render
    Figures full_velocity;         // of the full-velocity held note
    std::optional<Figures> chord;  // of the chord, when asked for
};

bool is_struck(vorlix::presets::PresetCategory type);

// A fresh instance of the plug-in, loaded with factory sound `number` through its parameters, then
// played as `playing` says. The sound reaches the plug-in as the editor would send it: every update
// of sound_param_updates, as host parameter values.
plug::Result<offline_host::Rendered> render_playing(const offline_host::Module& module, int number,
                                                    const Playing& playing, double sample_rate);

// The level render and the full-velocity render of one sound, and the chord when `with_chord`.
plug::Result<SoundRender> render_factory_sound(const offline_host::Module& module, int number, double sample_rate,
                                               bool with_chord = false);

// Renders factory sounds `numbers` on up to `threads` threads, each with its own instances; the
// results come back in the order asked, without their audio unless `keep_audio`.
plug::Result<std::vector<SoundRender>> render_factory_sounds(const offline_host::Module& module,
                                                             const std::vector<int>& numbers, double sample_rate,
                                                             int threads, bool keep_audio, bool with_chord = false);

// The figures of a render whose notes start at `note_start` seconds.
Figures measure_figures(const offline_host::Rendered& audio, double sample_rate, double note_start);

// One line: number, name, type, the level render's peak, RMS and decay, the full-velocity peak and,
// when rendered, the chord's peak.
std::string figures_line(const SoundRender& render);

// The median of the level renders' RMS figures (dBFS).
double median_rms_dbfs(const std::vector<SoundRender>& renders);

}  // namespace bank_render
