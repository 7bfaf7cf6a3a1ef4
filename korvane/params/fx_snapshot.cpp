/*
 * Compares snapshots by walking the effect tables, so a field takes part only through a row with a
 * preset key.
 */
#include "korvane/params/fx_snapshot.h"

#include <cmath>
#include <type_traits>

#include "korvane/params/fx_table.h"

namespace korvane::params::fx {
namespace {

bool same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }
bool same(uint8_t a, uint8_t b) { return a == b; }
bool same(bool a, bool b) { return a == b; }

}  // namespace

bool FxSnapshot::operator==(const FxSnapshot& o) const {
    bool equal = true;
    for_each_fx_row([&](const auto&, const auto& row) {
        // A null field cannot be applied to a snapshot, so such rows must drop out at compile
        // time.
        if constexpr (std::remove_cvref_t<decltype(row)>::kCarried) {
            if (row.key != nullptr) equal = equal && same(this->*row.field, o.*row.field);
        }
    });
    return equal;
}

}  // namespace korvane::params::fx
