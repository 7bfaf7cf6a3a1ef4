/*
 * Checks the parameters of the eight effects: their ids, groups, defaults and text, and how they
 * turn into snapshots, normalised updates and knob lists. FxParams holds the live parameters;
 * snapshot_fx_values copies their values to a plain FxSnapshot, and new_fx_params builds
 * parameters from one. Slots and pads hold plain numbers: a slot has an effect kind plus one, with
 * 0 for empty, and a pad axis has an index in the effect's knob list. The order of kinds and knobs
 * therefore gives these numbers their meaning.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "framework/params/log.h"
#include "korvane/effects/svf.h"
#include "korvane/params/fx.h"
#include "korvane/params/fx_lookup.h"
#include "korvane/params/fx_table.h"
#include "korvane/params/fx_updates.h"

namespace {

using namespace korvane::params::fx;

TEST(FxParams, MapListsTheNinetyFourParametersInGroupOrder) {
    const FxParams fx = default_fx_params();
    plug::ParamMap map;
    plug::append_group(map, fx.param_map(), "fx_", "Effects");
    // 70 parameters in the eight effect groups, 8 order slots and 8 pads with two axes each: 70 +
    // 8 + 16 = 94.
    ASSERT_EQ(map.size(), 94u);
    EXPECT_EQ(map.front().id, "fx_filter_on");
    EXPECT_EQ(map.back().id, "fx_y_8");
    struct Group {
        const char* path;
        size_t count;
    };
    const Group groups[] = {{"Effects/Filter", 5},  {"Effects/Distortion", 10}, {"Effects/Chorus", 12},
                            {"Effects/Flanger", 10}, {"Effects/Delay", 8},       {"Effects/Reverb", 7},
                            {"Effects/EQ", 11},      {"Effects/Rotary", 7}};
    size_t at = 0;
    for (const Group& g : groups) {
        for (size_t i = 0; i < g.count; ++i, ++at) EXPECT_EQ(map[at].group, g.path) << map[at].id;
    }
    for (int n = 1; n <= 8; ++n, ++at) {
        EXPECT_EQ(map[at].id, "fx_kind_" + std::to_string(n));
        EXPECT_EQ(map[at].group, "Effects/FX order " + std::to_string(n));
        EXPECT_EQ(map[at].param->name(), "FX Slot " + std::to_string(n));
    }
    for (int n = 1; n <= 8; ++n) {
        // The increment moves at from the x entry to the y entry, so the group on the next line is
        // the y entry's.
        EXPECT_EQ(map[at++].id, "fx_x_" + std::to_string(n));
        EXPECT_EQ(map[at].group, "Effects/FX pad " + std::to_string(n));
        EXPECT_EQ(map[at++].id, "fx_y_" + std::to_string(n));
    }
    EXPECT_EQ(plug::check_param_ids(map), "");
    const std::vector<std::string> chorus = {"on", "rate", "sync", "depth", "delay", "mix",
                                             "voices", "spread", "shape", "phase", "tone", "drift"};
    // The chorus starts at 15, after 5 filter and 10 distortion parameters.
    for (size_t i = 0; i < chorus.size(); ++i) EXPECT_EQ(map[15 + i].id, "fx_chorus_" + chorus[i]);
}

TEST(FxParams, OnlyOrderAndPadParametersAreHiddenAndNotAutomatable) {
    const FxParams fx = default_fx_params();
    for (const auto& e : fx.param_map()) {
        const bool slot = e.id.rfind("kind_", 0) == 0 || e.id.rfind("x_", 0) == 0 || e.id.rfind("y_", 0) == 0;
        EXPECT_EQ(e.param->hidden(), slot) << e.id;
        EXPECT_EQ(e.param->automatable(), !slot) << e.id;
        if (e.param->kind() == plug::ParamKind::Float) {
            EXPECT_EQ(e.param->step_count(), 0) << e.id;
        }
    }
}

// Every snapshot field is some row's, or the text, the loading and the equality would all skip
// it: the rows' fields, by offset, tile the snapshot with nothing between them but alignment.
TEST(FxTable, TheRowsCoverEverySnapshotField) {
    struct Span {
        size_t offset, size, align;
    };
    std::vector<Span> spans;
    for_each_sound_row([&](const auto&, const auto& row) {
        using Value = std::remove_cvref_t<decltype(DEFAULT_FX_SNAPSHOT.*row.field)>;
        spans.push_back({snapshot_offset(row.field), sizeof(Value), alignof(Value)});
    });
    ASSERT_EQ(spans.size(), 58u);
    size_t end = 0;
    for (const Span& s : spans) {
        // Rounds end up to the field's alignment: after 5 bytes a 4-byte field must start at (5 +
        // 3) / 4 * 4 = 8. This also requires the rows to come in the order of the fields.
        const size_t aligned = (end + s.align - 1) / s.align * s.align;
        EXPECT_EQ(s.offset, aligned) << "a field between bytes " << end << " and " << s.offset << " has no row";
        end = s.offset + s.size;
    }
    // After the last field only padding up to the struct's alignment may follow; a longer struct
    // means that trailing fields have no row.
    EXPECT_EQ((end + alignof(FxSnapshot) - 1) / alignof(FxSnapshot) * alignof(FxSnapshot), sizeof(FxSnapshot));

    // And each row's field takes part in the equality.
    for_each_sound_row([&](const auto&, const auto& row) {
        FxSnapshot changed = DEFAULT_FX_SNAPSHOT;
        using Value = std::remove_cvref_t<decltype(changed.*row.field)>;
        // A non-zero default becomes 0 and a zero one becomes 1, so the field differs from its
        // default whatever its type. Each row starts from a new copy, so nothing else differs.
        changed.*row.field = changed.*row.field ? Value(0) : Value(1);
        EXPECT_FALSE(changed == DEFAULT_FX_SNAPSHOT) << row.key;
    });
}

// The enumerations' counts, which the readers bound indices by, are those of the words a user
// picks from.
TEST(FxParams, EachChoiceHasAsManyVariantsAsItsEnumeration) {
    const struct {
        std::vector<plug::EnumVariant> (*variants)();
        size_t count;
    } cases[] = {
        {fx_filter_mode_variants, korvane::kFilterModeCount}, {dist_shape_variants, kDistShapeCount},
        {mod_wave_shape_variants, kModWaveShapeCount},       {delay_type_variants, kDelayTypeCount},
        {reverb_type_variants, kReverbTypeCount},             {rotary_speed_variants, kRotarySpeedCount},
        {korvane::params::sync_division_variants, korvane::params::kSyncDivisionCount},
    };
    // A count below the number of words would shut out the last choices, and one above it would
    // let an index through that has no word.
    for (const auto& c : cases) EXPECT_EQ(c.variants().size(), c.count) << c.variants().front().word;
}

TEST(FxParams, DefaultsComeFromTheSnapshotAndTheOrder) {
    const FxParams fx = default_fx_params();
    for (int k = 0; k < 8; ++k) EXPECT_FALSE(fx.on_switch(FxKind(k)).value()) << k;
    for (int n = 0; n < 8; ++n) {
        // Slot values are kinds plus one, because 0 stands for an empty slot.
        EXPECT_EQ(fx.order[size_t(n)].kind->value(), n + 1);
        EXPECT_EQ(fx.pads[size_t(n)].x->value(), 0);
        EXPECT_EQ(fx.pads[size_t(n)].y->value(), 1);
    }
    EXPECT_EQ(snapshot_fx_values(fx), DEFAULT_FX_SNAPSHOT);
    EXPECT_EQ((*fx.rotor_phases)[0].load(), 0.0f);

    FxSnapshot s = DEFAULT_FX_SNAPSHOT;
    // No switch is set here, yet the filter must come out on and the distortion off: the switches
    // follow from the snapshot's values. Mode 4 comes back as index 0.
    s.fxfilter_mix = 0.3f;
    s.fxfilter_mode = 4;
    s.rotary_brake = true;
    // 255 lies beyond the slot range of 0 to 15, so the first slot becomes 0, empty, and not the
    // upper limit.
    const FxParams custom = new_fx_params(s, {255, 1, 2, 3, 4, 5, 6, 7});
    EXPECT_TRUE(custom.filter.on->value());
    EXPECT_EQ(custom.filter.mode->index(), 0);
    EXPECT_TRUE(custom.rotary.brake->value());
    EXPECT_EQ(custom.order[0].kind->default_value(), 0);
    EXPECT_FALSE(custom.dist.on->value());
}

TEST(FxParams, SmoothingAsDeclared) {
    const FxParams fx = default_fx_params();
    EXPECT_EQ(fx.delay.time->smoothing().style, plug::SmoothingStyle::None);
    EXPECT_EQ(fx.reverb.pre->smoothing().style, plug::SmoothingStyle::None);
    EXPECT_EQ(fx.rotary.dist->smoothing().ms, 200.0f);
    EXPECT_EQ(fx.rotary.spread->smoothing().ms, 200.0f);
    EXPECT_EQ(fx.rotary.bal->smoothing().ms, 20.0f);
    EXPECT_EQ(fx.filter.cutoff->smoothing().style, plug::SmoothingStyle::Linear);
    EXPECT_EQ(fx.filter.cutoff->range().factor, 0.25f);
}

TEST(FxParams, ValuesShowAsText) {
    const FxParams fx = default_fx_params();
    struct Case {
        const plug::Param* param;
        float value;
        const char* text;
    };
    // The unit is chosen after rounding: 999.4 shows as 999 Hz, but 999.6 would round to 1000 Hz
    // and so shows as 1.0 kHz. Tone and the EQ cuts show Off only at the exact end of their range,
    // so 19999 still reads 20.0 kHz; the filter cutoff has no such position. -0.001 rounds to zero
    // and loses its sign.
    const Case cases[] = {
        {fx.filter.cutoff.get(), 440.0f, "440 Hz"},
        {fx.filter.cutoff.get(), 999.4f, "999 Hz"},
        {fx.filter.cutoff.get(), 999.6f, "1.0 kHz"},
        {fx.filter.cutoff.get(), 1234.0f, "1.2 kHz"},
        {fx.filter.cutoff.get(), 12000.0f, "12.0 kHz"},
        {fx.filter.cutoff.get(), 20000.0f, "20.0 kHz"},
        {fx.chorus.tone.get(), 20000.0f, "Off"},
        {fx.chorus.tone.get(), 19999.0f, "20.0 kHz"},
        {fx.eq.lcut.get(), 20.0f, "Off"},
        {fx.eq.lcut.get(), 21.0f, "21 Hz"},
        {fx.eq.hcut.get(), 20000.0f, "Off"},
        {fx.eq.hcut.get(), 5000.0f, "5.0 kHz"},
        {fx.reverb.pre.get(), 0.012f, "12 ms"},
        {fx.reverb.pre.get(), 0.25f, "250 ms"},
        {fx.dist.pres.get(), 6.0f, "6.00 dB"},
        {fx.chorus.phase.get(), 90.0f, "90.00°"},
        {fx.delay.time.get(), 0.3f, "0.300 s"},
        {fx.rotary.bal.get(), -0.001f, "0.00"},
        {fx.rotary.dist.get(), 0.6f, "0.60 m"},
        {fx.chorus.rate.get(), 0.6f, "0.60 Hz"},
        {fx.eq.lgain.get(), -3.5f, "-3.50 dB"},
        {fx.delay.type.get(), 1.0f, "Ping-Pong"},
        {fx.delay.type.get(), 3.0f, "BBD"},
        {fx.chorus.sync.get(), 10.0f, "1/16"},
        {fx.filter.on.get(), 1.0f, "On"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.param->plain_to_text(c.value), c.text) << c.param->name();
    EXPECT_NE(format_cut(std::numeric_limits<float>::quiet_NaN(), 20.0f, 20.0f), "Off");
}

TEST(FxParams, TypedTextIsRead) {
    const FxParams fx = default_fx_params();
    struct Case {
        const plug::Param* param;
        const char* text;
        std::optional<float> value;
    };
    // Note names take an octave and an optional offset in cents: A4 +1200 is 440 * 2 = 880 Hz. C-1
    // is about 8.2 Hz and is raised to the 20 Hz minimum, as 50000 is lowered to 20000, but C11
    // and C-2 are refused outright. Huge octaves must be refused too, since twelve semitones times
    // such a number overflows an int. A pre-delay without a unit is in milliseconds, so 40 is 0.04
    // s. Off counts only as a whole word, which offset is not.
    const Case cases[] = {
        {fx.eq.lcut.get(), "OFF", 20.0f},
        {fx.eq.lcut.get(), " off ", 20.0f},
        {fx.eq.lcut.get(), "offset", std::nullopt},
        {fx.eq.lcut.get(), "120 Hz", 120.0f},
        {fx.chorus.tone.get(), "off", 20000.0f},
        {fx.filter.cutoff.get(), "2 kHz", 2000.0f},
        {fx.filter.cutoff.get(), "2khz", 2000.0f},
        {fx.filter.cutoff.get(), "1.5KHZ", 1500.0f},
        {fx.filter.cutoff.get(), "A4", 440.0f},
        {fx.filter.cutoff.get(), "a4", 440.0f},
        {fx.filter.cutoff.get(), "C#5", 554.36523f},
        {fx.filter.cutoff.get(), "A4 +1200", 880.0f},
        {fx.filter.cutoff.get(), "A5-1200c", 440.0f},
        {fx.filter.cutoff.get(), "H4", std::nullopt},
        {fx.filter.cutoff.get(), "C-1", 20.0f},
        {fx.filter.cutoff.get(), "C10", 16744.037f},
        {fx.filter.cutoff.get(), "C11", std::nullopt},
        {fx.filter.cutoff.get(), "C-2", std::nullopt},
        {fx.filter.cutoff.get(), "C--5", std::nullopt},
        {fx.filter.cutoff.get(), "C-+5", std::nullopt},
        {fx.filter.cutoff.get(), "e911911291", std::nullopt},
        {fx.filter.cutoff.get(), "A2147483647", std::nullopt},
        {fx.filter.cutoff.get(), "C--2147483648", std::nullopt},
        {fx.filter.cutoff.get(), "G#99999999999999999999", std::nullopt},
        {fx.eq.lcut.get(), "A2147483647", std::nullopt},
        {fx.filter.cutoff.get(), "800 Hz", 800.0f},
        {fx.filter.cutoff.get(), "50000", 20000.0f},
        {fx.reverb.pre.get(), "40ms", 0.04f},
        {fx.reverb.pre.get(), "40 ms", 0.04f},
        {fx.reverb.pre.get(), "40", 0.04f},
        {fx.reverb.pre.get(), "40msms", 0.04f},
        {fx.reverb.pre.get(), "abc", std::nullopt},
        {fx.dist.pres.get(), "6 dB", 6.0f},
        {fx.delay.type.get(), "ping-pong", 1.0f},
        {fx.delay.type.get(), "bbd", 3.0f},
    };
    for (const Case& c : cases) {
        const auto v = c.param->text_to_plain(c.text);
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.param->name() << " '" << c.text << "'";
        if (v) {
            EXPECT_NEAR(*v, *c.value, 1e-3f) << c.param->name() << " '" << c.text << "'";
        }
    }
}

TEST(FxParams, DelayTimeReachesTheAudioThreadAtOnce) {
    FxParams fx = default_fx_params();
    fx.delay.time->set_sample_rate(48000.0f);
    fx.delay.time->set_plain(1.0f);
    // With smoothing style None the first value after the change is already the target, with no
    // ramp in between.
    EXPECT_EQ(fx.delay.time->smoothed_next(), 1.0f);
}

TEST(FxParams, RestoredFieldsAreReportedByEveryGroupTheyReach) {
    const FxParams fx = default_fx_params();
    std::vector<std::string> lines;
    // The sink appends to lines, which is cleared between calls so that each count belongs to one
    // call. set_log_sink returns the former sink, which is put back at the end.
    auto previous = plug::set_log_sink([&](plug::LogLevel, std::string_view target, std::string_view message) {
        lines.push_back(std::string(target) + ": " + std::string(message));
    });
    fx.deserialize_fields({{"filter_foo", "1"}});
    // One unknown name may be logged more than once: filter_foo gives two lines and x_3 three, as
    // they reach more than one group, while zoom gives a single line.
    EXPECT_EQ(lines.size(), 2u);
    lines.clear();
    fx.deserialize_fields({{"x_3", "1"}});
    EXPECT_EQ(lines.size(), 3u);
    lines.clear();
    fx.deserialize_fields({{"zoom", "1"}});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "korvane::params::fx: Unknown serialized field name: zoom (this may not be accurate when using "
              "nested param structs)");
    plug::set_log_sink(previous);
}

TEST(FxSnapshot, ReadsTheCurrentValuesWithValidIndices) {
    FxParams fx = default_fx_params();
    fx.rotary.speed->set_index(2);
    fx.delay.type->set_index(3);
    fx.reverb.type->set_index(2);
    fx.chorus.voices->set_value(4);
    fx.eq.mgain->set_plain(-7.5f);
    fx.rotary.brake->set_value(true);
    const FxSnapshot s = snapshot_fx_values(fx);
    EXPECT_EQ(s.rotary_speed, 2);
    EXPECT_EQ(s.delay_type, 3);
    EXPECT_EQ(s.reverb_type, 2);
    EXPECT_EQ(s.chorus_voices, 4);
    EXPECT_EQ(s.eq_mid_gain, -7.5f);
    EXPECT_TRUE(s.rotary_brake);
    FxSnapshot nan = s;
    nan.dist_drive = std::numeric_limits<float>::quiet_NaN();
    // Equality takes NaN as equal to itself, unlike a plain float comparison, so a snapshot that
    // holds one does not count as changed for that alone.
    EXPECT_EQ(nan, nan);
    EXPECT_FALSE(nan == s);
}

TEST(FxUpdates, SetFxOrderSendsSlotValuesOverFifteen) {
    const FxParams fx = default_fx_params();
    const FxKind order[] = {FxKind::Delay, FxKind::Reverb, FxKind::Filter, FxKind::Distortion,
                            FxKind::Chorus, FxKind::Flanger, FxKind::Eq, FxKind::Rotary};
    const auto updates = set_fx_order(fx, order);
    // Delay is kind 4 and goes out as 5, normalised to 5 / 15 because a slot ranges from 0 to 15.
    const int values[] = {5, 6, 1, 2, 3, 4, 7, 8};
    ASSERT_EQ(updates.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(updates[i].target, fx.order[i].kind.get());
        EXPECT_FLOAT_EQ(updates[i].normalized, float(values[i]) / 15.0f);
    }
    const auto short_list = set_fx_order(fx, std::span<const FxKind>(order, 3));
    // Slots past the end of a short list are sent as 0, which empties them; an empty list does
    // this to all eight.
    for (size_t i = 3; i < 8; ++i) EXPECT_EQ(short_list[i].normalized, 0.0f);
    for (const auto& u : set_fx_order(fx, {})) EXPECT_EQ(u.normalized, 0.0f);
}

TEST(FxUpdates, ExtraUpdatesSendDefaultsNotCurrentValues) {
    FxParams fx = default_fx_params();
    // These changes must not show in the updates: the first slot still goes out as 1 / 15, and the
    // delay's sync and the pre-delay as 0.
    fx.order[0].kind->set_value(7);
    fx.delay.sync->set_index(8);
    fx.reverb.pre->set_plain(0.04f);
    const auto updates = fx_extra_updates(fx);
    // Eight order slots, the three sync choices and the pre-delay, in that order.
    ASSERT_EQ(updates.size(), 12u);
    for (size_t i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(updates[i].normalized, float(i + 1) / 15.0f);
    EXPECT_EQ(updates[8].target, fx.chorus.sync.get());
    EXPECT_EQ(updates[9].target, fx.flanger.sync.get());
    EXPECT_EQ(updates[10].target, fx.delay.sync.get());
    for (size_t i = 8; i < 12; ++i) EXPECT_EQ(updates[i].normalized, 0.0f);
    EXPECT_EQ(updates[11].target, fx.reverb.pre.get());
}

TEST(FxUpdates, FloatUpdateNormalisesAndClamps) {
    FxParams fx = default_fx_params();
    EXPECT_FLOAT_EQ(float_param_update(*fx.filter.cutoff, 20000.0f).normalized, 1.0f);
    EXPECT_FLOAT_EQ(float_param_update(*fx.filter.cutoff, 20.0f).normalized, 0.0f);
    EXPECT_FLOAT_EQ(float_param_update(*fx.filter.cutoff, 50000.0f).normalized, 1.0f);
    // 9 dB in a range of -18 to 18 dB is (9 + 18) / 36 = 0.75. A NaN gives 0.5, the place of 0 dB
    // in that range.
    EXPECT_FLOAT_EQ(float_param_update(*fx.eq.lgain, 9.0f).normalized, 0.75f);
    EXPECT_EQ(float_param_update(*fx.eq.lgain, std::numeric_limits<float>::quiet_NaN()).normalized, 0.5f);
}

TEST(FxLookup, PadAxesAreTwoDistinctValidKnobs) {
    FxParams fx = default_fx_params();
    struct Case {
        FxKind kind;
        int x, y;
        uint32_t ex, ey;
    };
    // The axes are limited to the effect's last knob, and a y equal to x moves on by one, back to
    // 0 after the last. The filter has 3 knobs: 5, 1 becomes 2, 1, while 2, 2 becomes 2, 0. The
    // rotary has 4: 15, 15 is limited to 3, 3 and ends as 3, 0.
    const Case cases[] = {
        {FxKind::Filter, 0, 0, 0, 1}, {FxKind::Filter, 2, 2, 2, 0}, {FxKind::Filter, 5, 1, 2, 1},
        {FxKind::Rotary, 15, 15, 3, 0}, {FxKind::Eq, 9, 9, 9, 0},   {FxKind::Chorus, 3, 7, 3, 7},
    };
    for (const Case& c : cases) {
        fx.pads[size_t(c.kind)].x->set_value(c.x);
        fx.pads[size_t(c.kind)].y->set_value(c.y);
        const auto [x, y] = fx_pad_axes(fx, c.kind);
        EXPECT_EQ(x, c.ex) << int(c.kind) << " " << c.x << "," << c.y;
        EXPECT_EQ(y, c.ey) << int(c.kind) << " " << c.x << "," << c.y;
    }
}

TEST(FxLookup, DefaultPadsControlTheFirstTwoKnobs) {
    const FxParams fx = default_fx_params();
    const char* names[8][2] = {{"Cutoff", "Resonance"}, {"Drive", "Tone"},     {"Rate", "Depth"},
                               {"Time", "Feedback"},    {"Time", "Feedback"},  {"Size", "Damping"},
                               {"Mid freq", "Mid gain"}, {"Spread", "Distance"}};
    for (int k = 0; k < 8; ++k) {
        const auto knobs = fx_knobs(fx, FxKind(k));
        EXPECT_EQ(knobs.size(), kFxKnobCounts[size_t(k)]);
        const auto [x, y] = fx_pad_axes(fx, FxKind(k));
        EXPECT_EQ(knobs[x].label, names[k][0]);
        EXPECT_EQ(knobs[y].label, names[k][1]);
        for (const FxKnob& knob : knobs) {
            ASSERT_NE(knob.param, nullptr);
            // A knob may have no modulation destination. Where it has one, looking that up must
            // lead back to the same parameter, or the modulation would move another knob.
            if (knob.dest != kNoFxDest) {
                EXPECT_EQ(fx_dest_param(fx, knob.dest), knob.param) << knob.label;
            }
        }
    }
    int destinations = 0;
    for (int k = 0; k < 8; ++k) {
        for (const FxKnob& knob : fx_knobs(fx, FxKind(k))) destinations += knob.dest != kNoFxDest;
    }
    EXPECT_EQ(destinations, 23);
}

// The knob lists name every number of the effect once, in the order the stored pad axes index.
TEST(FxLookup, KnobListsHoldEachNumberOnceInPadOrder) {
    const FxParams fx = default_fx_params();
    std::map<const plug::Param*, std::string> ids;
    for (const plug::ParamEntry& e : fx.param_map()) ids[e.param] = e.id;
    const std::vector<std::vector<std::string>> expected = {
        {"Cutoff filter_cutoff", "Resonance filter_res", "Mix filter_mix"},
        {"Drive dist_drive", "Tone dist_tone", "Mix dist_mix", "Bias dist_bias", "Low cut dist_lcut",
         "Presence dist_pres", "Crossover dist_xover", "Low keep dist_keep"},
        {"Rate chorus_rate", "Depth chorus_depth", "Time chorus_delay", "Mix chorus_mix", "Spread chorus_spread",
         "Phase chorus_phase", "Tone chorus_tone", "Drift chorus_drift"},
        {"Time flanger_delay", "Feedback flanger_fb", "Rate flanger_rate", "Depth flanger_depth", "Mix flanger_mix",
         "Phase flanger_phase", "Damp flanger_damp"},
        {"Time delay_time", "Feedback delay_fb", "Low cut delay_lcut", "High cut delay_hcut", "Mix delay_mix"},
        {"Size reverb_size", "Damping reverb_damp", "Width reverb_width", "Pre-delay reverb_pre", "Mix reverb_mix"},
        {"Mid freq eq_mfreq", "Mid gain eq_mgain", "Low eq_lfreq", "Low gain eq_lgain", "Q eq_mq", "High eq_hfreq",
         "High gain eq_hgain", "Low cut eq_lcut", "High cut eq_hcut", "Mix eq_mix"},
        {"Spread rotary_spread", "Distance rotary_dist", "Balance rotary_bal", "Mix rotary_mix"},
    };
    size_t numbers = 0;
    for (const plug::ParamEntry& e : fx.param_map()) numbers += e.param->kind() == plug::ParamKind::Float;
    size_t knobs_seen = 0;
    for (int k = 0; k < kFxKindCount; ++k) {
        std::vector<std::string> got;
        // ids[knob.param] gives an empty text for a parameter that is not in the map, so a stray
        // pointer fails the comparison below.
        for (const FxKnob& knob : fx_knobs(fx, FxKind(k))) got.push_back(knob.label + " " + ids[knob.param]);
        EXPECT_EQ(got, expected[size_t(k)]) << k;
        EXPECT_EQ(got.size(), kFxKnobCounts[size_t(k)]) << k;
        knobs_seen += got.size();
    }
    // The lists hold 3 + 8 + 8 + 7 + 5 + 5 + 10 + 4 = 50 knobs. As they name no parameter twice,
    // equality with the number of Float parameters means that none is left out.
    EXPECT_EQ(knobs_seen, numbers);
}

TEST(FxLookup, ModulatedValueMovesByTheNormalisedRange) {
    const FxParams fx = default_fx_params();
    struct Case {
        FxDest dest;
        float value, offset, expected;
    };
    // The offset is a share of the knob's full travel, not of the value: 0.25 of a range 36 wide
    // adds 9 to destination 19. Destination 0 runs from 20 to 20000, and results are held to the
    // range even with no offset, so 50000 becomes 20000.
    const Case cases[] = {
        {0, 2000.0f, 0.0f, 2000.0f},   {0, 2000.0f, 1.0f, 20000.0f}, {0, 2000.0f, -1.0f, 20.0f},
        {0, 50000.0f, 0.0f, 20000.0f}, {19, 0.0f, 0.25f, 9.0f},      {14, 0.5f, -2.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(fx_modulated_value(fx, c.dest, c.value, c.offset), c.expected, c.expected * 1e-5f + 1e-5f)
            << int(c.dest);
    }
}

TEST(FxLookup, SyncedDelayTimeIsClampedToTheTimeRange) {
    FxParams fx = default_fx_params();
    struct Case {
        int sync;
        float bpm;
        std::optional<float> seconds;
    };
    // Index 5 is one beat: 60 / 120 = 0.5 s. Index 9 is a third of a beat, 60 / 60 / 3 = 0.333 s.
    // At 999 BPM index 12 falls under the minimum and gives 0.02 s, and a tempo of 0 or NaN gives
    // the maximum of 2 s. Index 0 means no sync, so there is no time.
    const Case cases[] = {
        {5, 120.0f, 0.5f},   {1, 120.0f, 2.0f}, {12, 999.0f, 0.02f}, {8, 0.0f, 2.0f},
        {12, 0.0f, 2.0f},    {0, 120.0f, std::nullopt}, {7, std::numeric_limits<float>::quiet_NaN(), 2.0f},
        {9, 60.0f, 0.3333333f},
    };
    for (const Case& c : cases) {
        fx.delay.sync->set_index(c.sync);
        const auto t = synced_delay_time(*&fx.delay, c.bpm);
        ASSERT_EQ(t.has_value(), c.seconds.has_value()) << c.sync;
        if (t) {
            EXPECT_NEAR(*t, *c.seconds, 1e-6f) << c.sync << " at " << c.bpm;
        }
    }
}

}  // namespace
