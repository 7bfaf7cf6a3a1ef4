/*
 * Writes an effect snapshot as preset text and reads it back. Both directions walk the same table
 * of rows, where each row names a key and a snapshot field, and the field's type selects the kind
 * of line at compile time. A byte field is a word if its row has a variant list and a whole number
 * otherwise.
 */
#include "korvane/presets/fx_text.h"

#include <type_traits>
#include <vector>

#include "korvane/params/fx_table.h"

namespace korvane::presets {
namespace {

using params::fx::FxSnapshot;
using Words = std::span<const plug::EnumVariant>;

// The result only views the vector, so callers keep the list in a local variable while they use
// it.
Words keep(const std::vector<plug::EnumVariant>& variants) { return Words(variants.data(), variants.size()); }

std::string& write_enum_line(std::string& text, std::string_view key, Words words, uint8_t index) {
    // The first word is the fallback, so the list must not be empty.
    return write_word_line(text, key, index < words.size() ? words[index].word : words[0].word);
}

}  // namespace

// Modes outside the four (two factory sounds store one) are written as the Lowpass, as is any
// choice outside its words.
std::string& write_fx_text(std::string& text, const FxSnapshot& fx) {
    params::fx::for_each_sound_row([&](const auto&, const auto& row) {
        using Value = std::remove_cvref_t<decltype(fx.*row.field)>;
        const Value value = fx.*row.field;
        if constexpr (std::is_same_v<Value, float>) {
            write_float_line(text, row.key, value);
        } else if constexpr (std::is_same_v<Value, bool>) {
            write_bool_line(text, row.key, value);
        } else if (row.variants != nullptr) {
            const auto variants = row.variants();
            write_enum_line(text, row.key, keep(variants), value);
        } else {
            write_int_line(text, row.key, value);
        }
    });
    return text;
}

plug::Result<FxSnapshot> parse_fx_text(const PresetKeyMap& map) {
    const FxSnapshot& d = params::fx::DEFAULT_FX_SNAPSHOT;
    FxSnapshot fx = d;
    KeyReader read(map);
    params::fx::for_each_sound_row([&](const auto&, const auto& row) {
        using Value = std::remove_cvref_t<decltype(fx.*row.field)>;
        Value& out = fx.*row.field;
        const Value fallback = d.*row.field;
        if constexpr (std::is_same_v<Value, float>) {
            // Need is looked at only for float rows; the other kinds are always optional and take
            // the default when their key is absent.
            if (row.need == params::fx::Need::Required) {
                read.number(row.key, out);
            } else {
                read.optional_number(row.key, out, fallback);
            }
        } else if constexpr (std::is_same_v<Value, bool>) {
            read.optional_boolean(row.key, out, fallback);
        } else if (row.variants != nullptr) {
            const auto variants = row.variants();
            read.optional_word(row.key, keep(variants), out, fallback);
        } else {
            int32_t count = fallback;
            read.optional_integer(row.key, count, fallback);
            // The count is read as a wider integer and limited to the row's range before it is
            // narrowed, since 300 put straight into a byte would wrap to 44.
            out = uint8_t(row.range.clamp(count));
        }
    });
    // The reader's error state is checked once, after all rows, so a partly filled snapshot is
    // never returned.
    if (read.failed()) return plug::Error{read.error()};
    return fx;
}

}  // namespace korvane::presets
