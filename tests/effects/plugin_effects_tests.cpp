// The effects as a host meets them: through the plug-in object's process.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/engine/instrument_plugin.h"
#include "tests/support/process_context.h"

namespace {

using namespace vorlix;
namespace fxp = korvane::params::fx;

// Plays short passages through a complete plug-in at 48 kHz and checks reported latency, output
// bounds, chain order and modulation. Constructing a Host gives every parameter the sample rate,
// then initializes and resets the plug-in, so a test can set parameters and render at once.
// Plug-in and context state carries over from one block call to the next, which is why runs that
// must be independent each build their own Host.
struct Host {
    Host() {
        plug::BufferConfig config;
        config.sample_rate = 48000.0f;
        for (const auto& e : plugin->param_map()) e.param->set_sample_rate(48000.0f);
        plugin->initialize(config);
        plugin->reset();
    }

    // An unknown id records a failure and yields the first parameter, so the caller still gets a
    // valid reference and the test runs on.
    plug::Param& param(const std::string& id) {
        for (const auto& e : plugin->param_map()) {
            if (e.id == id) return *e.param;
        }
        ADD_FAILURE() << id;
        return *plugin->param_map().front().param;
    }

    // Returns both channels in one vector, all of left and then all of right: 256 frames give 512
    // samples. Checks over the result therefore cover both sides.
    std::vector<float> block(uint32_t frames, std::vector<plug::NoteEvent> events = {}) {
        std::vector<float> left(frames), right(frames);
        float* channels[2] = {left.data(), right.data()};
        plug::EventQueue queue(events);
        plugin->process({frames, 2, channels}, {true, 120.0}, queue, context);
        // Must follow process, because growing left can move its storage and leave channels[0]
        // dangling.
        left.insert(left.end(), right.begin(), right.end());
        return left;
    }

    // Initialized before the constructor body runs, which already uses it.
    std::unique_ptr<InstrumentPlugin> plugin = create_plugin();
    test_support::ProcessContextStub context;
};

plug::NoteEvent note_on(int note) { return {0, plug::EventType::NoteOn, 0, 0, int16_t(note), 0.9f}; }

// Kept in the same order as kOns, since one index picks an effect's mix and its switch.
const char* const kMixes[] = {"fx_filter_mix", "fx_dist_mix", "fx_chorus_mix", "fx_flanger_mix",
                              "fx_delay_mix",  "fx_reverb_mix", "fx_eq_mix",   "fx_rotary_mix"};
const char* const kOns[] = {"fx_filter_on", "fx_dist_on", "fx_chorus_on", "fx_flanger_on",
                            "fx_delay_on",  "fx_reverb_on", "fx_eq_on",   "fx_rotary_on"};

TEST(PluginEffects, DistortionLatencyIsReportedOnceOnEachChange) {
    Host host;
    host.block(64);
    EXPECT_EQ(host.context.latency().get(), 0u);
    host.param("fx_dist_on").set_normalized(1.0f);
    host.block(64);
    // A second block with the switch unchanged must add no announcement, so the count below stays
    // at 1.
    host.block(64);
    EXPECT_EQ(host.context.latency().get(), 31u);
    EXPECT_EQ(host.context.announcements, 1);
    host.param("fx_dist_on").set_normalized(0.0f);
    host.block(64);
    EXPECT_EQ(host.context.latency().get(), 0u);
    EXPECT_EQ(host.context.announcements, 2);
}

TEST(PluginEffects, EveryEffectStaysFiniteAndBoundedAtItsExtremes) {
    for (size_t k = 0; k < 8; ++k) {
        for (float extreme : {0.0f, 1.0f}) {
            Host host;
            for (const auto& e : host.plugin->param_map()) {
                const bool effect = e.id.rfind("fx_", 0) == 0 && !e.param->hidden();
                // Switches are skipped here, so the extreme value does not turn the other effects
                // on or off.
                if (effect && e.id.find("_on") == std::string::npos) e.param->set_normalized(extreme);
            }
            host.param(kOns[k]).set_normalized(1.0f);
            // Overrides the extreme just written, as a mix of 0 would hide the effect under test.
            host.param(kMixes[k]).set_normalized(1.0f);
            auto out = host.block(256, {note_on(60), note_on(67)});
            // With the first block this makes 41 blocks, 10496 frames or about 0.22 s, for each
            // effect and extreme.
            for (int b = 0; b < 40; ++b) {
                const auto more = host.block(256);
                out.insert(out.end(), more.begin(), more.end());
            }
            for (float v : out) {
                ASSERT_TRUE(std::isfinite(v)) << kOns[k] << " at " << extreme;
                ASSERT_LE(std::fabs(v), 4.0f) << kOns[k] << " at " << extreme;
            }
        }
    }
}

TEST(PluginEffects, ReorderingTheChainChangesTheOutput) {
    std::vector<float> outputs[2];
    for (int k = 0; k < 2; ++k) {
        Host host;
        // Full drive makes the distortion strongly nonlinear, so distorting a note before echoing
        // it differs from distorting the note and its echoes together. Two linear, unmodulated
        // effects could be swapped without an audible change.
        host.param("fx_dist_on").set_normalized(1.0f);
        host.param("fx_dist_mix").set_normalized(1.0f);
        host.param("fx_dist_drive").set_normalized(1.0f);
        host.param("fx_delay_on").set_normalized(1.0f);
        host.param("fx_delay_mix").set_normalized(0.5f);
        host.param("fx_delay_fb").set_normalized(0.7f);
        if (k == 1) {
            // Delay first, then the Distortion.
            host.param("fx_kind_1").set_plain(5.0f);
            host.param("fx_kind_2").set_plain(2.0f);
        }
        outputs[k] = host.block(256, {note_on(57)});
        for (int b = 0; b < 60; ++b) {
            const auto more = host.block(256);
            outputs[k].insert(outputs[k].end(), more.begin(), more.end());
        }
    }
    double diff = 0.0;
    for (size_t i = 0; i < outputs[0].size(); ++i) diff += std::fabs(outputs[0][i] - outputs[1][i]);
    // The mean difference per sample, over both channels, keeps the threshold independent of how
    // many blocks are rendered.
    EXPECT_GT(diff / double(outputs[0].size()), 1e-4);
}

TEST(PluginEffects, ModWheelMovesAnEffectWithNoVoiceSounding) {
    Host host;
    host.param("fx_filter_on").set_normalized(1.0f);
    host.param("fx_filter_mix").set_normalized(1.0f);
    // Starts at 20 Hz, so only the modulation can bring the cutoff to the 20000 expected below.
    host.param("fx_filter_cutoff").set_plain(20.0f);
    host.param("mod_src_1").set_plain(float(korvane::params::ModSource::ModWheel));
    host.param("mod_dst_1").set_plain(float(korvane::params::ModDest::FxFilterCutoff));
    host.param("mod_amt_1").set_plain(1.0f);
    // Sends the wheel at full value and no note, so the modulation has to reach the effect without
    // a voice to carry it.
    host.block(256, {{0, plug::EventType::Controller, 0, 1, plug::kAnyNote, 1.0f}});
    host.block(256);
    // The Filter's left channel saw its cutoff at the top of the range.
    EXPECT_FLOAT_EQ(host.plugin->engine().fx_chain.filter[0].cached_cutoff, 20000.0f);
}

}  // namespace
