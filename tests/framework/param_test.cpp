// Parameter kinds: text hooks, the framework's default reading, clamping and host modulation,
// including the host's value and the modulation written from two threads at once (state load or a
// VST3 host's setParamNormalized on the main thread, host modulation on the audio thread).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>

#include "framework/params/param.h"

namespace {

using plug::BoolParam;
using plug::EnumParam;
using plug::FloatParam;
using plug::FloatRange;
using plug::IntParam;
using plug::IntRange;
using Clock = std::chrono::steady_clock;

// The number has to take up the whole text once spaces and the unit are gone, so `1.5.2` and `12
// dB` read as nothing instead of as their first digits. The unit is recognised without its leading
// space too: `12.5Hz` fits ` Hz`. Words and notations a C parser would take, such as `inf`, `nan`
// and `0x10`, are refused.
TEST(DefaultNumberReading, TrimsDropsTheUnitAndReadsADecimal) {
    struct Case {
        const char* text;
        const char* unit;
        std::optional<float> value;
    };
    const Case cases[] = {
        {"12.5", "", 12.5f},     {"  12.5 Hz ", " Hz", 12.5f}, {"12.5Hz", " Hz", 12.5f}, {"+3", "", 3.0f},
        {"-0.25 s", " s", -0.25f}, {"1e3", "", 1000.0f},      {"", "", std::nullopt},    {"Hz", " Hz", std::nullopt},
        {"abc", "", std::nullopt}, {"12 dB", " Hz", std::nullopt}, {"inf", "", std::nullopt}, {"nan", "", std::nullopt},
        {"1.5.2", "", std::nullopt}, {"0x10", "", std::nullopt}, {"+-6", "", std::nullopt}, {"-+6", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" unit \"" + c.unit + "\"");
        EXPECT_EQ(plug::parse_default_number(c.text, c.unit), c.value);
    }
}

TEST(FloatParamText, DefaultTextAndReadingWithAUnit) {
    FloatParam param("Time", 0.3f, FloatRange::linear(0.0f, 2.0f));
    param.with_unit(" s");
    struct Case {
        float plain;
        const char* text;
    };
    // Text has at most two decimals with trailing zeros cut, so 0.126 gives 0.13 and 1.0 gives 1.
    // A small negative that rounds to zero must not show as `-0`.
    for (const Case& c : {Case{0.3f, "0.3 s"}, Case{1.0f, "1 s"}, Case{0.126f, "0.13 s"}, Case{-0.001f, "0 s"}}) {
        EXPECT_EQ(param.plain_to_text(c.plain), c.text);
    }
    EXPECT_EQ(param.text_to_plain(" 1.5 s"), 1.5f);
    EXPECT_EQ(param.text_to_plain("7"), 2.0f) << "clamped into the range";
    EXPECT_EQ(param.text_to_plain("slow"), std::nullopt);
}

// A hook replaces the reading but not the checks after it: its 1e9 is clamped to 20000 and its NaN
// counts as unreadable. Hooks therefore need no range handling of their own.
TEST(FloatParamText, HooksReplaceTheDefaultsAndSeeTrimmedText) {
    FloatParam param("Freq", 440.0f, FloatRange::skewed(20.0f, 20000.0f, 0.25f));
    std::string seen;
    param.with_value_to_text([](float hz) { return std::to_string(int(hz)) + " Hz"; })
        .with_text_to_value([&seen](std::string_view text) -> std::optional<float> {
            seen = std::string(text);
            if (text == "A4") return 440.0f;
            if (text == "huge") return 1e9f;
            if (text == "nan") return std::nanf("");
            return std::nullopt;
        });
    EXPECT_EQ(param.plain_to_text(440.0f), "440 Hz");
    EXPECT_EQ(param.text_to_plain("  A4\t"), 440.0f);
    // Has to be checked before the next reading, which overwrites the captured text.
    EXPECT_EQ(seen, "A4");
    EXPECT_EQ(param.text_to_plain("huge"), 20000.0f);
    EXPECT_EQ(param.text_to_plain("nan"), std::nullopt);
    EXPECT_EQ(param.text_to_plain("B4"), std::nullopt);
    EXPECT_NEAR(*param.text_to_normalized("A4"), param.plain_to_normalized(440.0f), 1e-7f);
}

TEST(IntParamText, RoundsAndClamps) {
    IntParam param("Octave", 0, IntRange{-2, 2});
    EXPECT_EQ(param.plain_to_text(1.0f), "1");
    // Rounding is to the nearest whole number, so 1.6 gives 2 here and setting 1.4 below gives 1.
    EXPECT_EQ(param.text_to_plain("1.6"), 2.0f);
    EXPECT_EQ(param.text_to_plain("-9"), -2.0f);
    EXPECT_EQ(param.text_to_plain("two"), std::nullopt);
    param.set_plain(1.4f);
    EXPECT_EQ(param.value(), 1);
    param.set_plain(std::nanf(""));
    EXPECT_EQ(param.value(), 1) << "NaN changes nothing";
}

TEST(BoolParamText, OnOffWordsInAnyCase) {
    BoolParam param("On", false);
    EXPECT_EQ(param.plain_to_text(1.0f), "On");
    EXPECT_EQ(param.plain_to_text(0.0f), "Off");
    for (const char* yes : {"on", "ON", "true", "Yes", "1", " on "}) EXPECT_EQ(param.text_to_plain(yes), 1.0f) << yes;
    for (const char* no : {"off", "False", "no", "0"}) EXPECT_EQ(param.text_to_plain(no), 0.0f) << no;
    EXPECT_EQ(param.text_to_plain("maybe"), std::nullopt);
}

TEST(EnumParamText, LabelsOrHostIdsInAnyCase) {
    // Each choice has three names: the word used in presets, the label shown to the user and the
    // id the host reads. Only the last two are accepted as typed text.
    EnumParam param("Shape", 0, {{"SampleAndHold", "S&H", "sh"}, {"Sine", "Sine", "sine"}, {"Saw", "Saw", "saw"}});
    EXPECT_EQ(param.plain_to_text(0.0f), "S&H");
    // An index past the last choice is held to it, here 7 to 2.
    EXPECT_EQ(param.plain_to_text(7.0f), "Saw");
    EXPECT_EQ(param.text_to_plain("s&h"), 0.0f);
    EXPECT_EQ(param.text_to_plain("SH"), 0.0f);
    EXPECT_EQ(param.text_to_plain(" saw "), 2.0f);
    EXPECT_EQ(param.text_to_plain("SampleAndHold"), std::nullopt) << "the preset word is not a host text";
    // Three choices make two steps across 0 to 1, so 0.5 is the middle one.
    EXPECT_EQ(param.normalized_to_plain(0.5f), 1.0f);
    EXPECT_EQ(param.plain_to_normalized(2.0f), 1.0f);
}

// The offset is added on the normalised scale, then clamped and mapped back. For the integer
// below, 2 of 0 to 4 is 0.5; adding 0.5 gives 1.0, so the audio side reads 4 while the host still
// sees 2.
TEST(HostModulation, AddsToTheValueTheAudioThreadReadsButNotToTheHostValue) {
    FloatParam level("Level", 0.5f, FloatRange::linear(0.0f, 1.0f));
    level.set_modulation(0.25f);
    EXPECT_FLOAT_EQ(level.value(), 0.75f);
    EXPECT_FLOAT_EQ(level.plain_value(), 0.5f);
    EXPECT_FLOAT_EQ(level.normalized_value(), 0.5f);
    EXPECT_FLOAT_EQ(level.modulated_normalized_value(), 0.75f);
    level.set_plain(0.9f);
    EXPECT_FLOAT_EQ(level.value(), 1.0f) << "clamped into the range";
    level.set_modulation(std::nanf(""));
    EXPECT_FLOAT_EQ(level.value(), 0.9f) << "a non-finite offset counts as none";

    IntParam steps("Steps", 2, IntRange{0, 4});
    steps.set_modulation(0.5f);
    EXPECT_EQ(steps.value(), 4);
    EXPECT_EQ(steps.plain_value(), 2.0f);

    BoolParam on("On", false);
    on.set_modulation(0.6f);
    EXPECT_TRUE(on.value());
    EXPECT_EQ(on.normalized_value(), 0.0f);

    EnumParam mode("Mode", 0, {{"A", "A", "a"}, {"B", "B", "b"}, {"C", "C", "c"}});
    mode.set_modulation(1.0f);
    EXPECT_EQ(mode.index(), 2);
    mode.set_index(1);
    // Setting the index leaves the modulation in force: 0.5 + 1.0 is clamped to 1.0, the last
    // choice. Only clearing the offset lets index 1 through.
    EXPECT_EQ(mode.index(), 2);
    EXPECT_EQ(mode.plain_value(), 1.0f);
    mode.set_modulation(0.0f);
    EXPECT_EQ(mode.index(), 1);
}

struct Rounds {
    int run = 0;    // a loaded machine may leave time for fewer rounds than asked
    int wrong = 0;  // rounds judged wrong
};

// Runs up to `rounds` rounds within a few seconds; in each, one thread calls `main_write` and
// another `audio_write` as nearly at once as two spinning threads manage, and once both are done
// `consistent` judges the result.
Rounds racing_rounds(int rounds, std::function<void(int)> main_write, std::function<void(int)> audio_write,
                     const std::function<bool(int)>& consistent) {
    // Number of the round the writers may run; -1 holds both back until the first is opened.
    std::atomic<int> go{-1};
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // Spins until `ready`, making way for other threads now and then; false once told to stop or
    // past the deadline.
    const auto spin_until = [&](const auto& ready) {
        for (unsigned spins = 0; !ready(); ++spins) {
            if (stop.load(std::memory_order_relaxed)) return false;
            // The clock is read and the core given up only on every 64th spin, which keeps the two
            // writers' starts close together without starving other threads on a busy machine.
            if ((spins & 63) == 63) {
                if (Clock::now() > deadline) return false;
                std::this_thread::yield();
            }
        }
        return true;
    };
    // Both threads run this loop and capture the locals above by reference, so they have to be
    // joined before the function returns.
    const auto writer = [&](const std::function<void(int)>& write) {
        for (int r = 0; r < rounds; ++r) {
            if (!spin_until([&] { return go.load(std::memory_order_acquire) >= r; })) return;
            write(r);
            // Together with the acquiring load in the main loop, this makes both writes visible
            // before the round is judged.
            done.fetch_add(1, std::memory_order_acq_rel);
        }
    };
    std::thread main_thread(writer, std::move(main_write));
    std::thread audio_thread(writer, std::move(audio_write));
    Rounds result;
    for (int r = 0; r < rounds; ++r) {
        go.store(r, std::memory_order_release);
        if (!spin_until([&] { return done.load(std::memory_order_acquire) == 2; })) break;
        // Neither writer touches the counter until the next round opens, and the releasing store
        // that opens it also publishes this zero, so relaxed order is enough.
        done.store(0, std::memory_order_relaxed);
        // Counted only when both writes are finished; a round cut off by the deadline is neither
        // counted nor judged. Judging happens while both writers wait, so it can read the
        // parameter undisturbed.
        ++result.run;
        if (!consistent(r)) ++result.wrong;
    }
    // If the loop above ended early, a writer may still be waiting for a round that will not come.
    // The flag releases it at once; otherwise the join would last until the deadline.
    stop.store(true);
    main_thread.join();
    audio_thread.join();
    return result;
}

constexpr int kRounds = 2000;

// Two pairs of host value and modulation, taken in turn. Every change of one of them alone
// changes the audio value, so a value left from the other thread's write shows.
struct Pair {
    float plain;
    // On the normalised scale: 0.1 on an integer range of 0 to 10 is one whole step.
    float offset;
};

// A fresh parameter given the same host value and modulation: what the audio value must be.
template <class P, class Make>
auto expected_value(const Make& make, float plain, float offset) {
    // Both writes come from one thread here, so nothing races. Taking the expectation from the
    // parameter's own arithmetic allows an exact comparison, even for floats on a skewed range.
    P reference = make();
    reference.set_plain(plain);
    reference.set_modulation(offset);
    if constexpr (std::is_same_v<P, EnumParam>) {
        return reference.index();
    } else {
        return reference.value();
    }
}

// The parameter is shared by all rounds, and the rounds alternate between the two pairs. At the
// start of a round it therefore still holds the other pair, and a lost update leaves half of that
// pair in the audio value.
template <class P, class Make>
void expect_value_follows_both_writers(const Make& make, Pair a, Pair b) {
    P param = make();
    const Pair pairs[2] = {a, b};
    const Rounds rounds = racing_rounds(
        kRounds, [&](int r) { param.set_plain(pairs[r % 2].plain); },
        [&](int r) { param.set_modulation(pairs[r % 2].offset); },
        [&](int r) {
            const auto expected = expected_value<P>(make, pairs[r % 2].plain, pairs[r % 2].offset);
            if constexpr (std::is_same_v<P, EnumParam>) {
                return param.index() == expected;
            } else {
                return param.value() == expected;
            }
        });
    // Without a completed round, the count of wrong ones would be zero and the check below would
    // pass without having tested anything.
    ASSERT_GT(rounds.run, 0) << "the two writer threads never ran";
    EXPECT_EQ(rounds.wrong, 0) << "rounds of " << rounds.run
                               << " whose audio value was not the host value plus the modulation";
}

TEST(ParamTwoWriters, TheAudioValueIsAlwaysTheHostValuePlusTheModulation) {
    {
        SCOPED_TRACE("float");
        const auto make = [] { return FloatParam("Freq", 440.0f, FloatRange::skewed(20.0f, 20000.0f, 0.25f)); };
        expect_value_follows_both_writers<FloatParam>(make, {200.0f, 0.1f}, {5000.0f, -0.2f});
    }
    {
        SCOPED_TRACE("integer");
        const auto make = [] { return IntParam("Steps", 0, IntRange{0, 10}); };
        // The right results are 3 (2 plus one step) and 5 (6 minus one step). Mixing the pairs
        // gives 1 or 7, so a stale half cannot pass for a right answer.
        expect_value_follows_both_writers<IntParam>(make, {2.0f, 0.1f}, {6.0f, -0.1f});
    }
    {
        SCOPED_TRACE("boolean");
        // On with no offset, off pushed down: dropping either write flips the value.
        const auto make = [] { return BoolParam("On", false); };
        expect_value_follows_both_writers<BoolParam>(make, {1.0f, 0.0f}, {0.0f, -0.7f});
    }
    {
        SCOPED_TRACE("enumeration");
        const auto make = [] {
            return EnumParam("Mode", 0, {{"A", "A", "a"}, {"B", "B", "b"}, {"C", "C", "c"}, {"D", "D", "d"}});
        };
        // With four choices a step is a third, so the right results are index 1 and index 2. A
        // mixed pair is clamped to 0 or 3.
        expect_value_follows_both_writers<EnumParam>(make, {0.0f, 0.34f}, {3.0f, -0.34f});
    }
}

}  // namespace
