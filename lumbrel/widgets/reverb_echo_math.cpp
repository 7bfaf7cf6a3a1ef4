/*
 * Runs one impulse through a reverb and keeps the peak levels for drawing. Settings are quantised
 * into a key, and the simulation reads everything but the pre-delay back from that key. The cache
 * compares keys to decide whether its stored profile still fits: one path blocks while it
 * recomputes, the other first takes over a finished background run and then starts a new one if
 * needed. Both return a reference to the same stored profile, so a later call can change what it
 * refers to.
 */
#include "lumbrel/widgets/reverb_echo_math.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "korvane/effects/reverb.h"

namespace lumbrel {

namespace {

// Rounded half away from zero and converted saturating: negative or NaN gives 0.
uint32_t saturating_round(float x) {
    // The negated test also catches NaN, which compares false with everything and must not reach
    // the integer conversion.
    if (!(x > 0.0f)) return 0;
    const double r = std::round(double(x));
    if (r >= double(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
    return uint32_t(r);
}

// NaN needs its own test because std::clamp would hand it back unchanged.
float step_fraction(float x) { return std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f); }

}  // namespace

// A size of 0.503 becomes 100.6 and so step 101; nearby settings share a key and therefore a
// profile.
ReverbProfileKey reverb_profile_key(const ReverbEchoValues& v) {
    return {saturating_round(step_fraction(v.size) * 200.0f), saturating_round(step_fraction(v.damping) * 200.0f),
            saturating_round(step_fraction(v.width) * 200.0f), saturating_round(v.pre_delay * 1000.0f),
            uint32_t(v.type)};
}

ReverbProfile compute_reverb_profile(const ReverbProfileKey& key, float pre_delay_seconds) {
    using namespace korvane::effects;
    Reverb reverb = create_reverb(kReverbProfileRate);
    set_reverb_predelay(reverb, pre_delay_seconds);
    // Full mix: the frame's output is the wet signal alone.
    const ReverbFrame frame{std::min(float(key[0]) / 200.0f, 1.0f), std::min(float(key[1]) / 200.0f, 1.0f),
                            std::min(float(key[2]) / 200.0f, 1.0f), 1.0f, ReverbType(std::min(key[4], 2u))};
    ReverbProfile profile{};
    // 480 bins of 100 frames are 48000 frames, two seconds at 24 kHz; frame 250 falls in bin 2.
    for (size_t n = 0; n < kReverbProfileBins * kReverbFramesPerBin; ++n) {
        const float impulse = n == 0 ? 1.0f : 0.0f;
        const auto [left, right] = process_reverb(reverb, {impulse, impulse}, frame);
        ReverbPeak& bin = profile[n / kReverbFramesPerBin];
        if (!std::isnan(left)) bin.left = std::max(bin.left, std::fabs(left));
        if (!std::isnan(right)) bin.right = std::max(bin.right, std::fabs(right));
    }
    return profile;
}

const ReverbProfile& ReverbProfileCache::profile_now(const ReverbEchoValues& v) {
    const ReverbProfileKey key = reverb_profile_key(v);
    if (!cached_ || cached_->first != key) {
        cached_.emplace(key, compute_reverb_profile(key, v.pre_delay));
        ++computations_;
    }
    return cached_->second;
}

// The valid() test comes first because waiting on a future without a run is undefined; the zero
// timeout polls without blocking.
bool ReverbProfileCache::result_waiting() const {
    return run_.valid() && run_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

std::optional<ReverbProfileKey> ReverbProfileCache::shown_key() const {
    return cached_ ? std::optional<ReverbProfileKey>(cached_->first) : std::nullopt;
}

void ReverbProfileCache::adopt_finished_run() {
    if (!result_waiting()) return;
    // Stored under the key the run was started with, since the settings may have moved on. get()
    // leaves the future invalid, which lets profile_for start the next run.
    cached_.emplace(run_key_, run_.get());
    ++computations_;
}

const ReverbProfile& ReverbProfileCache::profile_for(const ReverbEchoValues& v) {
    adopt_finished_run();
    if (!cached_) return profile_now(v);
    const ReverbProfileKey key = reverb_profile_key(v);
    // One run at a time; the key wanted when it finishes starts the next.
    if (cached_->first != key && !run_.valid()) {
        run_key_ = key;
        // The key and pre-delay are copied into the task, so the thread shares no data with the
        // cache.
        run_ = std::async(std::launch::async, compute_reverb_profile, key, v.pre_delay);
    }
    return cached_->second;
}

float reverb_level_fraction(float peak, float loudest) {
    if (!(loudest > 0.0f) || !(peak > 0.0f)) return 0.0f;
    // A peak at half the loudest is about 6 dB down and gives 1 - 6.02 / 54, about 0.89; at 54 dB
    // down or lower the result is 0.
    return std::clamp(1.0f + 20.0f * std::log10(peak / loudest) / 54.0f, 0.0f, 1.0f);
}

}  // namespace lumbrel
