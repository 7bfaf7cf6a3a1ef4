/*
 * Plays factory sounds through fresh plug-in instances and reduces the audio to level and decay
 * figures. render_factory_sounds shares the asked numbers out among threads; for each one
 * render_factory_sound calls render_playing for the level, the full velocity and perhaps the
 * chord, and passes the audio to measure_figures. Both of those work on the same 10 ms windows and
 * the same 40 dB limit: render_playing stops early only where measure_figures would find nothing
 * more, so a change to the windows or the limit belongs in both.
 */
#include "tools/bank_render/bank_render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <optional>
#include <thread>
#include <unordered_map>

#include "framework/clap/param_values.h"
#include "src/params/instrument_params.h"
#include "src/presets/apply_sound.h"

namespace bank_render {

using vorlix::presets::PresetCategory;

namespace {

// A MIDI key number; the chord adds 4 and 7 semitones to it, which gives keys 60, 64 and 67.
constexpr int kMiddleC = 60;

}  // namespace

bool is_struck(PresetCategory type) { return type == PresetCategory::Percussion || type == PresetCategory::Pluck; }

// The values fill Playing by position. Velocity and seconds are both doubles, so swapping those
// fields would still compile and change how sounds are played.
Playing level_playing(PresetCategory type) { return {{kMiddleC}, 0.8, is_struck(type) ? 0.25 : 2.0}; }

Playing full_velocity_playing() { return {{kMiddleC}, 1.0, 4.5}; }

Playing chord_playing() { return {{kMiddleC, kMiddleC + 4, kMiddleC + 7}, 0.8, 2.0}; }

// Both channels must be equally long, since the left one's length bounds the reads of both. Audio
// shorter than one window has a peak but no energy, so its RMS comes from 0 and its decay is 0.
Figures measure_figures(const offline_host::Rendered& audio, double sample_rate, double note_start) {
    Figures figures;
    const size_t frames = audio.left.size();
    float peak = 0.0f;
    for (const auto* channel : {&audio.left, &audio.right}) {
        for (float x : *channel) {
            if (!std::isfinite(x)) figures.finite = false;
            // std::max keeps its first argument when the comparison fails, so a NaN leaves the
            // peak as it was, while an infinity becomes the peak. The finite flag records both.
            peak = std::max(peak, std::abs(x));
        }
    }
    figures.peak_dbfs = offline_host::to_dbfs(peak);

    // Energy per 10 ms window, both channels.
    const size_t window = std::max<size_t>(1, size_t(0.01 * sample_rate));
    std::vector<double> energy;
    // Only whole windows count: 1000 frames at 48 kHz give windows at 0 and 480, and the last 40
    // frames reach the peak but not the RMS or the decay.
    for (size_t start = 0; start + window <= frames; start += window) {
        double sum = 0.0;
        for (size_t i = start; i < start + window; ++i) {
            sum += double(audio.left[i]) * audio.left[i] + double(audio.right[i]) * audio.right[i];
        }
        energy.push_back(sum);
    }
    const double loudest = energy.empty() ? 0.0 : *std::max_element(energy.begin(), energy.end());

    // The body: the windows within 20 dB of the loudest, wherever they lie. Silence between hits
    // and the quiet end of a tail are not part of a sound's level.
    double body = 0.0;
    size_t body_windows = 0;
    size_t last = 0;
    for (size_t w = 0; w < energy.size(); ++w) {
        // Energies are squares, so 20 dB is a factor of 100: with the loudest at 50, a window of
        // 0.5 still counts and one of 0.4 does not. In pure silence each window passes with 0, and
        // the RMS stays 0.
        if (energy[w] >= loudest * 0.01) {
            body += energy[w];
            ++body_windows;
        }
        // One past the last loud window, so the decay runs to that window's end. The comparison is
        // strict so that silence, 0 against 0, leaves it at 0.
        if (energy[w] > loudest * 1e-4) last = w + 1;  // within 40 dB
    }
    // Each window holds 2 * window samples. A constant 0.5 on both channels at 48 kHz gives 240
    // per window, and 240 / 960 is 0.25, whose root is 0.5.
    figures.rms_dbfs = offline_host::to_dbfs(body_windows ? std::sqrt(body / double(2 * window * body_windows)) : 0.0);
    // With 150 windows of 480 frames at 48 kHz the sound ends at 1.5 s; a note start of 0.25 s
    // leaves 1.25 s. Silence would come out negative, hence the clamp.
    figures.decay_s = std::max(0.0, double(last * window) / sample_rate - note_start);
    return figures;
}

plug::Result<offline_host::Rendered> render_playing(const offline_host::Module& module, int number,
                                                    const Playing& playing, double sample_rate) {
    using namespace vorlix::presets;
    const FactoryPreset preset = factory_preset(number);
    const std::string name(factory_preset_name(preset));
    auto instance = offline_host::Instance::create(module);
    if (!instance) return plug::Error{name + ": " + instance.error()};

    // The updates name parameters of a local set; hosts address them by the map's ids.
    vorlix::params::InstrumentParams local;
    // Keyed by address, so the updates must be made from this same `local`, and it has to outlive
    // the loop below.
    std::unordered_map<const plug::Param*, std::string> ids;
    for (const plug::ParamEntry& entry : vorlix::params::param_map(local)) ids[entry.param] = entry.id;
    offline_host::EventList events(256);
    for (const auto& update : sound_param_updates(local, factory_sound(preset), uint8_t(number))) {
        const auto id = ids.find(update.target);
        // Leaving the update out would measure a different sound under this name, so the whole
        // render fails instead.
        if (id == ids.end()) return plug::Error{name + ": an update names a parameter outside the map"};
        events.param_value(0, plug::hash_param_id(id->second),
                           plug::clap_adapter::to_clap_value(*update.target, update.normalized));
    }
    (*instance)->flush_params(events);

    // The notes with half a second after their release, then half seconds until the tail has
    // stayed 40 dB under the loudest 10 ms for a whole half second (what follows can change no
    // figure) or the tail is at its longest.
    std::vector<offline_host::Note> notes;
    for (int key : playing.keys) notes.push_back({kLeadInSeconds, key, playing.velocity, playing.seconds});
    offline_host::RenderSettings settings;
    settings.sample_rate = sample_rate;
    // For a note held 2 s this is 2.75 s, or 132000 frames at 48 kHz; the limit below is then 6.25
    // s, or 300000 frames.
    settings.frames = uint64_t((kLeadInSeconds + playing.seconds + 0.5) * sample_rate);
    const uint64_t total = uint64_t((kLeadInSeconds + playing.seconds + kTailSeconds) * sample_rate);
    const uint64_t chunk = uint64_t(0.5 * sample_rate);
    const size_t window = std::max<size_t>(1, size_t(0.01 * sample_rate));
    offline_host::Rendered audio;
    double loudest = 0.0;
    while (true) {
        auto part = offline_host::render_notes(**instance, notes, settings);
        if (!part) return plug::Error{name + ": " + part.error()};
        // The notes belong to the first part only. Later parts go on with the same instance and
        // would strike them again if they were still listed.
        notes.clear();
        double part_loudest = 0.0;
        for (size_t start = 0; start + window <= part->left.size(); start += window) {
            double sum = 0.0;
            for (size_t i = start; i < start + window; ++i) {
                sum += double(part->left[i]) * part->left[i] + double(part->right[i]) * part->right[i];
            }
            part_loudest = std::max(part_loudest, sum);
        }
        audio.left.insert(audio.left.end(), part->left.begin(), part->left.end());
        audio.right.insert(audio.right.end(), part->right.begin(), part->right.end());
        // The size test holds back the first part, which contains the notes, from ending the loop.
        // The part is compared with the loudest window before it, so this has to come before
        // `loudest` is updated. A silent sound stops after its second part, as 0 <= 0.
        const bool faded = audio.left.size() > settings.frames && part_loudest <= loudest * 1e-4;
        loudest = std::max(loudest, part_loudest);
        if (faded || audio.left.size() >= total) break;
        // The last part is cut short where a full half second would pass the limit.
        settings.frames = std::min<uint64_t>(chunk, total - audio.left.size());
    }
    return audio;
}

// The first render that fails ends the sound, and what was already measured is dropped with it.
// Only the level render's audio is kept; the others are reduced to figures.
plug::Result<SoundRender> render_factory_sound(const offline_host::Module& module, int number, double sample_rate,
                                               bool with_chord) {
    using namespace vorlix::presets;
    SoundRender render;
    render.number = number;
    const FactoryPreset preset = factory_preset(number);
    render.name = std::string(factory_preset_name(preset));
    render.type = factory_preset_category(preset);
    render.struck = is_struck(render.type);

    auto level = render_playing(module, number, level_playing(render.type), sample_rate);
    if (!level) return plug::Error{level.error()};
    render.audio = std::move(*level);
    render.figures = measure_figures(render.audio, sample_rate, kLeadInSeconds);

    const auto full = render_playing(module, number, full_velocity_playing(), sample_rate);
    if (!full) return plug::Error{full.error()};
    render.full_velocity = measure_figures(*full, sample_rate, kLeadInSeconds);

    if (with_chord) {
        const auto chord = render_playing(module, number, chord_playing(), sample_rate);
        if (!chord) return plug::Error{chord.error()};
        render.chord = measure_figures(*chord, sample_rate, kLeadInSeconds);
    }
    return render;
}

plug::Result<std::vector<SoundRender>> render_factory_sounds(const offline_host::Module& module,
                                                             const std::vector<int>& numbers, double sample_rate,
                                                             int threads, bool keep_audio, bool with_chord) {
    // One slot per asked number, made before any thread starts. Workers write only their own slot
    // and the vector never grows, so no lock is needed.
    std::vector<std::optional<plug::Result<SoundRender>>> results(numbers.size());
    std::atomic<size_t> next{0};
    const auto work = [&] {
        // The atomic counter gives each index to one worker. A worker comes back for the next when
        // it is done, so a long tail delays only its own thread.
        for (size_t i = next++; i < numbers.size(); i = next++) {
            auto render = render_factory_sound(module, numbers[i], sample_rate, with_chord);
            // Dropped before the result is stored, so that the audio of the whole list never piles
            // up in memory.
            if (render && !keep_audio) render->audio = {};
            results[i].emplace(std::move(render));
        }
    };
    std::vector<std::thread> pool;
    // Counts from 1 because the calling thread works too: 4 threads means 3 in the pool, and 0 or
    // less leaves just the caller.
    for (int t = 1; t < std::max(threads, 1); ++t) pool.emplace_back(work);
    work();
    for (std::thread& thread : pool) thread.join();

    std::vector<SoundRender> renders;
    for (auto& result : results) {
        // After the joins every slot is filled. The error returned is the first in the order
        // asked, not the first to happen, and the finished renders are dropped.
        if (!*result) return plug::Error{result->error()};
        renders.push_back(std::move(**result));
    }
    return renders;
}

std::string figures_line(const SoundRender& r) {
    char line[256];
    int used = std::snprintf(line, sizeof line,
                             "%3d  %-20s %-10s %-6s peak %7.2f dBFS  rms %7.2f dBFS  decay %5.2f s  "
                             "full-velocity held peak %7.2f dBFS",
                             r.number, r.name.c_str(), std::string(vorlix::presets::preset_category_word(r.type)).c_str(),
                             r.struck ? "struck" : "held", r.figures.peak_dbfs, r.figures.rms_dbfs, r.figures.decay_s,
                             r.full_velocity.peak_dbfs);
    // snprintf returns the length it wanted, not what it wrote. The check keeps the remaining size
    // from wrapping around when a long name has already filled the buffer.
    if (r.chord && used > 0 && size_t(used) < sizeof line) {
        used += std::snprintf(line + used, sizeof line - size_t(used), "  chord peak %7.2f dBFS", r.chord->peak_dbfs);
    }
    // Covers all renders of the sound, and the mark is added outside the buffer so that truncation
    // cannot hide it.
    const bool finite = r.figures.finite && r.full_velocity.finite && (!r.chord || r.chord->finite);
    return std::string(line) + (finite ? "" : "  NOT FINITE");
}

double median_rms_dbfs(const std::vector<SoundRender>& renders) {
    std::vector<double> values;
    for (const SoundRender& r : renders) values.push_back(r.figures.rms_dbfs);
    // No renders give 0, which cannot be told from a real median of 0 dBFS; it also guards the
    // indexing below.
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    // An even count averages the middle two: -20, -18, -14 and -10 give -16.
    return values.size() % 2 ? values[mid] : 0.5 * (values[mid - 1] + values[mid]);
}

}  // namespace bank_render
