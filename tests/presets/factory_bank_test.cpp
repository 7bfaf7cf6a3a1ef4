// The factory bank: numbering, names and types, the stored sounds' shape, the given sounds, the
// default expression routings and the character tags.
#include "src/presets/factory_bank.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "src/params/factory_names.h"
#include "src/presets/factory_sounds.h"
#include "src/presets/sound_builder.h"

namespace {

using namespace vorlix::presets;
using namespace vorlix::presets::design;

// Checks the factory bank in two views: the sounds as stored, from factory_bank_entry, and as
// loaded, from factory_sound, where default expression routings fill free modulation slots. The
// first tests walk the numbers to fix order, type and value ranges, then pin chosen sounds to
// exact values. The character tests build small sounds with the Sound builder and look at tag bits
// on both sides of a threshold, while the routing tests compare whole slot arrays before and after
// filling. The tests share no mutable state and can run in any order.
FactoryPreset number(int n) { return factory_preset(n); }

// Scans the bank in number order and returns the first match. An unknown name gives -1, which
// number() would turn into Init, so a misspelled name can end up testing Init.
int find(std::string_view name) {
    for (int n = 0; n < kFactoryPresetCount; ++n) {
        if (factory_preset_name(number(n)) == name) return n;
    }
    return -1;
}

// Takes amount, destination, source, in the order of ModRoute's own fields. The builder's route()
// takes the source first and the amount last, so arguments can't be copied from one to the other.
ModRoute r(float amount, Dst destination, Src source) { return {amount, destination, source}; }

TEST(FactoryBank, HoldsOneHundredFiftySoundsUnderTheirNamesInBankOrder) {
    const auto stored = stored_factory_sounds();
    // Has to be an ASSERT: it ends the test before the loop could index past the end of a short
    // bank.
    ASSERT_EQ(stored.size(), size_t(kFactoryPresetCount));
    for (int n = 0; n < kFactoryPresetCount; ++n) {
        EXPECT_EQ(stored[size_t(n)].name, vorlix::kFactoryPresetNames[size_t(n)]) << n;
        EXPECT_EQ(factory_preset_name(number(n)), vorlix::kFactoryPresetNames[size_t(n)]);
    }
}

TEST(FactoryBank, GroupsTheNumbersByType) {
    struct Case {
        int first;
        int last;
        PresetCategory category;
        const char* word;
    };
    // The ranges include both ends and join without gaps from 0 to 149, so each number is checked
    // exactly once. Adding a sound to one type shifts the bounds of that row and of the rows after
    // it.
    const Case cases[] = {
        {0, 0, PresetCategory::Init, "Init"},          {1, 20, PresetCategory::Percussion, "Percussion"},
        {21, 35, PresetCategory::Bass, "Bass"},        {36, 50, PresetCategory::Lead, "Lead"},
        {51, 60, PresetCategory::Keys, "Keys"},        {61, 72, PresetCategory::Pluck, "Pluck"},
        {73, 81, PresetCategory::Bell, "Bell"},        {82, 89, PresetCategory::Strings, "Strings"},
        {90, 96, PresetCategory::Brass, "Brass"},      {97, 110, PresetCategory::Vocal, "Vocal"},
        {111, 125, PresetCategory::Pad, "Pad"},        {126, 136, PresetCategory::Drone, "Drone"},
        {137, 149, PresetCategory::FX, "FX"},
    };
    for (const Case& c : cases) {
        for (int n = c.first; n <= c.last; ++n) EXPECT_EQ(factory_preset_category(number(n)), c.category) << n;
        EXPECT_EQ(preset_category_word(c.category), c.word);
    }
}

TEST(FactoryBank, MapsRawNumbersOutsideTheBankToInit) {
    for (int raw : {-1, 0, 150, 255, 1000}) EXPECT_EQ(factory_preset(raw), FactoryPreset::Init) << raw;
    for (int raw : {1, 75, 149}) EXPECT_EQ(int(factory_preset(raw)), raw);
    // The cast skips factory_preset and its mapping, so the name lookup has to handle an
    // out-of-range value by itself.
    EXPECT_EQ(factory_preset_name(FactoryPreset(200)), "Init");
}

TEST(FactoryBank, StoresInitAsTheParameterDefaults) {
    const SoundSnapshot init = factory_bank_entry(FactoryPreset::Init);
    EXPECT_EQ(init, init_values());
    EXPECT_EQ(init.fx, korvane::params::fx::DEFAULT_FX_SNAPSHOT);
    EXPECT_EQ(factory_preset_character(FactoryPreset::Init), 0);
    // Loading writes over slots 2 to 5. Slots 6 to 8 keep the sources that Init stores with no
    // destination (both LFOs and velocity), unlike the other sounds, whose free slots hold Env2.
    const ModRoutes loaded = {r(1.0f, Amp, Env1),        r(0.2f, Cutoff, Vel), r(0.4f, Formants, Wheel),
                              r(0.15f, Cycles, AT),      r(0.15f, Formants, Vel), r(0, None, Lfo1),
                              r(0, None, Lfo2),          r(0, None, Vel)};
    EXPECT_EQ(factory_sound(FactoryPreset::Init).routes, loaded);
}

TEST(FactoryBank, KeepsTheBanksLayoutOfRoutesAndModes) {
    // Starts at 1 because Init's free slots name other sources than Env2 and would fail the free
    // slot check below.
    for (int n = 1; n < kFactoryPresetCount; ++n) {
        const SoundSnapshot s = factory_bank_entry(number(n));
        const std::string name(factory_preset_name(number(n)));
        EXPECT_EQ(s.routes[0], r(1.0f, Amp, Env1)) << name;
        // Set at the first free slot. A routing found after that fails, so a sound's routings must
        // be packed at the front with the free slots behind them.
        bool free_seen = false;
        for (size_t i = 1; i < s.routes.size(); ++i) {
            if (s.routes[i].dst == None) {
                free_seen = true;
                EXPECT_EQ(s.routes[i], r(0.0f, None, Env2)) << name << " slot " << i + 1;
            } else {
                EXPECT_FALSE(free_seen) << name << ": routing after a free slot";
                // 12 and 38 are the highest source and destination numbers, PedalLatch and
                // FxEqHighGain in the preset text.
                EXPECT_LE(s.routes[i].src, 12) << name;
                EXPECT_LE(s.routes[i].dst, 38) << name;
            }
        }
        // The exception goes by name, so renaming either sound here or in the bank sends it to the
        // ordinary check, where its mode is above 3 and fails.
        const bool morph = name == "Morph Pluck" || name == "Morph Wash";
        if (morph) {
            EXPECT_EQ(s.fx.fxfilter_mode, kMorphFilterMode) << name;
        } else {
            EXPECT_LE(s.fx.fxfilter_mode, 3) << name;
        }
        // Enumerations are stored as plain indices, and each bound is the last valid one. For
        // example, sync_div 9 is OneTwentyEighth and lfo_sync 12 is ThirtySecond.
        EXPECT_LE(s.wave, 3);
        EXPECT_LE(s.window, 3);
        EXPECT_LE(s.fund_mode, 2);
        EXPECT_LE(s.sync_div, 9);
        EXPECT_LE(s.mask_mode, 1);
        EXPECT_LE(s.filter_mode, 3);
        // An octave offset, not an index: it can be negative, so both ends are checked.
        EXPECT_GE(s.key_octave, -10);
        EXPECT_LE(s.key_octave, 0);
        for (int k = 0; k < 2; ++k) {
            EXPECT_LE(s.lfo_shape[size_t(k)], 5);
            EXPECT_LE(s.lfo_sync[size_t(k)], 12);
        }
        // A count of voices, so the lowest value is 1 and not 0.
        EXPECT_GE(s.fx.chorus_voices, 1);
        EXPECT_LE(s.fx.chorus_voices, 4);
    }
}

TEST(FactoryBank, StoresTheGivenValuesOfTheTellingSounds) {
    // Floats in this test are compared exactly. A stored value passes only if it is the very float
    // its literal gives, so a bank value reached by rounding arithmetic could fail.
    const SoundSnapshot clock = factory_bank_entry(number(1));
    EXPECT_EQ(clock.window, Expodec);
    EXPECT_EQ(clock.cycles, 4.0f);
    EXPECT_EQ(clock.fund_mode, FreeMode);
    EXPECT_EQ(clock.rate, 4.0f);
    EXPECT_EQ(clock.mask_pattern, 0xD555);  // bits 0, 2, 4, ... 14 and 15: step 13 is silent
    EXPECT_EQ(clock.formants[1].level_db, -10.0f);
    EXPECT_FALSE(clock.formants[2].on);
    EXPECT_EQ(clock.amp_env.attack, 0.001f);
    EXPECT_EQ(clock.routes[1], r(0.25f, Formants, Vel));
    EXPECT_EQ(clock.fx.reverb_mix, 0.15f);

    const SoundSnapshot geiger = factory_bank_entry(number(3));
    EXPECT_EQ(geiger.wave, Noise);
    EXPECT_EQ(geiger.rate, 30.0f);
    EXPECT_EQ(geiger.jitter, 0.6f);
    EXPECT_EQ(geiger.pan_spread, 0.8f);
    EXPECT_EQ(geiger.mask_mode, 1);
    EXPECT_EQ(geiger.mask_prob, 0.18f);
    EXPECT_EQ(geiger.filter_mode, HP);
    EXPECT_EQ(geiger.filter_cutoff, 600.0f);
    EXPECT_EQ(geiger.routes[1], r(0.7f, MaskProb, Wheel));

    const SoundSnapshot sub = factory_bank_entry(number(23));
    EXPECT_EQ(sub.cycles, 1.0f);
    EXPECT_EQ(sub.formants[0].freq, 110.0f);
    EXPECT_EQ(sub.filter_cutoff, 600.0f);
    // With the packed layout checked above, a free second slot means this sound has no routing
    // besides Env1 to Amp.
    EXPECT_EQ(sub.routes[1].dst, None);

    const SoundSnapshot morph = factory_bank_entry(number(70));
    EXPECT_EQ(morph.routes[1], r(0.4f, FxCutoff, Lfo1));
    EXPECT_EQ(morph.lfo_sync[0], Half);
    EXPECT_EQ(morph.fx.fxfilter_mix, 0.7f);
    EXPECT_EQ(morph.detune, 0.1f);
    EXPECT_EQ(morph.formants[1].pan, 0.2f);

    const SoundSnapshot ah = factory_bank_entry(number(97));
    EXPECT_EQ(ah.formants[2].freq, 2440.0f);
    EXPECT_EQ(ah.drift, 0.15f);
    EXPECT_EQ(ah.lfo_rate[0], 5.2f);
    EXPECT_EQ(ah.routes[1], r(0.01f, Pitch, Lfo1));
    EXPECT_EQ(ah.fx.chorus_mix, 0.3f);

    const SoundSnapshot rhythm = factory_bank_entry(number(137));
    // Both routings go to Rate with opposite amounts, so each is compared whole: the destination
    // alone would not show the two envelopes swapped.
    EXPECT_EQ(rhythm.routes[1], r(1.0f, Rate, Env2));
    EXPECT_EQ(rhythm.routes[2], r(-1.0f, Rate, Env1));
    EXPECT_EQ(rhythm.mod_env.attack, 4.0f);

    // Their output gains. (Geiger Counter's noise ticks are balanced with the bank instead.)
    const std::pair<int, float> gains[] = {{1, 12.4f}, {23, 2.9f}, {70, 6.1f}, {97, 8.7f}, {137, 6.0f}};
    for (const auto& [n, gain_db] : gains) EXPECT_EQ(factory_bank_entry(number(n)).gain_db, gain_db) << n;

    // The Morph pair store the effect filter mode outside the four modes.
    EXPECT_EQ(factory_bank_entry(number(70)).fx.fxfilter_mode, kMorphFilterMode);
    EXPECT_EQ(factory_bank_entry(number(125)).fx.fxfilter_mode, kMorphFilterMode);
}

TEST(FactoryCharacter, TagsTheTellingSoundsAsGiven) {
    struct Case {
        const char* name;
        uint16_t tags;
    };
    // The whole mask is compared, so an extra tag fails just as a missing one does. Pulse Clock,
    // for instance, is free-running at 4 Hz, below the 20 Hz that Sustained needs, and carries
    // Bright alone.
    const Case cases[] = {
        {"Pulse Clock", kBright},
        {"Geiger Counter", kBright | kSustained | kWide},
        {"Sub Vorlix", kDark},
        {"Morph Pluck", kShort | kEvolving},
        {"Vowel Ah", kSustained},
        {"Rhythm to Tone", kBright | kSustained},
    };
    for (const Case& c : cases) {
        const int n = find(c.name);
        // Stops on -1 for an unknown name and on 0 for Init, before the number is used to look up
        // tags.
        ASSERT_GT(n, 0) << c.name;
        EXPECT_EQ(factory_preset_character(number(n)), c.tags) << c.name;
    }
}

TEST(FactoryCharacter, FollowsTheRulesAtTheirEdges) {
    const auto tags = [](const Sound& sound) { return sound_character(sound); };
    // Highpass is Bright and never Dark, whatever the cutoff.
    EXPECT_EQ(tags(Sound().filter(HP, 100)) & (kBright | kDark), kBright);
    // Bright needs both the formant brightness and the cutoff; Dark either a low cutoff or a soft dull pulsaret.
    EXPECT_TRUE(tags(Sound().pulsaret(Sine, Gauss, 4).formant(1, 1000, 0).formant(2, 20, 0).filter(LP, 6000)) & kBright);
    // Just under the bound of 6000, which itself still counts as Bright. Only the cutoff differs
    // from the line before. Formant 2 sits at 20 Hz in these sounds so that it adds next to no
    // brightness.
    EXPECT_FALSE(tags(Sound().pulsaret(Sine, Gauss, 4).formant(1, 1000, 0).formant(2, 20, 0).filter(LP, 5999)) & kBright);
    // 1500 itself still counts as low.
    EXPECT_TRUE(tags(Sound().filter(LP, 1500)) & kDark);
    EXPECT_TRUE(tags(Sound().pulsaret(Sine, Gauss, 1).formant(1, 1000, 0).formant(2, 20, 0)) & kDark);
    // Only the window differs from the line before, Rect for Gauss, and Dark goes away. That shows
    // Dark came from the pulsaret there and not from the filter.
    EXPECT_FALSE(tags(Sound().pulsaret(Sine, Rect, 1).formant(1, 1000, 0).formant(2, 20, 0)) & kDark);
    // An enabled formant counts, a switched-off one does not.
    EXPECT_FALSE(tags(Sound().pulsaret(Sine, Gauss, 1).formant(1, 900, 0).formant(2, 20, 0).formant(3, 5000, 0)) & kDark);
    // The same sound as the line before except that formant 3 is off: its 5000 Hz is still stored
    // but no longer counts.
    EXPECT_TRUE(tags(Sound().pulsaret(Sine, Gauss, 1).formant(1, 900, 0).formant(2, 20, 0).formant_off(3, 5000, 0)) & kDark);
    // Short: sustain at most 0.05 and a release under a second.
    EXPECT_TRUE(tags(Sound().amp(0.001f, 1, 0.05f, 0.99f)) & kShort);
    // The arguments are attack, decay, sustain and release. A release of exactly one second is
    // already too long, while a sustain of exactly 0.05 still passes.
    EXPECT_FALSE(tags(Sound().amp(0.001f, 1, 0.05f, 1.0f)) & kShort);
    // Sustained needs a pitched train: Key at octave -3 or above, Free at 20 Hz or more, never Sync.
    EXPECT_TRUE(tags(Sound().key(-3).amp(0.01f, 1, 0.8f, 0.4f)) & kSustained);
    // Only the octave differs from the line before, so the envelope can't be the reason the tag is
    // missing.
    EXPECT_FALSE(tags(Sound().key(-4).amp(0.01f, 1, 0.8f, 0.4f)) & kSustained);
    EXPECT_TRUE(tags(Sound().free(20).amp(0.01f, 1, 0.8f, 0.4f)) & kSustained);
    EXPECT_FALSE(tags(Sound().free(19.9f).amp(0.01f, 1, 0.8f, 0.4f)) & kSustained);
    // Full sustain and a release of 8 seconds leave the Sync mode as the only reason for the
    // missing tag.
    EXPECT_FALSE(tags(Sound().sync(D128).amp(0.01f, 1, 1, 8)) & kSustained);
    // Evolving: an LFO on anything after Amp, or a slow attack; an LFO on Pitch alone is not.
    EXPECT_FALSE(tags(Sound().route(Lfo1, Pitch, 0.5f)) & kEvolving);
    // Amp itself is excluded: the rule starts at the destination after it.
    EXPECT_FALSE(tags(Sound().route(Lfo2, Amp, 0.5f)) & kEvolving);
    EXPECT_TRUE(tags(Sound().route(Lfo2, Reso, 0.1f)) & kEvolving);
    // The last destination, 38, so the rule reaches to the end of the list and takes in effect
    // parameters.
    EXPECT_TRUE(tags(Sound().route(Lfo1, FxEqHighGain, 0.1f)) & kEvolving);
    // An envelope on Cutoff doesn't count, whatever its destination: the source has to be an LFO.
    EXPECT_FALSE(tags(Sound().route(Env2, Cutoff, 0.1f)) & kEvolving);
    EXPECT_TRUE(tags(Sound().amp(0.3f, 1, 1, 1)) & kEvolving);
    // Wide: any one of reverb, chorus, detune or spread at its bound.
    EXPECT_TRUE(tags(Sound().detune(0.6f)) & kWide);
    EXPECT_FALSE(tags(Sound().detune(0.59f)) & kWide);
    // Detune is set to 0 here and below so that it can't give the tag, leaving one candidate per
    // line.
    EXPECT_TRUE(tags(Sound().detune(0).reverb(0.4f)) & kWide);
    EXPECT_TRUE(tags(Sound().detune(0).chorus(0.35f)) & kWide);
    EXPECT_TRUE(tags(Sound().detune(0).spread(0.5f)) & kWide);
    // Nothing sets Inharmonic.
    for (int n = 0; n < kFactoryPresetCount; ++n) EXPECT_FALSE(factory_preset_character(number(n)) & kInharmonic);
}

TEST(FactoryCharacter, IgnoresTheRoutingsThatLoadingAdds) {
    // A stored sound whose only LFO routing goes to Pitch is not Evolving, and loading adds none.
    const int vowel = find("Vowel Ah");
    EXPECT_FALSE(factory_preset_character(number(vowel)) & kEvolving);
    // Proves that loading does change this sound's routes, so the tag check above isn't true
    // merely because nothing was added.
    EXPECT_NE(factory_sound(number(vowel)).routes, factory_bank_entry(number(vowel)).routes);
}

TEST(DefaultRoutings, AddGeigerCountersMissingRoutings) {
    const SoundSnapshot geiger = factory_sound(number(find("Geiger Counter")));
    // The stored wheel routing to MaskProb suppresses the default wheel routing. Velocity to
    // Cutoff takes slot 3, aftertouch takes slot 4 and goes to MaskProb because the masking is
    // random, and velocity to Formants takes slot 5.
    const ModRoutes expected = {r(1.0f, Amp, Env1),     r(0.7f, MaskProb, Wheel),  r(0.2f, Cutoff, Vel),
                                r(0.3f, MaskProb, AT),  r(0.15f, Formants, Vel),   r(0, None, Env2),
                                r(0, None, Env2),       r(0, None, Env2)};
    EXPECT_EQ(geiger.routes, expected);
}

// Defaults are tried in a fixed order: velocity to Cutoff, wheel to Formants, aftertouch to Cycles
// or MaskProb, then velocity to Formants. Each goes to the first free slot, and a source that
// already has a destination gets none. The second velocity routing depends on velocity having been
// unrouted at the start, not on the first one just added. When the slots run out, the later ones
// are dropped.
TEST(DefaultRoutings, FollowTheirRulesSlotBySlot) {
    struct Case {
        const char* what;
        ModRoutes stored;
        uint8_t mask_mode;
        ModRoutes loaded;
    };
    const ModRoute free_slot = r(0, None, Env2);
    // The fifth case traces the filling: slot 2 is free and takes velocity to Cutoff, wheel and
    // aftertouch are already routed and are skipped, and velocity to Formants lands in slot 5,
    // past the stored routings.
    const Case cases[] = {
        {"two free slots: velocity and wheel only",
         {r(1, Amp, Env1), r(0.1f, Pitch, Lfo1), r(0.1f, Pan, Lfo2), r(0.1f, Skew, Lfo1), r(0.1f, Cutoff, Env2),
          r(0.1f, Rate, Key), free_slot, free_slot},
         0,
         {r(1, Amp, Env1), r(0.1f, Pitch, Lfo1), r(0.1f, Pan, Lfo2), r(0.1f, Skew, Lfo1), r(0.1f, Cutoff, Env2),
          r(0.1f, Rate, Key), r(0.2f, Cutoff, Vel), r(0.4f, Formants, Wheel)}},
        {"all three sources routed: unchanged",
         {r(1, Amp, Env1), r(0.5f, Pitch, Vel), r(0.5f, Pan, Wheel), r(0.5f, Skew, AT), free_slot, free_slot,
          free_slot, free_slot},
         0,
         {r(1, Amp, Env1), r(0.5f, Pitch, Vel), r(0.5f, Pan, Wheel), r(0.5f, Skew, AT), free_slot, free_slot,
          free_slot, free_slot}},
        {"velocity to None is free and is written over",
         {r(1, Amp, Env1), r(0.9f, None, Vel), r(0.3f, Reso, Wheel), r(0.3f, Cycles, AT), free_slot, free_slot,
          free_slot, free_slot},
         0,
         {r(1, Amp, Env1), r(0.2f, Cutoff, Vel), r(0.3f, Reso, Wheel), r(0.3f, Cycles, AT), r(0.15f, Formants, Vel),
          free_slot, free_slot, free_slot}},
        {"random masking takes aftertouch to the probability",
         {r(1, Amp, Env1), r(0.5f, Pitch, Vel), r(0.5f, Pan, Wheel), free_slot, free_slot, free_slot, free_slot,
          free_slot},
         1,
         {r(1, Amp, Env1), r(0.5f, Pitch, Vel), r(0.5f, Pan, Wheel), r(0.3f, MaskProb, AT), free_slot, free_slot,
          free_slot, free_slot}},
        {"a free slot before a routing is filled first",
         {r(1, Amp, Env1), free_slot, r(0.5f, Pitch, Wheel), r(0.5f, Pan, AT), free_slot, free_slot, free_slot,
          free_slot},
         0,
         {r(1, Amp, Env1), r(0.2f, Cutoff, Vel), r(0.5f, Pitch, Wheel), r(0.5f, Pan, AT), r(0.15f, Formants, Vel),
          free_slot, free_slot, free_slot}},
        {"no free slot: nothing is added",
         {r(1, Amp, Env1), r(1, Pitch, Env1), r(1, Pitch, Env1), r(1, Pitch, Env1), r(1, Pitch, Env1),
          r(1, Pitch, Env1), r(1, Pitch, Env1), r(1, Pitch, Env1)},
         1,
         {r(1, Amp, Env1), r(1, Pitch, Env1), r(1, Pitch, Env1), r(1, Pitch, Env1), r(1, Pitch, Env1),
          r(1, Pitch, Env1), r(1, Pitch, Env1), r(1, Pitch, Env1)}},
    };
    for (const Case& c : cases) {
        // The function takes the enumeration, while the snapshot stores an index in which 1 is
        // Random.
        const auto mode = c.mask_mode == 1 ? vorlix::params::MaskMode::Random : vorlix::params::MaskMode::Burst;
        EXPECT_EQ(add_default_expression_routings(c.stored, mode), c.loaded) << c.what;
    }
}

TEST(DefaultRoutings, NeverUseAftertouchOnCyclesWithRandomMasking) {
    for (int n = 1; n < kFactoryPresetCount; ++n) {
        const SoundSnapshot s = factory_sound(number(n));
        for (const ModRoute& route : s.routes) {
            // Reads the loaded sound, so it covers stored routings and added ones alike. With
            // Burst masking, aftertouch on Cycles is the normal default and is not checked.
            if (route.src == AT && s.mask_mode == 1) {
                EXPECT_NE(route.dst, Cycles) << factory_preset_name(number(n));
            }
        }
    }
}

}  // namespace
