// The voices heard through the built Vorlix.clap, driven as a host drives it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "framework/params/param_map.h"
#include "tools/offline_host/clap_host.h"

namespace {

using offline_host::EventList;
using offline_host::Instance;
using offline_host::Module;

// Loads the built plug-in through an offline CLAP host, feeds it notes, controllers and parameter
// changes, and judges the recorded stereo output by level, exact zeros and spectrum. The wrapper
// class owns the module and its instance and appends each processed block to two sample vectors,
// so a test can address a moment as an index into the whole recording. Tests check ok() first, may
// set parameters before or after start(), and call start() before the first audio block. The
// magnitude, peak and rms helpers then read windows of the vectors, with kRate turning seconds
// into indices.
constexpr double kRate = 48000.0;

// A failed load or creation leaves instance_ null. The other methods dereference it without
// asking, so a test has to stop on ok() first.
class Vorlix {
public:
    Vorlix() {
        auto module = Module::load(VORLIX_CLAP_PATH);
        if (!module) {
            // ASSERT macros return a value-less statement and cannot stand in a constructor, so
            // the failure is recorded here and ok() carries it to the test.
            ADD_FAILURE() << module.error();
            return;
        }
        module_ = std::move(*module);
        auto instance = Instance::create(*module_);
        if (!instance) {
            ADD_FAILURE() << instance.error();
            return;
        }
        instance_ = std::move(*instance);
    }

    bool ok() const { return instance_ != nullptr; }
    Instance& instance() { return *instance_; }

    // Sets a parameter by its string id and display text, as a host's generic editor would.
    void set(const char* id, const std::string& text) {
        const clap_id clap = plug::hash_param_id(id);
        const auto value = instance_->text_to_value(clap, text);
        // This assertion returns from set() alone. The calling test runs on, already marked as
        // failed.
        ASSERT_TRUE(value.has_value()) << id << " = " << text;
        EventList events(4);
        events.param_value(0, clap, *value);
        // The flush delivers the event without an audio block, so set() works before start() and
        // adds no samples to the recording.
        instance_->flush_params(events);
    }

    void start() {
        ASSERT_TRUE(instance_->activate(kRate, 1, 4096));
        ASSERT_TRUE(instance_->start_processing());
    }

    // Appends `frames` frames to left/right.
    void run(uint32_t frames, const EventList* events = nullptr, const clap_event_transport_t* transport = nullptr) {
        // The old length is the write position. The resize fills the new frames with zeros, so
        // frames the plug-in leaves unwritten read as silence.
        const size_t at = left.size();
        left.resize(at + frames);
        right.resize(at + frames);
        // The pointers are taken after both resizes, because growing a vector may move its
        // storage.
        float* channels[2] = {left.data() + at, right.data() + at};
        instance_->process(channels, frames, events, transport);
        instance_->run_main_thread_callback();
    }

    // Runs `seconds` in blocks of 256 with no events.
    void run_for(double seconds) {
        auto frames = uint64_t(std::llround(seconds * kRate));
        while (frames > 0) {
            // The last block takes the remainder: 0.3 s is 14400 frames, which makes 56 blocks of
            // 256 and one of 64.
            const auto n = uint32_t(std::min<uint64_t>(frames, 256));
            run(n);
            frames -= n;
        }
    }

    // The offset counts from the start of the block this call runs, not of the recording, so it
    // must stay below `frames`.
    void play(uint32_t offset, int key, double velocity = 0.8, uint32_t frames = 256) {
        EventList e(4);
        e.note_on(offset, int16_t(key), velocity);
        run(frames, &e);
    }
    void stop(uint32_t offset, int key, uint32_t frames = 256) {
        EventList e(4);
        e.note_off(offset, int16_t(key));
        run(frames, &e);
    }
    void controller(uint8_t cc, uint8_t value, uint32_t frames = 256) {
        EventList e(4);
        e.midi(0, 0xB0, cc, value);
        run(frames, &e);
    }

    std::vector<float> left;
    std::vector<float> right;

private:
    // Declared before instance_ so that it is destroyed after it: the instance's code lives in the
    // module.
    std::unique_ptr<Module> module_;
    std::unique_ptr<Instance> instance_;
};

// Magnitude of the Hann-windowed spectrum of x[begin, end) at `hz`, normalised so that a sine of
// amplitude a reads a / 2.
double magnitude_at(const std::vector<float>& x, size_t begin, size_t end, double hz) {
    // The range needs at least two samples, since the window below divides by n - 1, and it must
    // lie inside x.
    const size_t n = end - begin;
    const double w = 2.0 * std::numbers::pi * hz / kRate;
    double re = 0.0;
    double im = 0.0;
    double window_sum = 0.0;
    for (size_t k = 0; k < n; ++k) {
        // The Hann window falls to zero at both ends, which keeps a strong line from leaking into
        // distant frequencies and hiding a weak one.
        const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(k) / double(n - 1));
        re += hann * x[begin + k] * std::cos(w * double(k));
        im -= hann * x[begin + k] * std::sin(w * double(k));
        window_sum += hann;
    }
    // The hypotenuse of the cosine and sine sums makes the result independent of phase. A sine of
    // amplitude 0.5 reads 0.25, as the other half belongs to the negative frequency.
    return std::hypot(re, im) / window_sum;
}

// The frequency in [lo, hi] where the spectrum peaks: a coarse scan, then a fine one around its best.
double peak_frequency(const std::vector<float>& x, size_t begin, size_t end, double lo, double hi) {
    auto scan = [&](double from, double to, double step) {
        double best = from;
        // Starting below zero lets the first candidate win even in pure silence, where its
        // magnitude is 0.
        double best_mag = -1.0;
        for (double f = from; f <= to; f += step) {
            const double m = magnitude_at(x, begin, end, f);
            if (m > best_mag) {
                best_mag = m;
                best = f;
            }
        }
        return best;
    };
    // For 1310 to 1330 Hz this makes 81 probes. Over a two-second window the Hann main lobe is
    // about 2 Hz wide, so steps of 0.25 Hz cannot jump over a line.
    const double coarse = scan(lo, hi, 0.25);
    return scan(coarse - 0.25, coarse + 0.25, 0.005);
}

double rms(const std::vector<float>& x, size_t begin, size_t end) {
    double sum = 0.0;
    for (size_t k = begin; k < end; ++k) sum += double(x[k]) * double(x[k]);
    // An empty range gives 0 instead of a division by zero.
    return end > begin ? std::sqrt(sum / double(end - begin)) : 0.0;
}

// Rounds, because a product such as 0.3 * 48000 may land just below the whole number and
// truncation would then lose a sample.
size_t at(double seconds) { return size_t(std::llround(seconds * kRate)); }

// One block of silence comes first, so a note at offset 100 starts at recording index 356. Offsets
// 0 and 255 are the first and last frames of the block.
TEST(VoicesBinary, NoteAtOffsetIsSilentBeforeIt) {
    for (uint32_t offset : {0u, 1u, 100u, 255u}) {
        Vorlix v;
        ASSERT_TRUE(v.ok());
        v.start();
        v.run(256);
        v.play(offset, 69);
        // Gives the note at offset 255 another 256 samples to sound in; its own block leaves it
        // just one.
        v.run(256);
        for (size_t i = 0; i < 256 + offset; ++i) {
            ASSERT_EQ(v.left[i], 0.0f) << "offset " << offset << " sample " << i;
            ASSERT_EQ(v.right[i], 0.0f) << "offset " << offset << " sample " << i;
        }
        EXPECT_GT(rms(v.left, 256 + offset, v.left.size()), 1e-4) << offset;
    }
}

TEST(VoicesBinary, A4InKeyModeHasItsFundamentalAt440HzWithTheTrainsDetunedAroundIt) {
    // Default sound: F1 at 392 Hz is raised to the train rate and plays three cycles per period,
    // so the strongest line is the third harmonic.
    Vorlix v;
    ASSERT_TRUE(v.ok());
    v.start();
    v.play(0, 69);
    v.run_for(2.6);
    // Measuring starts half a second in, past the attack, and ends before the recording does.
    const size_t b = at(0.5);
    const size_t e = at(2.5);
    // The factor is about 1.00173, which puts the left train near 440.76 Hz and the right near
    // 439.24 Hz. Their third harmonics, about 1322.3 and 1317.7 Hz, both lie inside the searched
    // range.
    const double up = std::exp2(3.0 / 1200.0);  // Detune 0.3: 3 cents each way
    EXPECT_NEAR(peak_frequency(v.left, b, e, 1310.0, 1330.0) / 3.0, 440.0 * up, 0.02);
    EXPECT_NEAR(peak_frequency(v.right, b, e, 1310.0, 1330.0) / 3.0, 440.0 / up, 0.02);

    // Without detune both channels sit on 440 Hz, and the spectrum is a comb on its multiples.
    Vorlix flat;
    ASSERT_TRUE(flat.ok());
    flat.set("detune", "0");
    flat.start();
    flat.play(0, 69);
    flat.run_for(2.6);
    EXPECT_NEAR(peak_frequency(flat.left, b, e, 1310.0, 1330.0) / 3.0, 440.0, 0.02);
    EXPECT_NEAR(peak_frequency(flat.right, b, e, 1310.0, 1330.0) / 3.0, 440.0, 0.02);
    double harmonic = 0.0;
    double between = 0.0;
    for (int k = 1; k <= 8; ++k) {
        harmonic += magnitude_at(flat.left, b, e, 440.0 * k);
        // Probes halfway between the harmonics, from 660 to 3740 Hz, where a comb on 440 Hz has
        // next to nothing.
        between += magnitude_at(flat.left, b, e, 440.0 * (k + 0.5));
    }
    EXPECT_GT(harmonic, 100.0 * between);
    EXPECT_GT(magnitude_at(flat.left, b, e, 440.0), 1e-3);
}

// A sound whose voices are nearly pure sines at their note: one sine cycle per period, F2 off,
// no detune, a long flat envelope.
void make_sine_voices(Vorlix& v) {
    v.set("cycles", "1");
    v.set("window", "Rect");
    // F1 is raised to the note's rate when it lies below it, so 20 Hz leaves the pitch to the
    // note.
    v.set("f1_freq", "20");
    v.set("f2_on", "Off");
    v.set("detune", "0");
    v.set("env1_atk", "0.001");
    v.set("env1_sus", "1");
    // A release this slow keeps a released voice measurable for the rest of the test, while one
    // released earlier is still the quieter.
    v.set("env1_rel", "8");
}

struct StealCase {
    const char* what;
    std::vector<int> released_early;  // released at 0.3 s
    std::vector<int> released_late;   // released at 0.6 s
    int stolen;
};

TEST(VoicesBinary, NinthNoteStealsTheQuietestReleasedVoiceElseTheOldestHeld) {
    // Whole tones and one semitone within an octave and a half, away from each other's harmonics.
    const int keys[8] = {60, 62, 64, 66, 68, 70, 71, 73};
    const int ninth = 75;
    const StealCase cases[] = {
        {"all held: the oldest", {}, {}, 60},
        {"a released voice before the held ones", {}, {66}, 66},
        {"among released voices the quieter, though younger", {68}, {60}, 68},
    };
    for (const StealCase& c : cases) {
        Vorlix v;
        ASSERT_TRUE(v.ok());
        make_sine_voices(v);
        v.start();
        for (int k : keys) v.play(0, k, 0.8, 480);  // 10 ms apart: 60 is the oldest
        while (v.left.size() < at(0.3)) v.run(256);
        // In the third case key 68 is let go 0.3 s before key 60, so it has faded further by the
        // time the ninth note comes, although it was struck later.
        for (int k : c.released_early) v.stop(0, k);
        while (v.left.size() < at(0.6)) v.run(256);
        for (int k : c.released_late) v.stop(0, k);
        while (v.left.size() < at(0.7)) v.run(256);
        const size_t ninth_at = v.left.size();
        v.play(0, ninth);
        v.run_for(0.3);

        const size_t before_b = ninth_at - at(0.2);
        // Leaves 10 ms after the ninth note for the change-over before the stolen voice has to be
        // gone.
        const size_t after_b = ninth_at + at(0.01);
        const size_t after_e = after_b + at(0.2);
        for (int k : keys) {
            const double hz = 440.0 * std::exp2((k - 69) / 12.0);
            const double before = magnitude_at(v.left, before_b, ninth_at, hz);
            const double after = magnitude_at(v.left, after_b, after_e, hz);
            // Without this a key that had not sounded at all would pass as stolen.
            ASSERT_GT(before, 1e-3) << c.what << ": key " << k;
            if (k == c.stolen) {
                EXPECT_LT(after, 0.05 * before) << c.what << ": key " << k << " should be stolen";
            } else {
                // The margin of 20 percent leaves room for a released voice that goes on fading
                // between the two windows.
                EXPECT_GT(after, 0.8 * before) << c.what << ": key " << k << " should still sound";
            }
        }
        const double new_hz = 440.0 * std::exp2((ninth - 69) / 12.0);
        EXPECT_GT(magnitude_at(v.left, after_b, after_e, new_hz), 1e-3) << c.what;
    }
}

TEST(VoicesBinary, SustainPedalDefersNoteOffs) {
    Vorlix v;
    ASSERT_TRUE(v.ok());
    v.start();
    v.play(0, 57);
    v.controller(64, 127);
    // The key goes up while the pedal is down, so the release has to wait for the pedal.
    v.stop(10, 57);
    v.run_for(1.5);  // far past the 0.6 s release, the note still holds at its sustain
    const size_t held_b = v.left.size() - at(0.2);
    const double held = rms(v.left, held_b, v.left.size());
    EXPECT_GT(held, 0.01);
    v.controller(64, 0);
    v.run_for(1.0);
    // The last 0.2 s start about 0.8 s after the pedal came up, past the 0.6 s release.
    EXPECT_LT(rms(v.left, v.left.size() - at(0.2), v.left.size()), 1e-5);
}

TEST(VoicesBinary, PresetChangeSilencesEveryVoiceAtTheNextBlock) {
    Vorlix v;
    ASSERT_TRUE(v.ok());
    v.set("preset", "Pulse Clock");
    v.start();
    v.play(0, 60);
    v.play(0, 64);
    v.play(0, 67);
    v.run_for(0.3);
    EXPECT_GT(rms(v.left, v.left.size() - 256, v.left.size()), 1e-3);
    // Changing a sound parameter changes nothing of the kind.
    v.set("cycles", "4");
    v.run(256);
    EXPECT_GT(rms(v.left, v.left.size() - 256, v.left.size()), 1e-3);
    v.set("preset", "Tribal Ticks");
    // Setting the preset adds no samples, so this is the first sample of the next block, and
    // silence is demanded from there on without a fade.
    const size_t from = v.left.size();
    v.run(256);
    v.run(256);
    for (size_t i = from; i < v.left.size(); ++i) {
        ASSERT_EQ(v.left[i], 0.0f) << i - from;
        ASSERT_EQ(v.right[i], 0.0f) << i - from;
    }
}

TEST(VoicesBinary, OutputStaysFiniteAtEveryParameterExtreme) {
    Vorlix v;
    ASSERT_TRUE(v.ok());
    Instance& inst = v.instance();
    std::vector<clap_param_info_t> infos;
    for (uint32_t i = 0; i < inst.param_count(); ++i) infos.push_back(*inst.param_info(i));
    v.start();

    // Looks at the last 256 frames alone, so the run before it must be one block of that length.
    // The limit of 4.0 is about 12 dB above full scale.
    auto check_block = [&](const char* what) {
        const size_t b = v.left.size() - 256;
        for (size_t i = b; i < v.left.size(); ++i) {
            ASSERT_TRUE(std::isfinite(v.left[i]) && std::isfinite(v.right[i])) << what;
            ASSERT_LE(std::fabs(v.left[i]), 4.0f) << what;
            ASSERT_LE(std::fabs(v.right[i]), 4.0f) << what;
        }
    };
    // Sends the raw value as an event inside a processed block, unlike set(), which goes through
    // the text parser and a flush.
    auto set_value = [&](const clap_param_info_t& info, double value) {
        EventList e(2);
        e.param_value(0, info.id, value);
        v.run(256, &e);
    };

    // Notes across the keyboard, velocities at both ends, every controller at its ends.
    EventList notes(64);
    // Odd keys (21, 69, 127) get full velocity and even ones (0, 60, 108) almost none.
    for (int k : {0, 21, 60, 69, 108, 127}) notes.note_on(0, int16_t(k), k % 2 ? 1.0 : 0.0001);
    notes.midi(0, 0xB0, 1, 127);
    notes.midi(0, 0xB0, 2, 127);
    notes.midi(0, 0xB0, 64, 127);
    notes.midi(0, 0xE0, 127, 127);
    notes.midi(0, 0xD0, 127, 0);
    v.run(256, &notes);

    for (const auto& info : infos) {
        for (double value : {info.min_value, info.max_value}) {
            set_value(info, value);
            check_block(info.name);
        }
        // Back to the default, so that one parameter at a time stands at an extreme in this pass.
        set_value(info, info.default_value);
    }

    // Every parameter at one end or the other at once, with fresh notes and odd tempos.
    uint32_t seed = 99;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    const double tempos[] = {0.0, -120.0, 1e9, std::numeric_limits<double>::quiet_NaN(), 0.001, 120.0};
    for (int round = 0; round < 40; ++round) {
        EventList e(int(infos.size()) + 16);
        for (const auto& info : infos) {
            // A preset change silences the voices, which would leave little to check in the block.
            if (std::string(info.name) == "Preset") continue;
            e.param_value(0, info.id, next() % 2 ? info.max_value : info.min_value);
        }
        e.note_on(10, int16_t(next() % 128), double(next() % 101) / 100.0);
        // Parameters at 0, the note at 10 and the bend at 20 keep the list in the time order that
        // CLAP requires.
        e.midi(20, 0xE0, uint8_t(next() % 128), uint8_t(next() % 128));
        clap_event_transport_t transport{};
        transport.header = {sizeof transport, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
        // Rounds 0, 7, 14, 21, 28 and 35 carry no tempo flag. Taken modulo 6 they meet each of the
        // six tempos once, so each value is also tried without its flag.
        transport.flags = round % 7 == 0 ? 0 : CLAP_TRANSPORT_HAS_TEMPO;
        transport.tempo = tempos[round % 6];
        v.run(256, &e, &transport);
        check_block("random extremes");
        // Eight further blocks let a state that went wrong at the extremes grow until it shows.
        for (int k = 0; k < 8; ++k) {
            v.run(256, nullptr, &transport);
            check_block("random extremes, later blocks");
        }
    }
}

}  // namespace
