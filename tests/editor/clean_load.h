#pragma once
// What one clean load of a factory sound leaves in each parameter it sets, from a scratch
// parameter set: the reference for tests that load sounds through the built plug-in.
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "framework/params/param_map.h"
#include "src/params/instrument_params.h"
#include "src/presets/apply_sound.h"
#include "src/presets/factory_bank.h"

namespace vorlix::testing {

struct LoadedValue {
    std::string id;
    double normalized = 0.0;
    double plain = 0.0;
    int steps = 0;  // 0 for continuous parameters
};

inline std::vector<LoadedValue> clean_load(uint8_t preset) {
    params::InstrumentParams scratch;
    const plug::ParamMap map = params::param_map(scratch);
    std::set<const plug::Param*> touched;
    for (const auto& update :
         presets::sound_param_updates(scratch, presets::factory_sound(presets::factory_preset(preset)), preset)) {
        update.target->set_normalized(update.normalized);
        touched.insert(update.target);
    }
    std::vector<LoadedValue> values;
    for (const plug::ParamEntry& entry : map) {
        if (!touched.contains(entry.param)) continue;
        const plug::Param& p = *entry.param;
        values.push_back({entry.id, p.normalized_value(), p.plain_value(),
                          p.kind() == plug::ParamKind::Float ? 0 : std::max(1, p.step_count())});
    }
    return values;
}

}  // namespace vorlix::testing
