// bank-render: renders factory sounds through a built Vorlix.clap to WAV files and prints a line of
// figures for each (peak, RMS, decay, the full-velocity peak), then the bank's median RMS.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tools/bank_render/bank_render.h"
#include "tools/offline_host/wav.h"

namespace {

constexpr const char* kUsage =
    "usage: bank-render <path/to/Vorlix.clap> [<out_dir>] [--only 1,23,97] [--rate 48000] [--threads 1]\n"
    "                   [--chord]\n"
    "  Renders each factory sound (a C4 at velocity 0.8 held for 2 s; percussion and plucks struck)\n"
    "  and prints its peak, the RMS of its body and its decay time, then the peak of a C4 held for\n"
    "  4.5 s at full velocity; with --chord also the peak of a C major triad held for 2 s.\n"
    "  With <out_dir>, writes the first render as NNN_name.wav there.\n";

// Spaces and slashes become underscores, since a slash would name a directory: number 7 called
// "A/B C" gives 007_A_B_C.wav. The number keeps sounds of the same name apart.
std::string file_name(const bank_render::SoundRender& r) {
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%03d_", r.number);
    std::string name = prefix;
    for (char c : r.name) name += (c == ' ' || c == '/') ? '_' : c;
    return name + ".wav";
}

// Appends to `out` in the order given, duplicates included, and may have added some numbers before
// it returns false. An empty item, as in "1,,2", is refused, but one comma at the very end is
// accepted.
bool parse_numbers(std::string_view text, std::vector<int>& out) {
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        int value = 0;
        const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value);
        // from_chars stops at the first character it cannot use, so "12x" parses as 12; comparing
        // `end` with the item's end refuses it.
        if (error != std::errc() || end != item.data() + item.size() || value < 0 ||
            value >= vorlix::presets::kFactoryPresetCount) {
            return false;
        }
        out.push_back(value);
        // Without the npos case, npos + 1 would wrap to 0 and the last item would be parsed
        // forever.
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    }
    return true;
}

}  // namespace

// Returns 2 for wrong arguments and 1 when loading, rendering or writing fails.
int main(int argc, char** argv) {
    std::string plugin_path;
    std::string out_dir;
    std::vector<int> only;
    double rate = 48000.0;
    int threads = 1;
    bool with_chord = false;
    // An option that lacks its value fails its `i + 1 < argc` test and, as it starts with a dash,
    // falls through to the usage text.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--chord") {
            with_chord = true;
        } else if (arg == "--only" && i + 1 < argc) {
            if (!parse_numbers(argv[++i], only)) {
                // The range is spelled out here, while parse_numbers takes its limit from
                // kFactoryPresetCount; a change of the count needs this text changed too.
                std::fprintf(stderr, "bank-render: --only takes factory numbers 0..149\n");
                return 2;
            }
        } else if (arg == "--rate" && i + 1 < argc) {
            const std::string_view text = argv[++i];
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rate);
            // Written as a negated range so that "nan", which from_chars accepts, is refused as
            // well.
            if (error != std::errc() || end != text.data() + text.size() || !(rate >= 8000.0 && rate <= 384000.0)) {
                std::fprintf(stderr, "bank-render: --rate must be 8000..384000\n");
                return 2;
            }
        } else if (arg == "--threads" && i + 1 < argc) {
            const std::string_view text = argv[++i];
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), threads);
            if (error != std::errc() || end != text.data() + text.size() || threads < 1 || threads > 64) {
                std::fprintf(stderr, "bank-render: --threads must be 1..64\n");
                return 2;
            }
        } else if (!arg.empty() && arg[0] != '-' && plugin_path.empty()) {
            // The first bare argument is the plug-in and the second the output directory; a third
            // ends in the usage text.
            plugin_path = arg;
        } else if (!arg.empty() && arg[0] != '-' && out_dir.empty()) {
            out_dir = arg;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (plugin_path.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // An empty list after --only also means the whole bank.
    if (only.empty()) {
        for (int n = 0; n < vorlix::presets::kFactoryPresetCount; ++n) only.push_back(n);
    }
    // Loaded before the output directory is made, so a wrong plug-in path leaves no directory
    // behind.
    auto module = offline_host::Module::load(plugin_path);
    if (!module) {
        std::fprintf(stderr, "bank-render: %s\n", module.error().c_str());
        return 1;
    }
    if (!out_dir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(out_dir, error);
        if (error) {
            std::fprintf(stderr, "bank-render: cannot create %s: %s\n", out_dir.c_str(), error.message().c_str());
            return 1;
        }
    }

    // A few sounds at a time, one thread each; only their figures are kept.
    std::vector<bank_render::SoundRender> renders;
    // The thread count is also the batch size, which bounds the audio held at once: 10 sounds on 4
    // threads go as 4, 4 and 2. Lines appear once a whole batch is done.
    for (size_t first = 0; first < only.size(); first += size_t(threads)) {
        const std::vector<int> batch(only.begin() + long(first),
                                     only.begin() + long(std::min(only.size(), first + size_t(threads))));
        auto rendered = bank_render::render_factory_sounds(**module, batch, rate, threads, !out_dir.empty(), with_chord);
        // None of the failed batch's sounds are printed, though lines of earlier batches are
        // already out.
        if (!rendered) {
            std::fprintf(stderr, "bank-render: %s\n", rendered.error().c_str());
            return 1;
        }
        for (bank_render::SoundRender& render : *rendered) {
            std::printf("%s\n", bank_render::figures_line(render).c_str());
            // Shows progress even when stdout is a pipe or a file, which would otherwise be
            // buffered.
            std::fflush(stdout);
            if (!out_dir.empty()) {
                offline_host::WavData wav{uint32_t(rate), {render.audio.left, render.audio.right}};
                const std::string path = (std::filesystem::path(out_dir) / file_name(render)).string();
                if (auto written = offline_host::write_wav_float(path, wav); !written) {
                    std::fprintf(stderr, "bank-render: %s\n", written.error().c_str());
                    return 1;
                }
                // The render is kept for the median, which needs only its figures; its audio would
                // add up over the bank.
                render.audio = {};
            }
            renders.push_back(std::move(render));
        }
    }
    std::printf("median rms %.2f dBFS over %zu sounds\n", bank_render::median_rms_dbfs(renders), renders.size());
    return 0;
}
