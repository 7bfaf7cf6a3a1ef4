#pragma once
// The eight modulation slots, the source and destination vocabularies shared by the engine, the
// preset text, the factory bank and the editor, and the pure operations on routings.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/params/param.h"
#include "framework/params/param_map.h"
#include "korvane/params/param_update.h"

namespace korvane::params {

enum class ModSource : uint8_t {
    Env1,
    Env2,
    Lfo1,
    Lfo2,
    Velocity,
    KeyTrack,
    ModWheel,
    PitchBend,
    Aftertouch,
    Random,
    Breath,
    Pedal,
    PedalLatch,
};
inline constexpr int kModSourceCount = 13;
// LFO 1, LFO 2, Key track, Pitch bend and Random swing -1..1; the others 0..1.
inline constexpr uint32_t kBipolarSourceMask = 0x2AC;

constexpr bool is_bipolar_source(int source) {
    return source >= 0 && source < kModSourceCount && ((kBipolarSourceMask >> source) & 1u) != 0;
}

enum class ModDest : uint8_t {
    None,
    Pitch,
    Pan,
    Amp,
    FilterCutoff,
    FilterReso,
    Rate,
    Formants,
    Formant1,
    Formant2,
    Formant3,
    Cycles,
    Skew,
    Jitter,
    Spread,
    MaskProb,
    FxFilterCutoff,
    FxFilterResonance,
    FxFilterMix,
    FxDistDrive,
    FxDistTone,
    FxDistMix,
    FxChorusRate,
    FxChorusDepth,
    FxChorusMix,
    FxFlangerRate,
    FxFlangerDepth,
    FxFlangerFeedback,
    FxFlangerMix,
    FxDelayTime,
    FxDelayFeedback,
    FxDelayMix,
    FxReverbSize,
    FxReverbDamp,
    FxReverbMix,
    FxEqLowGain,
    FxEqMidFreq,
    FxEqMidGain,
    FxEqHighGain,
};
inline constexpr int kModDestCount = 39;
// The first effect destination; effect destination d is ModDest kFirstFxDest + d.
inline constexpr int kFirstFxDest = 16;
inline constexpr int kFxDestCount = 23;
// Sums are kept per destination index in arrays of this size; only 1..38 are ever non-zero.
inline constexpr int kModSumCount = 64;
inline constexpr uint8_t kNoVia = 255;

// How an amount on a destination is shown: plain, pitch (1 = 12 semitones), octaves (1 = 4 octaves).
enum class ModAmountKind : uint8_t { Plain, Pitch, Octaves };

struct ModSourceInfo {
    std::string_view word;     // preset text
    std::string_view label;    // hosts and the editor
    std::string_view host_id;
    std::string_view code;     // the editor's two-letter abbreviation
};

struct ModDestInfo {
    std::string_view word;     // preset text and the host label of "Dst"
    std::string_view host_id;
    std::string_view label;    // the editor's display label
    ModAmountKind amount_kind;
};

const ModSourceInfo& mod_source_info(ModSource source);
const ModDestInfo& mod_dest_info(ModDest destination);

std::vector<plug::EnumVariant> mod_source_variants();
std::vector<plug::EnumVariant> mod_dest_variants();
// Index 0 is none ("—"), index k is source k - 1.
std::vector<plug::EnumVariant> mod_via_variants();

// One modulation slot of a sound.
struct ModRoute {
    float amt = 0.0f;
    uint8_t dst = 0;  // ModDest; 0 marks an empty slot
    uint8_t src = 0;  // ModSource

    friend bool operator==(const ModRoute&, const ModRoute&) = default;
};

// The plain read-out of one slot.
struct ModSlotValues {
    float amount = 0.0f;
    uint8_t destination = 0;  // ModDest 1..38, else 0
    uint8_t via = kNoVia;     // a source 0..12, or kNoVia
    uint8_t source = 0;       // ModSource 0..12
    bool flip = false;
    bool bypass = false;
};

struct ModSlotParams {
    std::unique_ptr<plug::EnumParam> src;
    std::unique_ptr<plug::EnumParam> dst;
    std::unique_ptr<plug::FloatParam> amt;
    std::unique_ptr<plug::EnumParam> via;
    std::unique_ptr<plug::BoolParam> flip;
    std::unique_ptr<plug::BoolParam> byp;

    plug::ParamMap param_map() const;
    void deserialize_fields(const plug::PersistedFields& fields) const;
};

inline constexpr int kModSlotCount = 8;

struct ModMatrixParams {
    std::array<ModSlotParams, kModSlotCount> slots;

    // Slots as an array under the group name "Mod slot": "src_1" in group "Mod slot 1".
    plug::ParamMap param_map() const;
    void deserialize_fields(const plug::PersistedFields& fields) const;
};

ModSlotParams new_mod_slot_params(int slot_number, ModSource source, ModDest destination, float amount);
ModMatrixParams new_mod_matrix_params(const std::array<ModRoute, kModSlotCount>& defaults);

// Maps the stored indices the way every reader of a slot does, with the given amount.
inline ModSlotValues mod_slot_values(int source_index, int destination_index, float amount, int via_index,
                                     bool flip, bool bypass) {
    ModSlotValues v;
    v.amount = amount;
    v.destination = destination_index >= 1 && destination_index < kModDestCount ? uint8_t(destination_index) : 0;
    v.via = via_index >= 1 && via_index <= kModSourceCount ? uint8_t(via_index - 1) : kNoVia;
    v.source = source_index >= 1 && source_index < kModSourceCount ? uint8_t(source_index) : 0;
    v.flip = flip;
    v.bypass = bypass;
    return v;
}
// The slot's plain values (its amount unsmoothed). Any thread.
ModSlotValues read_mod_slot(const ModSlotParams& slot);
std::array<ModSlotValues, kModSlotCount> read_mod_slots(const ModMatrixParams& matrix);

std::string fmt_mod_source(ModSource source);
std::string fmt_mod_dest(ModDest destination);

// The interval (low, high) that the slot's contribution can take.
std::pair<float, float> routing_range(const ModSlotValues& slot);

// (source, destination) when no slot holds exactly this pair, else (255, destination).
std::pair<uint8_t, uint8_t> filter_unrouted(const std::array<ModSlotValues, kModSlotCount>& slots, uint8_t source,
                                            uint8_t destination);

// Writes the eight routes (source, destination, amount), then clears every via, flip and bypass.
std::vector<ParamUpdate> mod_slot_updates(const ModMatrixParams& matrix,
                                          const std::array<ModRoute, kModSlotCount>& routes);

std::string format_mod_amount(ModAmountKind kind, float amount);

}  // namespace korvane::params
