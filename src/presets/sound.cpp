/*
 * Compares whole sounds and converts linear levels to the decibel values that a sound stores. Both
 * conversions share one rounding step and differ only in what they return below 0.00001. The
 * comparison is written out by hand, so a field added to SoundSnapshot takes no part in equality
 * until it is added here too.
 */
#include "src/presets/sound.h"

#include <cmath>
#include <limits>

namespace vorlix::presets {
namespace {

// Plain == is false for NaN against NaN, hence the second test. Zero and negative zero count as
// equal.
bool same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// dB rounded to four decimals, in single precision as the text shows it.
float rounded_db(float linear) {
    // Scaling by 10000 before rounding keeps four decimals: 0.5 gives about -6.0206. The lower
    // limit keeps log10 away from zero.
    return std::round(std::log10(std::max(linear, 0.00001f)) * 20.0f * 10000.0f) / 10000.0f;
}

}  // namespace

float level_to_db(float level) {
    // The negated test also catches NaN, which a plain "less than" would let through to the
    // logarithm. A level of 1 gives 0 dB.
    if (!(level >= 0.00001f)) return -std::numeric_limits<float>::infinity();
    return rounded_db(level);
}

float gain_to_db(float gain) {
    // NaN, zero and negative gains end here as well. The result stays finite and meets the curve,
    // as 0.00001 is itself -100 dB.
    if (!(gain >= 0.00001f)) return -100.0f;
    return rounded_db(gain);
}

bool SoundSnapshot::operator==(const SoundSnapshot& o) const {
    for (size_t i = 0; i < routes.size(); ++i) {
        if (!same(routes[i].amt, o.routes[i].amt) || routes[i].dst != o.routes[i].dst ||
            routes[i].src != o.routes[i].src) {
            return false;
        }
    }
    for (size_t i = 0; i < formants.size(); ++i) {
        const FormantSnapshot& a = formants[i];
        const FormantSnapshot& b = o.formants[i];
        if (!same(a.freq, b.freq) || !same(a.level_db, b.level_db) || !same(a.pan, b.pan) || a.on != b.on) {
            return false;
        }
    }
    const auto same_env = [](const EnvelopeSnapshot& a, const EnvelopeSnapshot& b) {
        return same(a.attack, b.attack) && same(a.decay, b.decay) && same(a.sustain, b.sustain) &&
               same(a.release, b.release);
    };
    // The LFO fields are stored as pairs, so each pass compares one whole LFO.
    for (size_t i = 0; i < 2; ++i) {
        if (!same(lfo_rate[i], o.lfo_rate[i]) || !same(lfo_delay[i], o.lfo_delay[i]) || lfo_sync[i] != o.lfo_sync[i] ||
            lfo_shape[i] != o.lfo_shape[i]) {
            return false;
        }
    }
    return wave == o.wave && window == o.window && same(cycles, o.cycles) && same(skew, o.skew) &&
           same(jitter, o.jitter) && same(pan_spread, o.pan_spread) && fund_mode == o.fund_mode &&
           same(rate, o.rate) && sync_div == o.sync_div && key_octave == o.key_octave && same(glide, o.glide) &&
           same(drift, o.drift) && mask_mode == o.mask_mode && mask_pattern == o.mask_pattern &&
           same(mask_prob, o.mask_prob) && filter_mode == o.filter_mode && same(filter_cutoff, o.filter_cutoff) &&
           same(filter_reso, o.filter_reso) && same(filter_keytrack, o.filter_keytrack) &&
           same_env(amp_env, o.amp_env) && same_env(mod_env, o.mod_env) && same(detune, o.detune) &&
           same(gain_db, o.gain_db) && fx == o.fx;
}

}  // namespace vorlix::presets
