// vorlix-render: plays a short phrase through a built .clap and writes a 32-bit float stereo WAV.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "clap_host.h"
#include "render.h"
#include "wav.h"

namespace {

constexpr const char* kUsage =
    "usage: vorlix-render <path/to/Vorlix.clap> <out.wav> [--rate 48000] [--seconds 4] [--block 256]\n"
    "                     [--notes \"t_seconds:note:velocity:duration,...\"]\n"
    "  velocity is 0..1 (values above 1 are read as MIDI velocities 1..127)\n";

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

}  // namespace

int main(int argc, char** argv) {
    std::string plugin_path;
    std::string out_path;
    double rate = 48000.0;
    double seconds = 4.0;
    uint32_t block = 256;
    std::string notes_spec;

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
