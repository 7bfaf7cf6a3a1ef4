#include "tools/offline_host/render.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>

namespace offline_host {
namespace {

std::optional<double> parse_number(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::vector<Note> default_phrase() {
    // A minor arpeggio that overlaps, then a chord: several voices at once, releases at different times.
    return {
        {0.00, 48, 0.85, 1.60}, {0.25, 55, 0.70, 1.30}, {0.50, 60, 0.75, 1.10}, {0.75, 63, 0.70, 1.40},
        {1.50, 67, 0.90, 0.60}, {2.10, 51, 0.80, 1.50}, {2.10, 58, 0.65, 1.50}, {2.10, 62, 0.65, 1.50},
    };
}

plug::Result<std::vector<Note>> parse_notes(std::string_view notes_text) {
    std::vector<Note> notes;
    while (!notes_text.empty()) {
        const size_t comma = notes_text.find(',');
        const std::string_view item = notes_text.substr(0, comma);
        notes_text = comma == std::string_view::npos ? std::string_view{} : notes_text.substr(comma + 1);
        if (item.find_first_not_of(' ') == std::string_view::npos) continue;

        double fields[4];
        std::string_view rest = item;
        for (int i = 0; i < 4; ++i) {
            const size_t colon = rest.find(':');
            if ((i < 3) == (colon == std::string_view::npos)) {
                return plug::Error{"notes: expected time:note:velocity:duration, got \"" + std::string(item) + "\""};
            }
            const auto value = parse_number(rest.substr(0, colon));
            if (!value) return plug::Error{"notes: not a number in \"" + std::string(item) + "\""};
            fields[i] = *value;
            rest = i < 3 ? rest.substr(colon + 1) : std::string_view{};
        }
        Note note{fields[0], int(fields[1]), fields[2], fields[3]};
        if (note.start < 0.0 || note.duration <= 0.0 || fields[1] != double(note.key) || note.key < 0 ||
            note.key > 127 || note.velocity < 0.0 || note.velocity > 127.0) {
            return plug::Error{"notes: out of range in \"" + std::string(item) + "\""};
        }
        if (note.velocity > 1.0) note.velocity /= 127.0;
        notes.push_back(note);
    }
    return notes;
}

plug::Result<Rendered> render_notes(Instance& instance, const std::vector<Note>& notes,
                                    const RenderSettings& settings) {
    if (!(settings.sample_rate > 0.0) || settings.block == 0) return plug::Error{"render: bad rate or block size"};
    if (!instance.active() && !instance.activate(settings.sample_rate, 1, settings.block)) {
        return plug::Error{"render: the plug-in refused to activate"};
    }
    if (!instance.processing() && !instance.start_processing()) {
        return plug::Error{"render: the plug-in refused to start processing"};
    }

    struct Timed {
        uint64_t frame;
        bool on;
        int16_t key;
        double velocity;
    };
    std::vector<Timed> timeline;
    for (const Note& note : notes) {
        const auto on = uint64_t(std::llround(note.start * settings.sample_rate));
        const auto off = std::max(on + 1, uint64_t(std::llround((note.start + note.duration) * settings.sample_rate)));
        timeline.push_back({on, true, int16_t(note.key), note.velocity});
        timeline.push_back({off, false, int16_t(note.key), 0.0});
    }
    std::stable_sort(timeline.begin(), timeline.end(), [](const Timed& a, const Timed& b) { return a.frame < b.frame; });

    Rendered out;
    out.left.assign(settings.frames, 0.0f);
    out.right.assign(settings.frames, 0.0f);
    EventList events(timeline.size() + 16);
    size_t next = 0;
    clap_event_transport_t transport{};
    transport.header = {sizeof transport, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO;
    transport.tempo = 120.0;

    for (uint64_t done = 0; done < settings.frames;) {
        const auto frames = uint32_t(std::min<uint64_t>(settings.block, settings.frames - done));
        events.clear();
        while (next < timeline.size() && timeline[next].frame < done + frames) {
            const Timed& t = timeline[next++];
            const auto offset = uint32_t(t.frame > done ? t.frame - done : 0);
            if (t.on) {
                events.note_on(offset, t.key, t.velocity);
            } else {
                events.note_off(offset, t.key);
            }
        }
        float* channels[2] = {out.left.data() + done, out.right.data() + done};
        const auto start = std::chrono::steady_clock::now();
        const clap_process_status status = instance.process(channels, frames, &events, &transport);
        out.seconds_taken += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status == CLAP_PROCESS_ERROR) return plug::Error{"render: the plug-in reported a processing error"};
        instance.run_main_thread_callback();
        done += frames;
    }
    return out;
}

Levels measure(const Rendered& rendered) {
    Levels levels;
    double sum = 0.0;
    for (const auto* channel : {&rendered.left, &rendered.right}) {
        for (float sample : *channel) {
            levels.peak = std::max(levels.peak, std::abs(sample));
            sum += double(sample) * double(sample);
        }
    }
    const size_t count = rendered.left.size() + rendered.right.size();
    levels.rms = count ? std::sqrt(sum / double(count)) : 0.0;
    return levels;
}

double to_dbfs(double gain) {
    return gain > 0.0 ? 20.0 * std::log10(gain) : -std::numeric_limits<double>::infinity();
}

}  // namespace offline_host
