#pragma once
// The reverb display's echo profile: one impulse through a private copy of the Reverb effect for
// two seconds at 24 kHz, kept as 480 bins of peak levels per channel, computed again only when
// the quantised settings change.
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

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
// The same as a background job: gives up, with nothing, once `cancelled` is raised (it looks at
// the flag every bin, 100 frames).
std::optional<ReverbProfile> compute_reverb_profile(const ReverbProfileKey& key, float pre_delay_seconds,
                                                    const std::atomic<bool>& cancelled);

// The level fraction of a peak against the loudest peak P on a 54-dB scale.
float reverb_level_fraction(float peak, float loudest);

}  // namespace lumbrel
