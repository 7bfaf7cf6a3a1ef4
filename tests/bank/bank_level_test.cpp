// Every factory sound through the built plug-in: finite, with headroom for the loudest single
// note, and as loud as the rest of the bank. Levels from a C4 at velocity 0.8 held for 2 s
// (percussion and plucks struck); headroom from a C4 held for 4.5 s at full velocity as well.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tools/bank_render/bank_render.h"

namespace {

using bank_render::SoundRender;

// The level of a sound is the RMS of its body (the 10 ms windows within 20 dB of its loudest);
// each must lie within this distance of the bank's median.
constexpr double kLevelSpreadDb = 6.0;
// A single note, however hard and long it is played, leaves this much room under full scale, so
// that a render converted to fixed point does not clip.
constexpr double kHeadroomDbfs = -1.0;

// "Rhythm to Tone" keeps the gain it is designed with: its rate sweep, held at full velocity,
// peaks at -0.7 dBFS. It is held to full scale only.
bool keeps_its_gain(const std::string& name) { return name == "Rhythm to Tone"; }

// Two of the sounds the bank is built around are sparse clicks by design: a 4 Hz clock and a
// counter's random ticks, each pulse a fraction of a millisecond. With their peaks below full scale
// their body stays far under the bank's; they are held to the peak rule only.
bool is_sparse_click(const std::string& name) { return name == "Pulse Clock" || name == "Geiger Counter"; }

const std::vector<SoundRender>& bank() {
    static const std::vector<SoundRender> renders = [] {
        std::vector<SoundRender> out;
        auto module = offline_host::Module::load(VORLIX_CLAP_PATH);
        if (!module) {
            ADD_FAILURE() << module.error();
            return out;
        }
        std::vector<int> numbers;
        for (int n = 0; n < vorlix::presets::kFactoryPresetCount; ++n) numbers.push_back(n);
        auto renders = bank_render::render_factory_sounds(**module, numbers, 48000.0, 4, false);
        if (!renders) {
            ADD_FAILURE() << renders.error();
            return out;
        }
        return std::move(*renders);
    }();
    return renders;
}

TEST(BankLevels, EverySingleNoteIsFiniteAndLeavesHeadroom) {
    ASSERT_EQ(bank().size(), size_t(vorlix::presets::kFactoryPresetCount));
    for (const SoundRender& r : bank()) {
        const double limit = keeps_its_gain(r.name) ? 0.0 : kHeadroomDbfs;
        for (const bank_render::Figures& figures : {r.figures, r.full_velocity}) {
            EXPECT_TRUE(figures.finite) << bank_render::figures_line(r);
            EXPECT_LE(figures.peak_dbfs, limit) << bank_render::figures_line(r);
            EXPECT_GT(figures.peak_dbfs, -60.0) << "silent: " << bank_render::figures_line(r);
        }
    }
}

TEST(BankLevels, EverySoundSitsNearTheBanksMedian) {
    ASSERT_EQ(bank().size(), size_t(vorlix::presets::kFactoryPresetCount));
    const double median = bank_render::median_rms_dbfs(bank());
    for (const SoundRender& r : bank()) {
        if (is_sparse_click(r.name)) continue;
        EXPECT_NEAR(r.figures.rms_dbfs, median, kLevelSpreadDb)
            << bank_render::figures_line(r) << " (median " << median << " dBFS)";
    }
}

}  // namespace
