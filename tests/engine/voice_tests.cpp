/*
 * Plays single voices one frame at a time at a fixed rate and checks their pitch, level, panning
 * and lifetime, then the rules for which voice a new note takes. A test builds a note start and a
 * frame of settings, puts the note into a voice, and renders; the voice state carries pitch,
 * envelopes and fades from frame to frame, while the frame holds settings a test may change
 * between renders. Tests that steal or choke work on a whole array of voices, which has to be
 * filled with idle voices before notes are assigned. Note stamps matter throughout: they give a
 * voice's age and also fix its random values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "src/engine/voice.h"
#include "src/engine/voice_allocation.h"
#include "tests/engine/engine_test_util.h"

namespace {

using namespace vorlix;
using korvane::params::EnvStage;
using korvane::params::ModDest;
using korvane::params::ModSlotValues;
using korvane::params::ModSource;

// The expected limits and lengths below scale with this rate: a quarter of it is 11025 Hz, 0.45 of
// it is 19845 Hz, and 3 ms is 132.3 frames.
constexpr float kSr = 44100.0f;

VoiceFrame default_frame() {
    VoiceFrame f;
    f.sample_rate = kSr;
    f.formants[0] = {true, 392.0f, 1.0f, 0.0f};
    f.formants[1] = {true, 640.0f, 0.5011872f, 0.3f};
    f.formants[2] = {false, 1180.0f, 0.3548134f, -0.3f};
    // Three cents up and three down, so the two factors are reciprocal; tests that compare the
    // channels set both to 1.
    f.detune_up = std::exp2(3.0f / 1200.0f);
    f.detune_down = std::exp2(-3.0f / 1200.0f);
    ModSlots slots{};
    // A voice is heard only through a routing to Amp, so the default frame sends envelope 1 there
    // at full amount. A test that sets its own slots replaces this one and has to add it again to
    // hear anything.
    slots[0] = {1.0f, uint8_t(ModDest::Amp), korvane::params::kNoVia, uint8_t(ModSource::Env1), false, false};
    set_mod_slots(f, slots);
    return f;
}

// The curved velocity is fixed at 1 whatever velocity is passed, so levels here do not depend on
// the velocity curve. Two notes with equal arguments play identically; change the stamp to get
// different random values.
NoteStart note(uint8_t n, uint64_t stamp, float velocity = 0.8f) {
    NoteStart s;
    s.note = n;
    s.stamp = stamp;
    s.velocity = velocity;
    s.curved_velocity = 1.0f;
    return s;
}

// What the voice publishes goes into a fresh object that is dropped after the frame, so tests
// judge only the returned sample and the voice's own state.
StereoSample render(VoiceState& v, const VoiceFrame& f) {
    VoicePublish none;
    return render_voice(v, f, none);
}

TEST(Voice, KeyModeRatesFollowNoteOctaveAndBounds) {
    struct Case {
        uint8_t note;
        float octave_factor;
        float expected;
    };
    // Note 0 is about 8.18 Hz, and ten octaves down that is 0.008 Hz, below the floor of 0.05 Hz.
    // Note 120 is about 8372 Hz and still fits under 11025 Hz, so it passes unchanged, while 127
    // and the out-of-range 255 end at the upper bound.
    const Case cases[] = {
        {69, 1.0f, 440.0f},
        {57, 1.0f, 220.0f},
        {69, std::exp2(-10.0f), 440.0f / 1024.0f},
        {0, std::exp2(-10.0f), 0.05f},        // clamped up
        {120, 1.0f, note_frequency(120)},
        {127, 1.0f, 0.25f * kSr},             // 12544 Hz lies above a quarter of the rate
        {255, 1.0f, 0.25f * kSr},
    };
    for (const Case& c : cases) {
        VoiceState v = idle_voice();
        start_voice(v, note(c.note, 1));
        VoiceFrame f = default_frame();
        f.octave_factor = c.octave_factor;
        render(v, f);
        EXPECT_NEAR(v.rate_hz, c.expected, c.expected * 1e-5f) << int(c.note);
    }
}

TEST(Voice, FreeAndSyncModesAndBadBases) {
    // One voice is kept through the whole test, because each bad base must fall back on the
    // frequency left by the step before it.
    VoiceState v = idle_voice();
    start_voice(v, note(60, 1));
    VoiceFrame f = default_frame();
    f.fund = params::FundMode::Free;
    f.free_rate = 8.0f;
    render(v, f);
    EXPECT_FLOAT_EQ(v.rate_hz, 8.0f);
    f.fund = params::FundMode::Sync;
    f.sync_rate = 4.0f;
    render(v, f);
    EXPECT_FLOAT_EQ(v.rate_hz, 4.0f);
    // A base that is not finite keeps the previous frequency.
    f.sync_rate = NAN;
    render(v, f);
    EXPECT_FLOAT_EQ(v.rate_hz, 4.0f);
    f.sync_rate = INFINITY;
    render(v, f);
    EXPECT_FLOAT_EQ(v.rate_hz, 4.0f);
    // A negative base is finite, so it is not ignored like NaN or infinity but clamped up to the
    // lowest rate.
    f.sync_rate = -3.0f;
    render(v, f);
    EXPECT_FLOAT_EQ(v.rate_hz, 0.05f);
}

TEST(Voice, GlideCoversHalfTheIntervalInAboutPoint69TimeConstants) {
    VoiceState v = idle_voice();
    NoteStart s = note(69, 2);
    s.glide = true;
    s.glide_from_hz = 220.0f;
    start_voice(v, s);
    VoiceFrame f = default_frame();
    f.glide = 1.0f;
    int n = 0;
    // The halfway point is the geometric mean, about 311.1 Hz, since the glide moves evenly in
    // pitch rather than in hertz. With a time constant of 1 s, half the interval remains after ln
    // 2 = 0.693 s, about 30568 frames. The frame limit ends the loop if the glide never arrives.
    while (v.rate_hz < std::sqrt(220.0f * 440.0f) - 1e-3f && n < 10 * int(kSr)) {
        render(v, f);
        ++n;
    }
    EXPECT_NEAR(n / kSr, std::log(2.0f), 0.01f);

    // Glide 0 jumps at once.
    VoiceState w = idle_voice();
    // The same start, still marked as gliding from 220 Hz, must reach 440 Hz on its first frame
    // when the glide time is zero.
    start_voice(w, s);
    f.glide = 0.0f;
    render(w, f);
    EXPECT_FLOAT_EQ(w.rate_hz, 440.0f);
}

TEST(Voice, DriftWandersWithinFiftyCents) {
    VoiceState v = idle_voice();
    start_voice(v, note(69, 77));
    VoiceFrame f = default_frame();
    f.drift = 1.0f;
    float lo = 1e9f;
    float hi = 0.0f;
    // Five seconds give the slow drift time to move. Fifty cents around 440 Hz is roughly 427.5 to
    // 452.9 Hz, and the range covered must also exceed ten cents, so that a drift that does
    // nothing fails.
    for (int i = 0; i < 5 * int(kSr); ++i) {
        render(v, f);
        lo = std::min(lo, v.rate_hz);
        hi = std::max(hi, v.rate_hz);
    }
    const float fifty_cents = std::exp2(50.0f / 1200.0f);
    EXPECT_GE(lo, 440.0f / fifty_cents * 0.9999f);
    EXPECT_LE(hi, 440.0f * fifty_cents * 1.0001f);
    EXPECT_GT(hi / lo, std::exp2(10.0f / 1200.0f));  // it does move

    // Without drift the phase stands still.
    VoiceState still = idle_voice();
    start_voice(still, note(69, 77));
    const float phase = still.drift_phase;
    render(still, default_frame());
    EXPECT_EQ(still.drift_phase, phase);
}

TEST(Voice, WithoutAnAmpRoutingANoteIsSilent) {
    VoiceState v = idle_voice();
    start_voice(v, note(60, 1));
    VoiceFrame f = default_frame();
    set_mod_slots(f, ModSlots{});
    for (int i = 0; i < 4000; ++i) {
        const StereoSample s = render(v, f);
        ASSERT_EQ(s.left, 0.0f);
        ASSERT_EQ(s.right, 0.0f);
    }
    // Silence does not end a voice: its envelope has run on through the attack, and the voice
    // stays active until it is released or choked.
    EXPECT_TRUE(v.active);
    EXPECT_EQ(v.env1.stage, EnvStage::Decay);
}

TEST(Voice, NoDetuneAndCentredPansGiveTheSameSignalOnBothChannels) {
    VoiceState v = idle_voice();
    start_voice(v, note(62, 5));
    VoiceFrame f = default_frame();
    f.detune_up = f.detune_down = 1.0f;
    // The first formant is already centred and the third is off, so this is the only pan left to
    // remove.
    f.formants[1].pan = 0.0f;
    float energy = 0.0f;
    for (int i = 0; i < 4000; ++i) {
        const StereoSample s = render(v, f);
        ASSERT_NEAR(s.left, s.right, 1e-6f);
        energy += s.left * s.left;
    }
    // Two silent channels would also be equal, so the test needs proof that something sounded.
    EXPECT_GT(energy, 1.0f);
}

TEST(Voice, FormantOffOrAtLevelZeroAddsNothing) {
    VoiceFrame only_f1 = default_frame();
    only_f1.formants[1].on = false;
    VoiceFrame f2_silent = default_frame();
    f2_silent.formants[1].level = 0.0f;
    // The hard left pan would make any leak from the silent formant show as a difference between
    // the channels.
    f2_silent.formants[1].pan = -1.0f;
    VoiceState a = idle_voice();
    VoiceState b = idle_voice();
    // Both voices get the same stamp, and so the same random values; otherwise the exact
    // comparison below would fail for reasons unrelated to the formant.
    start_voice(a, note(64, 9));
    start_voice(b, note(64, 9));
    for (int i = 0; i < 3000; ++i) {
        const StereoSample x = render(a, only_f1);
        const StereoSample y = render(b, f2_silent);
        ASSERT_EQ(x.left, y.left);
        ASSERT_EQ(x.right, y.right);
    }
}

TEST(Voice, FullLeftPanSilencesTheRightChannel) {
    VoiceState v = idle_voice();
    start_voice(v, note(64, 9));
    VoiceFrame f = default_frame();
    f.formants[0].pan = -1.0f;
    f.formants[1].pan = -1.0f;
    float left = 0.0f;
    for (int i = 0; i < 3000; ++i) {
        const StereoSample s = render(v, f);
        ASSERT_NEAR(s.right, 0.0f, 1e-6f);
        left += std::fabs(s.left);
    }
    EXPECT_GT(left, 1.0f);
}

TEST(Voice, ChokedAtFullLevelIsSilentAfterThreeMilliseconds) {
    VoiceState v = idle_voice();
    start_voice(v, note(60, 1));
    VoiceFrame f = default_frame();
    for (int i = 0; i < 2000; ++i) render(v, f);
    // Choking works on the whole voice array, so the voice that has already sounded is copied into
    // it among idle ones.
    Voices voices{};
    voices.fill(idle_voice());
    voices[0] = v;
    choke_voices(voices, 60);
    EXPECT_TRUE(voices[0].choked);
    EXPECT_TRUE(voices[0].released);
    int n = 0;
    while (voices[0].active && n < 1000) {
        render(voices[0], f);
        ++n;
    }
    // 0.003 times 44100 is 132.3, so the fade takes 132 frames, give or take one for where the end
    // is counted.
    EXPECT_NEAR(n, int(0.003f * kSr), 1);
}

TEST(Voice, ReleasedVoiceEndsWhenItsEnvelopeIsIdle) {
    VoiceState v = idle_voice();
    start_voice(v, note(60, 1));
    VoiceFrame f = default_frame();
    // Attack, decay, sustain and release. The 10000 frames that follow are well past attack and
    // decay, about 4454 frames together, so the release starts from the sustain level of 0.5.
    f.env1 = {0.001f, 0.1f, 0.5f, 0.01f};
    for (int i = 0; i < 10000; ++i) render(v, f);
    v.released = true;
    int n = 0;
    while (v.active && n < 10000) {
        render(v, f);
        ++n;
    }
    // The release time is that of a fall from full level, so from 0.5 it takes half: 0.5 times 441
    // frames is 220.5, giving 221 with the closing frame.
    EXPECT_NEAR(n, int(0.5f * 0.01f * kSr) + 1, 2);
}

TEST(Voice, StolenVoiceFadesOutThenStartsTheParkedNote) {
    Voices voices{};
    voices.fill(idle_voice());
    // Fills every voice with held notes stamped in order, which leaves voice 0 the oldest and
    // forces the next note to steal.
    for (int i = 0; i < kVoiceCount; ++i) assign_note(voices, note(uint8_t(60 + i), uint64_t(i + 1)));
    VoiceFrame f = default_frame();
    for (int i = 0; i < 1000; ++i) {
        for (auto& v : voices) render(v, f);
    }
    const int stolen = assign_note(voices, note(90, 9));
    EXPECT_EQ(stolen, 0);  // all held: the oldest
    EXPECT_TRUE(voices[0].parked_start.has_value());
    int n = 0;
    // The voice switches to the parked note by itself while rendering, so the change of note
    // number marks the end of the fade.
    while (voices[0].note != 90 && n < 1000) {
        render(voices[0], f);
        ++n;
    }
    EXPECT_EQ(n, int(std::ceil(0.003f * kSr)));  // 133 samples at 44.1 kHz
    EXPECT_EQ(voices[0].stamp, 9u);
    EXPECT_FALSE(voices[0].parked_start.has_value());
}

TEST(Voice, ParkedNoteReleasedBeforeItStartsStartsReleased) {
    Voices voices{};
    voices.fill(idle_voice());
    for (int i = 0; i < kVoiceCount; ++i) assign_note(voices, note(uint8_t(60 + i), uint64_t(i + 1)));
    assign_note(voices, note(90, 9));
    // Note 90 exists only as a parked start here. Its release has to be remembered on the voice
    // without touching the old note 60, and applied once 90 begins; dropping it would leave 90
    // held for good.
    release_voices(voices, 90);
    EXPECT_TRUE(voices[0].pending_release);
    EXPECT_FALSE(voices[0].released);  // the old note keeps playing
    VoiceFrame f = default_frame();
    // 200 frames outlast the 133-frame fade, so the parked note has begun by the checks.
    for (int i = 0; i < 200; ++i) render(voices[0], f);
    EXPECT_EQ(voices[0].note, 90);
    EXPECT_TRUE(voices[0].released);
}

TEST(Stealing, Order) {
    // Gives every voice a held note with stamps rising from 10, then lets the case change a few
    // fields. Voice 0 is therefore the oldest unless a case says otherwise.
    auto voices_with = [](auto setup) {
        Voices v{};
        v.fill(idle_voice());
        for (int i = 0; i < kVoiceCount; ++i) start_voice(v[size_t(i)], note(uint8_t(60 + i), uint64_t(10 + i)));
        setup(v);
        return v;
    };
    struct Case {
        const char* what;
        Voices voices;
        int expected;
    };
    const Case cases[] = {
        {"all held: the oldest", voices_with([](Voices&) {}), 0},
        {"all held: the oldest by stamp, not position", voices_with([](Voices& v) { v[5].stamp = 3; }), 5},
        {"a released voice before held ones", voices_with([](Voices& v) { v[6].released = true; }), 6},
        {"among released the quietest",
         voices_with([](Voices& v) {
             v[2].released = v[4].released = true;
             v[2].env1.level = 0.5f;
             // Voice 4 is younger than voice 2 but quieter, so level decides before age.
             v[4].env1.level = 0.2f;
         }),
         4},
        {"released at equal levels: the older",
         voices_with([](Voices& v) {
             v[3].released = v[7].released = true;
             v[3].env1.level = v[7].env1.level = 0.2f;
             v[7].stamp = 1;
         }),
         7},
        {"without a parked start before one with",
         voices_with([](Voices& v) {
             v[0].parked_start = note(1, 99);
             // Voices 0 and 1 are the oldest but already have a note waiting, so the choice falls
             // on voice 2, the oldest of the rest.
             v[1].parked_start = note(2, 98);
         }),
         2},
        {"parked outranks released",
         voices_with([](Voices& v) {
             v[0].released = true;
             // Voice 0 is released and the oldest, yet its parked start rules it out; the held
             // voice 1 goes instead, so that a waiting note is not lost while another voice can be
             // taken.
             v[0].parked_start = note(1, 99);
         }),
         1},
    };
    for (const Case& c : cases) EXPECT_EQ(pick_voice_to_steal(c.voices), c.expected) << c.what;
}

TEST(Stealing, NinthAndTenthNotesTakeDifferentVoices) {
    Voices voices{};
    voices.fill(idle_voice());
    for (int i = 0; i < kVoiceCount; ++i) assign_note(voices, note(uint8_t(60 + i), uint64_t(i + 1)));
    EXPECT_EQ(assign_note(voices, note(80, 9)), 0);
    EXPECT_EQ(assign_note(voices, note(81, 10)), 1);
    // Once every voice holds a parked start, a further note replaces one without restarting its fade.
    for (int i = 2; i < kVoiceCount; ++i) assign_note(voices, note(uint8_t(82 + i), uint64_t(9 + i)));
    VoiceFrame f = default_frame();
    // Renders part of voice 0's fade, so that a restart would be visible as a changed fade value.
    for (int i = 0; i < 50; ++i) render(voices[0], f);
    const float fade = voices[0].steal_fade;
    EXPECT_LT(fade, 1.0f);
    // With a start parked everywhere, age decides again and voice 0 is chosen. Note 100 replaces
    // the waiting note 80, while the fade carries on; restarting it would let rapid notes put off
    // the change again and again.
    EXPECT_EQ(assign_note(voices, note(100, 20)), 0);
    EXPECT_EQ(voices[0].parked_start->note, 100);
    EXPECT_EQ(voices[0].steal_fade, fade);
}

TEST(NoteStart, GlideMemoryAndVelocityCurve) {
    // These three live outside the call and are updated by it, so each note start depends on the
    // calls before it.
    uint64_t counter = 0;
    bool has_prev = false;
    float prev_hz = 0.0f;
    NoteOnSettings s;
    s.glide = 0.5f;
    s.octave_factor = 0.5f;
    const NoteStart first = make_note_start({counter, has_prev, prev_hz}, 57, 1.0f, s);
    EXPECT_FALSE(first.glide);  // the first note ever does not glide
    EXPECT_EQ(first.stamp, 1u);
    const NoteStart second = make_note_start({counter, has_prev, prev_hz}, 69, 0.0f, s);
    EXPECT_TRUE(second.glide);
    EXPECT_FLOAT_EQ(second.glide_from_hz, 110.0f);  // 220 Hz times 2^(Key Octave)
    EXPECT_EQ(second.stamp, 2u);
    EXPECT_FLOAT_EQ(second.curved_velocity, 0.4f);
    // The remembered pitch is stored without the octave factor, which is applied when the next
    // note starts: 220 Hz became 110 Hz above, and this stays 440 Hz rather than 220 Hz.
    EXPECT_FLOAT_EQ(prev_hz, 440.0f);
    s.key_mode = false;
    EXPECT_FALSE(make_note_start({counter, has_prev, prev_hz}, 60, 1.0f, s).glide);
    s.key_mode = true;
    s.glide = 0.0f;
    EXPECT_FALSE(make_note_start({counter, has_prev, prev_hz}, 60, 1.0f, s).glide);
    // Notes that do not glide still take a stamp, so four calls give four.
    EXPECT_EQ(counter, 4u);
}

TEST(Voice, SameStampGivesTheSameNoteAndOthersDiffer) {
    VoiceState a = idle_voice();
    VoiceState b = idle_voice();
    VoiceState c = idle_voice();
    start_voice(a, note(60, 42));
    start_voice(b, note(60, 42));
    // Only the stamp differs from the other two, so differing random values and LFO offsets must
    // come from it.
    start_voice(c, note(60, 43));
    EXPECT_EQ(a.random, b.random);
    EXPECT_NE(a.random, c.random);
    EXPECT_GE(a.random, -1.0f);
    EXPECT_LT(a.random, 1.0f);
    EXPECT_NE(a.lfo1_offset, c.lfo1_offset);
    const VoiceFrame f = default_frame();
    for (int i = 0; i < 2000; ++i) {
        const StereoSample x = render(a, f);
        const StereoSample y = render(b, f);
        ASSERT_EQ(x.left, y.left);
        ASSERT_EQ(x.right, y.right);
    }
}

TEST(Voice, CutoffModulationIsClampedAndOutputStaysFinite) {
    VoiceState v = idle_voice();
    start_voice(v, note(60, 1));
    VoiceFrame f = default_frame();
    ModSlots slots{};
    // Setting slots replaces the default ones. Without this Amp routing the voice would be silent,
    // and the check for finite output would prove nothing.
    slots[0] = {1.0f, uint8_t(ModDest::Amp), korvane::params::kNoVia, uint8_t(ModSource::Env1), false, false};
    slots[1] = {1.0f, uint8_t(ModDest::FilterCutoff), korvane::params::kNoVia, uint8_t(ModSource::Env1), false,
                false};
    set_mod_slots(f, slots);
    for (int i = 0; i < 3000; ++i) render(v, f);
    // Exact equality works because the clamp itself supplies the value: 0.45 times 44100, or 19845
    // Hz.
    EXPECT_EQ(v.filter_l.cached_cutoff, 0.45f * kSr);
    for (int i = 0; i < 3000; ++i) {
        const StereoSample s = render(v, f);
        ASSERT_TRUE(std::isfinite(s.left) && std::isfinite(s.right));
    }
}

}  // namespace
