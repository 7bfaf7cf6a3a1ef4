// vorlix-render: plays a short phrase through a built .clap and writes a 32-bit float stereo WAV.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/offline_host/clap_host.h"
#include "tools/offline_host/render.h"
#include "tools/offline_host/wav.h"

namespace {

constexpr const char* kUsage =
    "usage: vorlix-render <path/to/Vorlix.clap> <out.wav> [--rate 48000] [--seconds 4] [--block 256]\n"
    "                     [--notes \"t_seconds:note:velocity:duration,...\"] [--param \"Name=text\"]...\n"
    "  velocity is 0..1 (values above 1 are read as MIDI velocities 1..127); each --param sets the\n"
    "  parameter of that display name from a typed text (\"Gain=-6 dB\") before the notes play\n";

template <class T>
bool parse_arg(std::string_view text, T& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

std::string db_text(double db) {
    if (!std::isfinite(db)) return "-inf";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", db);
    return buffer;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "vorlix-render: %s\n", message.c_str());
    return 1;
}

// Sets each "Name=text" as a host does: the parameter found by its display name, the value read
// by the plug-in from the text, sent through a parameter flush.
plug::Result<plug::Ok> set_params(offline_host::Instance& instance, const std::vector<std::string>& param_texts) {
    offline_host::EventList events(256);
    for (const std::string& item : param_texts) {
        const size_t equals = item.find('=');
        if (equals == std::string::npos) return plug::Error{"--param takes \"Name=text\", got " + item};
        const std::string name = item.substr(0, equals);
        const std::string text = item.substr(equals + 1);
        std::optional<clap_id> id;
        for (uint32_t i = 0; i < instance.param_count() && !id; ++i) {
            if (const auto info = instance.param_info(i); info && name == info->name) id = info->id;
        }
        if (!id) return plug::Error{"no parameter named " + name};
        const auto value = instance.text_to_value(*id, text);
        if (!value) return plug::Error{name + " does not read \"" + text + "\""};
        events.param_value(0, *id, *value);
    }
    if (!param_texts.empty()) instance.flush_params(events);
    return plug::Ok{};
}

}  // namespace

int main(int argc, char** argv) {
    std::string plugin_path;
    std::string out_path;
    double rate = 48000.0;
    double seconds = 4.0;
    uint32_t block = 256;
    std::string notes_spec;
    std::vector<std::string> param_texts;

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--rate" && has_value) {
            if (!parse_arg(argv[++i], rate) || !(rate >= 8000.0 && rate <= 768000.0)) {
                return fail("--rate must be a sample rate between 8000 and 768000");
            }
        } else if (arg == "--seconds" && has_value) {
            if (!parse_arg(argv[++i], seconds) || !(seconds > 0.0 && seconds <= 3600.0)) {
                return fail("--seconds must be above 0 and at most 3600");
            }
        } else if (arg == "--block" && has_value) {
            if (!parse_arg(argv[++i], block) || block == 0 || block > 65536) {
                return fail("--block must be 1..65536 frames");
            }
        } else if (arg == "--notes" && has_value) {
            notes_spec = argv[++i];
        } else if (arg == "--param" && has_value) {
            param_texts.emplace_back(argv[++i]);
        } else if (!arg.empty() && arg[0] != '-' && plugin_path.empty()) {
            plugin_path = arg;
        } else if (!arg.empty() && arg[0] != '-' && out_path.empty()) {
            out_path = arg;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (plugin_path.empty() || out_path.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    std::vector<offline_host::Note> notes = offline_host::default_phrase();
    if (!notes_spec.empty()) {
        auto parsed = offline_host::parse_notes(notes_spec);
        if (!parsed) return fail(parsed.error());
        notes = std::move(*parsed);
    }

    auto module = offline_host::Module::load(plugin_path);
    if (!module) return fail(module.error());
    auto instance = offline_host::Instance::create(**module);
    if (!instance) return fail(instance.error());
    if (auto set = set_params(**instance, param_texts); !set) return fail(set.error());

    offline_host::RenderSettings settings;
    settings.sample_rate = rate;
    settings.block = block;
    settings.frames = uint64_t(std::llround(seconds * rate));
    auto rendered = offline_host::render_notes(**instance, notes, settings);
    if (!rendered) return fail(rendered.error());

    offline_host::WavData wav;
    wav.sample_rate = uint32_t(std::lround(rate));
    wav.channels = {rendered->left, rendered->right};
    if (auto written = offline_host::write_wav_float(out_path, wav); !written) return fail(written.error());

    const offline_host::Levels levels = offline_host::measure(*rendered);
    const double audio_seconds = double(settings.frames) / rate;
    std::printf("rendered %llu frames (%.3f s at %.0f Hz, %zu notes, blocks of %u) to %s\n",
                static_cast<unsigned long long>(settings.frames), audio_seconds, rate, notes.size(), block,
                out_path.c_str());
    std::printf("peak %s dBFS, RMS %s dBFS\n", db_text(offline_host::to_dbfs(levels.peak)).c_str(),
                db_text(offline_host::to_dbfs(levels.rms)).c_str());
    if (rendered->seconds_taken > 0.0) {
        std::printf("%.1fx faster than real time\n", audio_seconds / rendered->seconds_taken);
    }
    return 0;
}
