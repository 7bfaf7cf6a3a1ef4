#pragma once
// The reverb display's echo profile: one impulse through a private copy of the Reverb effect for
// two seconds at 24 kHz, kept as 480 bins of peak levels per channel, computed again only when
// the quantised settings change.
#include <array>
#include <cstdint>
#include <future>
#include <optional>
#include <utility>

namespace lumbrel {

struct ReverbEchoValues {
    float size = 0.5f;      // 0..1
    float damping = 0.5f;   // 0..1
    float width = 1.0f;     // 0..1
    float pre_delay = 0.0f;  // seconds
    uint8_t type = 0;       // ReverbType: 0 Room, 1 Hall, 2 Plate
};

// Size, damping and width in steps of 1/200, pre-delay in whole milliseconds, and the type.
using ReverbProfileKey = std::array<uint32_t, 5>;
ReverbProfileKey reverb_profile_key(const ReverbEchoValues& v);

inline constexpr size_t kReverbProfileBins = 480;
inline constexpr float kReverbProfileRate = 24000.0f;
inline constexpr size_t kReverbFramesPerBin = 100;

struct ReverbPeak {
    float left = 0.0f, right = 0.0f;
    friend bool operator==(const ReverbPeak&, const ReverbPeak&) = default;
};
using ReverbProfile = std::array<ReverbPeak, kReverbProfileBins>;

// Allocates the private reverb's lines for the run and frees them after.
ReverbProfile compute_reverb_profile(const ReverbProfileKey& key, float pre_delay_seconds);

// The cache a display keeps. The first profile is computed on the spot; after that a new key is
// computed in the background (a run takes longer than a frame), and the last profile stays
// shown until the new one is ready. A dropped cache waits for its run to finish.
class ReverbProfileCache {
public:
    const ReverbProfile& profile_for(const ReverbEchoValues& v);
    // The same, computed on the spot when the key changed.
    const ReverbProfile& profile_now(const ReverbEchoValues& v);
    // A background run has finished and waits to be shown.
    bool result_waiting() const;
    // The key of the profile shown.
    std::optional<ReverbProfileKey> shown_key() const;
    int computations() const { return computations_; }

private:
    void adopt_finished_run();

    std::optional<std::pair<ReverbProfileKey, ReverbProfile>> cached_;
    std::future<ReverbProfile> run_;
    ReverbProfileKey run_key_{};
    int computations_ = 0;
};

// The level fraction of a peak against the loudest peak P on a 54-dB scale.
float reverb_level_fraction(float peak, float loudest);

}  // namespace lumbrel
