/*
 * Checks what a modulation slot means as a value: the range a routing can reach, how stored
 * numbers turn into sources and destinations, the texts and ids that go with them, and which
 * default routings fill free slots. Routes become parameters through new_mod_matrix_params(), are
 * written to them in the order mod_slot_updates() gives, and are read back by read_mod_slots(), so
 * the three must agree on indices. The last test pins where the groups sit in the instrument's
 * parameter map. The tests share no state.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "korvane/params/matrix.h"
#include "src/params/instrument_params.h"
#include "src/presets/factory_routing.h"

namespace {

using namespace korvane::params;

// The arguments come in the order a case is easiest to read, source first, and the defaults give a
// plain routing to Pitch.
ModSlotValues slot(ModSource source, float amount, uint8_t via = kNoVia, bool flip = false, bool bypass = false,
                   ModDest dest = ModDest::Pitch) {
    // The initialiser is positional, so it must follow the member order of ModSlotValues: amount,
    // destination, via, source, flip, bypass. Source, destination and via share one type, and a
    // swap would still compile.
    return {amount, uint8_t(dest), via, uint8_t(source), flip, bypass};
}

TEST(RoutingRange, FollowsPolarityFlipViaAndAmount) {
    struct Case {
        const char* what;
        ModSlotValues slot;
        float low, high;
    };
    const Case cases[] = {
        {"unipolar", slot(ModSource::Velocity, 0.5f), 0.0f, 0.5f},
        {"unipolar flipped", slot(ModSource::Velocity, 0.5f, kNoVia, true), -0.5f, 0.5f},
        {"bipolar flipped, negative amount", slot(ModSource::Lfo1, -1.0f, kNoVia, true), -1.0f, 0.0f},
        {"bipolar via bipolar", slot(ModSource::Lfo1, 1.0f, uint8_t(ModSource::Lfo2)), -1.0f, 1.0f},
        {"unipolar via unipolar", slot(ModSource::Env1, 1.0f, uint8_t(ModSource::Velocity)), 0.0f, 1.0f},
        {"unipolar via bipolar", slot(ModSource::Env1, 0.5f, uint8_t(ModSource::Random)), -0.5f, 0.5f},
        {"bipolar, negative amount", slot(ModSource::PitchBend, -0.25f), -0.25f, 0.25f},
        {"bypassed", slot(ModSource::Lfo1, 1.0f, kNoVia, false, true), 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const auto [low, high] = routing_range(c.slot);
        EXPECT_FLOAT_EQ(low, c.low) << c.what;
        EXPECT_FLOAT_EQ(high, c.high) << c.what;
    }
}

// filter_unrouted() hands the pair back unchanged while no slot joins exactly that source and
// destination. Once one does, the source becomes 255 and the destination is kept.
TEST(FilterUnrouted, MatchesExactPairsWhateverTheBypassAmountOrVia) {
    std::array<ModSlotValues, kModSlotCount> slots{};
    // The filler slots use a source and a destination that none of the queries ask for, so slot 4
    // alone can match.
    for (auto& s : slots) s = slot(ModSource::Env2, 0.0f, kNoVia, false, false, ModDest::None);
    // Amount 0, a via and the bypass would each silence this slot, yet it still counts as routed.
    slots[4] = slot(ModSource::Lfo1, 0.0f, uint8_t(ModSource::Velocity), false, true, ModDest::Skew);
    EXPECT_EQ(filter_unrouted(slots, uint8_t(ModSource::Lfo1), uint8_t(ModDest::Skew)),
              (std::pair<uint8_t, uint8_t>{255, uint8_t(ModDest::Skew)}));
    // Sharing just the source, or in the next check just the destination, is no match.
    EXPECT_EQ(filter_unrouted(slots, uint8_t(ModSource::Lfo1), uint8_t(ModDest::Pan)),
              (std::pair<uint8_t, uint8_t>{uint8_t(ModSource::Lfo1), uint8_t(ModDest::Pan)}));
    EXPECT_EQ(filter_unrouted(slots, uint8_t(ModSource::Lfo2), uint8_t(ModDest::Skew)),
              (std::pair<uint8_t, uint8_t>{uint8_t(ModSource::Lfo2), uint8_t(ModDest::Skew)}));
}

// A pitch amount of 1 stands for 12 semitones: 0.05 is 60 cents, 0.1 is 1.2 semitones, -0.5 is -6.
// Small values are written in cents, and 120 cents is already written in semitones. An octave
// amount of 1 stands for 4 octaves, so -0.25 is -1. Zero takes a plus sign, and negative zero must
// read the same, as printing it directly would give a minus.
TEST(FormatModAmount, TextsByKind) {
    struct Case {
        ModAmountKind kind;
        float amount;
        const char* text;
    };
    const Case cases[] = {
        {ModAmountKind::Pitch, 0.05f, "+60 ct"},   {ModAmountKind::Pitch, -0.5f, "-6.0 st"},
        {ModAmountKind::Pitch, 0.1f, "+1.2 st"},   {ModAmountKind::Pitch, 0.0f, "+0 ct"},
        {ModAmountKind::Octaves, -0.25f, "-1.0 oct"}, {ModAmountKind::Octaves, 0.5f, "+2.0 oct"},
        {ModAmountKind::Plain, 0.0f, "+0.00"},     {ModAmountKind::Plain, -0.0f, "+0.00"},
        {ModAmountKind::Plain, -0.25f, "-0.25"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_mod_amount(c.kind, c.amount), c.text) << c.amount;
}

// Sources run from 0 to 12 and destinations from 0 to 38; anything outside reads as 0. The stored
// via is one higher than the source it names, because 0 means no via: 1 gives source 0, 13 gives
// source 12, and 14 or -1 gives kNoVia. Each index is judged by itself, so source 0 with
// destination 39 loses nothing but the destination.
TEST(ModSlotValues, StoredIndicesOutsideTheirRangesReadAsNone) {
    struct Case {
        int src, dst, via;
        uint8_t source, destination, via_out;
    };
    const Case cases[] = {
        {4, 38, 1, 4, 38, 0},    {0, 39, 0, 0, 0, kNoVia}, {12, 0, 13, 12, 0, 12},
        {13, 50, 14, 0, 0, kNoVia}, {-1, -1, -1, 0, 0, kNoVia},
    };
    for (const Case& c : cases) {
        const ModSlotValues v = mod_slot_values(c.src, c.dst, 0.5f, c.via, true, false);
        EXPECT_EQ(v.source, c.source);
        EXPECT_EQ(v.destination, c.destination);
        EXPECT_EQ(v.via, c.via_out);
        // Flip survives even when the three indices are out of range.
        EXPECT_TRUE(v.flip);
    }
}

TEST(Vocabularies, WordsLabelsAndIds) {
    EXPECT_EQ(fmt_mod_source(ModSource::PedalLatch), "Pedal latch");
    EXPECT_EQ(fmt_mod_dest(ModDest::None), "Off");
    EXPECT_EQ(fmt_mod_dest(ModDest::FxEqHighGain), "FX EQ High Gain");
    EXPECT_EQ(mod_source_info(ModSource::KeyTrack).code, "KT");
    EXPECT_EQ(mod_dest_info(ModDest::Cycles).amount_kind, ModAmountKind::Octaves);
    EXPECT_EQ(mod_dest_variants()[4].label, "FilterCutoff");
    // The 13 sources plus the leading entry for no via. That entry shifts the others up by one, so
    // entry 4 is source 3, the second LFO.
    EXPECT_EQ(mod_via_variants().size(), 14u);
    EXPECT_EQ(mod_via_variants()[0].label, "\u2014");
    EXPECT_EQ(mod_via_variants()[4].host_id, "lfo2");
    // Walks the whole enum, so a source added or moved without a matching polarity fails here with
    // its index.
    for (int s = 0; s < kModSourceCount; ++s) {
        EXPECT_EQ(is_bipolar_source(s), s == 2 || s == 3 || s == 5 || s == 7 || s == 9) << s;
    }
}

// Eight slots of six parameters make 48 updates in two passes. The first pass writes source,
// destination and amount, so slot i starts at 3 * i and slot 7's amount is 7 * 3 + 2 = 23. The
// second writes via, flip and bypass from 24 + 3 * i, which puts slot 7's bypass at 47.
TEST(ModSlotUpdates, WriteRoutesThenClearViaFlipAndBypass) {
    const auto routes = vorlix::presets::init_sound_routes();
    ModMatrixParams matrix = new_mod_matrix_params(routes);
    const auto updates = mod_slot_updates(matrix, routes);
    ASSERT_EQ(updates.size(), 48u);
    // The targets are plain pointers to parameters the matrix owns, so it must outlive the
    // updates.
    EXPECT_EQ(updates[0].target, matrix.slots[0].src.get());
    EXPECT_EQ(updates[1].target, matrix.slots[0].dst.get());
    // Destination 3 of the indices 0 to 38 is normalised by the highest index, not by the count of
    // 39.
    EXPECT_FLOAT_EQ(updates[1].normalized, 3.0f / 38.0f);  // Amp
    EXPECT_EQ(updates[2].target, matrix.slots[0].amt.get());
    EXPECT_FLOAT_EQ(updates[2].normalized, 1.0f);
    EXPECT_EQ(updates[23].target, matrix.slots[7].amt.get());
    EXPECT_EQ(updates[24].target, matrix.slots[0].via.get());
    EXPECT_FLOAT_EQ(updates[24].normalized, 0.0f);
    EXPECT_EQ(updates[25].target, matrix.slots[0].flip.get());
    EXPECT_EQ(updates[47].target, matrix.slots[7].byp.get());
}

// Defaults are placed in a fixed order, each in the next slot whose destination is None. Velocity
// to the cutoff comes first, then the mod wheel, then aftertouch, then velocity to the formants.
// Occupied slots are left alone, and so are free ones that no default needs.
TEST(FactoryRouting, DefaultExpressionRoutingsFillFreeSlots) {
    using vorlix::params::MaskMode;
    using vorlix::presets::ModRoutes;
    auto r = [](float a, ModDest d, ModSource s) { return ModRoute{a, uint8_t(d), uint8_t(s)}; };
    const ModRoutes init = vorlix::presets::init_sound_routes();
    const ModRoutes expected_init = {r(1.0f, ModDest::Amp, ModSource::Env1),
                                     r(0.2f, ModDest::FilterCutoff, ModSource::Velocity),
                                     r(0.4f, ModDest::Formants, ModSource::ModWheel),
                                     r(0.15f, ModDest::Cycles, ModSource::Aftertouch),
                                     r(0.15f, ModDest::Formants, ModSource::Velocity),
                                     r(0.0f, ModDest::None, ModSource::Lfo1),
                                     r(0.0f, ModDest::None, ModSource::Lfo2),
                                     r(0.0f, ModDest::None, ModSource::Velocity)};
    EXPECT_EQ(init, expected_init);

    // Random masking takes the aftertouch to the mask probability; an existing mod-wheel routing stays.
    ModRoutes stored{};
    // Env2 marks the free slots, so one that was not filled can be told from one that was.
    stored.fill(r(0.0f, ModDest::None, ModSource::Env2));
    stored[0] = r(1.0f, ModDest::Amp, ModSource::Env1);
    stored[1] = r(0.7f, ModDest::MaskProb, ModSource::ModWheel);
    const ModRoutes geiger = vorlix::presets::add_default_expression_routings(stored, MaskMode::Random);
    // Slots 0 and 1 are taken, so filling starts at 2. The mod wheel's default is skipped without
    // leaving a gap, and aftertouch lands in slot 3.
    EXPECT_EQ(geiger[2], r(0.2f, ModDest::FilterCutoff, ModSource::Velocity));
    EXPECT_EQ(geiger[3], r(0.3f, ModDest::MaskProb, ModSource::Aftertouch));
    EXPECT_EQ(geiger[4], r(0.15f, ModDest::Formants, ModSource::Velocity));
    EXPECT_EQ(geiger[5], r(0.0f, ModDest::None, ModSource::Env2));

    // Only two free slots: the later routings are skipped.
    ModRoutes full{};
    full.fill(r(0.5f, ModDest::Pan, ModSource::Lfo1));
    // Velocity as the source of a slot routed to None does not count as routed, so its default is
    // still added.
    full[6] = r(0.0f, ModDest::None, ModSource::Velocity);
    full[7] = r(0.0f, ModDest::None, ModSource::Env2);
    const ModRoutes two = vorlix::presets::add_default_expression_routings(full, MaskMode::Burst);
    EXPECT_EQ(two[6], r(0.2f, ModDest::FilterCutoff, ModSource::Velocity));
    EXPECT_EQ(two[7], r(0.4f, ModDest::Formants, ModSource::ModWheel));

    // Everything routed already: unchanged.
    ModRoutes routed = full;
    // Slots 6 and 7 were the free ones; with both overwritten no default finds a place.
    routed[5] = r(0.1f, ModDest::Pitch, ModSource::Velocity);
    routed[6] = r(0.1f, ModDest::Pitch, ModSource::ModWheel);
    routed[7] = r(0.1f, ModDest::Pitch, ModSource::Aftertouch);
    EXPECT_EQ(vorlix::presets::add_default_expression_routings(routed, MaskMode::Burst), routed);
}

// Ids, groups and order are checked on a freshly built set of parameters, together with the
// default values.
TEST(InstrumentParamMap, GroupsSitInTheirPlaceWithTheirIdsAndPaths) {
    auto params = vorlix::params::new_instrument_params();
    const plug::ParamMap map = vorlix::params::param_map(*params);
    // Gives the position in the map, or -1 for an unknown id.
    auto index_of = [&](const std::string& id) {
        for (size_t i = 0; i < map.size(); ++i) {
            if (map[i].id == id) return int(i);
        }
        return -1;
    };
    struct Expect {
        const char* id;
        const char* group;
        const char* name;
    };
    const Expect expects[] = {
        {"env1_atk", "Env 1", "Env 1 Attack"},       {"env2_rel", "Env 2", "Env 2 Release"},
        {"lfo1_rate", "LFO 1", "LFO 1 Rate"},        {"lfo2_delay", "LFO 2", "LFO 2 Delay"},
        {"mod_src_1", "Mod matrix/Mod slot 1", "Mod 1 Src"}, {"mod_amt_3", "Mod matrix/Mod slot 3", "Mod 3 Amt"},
        {"mod_byp_8", "Mod matrix/Mod slot 8", "Mod 8 Bypass"}, {"vel_sens", "Velocity", "Vel Sens"},
        {"vel_curve", "Velocity", "Vel Curve"},
    };
    for (const Expect& e : expects) {
        const int i = index_of(e.id);
        // Must stop the test here: cast to size_t, -1 would index far past the end of the map.
        ASSERT_GE(i, 0) << e.id;
        EXPECT_EQ(map[size_t(i)].group, e.group) << e.id;
        EXPECT_EQ(map[size_t(i)].param->name(), e.name) << e.id;
    }
    // Declaration order: f_kt, the envelopes, LFOs, matrix, bend, velocity, (effects), detune, gain.
    EXPECT_EQ(index_of("env1_atk"), index_of("f_kt") + 1);
    // Each check ties the first id of one group to the last id of the group before it, so a
    // parameter slipped in between shows up.
    EXPECT_EQ(index_of("env2_atk"), index_of("env1_rel") + 1);
    EXPECT_EQ(index_of("lfo1_rate"), index_of("env2_rel") + 1);
    EXPECT_EQ(index_of("mod_src_1"), index_of("lfo2_delay") + 1);
    EXPECT_EQ(index_of("mod_src_2"), index_of("mod_byp_1") + 1);
    EXPECT_EQ(index_of("bend"), index_of("mod_byp_8") + 1);
    EXPECT_EQ(index_of("vel_sens"), index_of("bend") + 1);
    EXPECT_EQ(map.front().id, "preset");
    EXPECT_EQ(map.back().id, "gain");
    EXPECT_EQ(plug::check_param_ids(map), "");

    // The slots' defaults are the Init routings; via, flip and bypass start off.
    const auto slots = read_mod_slots(params->mod);
    // The defaults pass through the parameters and back here, so a lost or shifted index would
    // show.
    EXPECT_EQ(slots[0].destination, uint8_t(ModDest::Amp));
    EXPECT_EQ(slots[1].source, uint8_t(ModSource::Velocity));
    EXPECT_FLOAT_EQ(slots[1].amount, 0.2f);
    EXPECT_EQ(slots[3].destination, uint8_t(ModDest::Cycles));
    EXPECT_EQ(slots[7].destination, uint8_t(ModDest::None));
    for (const auto& s : slots) {
        EXPECT_EQ(s.via, kNoVia);
        EXPECT_FALSE(s.flip);
        EXPECT_FALSE(s.bypass);
    }
    EXPECT_FALSE(params->lfo1.sync->hidden());
    EXPECT_TRUE(params->lfo2.delay_enabled);
    EXPECT_FLOAT_EQ(params->env2.sus->value(), 0.0f);
    EXPECT_FLOAT_EQ(params->vel.sens->value(), 0.6f);
}

}  // namespace
