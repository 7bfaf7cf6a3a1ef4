/*
 * Gives each enumerated preset key its list of variants, as a span over a vector that is built on
 * the first call and kept in a function-local static. The spans own nothing and stay usable
 * because those vectors live until the program ends. A snapshot stores the variant index, and
 * word_of turns it into the word that the writer puts in the text.
 */
#include "src/presets/preset_words.h"

#include <vector>

#include "korvane/params/lfo.h"
#include "korvane/params/matrix.h"
#include "src/params/enums.h"

namespace vorlix::presets {
namespace {

// The span points into the vector passed in, so only a vector that outlives it, such as the
// statics below, may be given.
Words keep(const std::vector<plug::EnumVariant>& variants) { return Words(variants.data(), variants.size()); }

}  // namespace

Words wave_words() {
    static const auto variants = params::wave_variants();
    return keep(variants);
}

Words window_words() {
    static const auto variants = params::window_variants();
    return keep(variants);
}

Words fund_mode_words() {
    static const auto variants = params::fund_mode_variants();
    return keep(variants);
}

Words rate_division_words() {
    static const auto variants = params::rate_division_variants();
    return keep(variants);
}

Words mask_mode_words() {
    static const auto variants = params::mask_mode_variants();
    return keep(variants);
}

Words filter_mode_words() {
    static const auto variants = params::filter_mode_variants();
    return keep(variants);
}

Words lfo_shape_words() {
    static const auto variants = korvane::params::lfo_shape_variants();
    return keep(variants);
}

Words sync_division_words() {
    static const auto variants = korvane::params::sync_division_variants();
    return keep(variants);
}

Words mod_source_words() {
    static const auto variants = korvane::params::mod_source_variants();
    return keep(variants);
}

Words mod_dest_words() {
    // The destination's label is its word: the display label "Off" is not a preset value.
    static const auto variants = korvane::params::mod_dest_variants();
    return keep(variants);
}

// The index is checked because snapshots hold plain integers: with four variants, index 3 gives
// the last word and index 4 the first. The list must not be empty, since the fallback reads
// words[0].
std::string_view word_of(Words words, unsigned index) {
    return index < words.size() ? std::string_view(words[index].word) : std::string_view(words[0].word);
}

}  // namespace vorlix::presets
