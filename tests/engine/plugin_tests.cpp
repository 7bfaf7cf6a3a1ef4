/*
 * Drives a whole plugin instance through its block call and checks the audio it writes, the
 * engine's voice state and the values shared with the editor. Apart from the test that only looks
 * at the editor link, the tests go through a Harness, which prepares a plugin before its first
 * block. Voices, pedal state and glides carry over from one block to the next, so the order of the
 * block calls inside a test is part of the case. Events carry a sample offset within their block,
 * while editor notes and reset requests wait in the link until the next block.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/editor/editor.h"
#include "framework/params/log.h"
#include "src/engine/instrument_plugin.h"
#include "tests/support/process_context.h"

namespace {

using namespace vorlix;
using korvane::params::ModDest;
using korvane::params::ModSource;

// Owns one plugin and the context handed to it, so no state passes between tests. The parameters
// get their rate and a snap request before initialize and reset run, and a test may call block()
// straight after construction.
struct Harness {
    explicit Harness(float rate = 48000.0f) {
        plug::BufferConfig config;
        config.sample_rate = rate;
        for (const auto& e : plugin->param_map()) {
            e.param->set_sample_rate(rate);
            e.param->request_snap();
        }
        plugin->initialize(config);
        plugin->reset();
    }

    // One block of `frames`; returns left and right.
    std::pair<std::vector<float>, std::vector<float>> block(uint32_t frames, std::vector<plug::NoteEvent> events = {},
                                                            bool has_tempo = false, double tempo = 120.0) {
        // The buffers start at -99, so a sample that process leaves unwritten fails a silence
        // check instead of passing as 0.
        std::vector<float> left(frames, -99.0f);
        std::vector<float> right(frames, -99.0f);
        float* channels[2] = {left.data(), right.data()};
        plug::AudioOutput out{frames, 2, channels};
        plug::EventQueue queue(events);
        plug::Transport transport{has_tempo, tempo};
        plugin->process(out, transport, queue, context);
        return {left, right};
    }

    std::unique_ptr<InstrumentPlugin> plugin = create_plugin();
    test_support::ProcessContextStub context;
};

// The offset counts samples from the start of the block, and velocity is a fraction of full scale,
// not 0 to 127.
plug::NoteEvent note_on(uint32_t at, int note, float velocity = 0.8f) {
    return {at, plug::EventType::NoteOn, 0, 0, int16_t(note), velocity};
}
plug::NoteEvent note_off(uint32_t at, int note) { return {at, plug::EventType::NoteOff, 0, 0, int16_t(note), 0.0f}; }
// Controller values run from 0 to 1 here: 1.0 on controller 64 is a fully pressed sustain pedal,
// and controller 11 is expression. The event names no key, hence kAnyNote.
plug::NoteEvent cc(uint32_t at, uint8_t controller, float value) {
    return {at, plug::EventType::Controller, 0, controller, plug::kAnyNote, value};
}

// Counts a released voice too for as long as it is still active, so tests that care about the
// release must read `released` as well.
int active_voices(const InstrumentPlugin& p) {
    int n = 0;
    for (const auto& v : p.engine().voice_states) n += v.active ? 1 : 0;
    return n;
}

TEST(Plugin, SilentWithoutNotesAndANoteStartsAtItsSample) {
    Harness h;
    auto [l0, r0] = h.block(256);
    for (float x : l0) ASSERT_EQ(x, 0.0f);
    auto [l, r] = h.block(256, {note_on(100, 69)});
    // Samples 0 to 99 must be exactly 0, since the event sits at offset 100. The peak is then
    // taken over the remaining 156 samples, as a pulse may itself begin at 0.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(l[size_t(i)], 0.0f) << i;
    float peak = 0.0f;
    for (int i = 100; i < 256; ++i) peak = std::max(peak, std::fabs(l[size_t(i)]));
    EXPECT_GT(peak, 0.0f);
    // Held notes are packed 64 to a word: note 69 is bit 5 of word 1.
    EXPECT_TRUE(h.plugin->editor_link().note_input->held.word(1) & (uint64_t(1) << (69 - 64)));
    EXPECT_EQ(h.context.announcements, 0);
}

TEST(Plugin, EditorNotesPlayAtTheNextBlockAndAreNotHeldByThePedal) {
    Harness h;
    // The pedal goes down first, so that a deferred note-off would show later in the test.
    h.block(64, {cc(0, 64, 1.0f)});
    push_note_event(*h.plugin->editor_link().note_input, pack_note_on(60, 0.7f));
    // Pushing only queues the note. No voice exists until process next runs.
    EXPECT_EQ(active_voices(*h.plugin), 0);
    h.block(64);
    EXPECT_EQ(active_voices(*h.plugin), 1);
    EXPECT_TRUE(held_note_flags(*h.plugin->editor_link().note_input)[60]);
    push_note_event(*h.plugin->editor_link().note_input, pack_note_off(60));
    h.block(64);
    // The pedal is still down, yet the voice is released: an editor note-off bypasses the deferral
    // that a host note-off gets.
    EXPECT_TRUE(h.plugin->engine().voice_states[0].released);
    EXPECT_FALSE(held_note_flags(*h.plugin->editor_link().note_input)[60]);
}

TEST(Plugin, PedalDefersHostNoteOffs) {
    Harness h;
    // The pedal goes down at sample 10 and the key comes up at 20, so the note-off finds the pedal
    // down and the voice keeps sounding. Lifting the pedal in the second block delivers the
    // release.
    h.block(64, {note_on(0, 60), cc(10, 64, 1.0f), note_off(20, 60)});
    EXPECT_FALSE(h.plugin->engine().voice_states[0].released);
    h.block(64, {cc(5, 64, 0.0f)});
    EXPECT_TRUE(h.plugin->engine().voice_states[0].released);
}

TEST(Plugin, PresetChangeAndResetRequestSilenceEveryVoiceAtTheNextBlock) {
    Harness h;
    h.plugin->engine().params->preset.set_index(3);
    h.block(64, {note_on(0, 60), note_on(0, 64)});  // the first block only records the preset
    EXPECT_EQ(active_voices(*h.plugin), 2);
    // An unchanged preset must leave the voices alone, so this block separates a real change from
    // the first recording.
    h.block(64);
    EXPECT_EQ(active_voices(*h.plugin), 2);
    h.plugin->engine().params->preset.set_index(4);
    // The change from 3 to 4 is acted on before this block renders: its samples are exactly 0,
    // with no fade-out tail.
    auto [l, r] = h.block(64);
    EXPECT_EQ(active_voices(*h.plugin), 0);
    for (float x : l) ASSERT_EQ(x, 0.0f);

    h.block(64, {note_on(0, 62)});
    // The request is a flag, not a counter, so storing true twice still leaves one request, and
    // the next block clears it.
    h.plugin->editor_link().reset_request->store(true);
    h.plugin->editor_link().reset_request->store(true);
    h.block(64);
    EXPECT_EQ(active_voices(*h.plugin), 0);
    EXPECT_FALSE(h.plugin->editor_link().reset_request->load());
    // If a second request were still pending, one of these two blocks would silence the new note.
    h.block(64, {note_on(0, 62)});
    h.block(64);
    EXPECT_EQ(active_voices(*h.plugin), 1);  // one request re-initialises once
}

TEST(Plugin, TheEditorLinkIsTheSavedZoomAndStartsWithNoVoiceAndNoRequest) {
    auto plugin = create_plugin();
    const EditorLink& link = plugin->editor_link();
    EXPECT_FALSE(link.reset_request->load());
    EXPECT_EQ(link.train_display->load(1), -1.0f);  // an editor opened before audio shows no step
    // The link and the effect parameters must share the same phases, otherwise the editor would
    // draw a rotor that the audio does not drive.
    EXPECT_EQ(link.rotor_phases, plugin->params()->fx.rotor_phases);

    // The window opens with the restored zoom, and the zoom the editor sets is what gets saved.
    plugin->deserialize_fields({{"ui-zoom", "1.25"}});
    // 1.25 and 0.75 have exact binary forms, so the zoom can be compared without a tolerance.
    EXPECT_EQ(link.window_state->user_scale.load(), 1.25f);
    link.ui_zoom->store(0.75f);
    EXPECT_EQ(plugin->serialize_fields().at("ui-zoom"), "0.75");
}

TEST(Plugin, LiveValuesFollowTheNewestVoice) {
    Harness h;
    // Note 60 is older and softer. Once note 72 starts, the published velocity must be 0.9, not
    // 0.5.
    h.block(256, {note_on(0, 60, 0.5f)});
    h.block(256, {note_on(0, 72, 0.9f)});
    h.block(4800);
    EXPECT_FLOAT_EQ(h.plugin->editor_link().source_levels->load(size_t(ModSource::Velocity)), 0.9f);
    EXPECT_FLOAT_EQ(h.plugin->editor_link().source_levels->load(size_t(ModSource::KeyTrack)), 0.2f);
    EXPECT_GT(h.plugin->editor_link().source_levels->load(size_t(ModSource::Env1)), 0.0f);
    // The LFOs are shown although no slot reads them.
    const float lfo2 = h.plugin->editor_link().source_levels->load(size_t(ModSource::Lfo2));
    EXPECT_NE(lfo2, 0.0f);
    // Another 100 ms must change the value, which tells a running LFO from one that was published
    // once and then froze.
    h.block(4800);
    EXPECT_NE(h.plugin->editor_link().source_levels->load(size_t(ModSource::Lfo2)), lfo2);
    EXPECT_GT(h.plugin->editor_link().mod_offsets->load(size_t(ModDest::Amp)), 0.0f);
    EXPECT_NEAR(h.plugin->editor_link().mod_offsets->load(size_t(ModDest::FilterCutoff)), 0.2f * 0.9f, 1e-6f);
    EXPECT_NEAR(h.plugin->editor_link().train_display->load(0), note_frequency(72), 0.01f);
    EXPECT_GE(h.plugin->editor_link().train_display->load(1), 0.0f);
    // 65535 is 0xFFFF, sixteen set bits, and a float holds it exactly.
    EXPECT_EQ(h.plugin->editor_link().train_display->load(2), 65535.0f);

    Harness idle;
    idle.plugin->engine().params->fund.set_index(2);
    // With no voice the display falls back to the fundamental setting: at 90 BPM index 2 gives 90
    // / 60 * 4 = 6 Hz, and the step stays at -1.
    idle.block(32, {}, true, 90.0);
    EXPECT_FLOAT_EQ(idle.plugin->editor_link().train_display->load(0), 90.0f / 60.0f * 4.0f);
    EXPECT_EQ(idle.plugin->editor_link().train_display->load(1), -1.0f);
    idle.plugin->engine().params->fund.set_index(0);
    idle.block(32);
    EXPECT_FLOAT_EQ(idle.plugin->editor_link().train_display->load(0), 110.0f);
}

TEST(Plugin, OutputStageScalesTheMixAndBlocksDc) {
    Harness h;
    // Expression 0 brings the output to silence with a 5 ms time constant.
    h.block(256, {note_on(0, 60, 1.0f)});
    h.block(64, {cc(0, 11, 0.0f)});
    // 5 ms at 48 kHz is 240 samples, so after 64 samples the gain is exp(-64/240), about 0.77.
    EXPECT_NEAR(h.plugin->engine().expression_gain, std::exp(-64.0f / 240.0f), 1e-3f);
    // 4800 samples are 20 time constants, which leaves about 2e-9 of the level, well under the
    // 1e-6 limit.
    h.block(4800);
    auto [l, r] = h.block(64);
    for (float x : l) EXPECT_LT(std::fabs(x), 1e-6f);
}

TEST(Plugin, PedalSourcesGlideWithFiveMillisecondTimeConstant) {
    Harness h;
    // One time constant, 240 samples, takes both values to 1 - 1/e, about 0.632.
    h.block(240, {cc(0, 64, 1.0f)});
    EXPECT_NEAR(h.plugin->engine().pedal_value, 1.0f - std::exp(-1.0f), 1e-3f);
    EXPECT_NEAR(h.plugin->engine().latch_value, 1.0f - std::exp(-1.0f), 1e-3f);
    h.block(4800, {cc(0, 64, 0.0f)});
    // The glide has to land on its target: a pure exponential would still stand near 1e-9 after 20
    // time constants. The latch ignores the pedal coming up and completes its way to 1.
    EXPECT_EQ(h.plugin->engine().pedal_value, 0.0f);
    EXPECT_EQ(h.plugin->engine().latch_value, 1.0f);
}

TEST(Plugin, ResetReleasesPedalHeldNotesAndKeepsHeldKeys) {
    Harness h;
    // 60 is held by the pedal only, 64 by its key.
    h.block(64, {note_on(0, 60), note_on(0, 64), cc(0, 64, 1.0f), note_off(1, 60)});
    // Reset clears the pedal and the filter memory but ends no voice. Note 60 had only the pedal
    // holding it, so it is released, while 64 still has its key down.
    h.plugin->reset();
    EXPECT_FALSE(h.plugin->engine().note_tracker.pedal_down);
    EXPECT_EQ(h.plugin->engine().note_tracker.held_by_pedal, (NoteBits{0, 0}));
    EXPECT_EQ(h.plugin->engine().voice_states[0].filter_l.ic1, 0.0f);
    ASSERT_EQ(active_voices(*h.plugin), 2);
    // Voices are matched by note, not by slot, so the check doesn't depend on how slots are handed
    // out.
    for (const VoiceState& v : h.plugin->engine().voice_states) {
        if (v.active) {
            EXPECT_EQ(v.released, v.note == 60) << int(v.note);
        }
    }
    const auto lit = held_note_flags(*h.plugin->editor_link().note_input);
    EXPECT_FALSE(lit[60]);
    EXPECT_TRUE(lit[64]);
}

TEST(Plugin, MonoAndEmptyBuffers) {
    Harness h;
    std::vector<float> mono(128, -5.0f);
    float* channels[1] = {mono.data()};
    std::vector<plug::NoteEvent> events = {note_on(0, 60)};
    plug::EventQueue queue(events);
    h.plugin->process({128, 1, channels}, {}, queue, h.context);
    EXPECT_NE(mono[100], -5.0f);
    plug::EventQueue empty({});
    // With no channels the pointer array is null, so process must return without reading it, both
    // for 0 frames and for 64. Nothing is asserted: finishing is the test.
    h.plugin->process({0, 0, nullptr}, {}, empty, h.context);
    h.plugin->process({64, 0, nullptr}, {}, empty, h.context);
}

TEST(Plugin, RestoringUnknownSlotFieldsWarnsPerLevel) {
    std::vector<std::string> lines;
    auto previous = plug::set_log_sink([&](plug::LogLevel, std::string_view target, std::string_view message) {
        lines.push_back(std::string(target) + ": " + std::string(message));
    });
    // Built after the sink is installed, so a message logged during construction would also break
    // the count of three.
    Harness h;
    h.plugin->deserialize_fields({{"mod_x_3", "1"}});
    // The sink holds a reference to `lines`, so the previous one goes back before the first
    // ASSERT, which could leave the test early.
    plug::set_log_sink(previous);
    ASSERT_EQ(lines.size(), 3u);
    // Each level strips its part of the name and warns in turn: mod_x_3, then x_3, then x. The
    // trailing space in the search text marks the end of the name, so "x " cannot match x_3.
    EXPECT_NE(lines[0].find("vorlix::params: Unknown serialized field name: mod_x_3 "), std::string::npos);
    EXPECT_NE(lines[1].find("korvane::params::matrix: Unknown serialized field name: x_3 "), std::string::npos);
    EXPECT_NE(lines[2].find("korvane::params::matrix: Unknown serialized field name: x "), std::string::npos);
}

}  // namespace
