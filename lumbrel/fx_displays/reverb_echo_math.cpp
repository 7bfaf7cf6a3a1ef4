/*
 * Turns reverb settings into the peak levels the display draws. The settings are first rounded to
 * a key, and the profile is then rendered from that key by feeding one impulse through a fresh
 * reverb and keeping the largest magnitude per bin and channel. Drawing finally scales each peak
 * against the loudest.
 */
#include "lumbrel/fx_displays/reverb_echo_math.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "korvane/effects/reverb.h"

namespace lumbrel {

namespace {

// Rounded half away from zero and converted saturating: negative or NaN gives 0.
uint32_t saturating_round(float x) {
    // Written as a negated comparison so that NaN is caught too.
    if (!(x > 0.0f)) return 0;
    const double r = std::round(double(x));
    // Converting a double beyond the range of uint32_t is undefined, so large values stop here.
    if (r >= double(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
    return uint32_t(r);
}

float step_fraction(float x) { return std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f); }

}  // namespace

// Nearby settings share a key: a size of 0.503 gives 100.6, rounds to 101 and is rendered as
// 0.505.
ReverbProfileKey reverb_profile_key(const ReverbEchoValues& v) {
    return {saturating_round(step_fraction(v.size) * 200.0f), saturating_round(step_fraction(v.damping) * 200.0f),
            saturating_round(step_fraction(v.width) * 200.0f), saturating_round(v.pre_delay * 1000.0f),
            uint32_t(v.type)};
}

std::optional<ReverbProfile> compute_reverb_profile(const ReverbProfileKey& key, float pre_delay_seconds,
                                                    const std::atomic<bool>& cancelled) {
    using namespace korvane::effects;
    Reverb reverb = create_reverb(kReverbProfileRate);
    // The delay is taken from the argument at full precision; its rounded entry in the key is not
    // read here.
    set_reverb_predelay(reverb, pre_delay_seconds);
    // Full mix: the frame's output is the wet signal alone.
    const ReverbFrame frame{std::min(float(key[0]) / 200.0f, 1.0f), std::min(float(key[1]) / 200.0f, 1.0f),
                            std::min(float(key[2]) / 200.0f, 1.0f), 1.0f, ReverbType(std::min(key[4], 2u))};
    ReverbProfile profile{};
    for (size_t n = 0; n < kReverbProfileBins * kReverbFramesPerBin; ++n) {
        if (n % kReverbFramesPerBin == 0 && cancelled.load(std::memory_order_relaxed)) return std::nullopt;
        const float impulse = n == 0 ? 1.0f : 0.0f;
        const auto [left, right] = process_reverb(reverb, {impulse, impulse}, frame);
        ReverbPeak& bin = profile[n / kReverbFramesPerBin];
        // A NaN sample is skipped, so it leaves the bin's peak as it was.
        if (!std::isnan(left)) bin.left = std::max(bin.left, std::fabs(left));
        if (!std::isnan(right)) bin.right = std::max(bin.right, std::fabs(right));
    }
    return profile;
}

ReverbProfile compute_reverb_profile(const ReverbProfileKey& key, float pre_delay_seconds) {
    const std::atomic<bool> never{false};
    // The flag is never raised, so the result is present and can be dereferenced.
    return *compute_reverb_profile(key, pre_delay_seconds, never);
}

float reverb_level_fraction(float peak, float loudest) {
    if (!(loudest > 0.0f) || !(peak > 0.0f)) return 0.0f;
    // Half the loudest peak is about 6 dB down and gives 0.89; 54 dB down or more gives 0.
    return std::clamp(1.0f + 20.0f * std::log10(peak / loudest) / 54.0f, 0.0f, 1.0f);
}

}  // namespace lumbrel
