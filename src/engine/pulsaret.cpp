#include "src/engine/pulsaret.h"

namespace vorlix {
namespace {

// The anti-alias fade starts at 0.35 of the sample rate and is complete at 0.45.
constexpr float kFadeStart = 0.35f;
constexpr float kFadeWidth = 0.1f;

float alias_fade_gain(float hz, float sample_rate) {
    const float over = hz / sample_rate - kFadeStart;
    if (over <= 0.0f) return 1.0f;  // below the fade: the usual case, without further work
    return 1.0f - raised_cosine_step(clamp_finite(over / kFadeWidth, 0.0f, 1.0f));
}

}  // namespace

PulsaretFade pulsaret_fade(float wave_hz, float sample_rate) {
    return {alias_fade_gain(wave_hz, sample_rate), alias_fade_gain(2.0f * wave_hz, sample_rate),
            alias_fade_gain(3.0f * wave_hz, sample_rate)};
}

}  // namespace vorlix
