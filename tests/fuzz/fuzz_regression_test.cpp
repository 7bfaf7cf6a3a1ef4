// Every seed and every kept failing input of the fuzz targets still passes its target's check.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/checks.h"

namespace {

namespace fs = std::filesystem;
using vorlix::fuzz::Failure;

// Replays stored inputs through the fuzz checks as an ordinary test: each table row pairs a check
// with the folder name its inputs live under, and each file there is read whole and passed to that
// check.
struct Target {
    const char* name;
    Failure (*check)(std::span<const uint8_t>);
};

constexpr Target kTargets[] = {
    {"preset_text", vorlix::fuzz::check_preset_text},
    {"saved_state", vorlix::fuzz::check_saved_state},
    {"param_text", vorlix::fuzz::check_param_text},
};

std::vector<uint8_t> read_file(const fs::path& path) {
    // Binary mode keeps line-ending bytes unchanged on Windows, so the check gets the exact stored
    // input.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzInputs, SeedsAndKeptFailuresPassTheirChecks) {
    for (const Target& target : kTargets) {
        size_t inputs = 0;
        for (const char* folder : {"corpus", "regressions"}) {
            const fs::path dir = fs::path(VORLIX_FUZZ_DIR) / folder / target.name;
            // Either folder may be absent; the count after both loops still demands one input per
            // target.
            if (!fs::is_directory(dir)) continue;
            for (const fs::directory_entry& file : fs::directory_iterator(dir)) {
                const std::vector<uint8_t> bytes = read_file(file.path());
                const Failure failure = target.check(bytes);
                // The message, and so *failure, is evaluated only when a failure is present.
                EXPECT_FALSE(failure) << file.path().string() << ": " << *failure;
                ++inputs;
            }
        }
        EXPECT_GT(inputs, 0u) << "no inputs for " << target.name;
    }
}

}  // namespace
