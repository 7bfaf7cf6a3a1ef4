#pragma once
// The lower-case mappings of the Unicode Character Database, generated at build time
// (cmake/unicode_lower_table.cmake) from Debian's unicode-data: every code point with a one-to-one
// lower case (UnicodeData.txt), and those whose lower case is several code points whatever the
// language or context (SpecialCasing.txt, a handful, in its order). The first is sorted by code
// point.
#include <array>
#include <span>

namespace vorlix::unicode {

struct LowerMapping {
    char32_t from;
    char32_t to;
};

struct LowerExpansion {
    char32_t from;
    std::array<char32_t, 3> to;  // unused places 0
};

extern const std::span<const LowerMapping> kLowerMappings;
extern const std::span<const LowerExpansion> kLowerExpansions;

}  // namespace vorlix::unicode
