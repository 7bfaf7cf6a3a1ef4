/*
 * Supplies the ordered choice lists behind the enum parameters and turns a tempo division into a
 * rate in Hz. Position ties it together: parameter defaults pick an entry by index, so the lists,
 * the enums in the header and the table in pulses_per_beat must keep the same order. Factory
 * preset entries follow the order of the name list, and their host ids are computed from the
 * names.
 */
#include "src/params/enums.h"

#include <array>
#include <string>

#include "korvane/params/fx.h"
#include "src/params/factory_names.h"

namespace vorlix::params {

std::vector<plug::EnumVariant> wave_variants() {
    return {{"Sine", "Sine", "sine"}, {"Multi", "Multi", "multi"}, {"Pulse", "Pulse", "pulse"},
            {"Noise", "Noise", "noise"}};
}

std::vector<plug::EnumVariant> window_variants() {
    return {{"Rect", "Rect", "rect"}, {"Gauss", "Gauss", "gauss"}, {"Expodec", "Expodec", "expo"},
            {"Tri", "Tri", "tri"}};
}

std::vector<plug::EnumVariant> fund_mode_variants() {
    return {{"Key", "Key", "key"}, {"Free", "Free", "free"}, {"Sync", "Sync", "sync"}};
}

std::vector<plug::EnumVariant> rate_division_variants() {
    return {{"Whole", "1/1", "1_1"},
            {"Half", "1/2", "1_2"},
            {"Quarter", "1/4", "1_4"},
            {"Eighth", "1/8", "1_8"},
            {"EighthTriplet", "1/8T", "1_8t"},
            {"Sixteenth", "1/16", "1_16"},
            {"SixteenthTriplet", "1/16T", "1_16t"},
            {"ThirtySecond", "1/32", "1_32"},
            {"SixtyFourth", "1/64", "1_64"},
            {"OneTwentyEighth", "1/128", "1_128"}};
}

std::vector<plug::EnumVariant> mask_mode_variants() { return {{"Burst", "Burst", "burst"}, {"Random", "Random", "random"}}; }

// The voice filter and the Filter effect share their modes.
std::vector<plug::EnumVariant> filter_mode_variants() { return korvane::params::fx::fx_filter_mode_variants(); }

namespace {

// Lower case, every run of other characters than letters and digits as one underscore.
std::string preset_host_id(std::string_view label) {
    // Exceptions to the rule below, which would give "geiger_counter" here. Saved projects use
    // host ids, so a changed id no longer matches them.
    if (label == "Geiger Counter") return "geiger";
    if (label == "Notch Sweep Bass") return "notch_bass";
    if (label == "Filter Rack Pluck") return "rack_pluck";
    std::string id;
    bool in_gap = false;
    for (char c : label) {
        // Plain ASCII ranges keep the id independent of the locale; the bytes of an accented
        // letter count as a gap.
        const bool letter_or_digit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (letter_or_digit) {
            id += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
            in_gap = false;
        } else if (!in_gap) {
            // "A - B" becomes "a_b"; a run at the start or end of the label leaves an underscore
            // too.
            id += '_';
            in_gap = true;
        }
    }
    return id;
}

}  // namespace

std::vector<plug::EnumVariant> factory_preset_variants() {
    std::vector<plug::EnumVariant> variants;
    variants.reserve(kFactoryPresetNames.size());
    for (std::string_view name : kFactoryPresetNames) {
        variants.push_back({std::string(name), std::string(name), preset_host_id(name)});
    }
    return variants;
}

float pulses_per_beat(int division_index) {
    static constexpr std::array<float, 10> kPulses = {0.25f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 16.0f, 32.0f};
    // The fallback equals slot 0, so Whole and an invalid index give the same rate.
    if (division_index < 1 || division_index > 9) return 0.25f;
    return kPulses[size_t(division_index)];
}

// At 120 bpm, index 5 (1/16) gives 120 / 60 * 4 = 8 Hz.
float division_rate_hz(float tempo_bpm, int division_index) { return tempo_bpm / 60.0f * pulses_per_beat(division_index); }

}  // namespace vorlix::params
