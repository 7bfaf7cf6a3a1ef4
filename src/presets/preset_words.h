#pragma once
// The variant words and labels that preset text uses for each enumerated key, built once from the
// parameters' own enumerations so that the text and the parameters can never disagree.
#include <span>
#include <string_view>

#include "framework/params/param.h"

namespace vorlix::presets {

using Words = std::span<const plug::EnumVariant>;

Words wave_words();
Words window_words();
Words fund_mode_words();
Words rate_division_words();
Words mask_mode_words();
Words filter_mode_words();
Words lfo_shape_words();
Words sync_division_words();
Words mod_source_words();
Words mod_dest_words();

// The word of `index`; the first word for an index outside the list.
std::string_view word_of(Words words, unsigned index);

}  // namespace vorlix::presets
