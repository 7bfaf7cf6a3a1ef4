/*
 * Formats numbers for display and logs serialized fields that a parameter group does not know.
 */
#include "korvane/params/group_util.h"

#include <cstdio>

#include "framework/params/log.h"

namespace korvane::params {

std::string fixed_decimals(float x, int decimals) {
    char buffer[64];
    // Output is cut at 63 characters; at two decimals even the largest float needs only 43.
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, double(x));
    return buffer;
}

void warn_unknown_fields(const plug::PersistedFields& fields, std::string_view target) {
    for (const auto& [key, value] : fields) {
        (void)value;
        plug::log_warning(target, "Unknown serialized field name: " + key +
                                      " (this may not be accurate when using nested param structs)");
    }
}

}  // namespace korvane::params
