/*
 * Builds the parameters of an LFO and converts tempo divisions to rates. An LFO starts with all
 * four parameters, sync and delay hidden; with_lfo_sync and with_lfo_delay then swap in visible
 * ones and set the matching enabled flag. Both take the LFO by value and hand it back, so calls
 * can be chained, and both derive names from the rate parameter, which must already exist.
 */
#include "korvane/params/lfo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "korvane/params/group_util.h"

namespace korvane::params {
namespace {

// Cycle length in quarter notes, indexed by division: 4/1 is 16, 1/8D is 0.75. The order must
// match sync_division_variants, because the parameter's variant index selects the entry here.
constexpr std::array<float, kSyncDivisionCount> kBeats = {
    0.0f, 16.0f, 8.0f, 4.0f, 2.0f, 1.0f, 0.6666667f, 0.75f, 0.5f, 0.33333334f, 0.25f, 0.16666667f, 0.125f};

std::unique_ptr<plug::EnumParam> new_sync_param(const std::string& name, bool visible) {
    auto param = std::make_unique<plug::EnumParam>(name + " Sync", 0, sync_division_variants());
    if (!visible) param->with_flags(plug::kParamHidden);
    return param;
}

// The rate parameter's display name without every trailing " Rate".
std::string lfo_prefix(const LfoParams& lfo) {
    std::string name = lfo.rate->name();
    constexpr std::string_view suffix = " Rate";
    // The size check comes first so that the subtraction inside substr cannot wrap around on a
    // name shorter than the suffix.
    while (name.size() >= suffix.size() && std::string_view(name).substr(name.size() - suffix.size()) == suffix) {
        name.resize(name.size() - suffix.size());
    }
    return name;
}

}  // namespace

std::vector<plug::EnumVariant> lfo_shape_variants() {
    return {{"Sine", "Sine", "sine"},         {"Triangle", "Tri", "tri"}, {"Saw", "Saw", "saw"},
            {"ReverseSaw", "Rsaw", "rsaw"},   {"Square", "Square", "sq"}, {"SampleAndHold", "S&H", "sh"}};
}

std::vector<plug::EnumVariant> sync_division_variants() {
    return {{"Off", "Hz", "off"},
            {"Bars4", "4/1", "4"},
            {"Bars2", "2/1", "2"},
            {"Bar", "1/1", "1"},
            {"Half", "1/2", "1_2"},
            {"Quarter", "1/4", "1_4"},
            {"QuarterTriplet", "1/4T", "1_4t"},
            {"EighthDotted", "1/8D", "1_8d"},
            {"Eighth", "1/8", "1_8"},
            {"EighthTriplet", "1/8T", "1_8t"},
            {"Sixteenth", "1/16", "1_16"},
            {"SixteenthTriplet", "1/16T", "1_16t"},
            {"ThirtySecond", "1/32", "1_32"}};
}

float sync_division_beats(SyncDivision division) {
    const auto index = size_t(division);
    return index < kBeats.size() ? kBeats[index] : 0.0f;
}

SyncDivision sync_division_from_index(int index) {
    return index >= 1 && index <= 12 ? SyncDivision(index) : SyncDivision::Off;
}

std::optional<float> sync_division_hz(SyncDivision division, float tempo_bpm) {
    // A NaN or infinite tempo becomes 120, while a finite one is clamped, so 0 counts as 1 BPM.
    const float tempo = std::isfinite(tempo_bpm) ? std::clamp(tempo_bpm, 1.0f, 999.0f) : 120.0f;
    const float beats = sync_division_beats(division);
    // No rate is returned for Off or an index outside the table, which also keeps zero out of the
    // division below.
    if (division == SyncDivision::Off || beats <= 0.0f) return std::nullopt;
    // Beats per second over beats per cycle: at 120 BPM, 1/8D gives 2 / 0.75 = 2.67 Hz.
    return (tempo / 60.0f) / beats;
}

LfoParams new_lfo_params(std::string_view name, float default_rate, LfoShape default_shape) {
    const std::string n(name);
    LfoParams lfo;
    lfo.rate = std::make_unique<plug::FloatParam>(n + " Rate", default_rate,
                                                  plug::FloatRange::skewed(0.05f, 20.0f, 0.35355338f));
    lfo.rate->with_smoothing(plug::Smoothing::linear(20.0f)).with_unit(" Hz").with_value_to_text([](float x) {
        return fixed_decimals(x, 2);
    });
    lfo.shape = std::make_unique<plug::EnumParam>(n + " Shape", int(default_shape), lfo_shape_variants());
    // Sync and delay exist even when unused, so param_map has no null entries for them; the hidden
    // flag marks them as not offered.
    lfo.sync = new_sync_param(n, false);
    lfo.delay = new_lfo_delay_param(n);
    lfo.delay->with_flags(plug::kParamHidden);
    return lfo;
}

LfoParams with_lfo_sync(LfoParams lfo) {
    // This destroys the hidden parameter and puts a new object in its place, so pointers taken
    // earlier, for example through param_map, would dangle. Add the options before handing the map
    // out.
    lfo.sync = new_sync_param(lfo_prefix(lfo), true);
    lfo.sync_enabled = true;
    return lfo;
}

LfoParams with_lfo_delay(LfoParams lfo) {
    lfo.delay = new_lfo_delay_param(lfo_prefix(lfo));
    lfo.delay_enabled = true;
    return lfo;
}

// Seconds from 0 to 5, starting at 0. The parameter is visible as built; new_lfo_params adds the
// hidden flag itself.
std::unique_ptr<plug::FloatParam> new_lfo_delay_param(std::string_view name) {
    auto delay = std::make_unique<plug::FloatParam>(std::string(name) + " Delay", 0.0f,
                                                    plug::FloatRange::skewed(0.0f, 5.0f, 0.35355338f));
    delay->with_unit(" s").with_value_to_text([](float x) { return fixed_decimals(x, 2); });
    return delay;
}

plug::ParamMap LfoParams::param_map() const {
    // The map borrows its pointers from this LFO, and hidden parameters are listed too, so the
    // keys are the same whichever options are enabled.
    return {{"rate", rate.get(), ""}, {"shape", shape.get(), ""}, {"sync", sync.get(), ""}, {"delay", delay.get(), ""}};
}

void LfoParams::deserialize_fields(const plug::PersistedFields& fields) const {
    // The group keeps no state outside its parameters, so every persisted field is reported and
    // none is restored.
    warn_unknown_fields(fields, "korvane::params::lfo");
}

}  // namespace korvane::params
