// Preset text: the writer's exact output, the reader's leniency and its messages, and round trips.
#include "src/presets/preset_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "src/presets/factory_bank.h"
#include "src/presets/sound_builder.h"

namespace {

using namespace vorlix::presets;

// Tests the text form of a sound in both directions: write_preset_text turns a snapshot into text,
// and parse_preset_text returns either a snapshot or a single error message. Two fixed texts, one
// for Init and one with unusual values throughout, are the writer's expected output and also the
// raw material for the reader. Helpers split such a text into lines, replace or drop keys and join
// it again, and the tests then check the value or the message that comes back. every_field_sound()
// and kEveryFieldText describe the same sound and must be changed together.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// The text starts right after the opening parenthesis, so the header is the first line, and it
// ends with a newline. Both matter, because the writer is compared byte for byte. Key order and
// number form are part of the expected output too.
const char* const kInitText = R"(vorlix-preset v1
wave = Sine
window = Gauss
cycles = 3
skew = 0
jitter = 0
pan_spread = 0
fund_mode = Key
rate = 8
sync_div = Sixteenth
key_octave = 0
glide = 0
drift = 0
f1.on = true
f1.freq = 392
f1.level_db = 0
f1.pan = 0
f2.on = true
f2.freq = 640
f2.level_db = -6
f2.pan = 0.3
f3.on = false
f3.freq = 1180
f3.level_db = -9
f3.pan = -0.3
mask_mode = Burst
mask_pattern = 1111111111111111
mask_prob = 0.75
attack = 0.01
decay = 0.4
sustain = 0.6
release = 0.6
filter_mode = Lowpass
filter_cutoff = 8000
filter_reso = 0.1
filter_keytrack = 0
mod_env_attack = 0.005
mod_env_decay = 0.2
mod_env_sustain = 0
mod_env_release = 0.2
lfo1_rate = 0.5
lfo1_shape = Sine
lfo1_sync = Off
lfo1_delay = 0
lfo2_rate = 2
lfo2_shape = Triangle
lfo2_sync = Off
lfo2_delay = 0
mod1.src = Env1
mod1.dst = Amp
mod1.amt = 1
mod2.src = Lfo1
mod2.dst = None
mod2.amt = 0
mod3.src = Velocity
mod3.dst = None
mod3.amt = 0
mod4.src = ModWheel
mod4.dst = None
mod4.amt = 0
mod5.src = Env2
mod5.dst = None
mod5.amt = 0
mod6.src = Lfo1
mod6.dst = None
mod6.amt = 0
mod7.src = Lfo2
mod7.dst = None
mod7.amt = 0
mod8.src = Velocity
mod8.dst = None
mod8.amt = 0
dist_drive = 1
dist_tone = 0.5
dist_mix = 0
dist_shape = Soft
dist_bias = 0
dist_low_cut = 20
dist_presence = 0
dist_xover = 150
dist_keep = 0
chorus_rate = 0.6
chorus_depth = 4
chorus_delay = 12
chorus_mix = 0
chorus_voices = 2
chorus_spread = 1
chorus_shape = Sine
chorus_phase = 90
chorus_tone = 20000
chorus_drift = 0
delay_time = 0.3
delay_feedback = 0.35
delay_mix = 0
delay_type = Digital
delay_low_cut = 20
delay_high_cut = 20000
reverb_size = 0.6
reverb_damp = 0.5
reverb_width = 0.8
reverb_mix = 0
reverb_type = Room
flanger_rate = 0.25
flanger_depth = 2
flanger_delay = 3
flanger_feedback = 0.5
flanger_mix = 0
flanger_shape = Sine
flanger_phase = 180
flanger_damp = 20000
fxfilter_mode = Lowpass
fxfilter_cutoff = 2000
fxfilter_res = 0.2
fxfilter_mix = 0
eq_low_cut = 20
eq_low_freq = 120
eq_low_gain = 0
eq_mid_freq = 1000
eq_mid_gain = 0
eq_mid_q = 1
eq_high_freq = 6000
eq_high_gain = 0
eq_high_cut = 20000
eq_mix = 0
rotary_speed = Slow
rotary_brake = false
rotary_distance = 0.6
rotary_spread = 120
rotary_balance = 0
rotary_mix = 0
detune = 0.3
gain_db = 0
)";

// Every field away from Init, every enumeration at a late variant, and the special numbers.
SoundSnapshot every_field_sound() {
    // Values are set directly on the snapshot, so they reach the writer as they stand, including a
    // level of NaN and a filter mode outside the four.
    SoundSnapshot s;
    s.wave = 3;
    s.window = 3;
    s.cycles = 0.5f;
    s.skew = -1.0f;
    s.jitter = 0.25f;
    s.pan_spread = 1.0f;
    s.fund_mode = 2;
    s.rate = 0.1f;
    s.sync_div = 9;
    s.key_octave = -3;
    s.glide = 1.5f;
    s.drift = 0.05f;
    // The fields are frequency, level, pan and on. Minus infinity, NaN and negative zero sit here
    // because each needs its own treatment in text: they are written as -inf, nan and plain 0.
    s.formants = {FormantSnapshot{12000.0f, -kInf, -1.0f, false}, FormantSnapshot{20.0f, 6.0206f, 1.0f, true},
                  FormantSnapshot{1180.5f, kNan, -0.0f, true}};
    s.mask_mode = 1;
    // Bits 0 and 15. The pattern reads the same from both ends, so it can't show which end of the
    // text is bit 0; the mask_pattern case in AcceptsLabelsAndAliases does that.
    s.mask_pattern = 0x8001;
    s.mask_prob = 0.333f;
    s.amp_env = {0.0001f, 8.0f, 1.0f, 0.001f};
    s.filter_mode = 3;
    s.filter_cutoff = 18000.0f;
    s.filter_reso = 0.99f;
    s.filter_keytrack = 1.0f;
    s.mod_env = {5.0f, 0.001f, 0.5f, 7.5f};
    // The fields are rate, delay, sync and shape, while the text has rate, shape, sync and delay.
    // Here sync 12 is written as ThirtySecond and shape 5 as SampleAndHold.
    s.set_lfo(0, LfoSnapshot{20.0f, 2.5f, 12, 5});
    s.set_lfo(1, LfoSnapshot{0.05f, 0.0f, 6, 3});
    // The fields are amount, destination and source. The last slot has no destination but still an
    // amount of 0.5 and a source, and the text keeps both: a free slot is not reset when written.
    s.routes = {ModRoute{1.0f, 3, 0},    ModRoute{-1.0f, 38, 12}, ModRoute{0.125f, 33, 10}, ModRoute{-0.5f, 1, 5},
                ModRoute{0.01f, 15, 9},  ModRoute{0.75f, 10, 7},  ModRoute{-0.25f, 29, 8},  ModRoute{0.5f, 0, 11}};
    auto& fx = s.fx;
    fx.dist_drive = 20;
    fx.dist_tone = 0;
    fx.dist_mix = 1;
    fx.dist_shape = 2;
    fx.dist_bias = -1;
    fx.dist_low_cut = 800;
    fx.dist_presence = 12;
    fx.dist_xover = 500;
    fx.dist_keep = 1;
    fx.chorus_rate = 10;
    fx.chorus_depth = 15;
    fx.chorus_delay = 25;
    fx.chorus_mix = 0.5f;
    fx.chorus_voices = 4;
    fx.chorus_spread = 0;
    fx.chorus_shape = 1;
    fx.chorus_phase = 180;
    fx.chorus_tone = 1000;
    fx.chorus_drift = 1;
    fx.delay_time = 2;
    fx.delay_feedback = 0.95f;
    fx.delay_mix = 0.75f;
    fx.delay_type = 3;
    fx.delay_low_cut = 2000;
    // Lower than the low cut of 2000 above. Both are written and read back as they are, so neither
    // side puts the pair in order.
    fx.delay_high_cut = 500;
    fx.reverb_size = 1;
    fx.reverb_damp = 0;
    fx.reverb_width = 0.25f;
    fx.reverb_mix = 0.4f;
    fx.reverb_type = 2;
    fx.flanger_rate = 10;
    fx.flanger_depth = 7;
    fx.flanger_delay = 15;
    fx.flanger_feedback = -0.95f;
    fx.flanger_mix = 0.6f;
    fx.flanger_shape = 1;
    fx.flanger_phase = 0;
    fx.flanger_damp = 500;
    // Outside the four modes. The writer puts it down as Lowpass, so it can't survive a round
    // trip, and tests that read the text back expect 0.
    fx.fxfilter_mode = 4;
    fx.fxfilter_cutoff = 20;
    fx.fxfilter_res = 1;
    fx.fxfilter_mix = 0.9f;
    fx.eq_low_cut = 1000;
    fx.eq_low_freq = 30;
    fx.eq_low_gain = -18;
    fx.eq_mid_freq = 10000;
    fx.eq_mid_gain = 18;
    fx.eq_mid_q = 8;
    fx.eq_high_freq = 16000;
    fx.eq_high_gain = -12.5f;
    fx.eq_high_cut = 1000;
    fx.eq_mix = 0.1f;
    fx.rotary_speed = 2;
    fx.rotary_brake = true;
    fx.rotary_distance = 2;
    fx.rotary_spread = 0;
    fx.rotary_balance = -0.5f;
    fx.rotary_mix = 0.3f;
    s.detune = 1.0f;
    s.gain_db = -60.0f;
    return s;
}

// Has the same keys in the same order as the Init text. Numbers take a short form: whole values
// have no decimal point, and 0.333f is written as 0.333 instead of its longer exact value.
const char* const kEveryFieldText = R"(vorlix-preset v1
wave = Noise
window = Tri
cycles = 0.5
skew = -1
jitter = 0.25
pan_spread = 1
fund_mode = Sync
rate = 0.1
sync_div = OneTwentyEighth
key_octave = -3
glide = 1.5
drift = 0.05
f1.on = false
f1.freq = 12000
f1.level_db = -inf
f1.pan = -1
f2.on = true
f2.freq = 20
f2.level_db = 6.0206
f2.pan = 1
f3.on = true
f3.freq = 1180.5
f3.level_db = nan
f3.pan = 0
mask_mode = Random
mask_pattern = 1000000000000001
mask_prob = 0.333
attack = 0.0001
decay = 8
sustain = 1
release = 0.001
filter_mode = Notch
filter_cutoff = 18000
filter_reso = 0.99
filter_keytrack = 1
mod_env_attack = 5
mod_env_decay = 0.001
mod_env_sustain = 0.5
mod_env_release = 7.5
lfo1_rate = 20
lfo1_shape = SampleAndHold
lfo1_sync = ThirtySecond
lfo1_delay = 2.5
lfo2_rate = 0.05
lfo2_shape = ReverseSaw
lfo2_sync = QuarterTriplet
lfo2_delay = 0
mod1.src = Env1
mod1.dst = Amp
mod1.amt = 1
mod2.src = PedalLatch
mod2.dst = FxEqHighGain
mod2.amt = -1
mod3.src = Breath
mod3.dst = FxReverbDamp
mod3.amt = 0.125
mod4.src = KeyTrack
mod4.dst = Pitch
mod4.amt = -0.5
mod5.src = Random
mod5.dst = MaskProb
mod5.amt = 0.01
mod6.src = PitchBend
mod6.dst = Formant3
mod6.amt = 0.75
mod7.src = Aftertouch
mod7.dst = FxDelayTime
mod7.amt = -0.25
mod8.src = Pedal
mod8.dst = None
mod8.amt = 0.5
dist_drive = 20
dist_tone = 0
dist_mix = 1
dist_shape = Fold
dist_bias = -1
dist_low_cut = 800
dist_presence = 12
dist_xover = 500
dist_keep = 1
chorus_rate = 10
chorus_depth = 15
chorus_delay = 25
chorus_mix = 0.5
chorus_voices = 4
chorus_spread = 0
chorus_shape = Triangle
chorus_phase = 180
chorus_tone = 1000
chorus_drift = 1
delay_time = 2
delay_feedback = 0.95
delay_mix = 0.75
delay_type = Bbd
delay_low_cut = 2000
delay_high_cut = 500
reverb_size = 1
reverb_damp = 0
reverb_width = 0.25
reverb_mix = 0.4
reverb_type = Plate
flanger_rate = 10
flanger_depth = 7
flanger_delay = 15
flanger_feedback = -0.95
flanger_mix = 0.6
flanger_shape = Triangle
flanger_phase = 0
flanger_damp = 500
fxfilter_mode = Lowpass
fxfilter_cutoff = 20
fxfilter_res = 1
fxfilter_mix = 0.9
eq_low_cut = 1000
eq_low_freq = 30
eq_low_gain = -18
eq_mid_freq = 10000
eq_mid_gain = 18
eq_mid_q = 8
eq_high_freq = 16000
eq_high_gain = -12.5
eq_high_cut = 1000
eq_mix = 0.1
rotary_speed = Fast
rotary_brake = true
rotary_distance = 2
rotary_spread = 0
rotary_balance = -0.5
rotary_mix = 0.3
detune = 1
gain_db = -60
)";

// Splits at newlines and drops them. A final newline gives no extra empty line, so joined()
// restores a text that ends in one exactly. A carriage return would stay in its line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Ends every line with a newline, the last one included. An empty list gives an empty text.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Init's text with the line of `key` replaced by "key = value".
std::string with_value(const std::string& key, const std::string& value) {
    auto lines = lines_of(kInitText);
    for (std::string& line : lines) {
        // rfind from position 0 tests only whether the line starts with the key and " = ", so
        // attack doesn't match mod_env_attack. A key that isn't there leaves Init's text
        // unchanged. An empty value leaves "key = " with nothing after it.
        if (line.rfind(key + " = ", 0) == 0) line = key + " = " + value;
    }
    return joined(lines);
}

// Init's text without the lines of `keys`.
std::string without(const std::vector<std::string>& keys) {
    std::vector<std::string> kept;
    for (const std::string& line : lines_of(kInitText)) {
        bool drop = false;
        // Stays true once any key has matched. The remaining lines keep their own order, so the
        // order of `keys` has no effect on the text.
        for (const std::string& key : keys) drop = drop || line.rfind(key + " = ", 0) == 0;
        if (!drop) kept.push_back(line);
    }
    return joined(kept);
}

TEST(PresetWriter, WritesInitExactly) { EXPECT_EQ(write_preset_text(design::init_values()), kInitText); }

TEST(PresetWriter, WritesEveryFieldExactly) {
    const std::string text = write_preset_text(every_field_sound());
    EXPECT_EQ(text, kEveryFieldText);
    // One header and 131 keys, one line each. A new key changes this count and the one in
    // FillsOptionalKeysWithDefaults.
    EXPECT_EQ(lines_of(text).size(), 132u);
    // A second run must give the same bytes, so nothing may carry over from one write to the next.
    EXPECT_EQ(text, write_preset_text(every_field_sound()));
}

TEST(PresetWriter, WritesAllEightSlotsWhenEveryOneIsEmpty) {
    SoundSnapshot s = design::init_values();
    // Amount 0, destination None, source Velocity. An empty slot must still be written, since the
    // reader treats a missing slot key such as mod8.amt as an error.
    for (ModRoute& r : s.routes) r = {0.0f, 0, 4};
    const std::string text = write_preset_text(s);
    for (int n = 1; n <= 8; ++n) {
        const std::string slot = "mod" + std::to_string(n);
        // Searches for the three lines as one piece, so their order and their being next to each
        // other are checked as well.
        EXPECT_NE(text.find(slot + ".src = Velocity\n" + slot + ".dst = None\n" + slot + ".amt = 0\n"),
                  std::string::npos)
            << slot;
    }
}

TEST(PresetReader, ReadsBackWhatTheWriterWrote) {
    // Reads the fixed text and not fresh writer output, so a fault in the writer can't hide one in
    // the reader.
    const auto read = parse_preset_text(kEveryFieldText);
    ASSERT_TRUE(read.ok()) << read.error();
    SoundSnapshot expected = every_field_sound();
    expected.fx.fxfilter_mode = 0;  // a mode outside the four comes back as Lowpass
    // One level is NaN on both sides, and a pan is -0 against 0. The comparison therefore relies
    // on snapshot equality treating two NaNs as equal, which plain float comparison does not do.
    EXPECT_EQ(*read, expected);
    EXPECT_TRUE(std::isnan(read->formants[2].level_db));
    // Needs signbit, because -0 and 0 compare equal and the line above would not tell them apart.
    EXPECT_FALSE(std::signbit(read->formants[2].pan));  // -0 was written as 0
    EXPECT_EQ(read->formants[0].level_db, -kInf);
}

TEST(PresetReader, RoundTripsEveryFactorySound) {
    for (int n = 0; n < kFactoryPresetCount; ++n) {
        // Covers each sound as stored and as loaded, so the added default routings pass through
        // the text as well.
        for (const SoundSnapshot& sound : {factory_bank_entry(factory_preset(n)), factory_sound(factory_preset(n))}) {
            const auto read = parse_preset_text(write_preset_text(sound));
            ASSERT_TRUE(read.ok()) << n << ": " << read.error();
            SoundSnapshot expected = sound;
            // Applies to the Morph pair, whose stored mode lies outside the four and is read back
            // as Lowpass.
            if (expected.fx.fxfilter_mode > 3) expected.fx.fxfilter_mode = 0;
            EXPECT_EQ(*read, expected) << factory_preset_name(factory_preset(n));
        }
    }
}

TEST(PresetReader, IgnoresLayout) {
    // Reversed order, CRLF line ends, padding, comments, blank lines and an unknown key.
    auto lines = lines_of(kEveryFieldText);
    std::string text = "  vorlix-preset v1\t\r\n# pasted from a forum\r\n\r\ncomment = hello\r\n";
    // Runs from the last line down to index 1. The header at index 0 is left out because it has
    // already been written, and it must stay ahead of the keys. Stopping at 1 also keeps the
    // unsigned index from wrapping below zero.
    for (size_t i = lines.size() - 1; i >= 1; --i) {
        const size_t equals = lines[i].find(" = ");
        // Skips the three characters of " = " and puts uneven spacing in their place. The note
        // after the value must be cut off before the value is read, or numbers and names alike
        // would be rejected.
        text += "   " + lines[i].substr(0, equals) + "\t=  " + lines[i].substr(equals + 3) + "  # note\r\n";
    }
    const auto read = parse_preset_text(text);
    ASSERT_TRUE(read.ok()) << read.error();
    // Compares two readings of the same content, so the filter mode that turns into Lowpass is
    // equal on both sides and needs no correction.
    EXPECT_EQ(*read, *parse_preset_text(kEveryFieldText));
}

TEST(PresetReader, FillsOptionalKeysWithDefaults) {
    // Only the required keys: the 14 effect keys, and neither key_octave nor the LFO syncs and delays.
    std::vector<std::string> optional = {"key_octave", "lfo1_sync", "lfo1_delay", "lfo2_sync", "lfo2_delay"};
    const std::vector<std::string> required_fx = {
        "dist_drive", "dist_tone",   "dist_mix",    "chorus_rate",  "chorus_depth", "chorus_delay", "chorus_mix",
        "delay_time", "delay_feedback", "delay_mix", "reverb_size", "reverb_damp",  "reverb_width", "reverb_mix"};
    auto lines = lines_of(kEveryFieldText);
    std::vector<std::string> kept;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Zero-based indices of the effect lines, from dist_drive to rotary_mix: 58 lines, of
        // which 14 are required and 44 are dropped. A key added to or removed from the text before
        // the effects moves both bounds.
        const bool fx_line = i >= 72 && i <= 129;
        // The header has no " = ", so find gives npos and substr returns the whole line. That
        // matches no optional key, and the header is kept.
        const std::string key = lines[i].substr(0, lines[i].find(" = "));
        bool keep = !fx_line || std::find(required_fx.begin(), required_fx.end(), key) != required_fx.end();
        keep = keep && std::find(optional.begin(), optional.end(), key) == optional.end();
        if (keep) kept.push_back(lines[i]);
    }
    // Guards the filter above: 132 lines less 44 effect keys and 5 others leaves 83. A misspelled
    // name in either list would change the count.
    ASSERT_EQ(kept.size(), 132u - 44u - 5u);
    const auto read = parse_preset_text(joined(kept));
    ASSERT_TRUE(read.ok()) << read.error();
    // The text had -3 for the octave and synced LFOs, so the zeros here can only be defaults and
    // not values that were read.
    EXPECT_EQ(read->key_octave, 0);
    EXPECT_EQ(read->lfo_sync[0], 0);
    EXPECT_EQ(read->lfo_sync[1], 0);
    EXPECT_EQ(read->lfo_delay[0], 0.0f);
    EXPECT_EQ(read->lfo_delay[1], 0.0f);

    // Starts from the defaults and takes over only the 14 required values. A field not copied
    // below, such as delay_type with Bbd in the full text, must come back as its default.
    korvane::params::fx::FxSnapshot expected = korvane::params::fx::DEFAULT_FX_SNAPSHOT;
    // Binding the reference to a member of the returned temporary keeps the whole snapshot alive
    // until the end of the test.
    const auto& written = every_field_sound().fx;
    expected.dist_drive = written.dist_drive;
    expected.dist_tone = written.dist_tone;
    expected.dist_mix = written.dist_mix;
    expected.chorus_rate = written.chorus_rate;
    expected.chorus_depth = written.chorus_depth;
    expected.chorus_delay = written.chorus_delay;
    expected.chorus_mix = written.chorus_mix;
    expected.delay_time = written.delay_time;
    expected.delay_feedback = written.delay_feedback;
    expected.delay_mix = written.delay_mix;
    expected.reverb_size = written.reverb_size;
    expected.reverb_damp = written.reverb_damp;
    expected.reverb_width = written.reverb_width;
    expected.reverb_mix = written.reverb_mix;
    EXPECT_EQ(read->fx, expected);
}

TEST(PresetReader, AcceptsLabelsAndAliases) {
    struct Case {
        const char* key;
        const char* value;
        int index;
    };
    // Names can be written as the variant or as the display label, and both give the same index.
    // Voice counts are clamped to 1 to 4, so 9 gives 4 and -3 gives 1, while an octave of -11 is
    // kept as it is. The mask case fixes the digit order: the first digit is bit 0, so a leading 1
    // followed by zeros is 1.
    const Case cases[] = {
        {"lfo1_shape", "RSaw", 3},     {"lfo1_shape", "Rsaw", 3},         {"lfo1_shape", "ReverseSaw", 3},
        {"lfo1_shape", "SampleHold", 5}, {"lfo1_shape", "S&H", 5},        {"lfo1_shape", "SampleAndHold", 5},
        {"lfo1_sync", "Hz", 0},        {"lfo1_sync", "Off", 0},           {"lfo1_sync", "1/8D", 7},
        {"sync_div", "1/16", 5},       {"sync_div", "Sixteenth", 5},      {"sync_div", "1/8T", 4},
        {"mod1.src", "Mod wheel", 6},  {"mod1.src", "ModWheel", 6},       {"mod1.src", "Pedal latch", 12},
        {"delay_type", "Ping-Pong", 1}, {"delay_type", "PingPong", 1},    {"delay_type", "BBD", 3},
        {"delay_type", "Bbd", 3},      {"chorus_voices", "9", 4},         {"chorus_voices", "0", 1},
        {"chorus_voices", "-3", 1},    {"chorus_voices", "+3", 3},        {"key_octave", "-11", -11},
        {"mask_pattern", "1000000000000000", 1},
    };
    for (const Case& c : cases) {
        const auto read = parse_preset_text(with_value(c.key, c.value));
        ASSERT_TRUE(read.ok()) << c.key << " = " << c.value << ": " << read.error();
        const std::string key = c.key;
        // No case expects -100, so a key added to the table without a line below fails instead of
        // passing by chance.
        int got = -100;
        if (key == "lfo1_shape") got = read->lfo_shape[0];
        if (key == "lfo1_sync") got = read->lfo_sync[0];
        if (key == "sync_div") got = read->sync_div;
        if (key == "mod1.src") got = read->routes[0].src;
        if (key == "delay_type") got = read->fx.delay_type;
        if (key == "chorus_voices") got = read->fx.chorus_voices;
        if (key == "key_octave") got = read->key_octave;
        if (key == "mask_pattern") got = read->mask_pattern;
        EXPECT_EQ(got, c.index) << c.key << " = " << c.value;
    }
}

TEST(PresetReader, TakesNumbersAsWritten) {
    EXPECT_EQ(parse_preset_text(with_value("gain_db", "-inf"))->gain_db, -kInf);
    EXPECT_EQ(parse_preset_text(with_value("cycles", "1e3"))->cycles, 1000.0f);  // no range check
    // The case of the letters doesn't matter here: the writer puts down nan, and NaN is read as
    // well.
    EXPECT_TRUE(std::isnan(parse_preset_text(with_value("detune", "NaN"))->detune));
    EXPECT_EQ(parse_preset_text(without({"key_octave"}))->key_octave, 0);
    std::string twice = kInitText;
    // Init's text already has cycles = 3. A repeated key is no error, and the later line wins.
    twice += "cycles = 4\n";
    EXPECT_EQ(parse_preset_text(twice)->cycles, 4.0f);
}

TEST(PresetReader, ReportsTheFirstProblemWithItsMessage) {
    const std::string init = kInitText;
    auto replace_line = [&](int number, const std::string& line) {
        auto lines = lines_of(init);
        lines[size_t(number - 1)] = line;
        return joined(lines);
    };
    // The message shows the kind of problem: a malformed line is given by its number, a bad number
    // or switch by its key and the reason, and an unrecognised name as "unknown", the key and the
    // value. They are compared in full, so any change of wording has to be made here too.
    struct Case {
        std::string text;
        std::string message;
    };
    // Missing keys are reported in the reader's own order, not the text's: with attack and wave
    // both gone it names attack, although wave comes first in the file. The header must match
    // exactly, so a trailing note or a byte order mark is rejected. substr(17) removes the
    // header's 16 characters and its newline. In the last case the bad byte follows those 17 bytes
    // and the 7 of "wave = ", hence offset 24, and it is reported ahead of the unknown wave name.
    const Case cases[] = {
        {"", "empty preset"},
        {"\n", "bad header: expected vorlix-preset v1, got "},
        {"vorlix-preset v1 # note\n" + init.substr(17), "bad header: expected vorlix-preset v1, got vorlix-preset v1 # note"},
        {"\xEF\xBB\xBF" + init, "bad header: expected vorlix-preset v1, got \xEF\xBB\xBFvorlix-preset v1"},
        {"vorlix-preset v1\n", "missing key: attack"},
        {replace_line(5, "cycles"), "line 5: expected `key = value`"},
        {without({"wave", "cycles"}), "missing key: wave"},
        {without({"attack", "wave"}), "missing key: attack"},
        {without({"mod_env_release"}), "missing key: mod_env_release"},
        {without({"lfo2_rate"}), "missing key: lfo2_rate"},
        {without({"f2.pan"}), "missing key: f2.pan"},
        {without({"mod8.amt"}), "missing key: mod8.amt"},
        {without({"gain_db"}), "missing key: gain_db"},
        {without({"dist_drive", "reverb_mix"}), "missing key: dist_drive"},
        {without({"reverb_width"}), "missing key: reverb_width"},
        {with_value("cycles", "3,5"), "cycles: invalid float literal"},
        {with_value("cycles", ""), "cycles: cannot parse float from empty string"},
        {with_value("gain_db", "1e"), "gain_db: invalid float literal"},
        {with_value("skew", "+"), "skew: invalid float literal"},
        {with_value("skew", "infinit"), "skew: invalid float literal"},
        {with_value("key_octave", "1.5"), "key_octave: invalid digit found in string"},
        {with_value("key_octave", ""), "key_octave: cannot parse integer from empty string"},
        {with_value("key_octave", "-"), "key_octave: invalid digit found in string"},
        {with_value("key_octave", "2147483648"), "key_octave: number too large to fit in target type"},
        {with_value("key_octave", "-2147483649"), "key_octave: number too small to fit in target type"},
        {with_value("f1.on", "True"), "f1.on: expected true/false, got True"},
        {with_value("rotary_brake", "yes"), "rotary_brake: expected true/false, got yes"},
        {with_value("lfo1_shape", "Ramp"), "unknown lfo1_shape: Ramp"},
        {with_value("fund_mode", "RSaw"), "unknown fund_mode: RSaw"},
        {with_value("mod1.dst", "Off"), "unknown mod1.dst: Off"},
        {with_value("lfo2_sync", "1/3"), "unknown lfo2_sync: 1/3"},
        {with_value("mask_pattern", "1010"), "mask_pattern: expected 16 binary digits, got 1010"},
        {with_value("mask_pattern", "101010101010101x"), "mask_pattern: bad digit 'x'"},
        {with_value("delay_type", "pingpong"), "unknown delay_type: pingpong"},
        {with_value("fxfilter_mode", "lowpass"), "unknown fxfilter_mode: lowpass"},
        {with_value("chorus_voices", "2.5"), "chorus_voices: invalid digit found in string"},
        {with_value("dist_bias", ""), "dist_bias: cannot parse float from empty string"},
        {with_value("wave", "\xFF"), "not UTF-8 text: invalid byte at offset 24"},
    };
    for (const Case& c : cases) {
        const auto read = parse_preset_text(c.text);
        // Stops the test if the text was accepted, since there is then no error to compare.
        ASSERT_FALSE(read.ok()) << c.message;
        EXPECT_EQ(read.error(), c.message);
    }
}

}  // namespace
