/*
 * Ties the slot parameters to two constant tables, one row per enum value, which supply names,
 * host ids and the unit of an amount. Source and destination choices carry the enum value as their
 * index, while a via choice is one higher because its list starts with a none entry. Parameters
 * are built from default routes, read back into plain ModSlotValues, and the range and pair checks
 * work on those copies alone. In the other direction, routes become a list of pending updates,
 * which is returned to the caller and not applied here.
 */
#include "korvane/params/matrix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "korvane/params/group_util.h"

namespace korvane::params {
namespace {

// Rows must stand in ModSource order, because mod_source_info indexes by enum value and the
// variant lists copy the rows as they come. A missing row would still compile: the later rows
// would move up and the last entry would hold empty strings.
constexpr std::array<ModSourceInfo, kModSourceCount> kSources = {{
    {"Env1", "Env 1", "env1", "E1"},
    {"Env2", "Env 2", "env2", "E2"},
    {"Lfo1", "LFO 1", "lfo1", "L1"},
    {"Lfo2", "LFO 2", "lfo2", "L2"},
    {"Velocity", "Velocity", "vel", "VL"},
    {"KeyTrack", "Key track", "key", "KT"},
    {"ModWheel", "Mod wheel", "mw", "MW"},
    {"PitchBend", "Pitch bend", "bend", "PB"},
    {"Aftertouch", "Aftertouch", "at", "AT"},
    {"Random", "Random", "rnd", "RN"},
    {"Breath", "Breath", "breath", "BR"},
    {"Pedal", "Pedal", "ped", "PD"},
    {"PedalLatch", "Pedal latch", "ped_l", "PL"},
}};

constexpr auto P = ModAmountKind::Plain;
constexpr auto S = ModAmountKind::Pitch;
constexpr auto O = ModAmountKind::Octaves;

// Rows must stand in ModDest order, for the same reason as the sources. Row 0 has to stay None,
// since an unknown destination falls back to it. The last column picks the unit in which
// format_mod_amount prints.
constexpr std::array<ModDestInfo, kModDestCount> kDests = {{
    {"None", "none", "Off", P},
    {"Pitch", "pitch", "Pitch", S},
    {"Pan", "pan", "Pan", P},
    {"Amp", "amp", "Amp", P},
    {"FilterCutoff", "cut", "Filter Cutoff", O},
    {"FilterReso", "res", "Filter Resonance", P},
    {"Rate", "rate", "Rate", O},
    {"Formants", "form", "All Formants", O},
    {"Formant1", "f1", "Formant 1", O},
    {"Formant2", "f2", "Formant 2", O},
    {"Formant3", "f3", "Formant 3", O},
    {"Cycles", "cyc", "Cycles", O},
    {"Skew", "skew", "Skew", P},
    {"Jitter", "jit", "Jitter", P},
    {"Spread", "sprd", "Spread", P},
    {"MaskProb", "prob", "Mask Probability", P},
    {"FxFilterCutoff", "fx_filter_cutoff", "FX Filter Cutoff", P},
    {"FxFilterResonance", "fx_filter_resonance", "FX Filter Resonance", P},
    {"FxFilterMix", "fx_filter_mix", "FX Filter Mix", P},
    {"FxDistDrive", "fx_dist_drive", "FX Distortion Drive", P},
    {"FxDistTone", "fx_dist_tone", "FX Distortion Tone", P},
    {"FxDistMix", "fx_dist_mix", "FX Distortion Mix", P},
    {"FxChorusRate", "fx_chorus_rate", "FX Chorus Rate", P},
    {"FxChorusDepth", "fx_chorus_depth", "FX Chorus Depth", P},
    {"FxChorusMix", "fx_chorus_mix", "FX Chorus Mix", P},
    {"FxFlangerRate", "fx_flanger_rate", "FX Flanger Rate", P},
    {"FxFlangerDepth", "fx_flanger_depth", "FX Flanger Depth", P},
    {"FxFlangerFeedback", "fx_flanger_feedback", "FX Flanger Feedback", P},
    {"FxFlangerMix", "fx_flanger_mix", "FX Flanger Mix", P},
    {"FxDelayTime", "fx_delay_time", "FX Delay Time", P},
    {"FxDelayFeedback", "fx_delay_feedback", "FX Delay Feedback", P},
    {"FxDelayMix", "fx_delay_mix", "FX Delay Mix", P},
    {"FxReverbSize", "fx_reverb_size", "FX Reverb Size", P},
    {"FxReverbDamp", "fx_reverb_damp", "FX Reverb Damp", P},
    {"FxReverbMix", "fx_reverb_mix", "FX Reverb Mix", P},
    {"FxEqLowGain", "fx_eq_low_gain", "FX EQ Low Gain", P},
    {"FxEqMidFreq", "fx_eq_mid_freq", "FX EQ Mid Freq", P},
    {"FxEqMidGain", "fx_eq_mid_gain", "FX EQ Mid Gain", P},
    {"FxEqHighGain", "fx_eq_high_gain", "FX EQ High Gain", P},
}};

// "Mod {} Src" with the slot number in place of {}.
std::string with_slot_number(std::string_view pattern, int slot_number) {
    // Only the first "{}" is replaced, and a pattern without one comes back unchanged. The +2
    // skips both braces, so "Mod {} Src" with 3 gives "Mod 3 Src".
    const auto at = pattern.find("{}");
    if (at == std::string_view::npos) return std::string(pattern);
    return std::string(pattern.substr(0, at)) + std::to_string(slot_number) + std::string(pattern.substr(at + 2));
}

// (min, max) of the products of two intervals.
std::pair<float, float> product_interval(float a_lo, float a_hi, float b_lo, float b_hi) {
    // With a negative end in either interval, the extremes can fall on any pairing of the ends, so
    // all four are compared. For -1..1 times 0..1 the lowest is -1 * 1 and the highest 1 * 1.
    const float c[4] = {a_lo * b_lo, a_lo * b_hi, a_hi * b_lo, a_hi * b_hi};
    return {*std::min_element(c, c + 4), *std::max_element(c, c + 4)};
}

}  // namespace

// A value beyond the table yields row 0, Env1, so the returned reference always points into the
// constant table.
const ModSourceInfo& mod_source_info(ModSource source) {
    const auto index = size_t(source);
    return kSources[index < kSources.size() ? index : 0];
}

// A value beyond the table yields the None row.
const ModDestInfo& mod_dest_info(ModDest destination) {
    const auto index = size_t(destination);
    return kDests[index < kDests.size() ? index : 0];
}

std::vector<plug::EnumVariant> mod_source_variants() {
    std::vector<plug::EnumVariant> variants;
    for (const auto& s : kSources) variants.push_back({std::string(s.word), std::string(s.label), std::string(s.host_id)});
    return variants;
}

std::vector<plug::EnumVariant> mod_dest_variants() {
    std::vector<plug::EnumVariant> variants;
    // The word fills both the text and the label field, so hosts show "FilterCutoff"; the spaced
    // label "Filter Cutoff" is what fmt_mod_dest returns.
    for (const auto& d : kDests) variants.push_back({std::string(d.word), std::string(d.word), std::string(d.host_id)});
    return variants;
}

// The extra first entry shifts the sources up by one, and mod_slot_values takes that one off
// again: choice 3 here is Lfo1, which is source 2.
std::vector<plug::EnumVariant> mod_via_variants() {
    std::vector<plug::EnumVariant> variants;
    variants.push_back({"None", "\u2014", "none"});
    for (const auto& s : kSources) variants.push_back({std::string(s.word), std::string(s.label), std::string(s.host_id)});
    return variants;
}

// The slot number appears in the parameter names and counts from 1. Via starts on its none entry,
// and flip and bypass start off, so a new slot is described fully by source, destination and
// amount.
ModSlotParams new_mod_slot_params(int slot_number, ModSource source, ModDest destination, float amount) {
    ModSlotParams slot;
    slot.src = std::make_unique<plug::EnumParam>(with_slot_number("Mod {} Src", slot_number), int(source),
                                                 mod_source_variants());
    slot.dst = std::make_unique<plug::EnumParam>(with_slot_number("Mod {} Dst", slot_number), int(destination),
                                                 mod_dest_variants());
    slot.amt = std::make_unique<plug::FloatParam>(with_slot_number("Mod {} Amt", slot_number), amount,
                                                  plug::FloatRange::linear(-1.0f, 1.0f));
    slot.amt->with_smoothing(plug::Smoothing::linear(20.0f)).with_value_to_text([](float x) {
        return fixed_decimals(x, 2);
    });
    slot.via = std::make_unique<plug::EnumParam>(with_slot_number("Mod {} Via", slot_number), 0, mod_via_variants());
    slot.flip = std::make_unique<plug::BoolParam>(with_slot_number("Mod {} Flip", slot_number), false);
    slot.byp = std::make_unique<plug::BoolParam>(with_slot_number("Mod {} Bypass", slot_number), false);
    return slot;
}

ModMatrixParams new_mod_matrix_params(const std::array<ModRoute, kModSlotCount>& defaults) {
    ModMatrixParams matrix;
    for (int n = 0; n < kModSlotCount; ++n) {
        const ModRoute& r = defaults[size_t(n)];
        // Routes hold raw bytes, so both are checked before the cast to an enum and before they
        // become a default index. A source of 13 turns into Env1 and a destination of 39 into
        // None, which leaves the slot empty.
        const int src = r.src < kModSourceCount ? r.src : 0;
        const int dst = r.dst < kModDestCount ? r.dst : 0;
        matrix.slots[size_t(n)] = new_mod_slot_params(n + 1, ModSource(src), ModDest(dst), r.amt);
    }
    return matrix;
}

// These are the ids of a single slot. They repeat in all eight slots and become distinct only when
// the matrix map adds the slot number.
plug::ParamMap ModSlotParams::param_map() const {
    return {{"src", src.get(), ""}, {"dst", dst.get(), ""},   {"amt", amt.get(), ""},
            {"via", via.get(), ""}, {"flip", flip.get(), ""}, {"byp", byp.get(), ""}};
}

void ModSlotParams::deserialize_fields(const plug::PersistedFields& fields) const {
    warn_unknown_fields(fields, "korvane::params::matrix");
}

plug::ParamMap ModMatrixParams::param_map() const {
    plug::ParamMap map;
    for (int n = 0; n < kModSlotCount; ++n) {
        plug::append_array_element(map, slots[size_t(n)].param_map(), n + 1, "Mod slot");
    }
    return map;
}

void ModMatrixParams::deserialize_fields(const plug::PersistedFields& fields) const {
    warn_unknown_fields(fields, "korvane::params::matrix");
    for (int n = 1; n <= kModSlotCount; ++n) {
        // Each slot gets the fields whose key ends in its number, with that ending cut off: "x_3"
        // reaches slot 3 as "x". The underscore belongs to the ending, so "x_13" does not match
        // slot 3, and a key that is nothing but "_3" is passed over.
        std::string ending = "_";
        ending += std::to_string(n);
        plug::PersistedFields mine;
        for (const auto& [key, value] : fields) {
            if (key.size() > ending.size() && key.compare(key.size() - ending.size(), ending.size(), ending) == 0) {
                mine.emplace(key.substr(0, key.size() - ending.size()), value);
            }
        }
        slots[size_t(n - 1)].deserialize_fields(mine);
    }
}

// Going through mod_slot_values maps indices outside the vocabularies to 0 or kNoVia, so code that
// gets ModSlotValues from here can use them without another range check.
ModSlotValues read_mod_slot(const ModSlotParams& slot) {
    return mod_slot_values(slot.src->index(), slot.dst->index(), slot.amt->value(), slot.via->index(),
                           slot.flip->value(), slot.byp->value());
}

std::array<ModSlotValues, kModSlotCount> read_mod_slots(const ModMatrixParams& matrix) {
    std::array<ModSlotValues, kModSlotCount> out;
    for (size_t n = 0; n < out.size(); ++n) out[n] = read_mod_slot(matrix.slots[n]);
    return out;
}

std::string fmt_mod_source(ModSource source) { return std::string(mod_source_info(source).label); }

std::string fmt_mod_dest(ModDest destination) { return std::string(mod_dest_info(destination).label); }

// Multiplies the ranges of source, via and amount. The destination plays no part, so a slot set to
// None still reports the range of its amount.
std::pair<float, float> routing_range(const ModSlotValues& slot) {
    if (slot.bypass) return {0.0f, 0.0f};
    // Flip swaps the two kinds of range: a 0..1 source counts as -1..1 and a -1..1 source as 0..1.
    // Env1 flipped at amount 0.5 without a via therefore gives -0.5..0.5.
    const bool source_bipolar = is_bipolar_source(slot.source) != slot.flip;
    const float s_lo = source_bipolar ? -1.0f : 0.0f;
    const bool via_bipolar = slot.via != kNoVia && is_bipolar_source(slot.via);
    // Without a via the factor is really a constant 1, but 0..1 gives the same result, because the
    // source range already includes zero.
    const float v_lo = via_bipolar ? -1.0f : 0.0f;
    const auto [lo, hi] = product_interval(s_lo, 1.0f, v_lo, 1.0f);
    const float a = lo * slot.amount;
    const float b = hi * slot.amount;
    // A negative amount swaps the ends: 0..1 at -0.5 gives 0 and -0.5, so they are sorted again.
    return {std::min(a, b), std::max(a, b)};
}

// Only source and destination are compared, so a bypassed slot or one with a zero amount still
// counts as holding the pair. The 255 lies outside the source indices and marks the pair as taken.
std::pair<uint8_t, uint8_t> filter_unrouted(const std::array<ModSlotValues, kModSlotCount>& slots, uint8_t source,
                                            uint8_t destination) {
    for (const auto& slot : slots) {
        if (slot.source == source && slot.destination == destination) return {255, destination};
    }
    return {source, destination};
}

// The updates hold plain pointers to parameters that the matrix owns, so the matrix must outlive
// the list. Six updates for each of the eight slots make the 48 reserved.
std::vector<ParamUpdate> mod_slot_updates(const ModMatrixParams& matrix,
                                          const std::array<ModRoute, kModSlotCount>& routes) {
    std::vector<ParamUpdate> updates;
    updates.reserve(6 * kModSlotCount);
    for (size_t n = 0; n < routes.size(); ++n) {
        const ModSlotParams& slot = matrix.slots[n];
        updates.push_back({slot.src.get(), slot.src->plain_to_normalized(float(routes[n].src))});
        updates.push_back({slot.dst.get(), slot.dst->plain_to_normalized(float(routes[n].dst))});
        updates.push_back({slot.amt.get(), slot.amt->plain_to_normalized(routes[n].amt)});
    }
    for (const ModSlotParams& slot : matrix.slots) {
        // Plain 0 is the none entry of the via list. Clearing these three matters because a
        // ModRoute does not carry them, and settings left from the previous sound would alter the
        // new routes.
        updates.push_back({slot.via.get(), slot.via->plain_to_normalized(0.0f)});
        updates.push_back({slot.flip.get(), 0.0f});
        updates.push_back({slot.byp.get(), 0.0f});
    }
    return updates;
}

std::string format_mod_amount(ModAmountKind kind, float amount) {
    char buffer[48];
    const double x = double(amount) + 0.0;  // turns -0 into +0, so zero reads "+0.00"
    switch (kind) {
        case ModAmountKind::Pitch: {
            const double semitones = 12.0 * x;
            // Below one semitone the amount is shown in cents: 0.05 is 0.6 semitones and reads
            // "+60 ct", while 0.5 reads "+6.0 st".
            if (std::fabs(semitones) < 1.0) {
                std::snprintf(buffer, sizeof buffer, "%+.0f ct", 100.0 * semitones + 0.0);
            } else {
                std::snprintf(buffer, sizeof buffer, "%+.1f st", semitones);
            }
            break;
        }
        case ModAmountKind::Octaves:
            // A full amount spans four octaves, so 0.25 reads "+1.0 oct".
            std::snprintf(buffer, sizeof buffer, "%+.1f oct", 4.0 * x + 0.0);
            break;
        case ModAmountKind::Plain:
        // Sharing the default means a kind outside the enum still fills the buffer before it is
        // returned.
        default:
            std::snprintf(buffer, sizeof buffer, "%+.2f", x);
            break;
    }
    return buffer;
}

}  // namespace korvane::params
